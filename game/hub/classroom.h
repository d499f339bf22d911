// The class of the school room: the kids at their desks (seated, hand up, joy), their short
// joy when tapped before the choice, the teacher and her spoken question, and the choice of
// the kid the child plays as (hands up after the question, a finger hint, a pick of its own
// after a while).
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "game/hub/board.h"
#include "game/toolkit/pointer_input.h"
#include "game/toolkit/sound_components.h"
#include "game/toolkit/timers.h"

namespace Game::SchoolRoom {

// One kid at a desk.
class Character : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Character, "Game.SchoolRoom.Character")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    // Finds its skeleton.
    void Awake() override;
    // Listens to its tap receiver while enabled.
    void OnEnable() override;
    void OnDisable() override;

    void Sit() { PlayAnimation(sitAnimation, true); }
    void HandUp() { PlayAnimation(handUpTarget, true); }
    void Joy() { PlayAnimation(joyAnimation, true); }
    void JoySit() { PlayAnimation(joySitAnimation, false); }
    // Sets the clip on track 0; a kid without a skeleton logs it once.
    void PlayAnimation(const std::string& animName, bool loop);
    // Raises OnClick with this kid.
    void Click();

    CharacterID ID = CharacterID::Zumbel;
    std::string sitAnimation = "IdleSit";
    std::string handUpTarget = "HandUpLoop";
    std::string joyAnimation = "Joy";
    std::string joySitAnimation = "Joy";
    Engine::Handle<Game::PointerClickHandler> clickHandler;
    Engine::Handle<Engine::SkeletonAnimation> skeleton;
    Engine::Event<void(Character&)> OnClick;

private:
    bool warnedNoSkeleton_ = false;
};

// A kid's short joy when tapped before the choice: JoySit, its sound, and back to sitting
// after joyTime seconds of unscaled time; taps meanwhile are ignored.
class CharacterHappyWhenTap : public Engine::Component {
    ENGINE_COMPONENT_NAMED(CharacterHappyWhenTap, "Game.SchoolRoom.CharacterHappyWhenTap")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;
    void OnEnable() override;
    // Stops listening; a pending joy ends at once with the kid seated.
    void OnDisable() override;

    float joyTime = 1;
    Engine::Handle<Game::SoundBase> happySound;
    Engine::Handle<Character> character;
    Engine::TweenHandle joyTween;

private:
    void OnCharacterClick(Character& kid);
};

class Teacher : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Teacher, "Game.SchoolRoom.Teacher")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    void Idle() { Play("Idle"); }
    void Talk() { Play("talk"); }

    Engine::Handle<Engine::SkeletonAnimation> skeleton;

private:
    void Play(const char* clip);
};

struct ProfessionAsk {
    ProfessionPtr profession;
    std::string clipName;
    void VisitFields(Engine::FieldVisitor& visitor);
};

class TeacherAskStage : public Engine::Component {
    ENGINE_COMPONENT_NAMED(TeacherAskStage, "Game.SchoolRoom.TeacherAskStage")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // The teacher talks while the profession's question plays as a voice clip; when it has
    // played (unscaled time) she goes back to idle and onComplete runs. A profession without
    // a question is asked without a clip (logged once per profession).
    void Run(const ProfessionPtr& profession, std::function<void()> onComplete);

    Engine::Handle<Teacher> teacher;
    std::vector<ProfessionAsk> asks;
    Engine::PersistentEvent onComplete;

private:
    Engine::TweenHandle wait_;
    std::set<std::string> unasked_;
};

class SelectCharacterTip : public TapHint {
    ENGINE_COMPONENT_NAMED(SelectCharacterTip, "Game.SchoolRoom.SelectCharacterTip")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Taps beside a random kid: its position plus fingerOffset.
    std::vector<Engine::Handle<Character>> charcaters;
    Engine::Vector3 fingerOffset;

protected:
    std::shared_ptr<Tap> NextTap() override;
};

class SelectCharacter : public Engine::Component {
    ENGINE_COMPONENT_NAMED(SelectCharacter, "Game.SchoolRoom.SelectCharacter")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // Asks the profession's question; kids may be tapped from then on; after it the first
    // kids raise their hands. Calls onComplete with the chosen kid.
    void Run(std::function<void(Character&)> onComplete, const ProfessionPtr& profession);

    std::vector<Engine::Handle<Character>> characters;
    Engine::Handle<TeacherAskStage> teacherAsk;
    RandomizedInt handsUpCount;
    Engine::Handle<Game::SoundBase> joySound;
    Engine::Handle<SelectCharacterTip> tip;
    Engine::Handle<Components::Timer> idleTimer;
    Engine::Handle<Components::Timer> autoSelectTimer;
    std::vector<Engine::Handle<Character>> handsUpKids;
    std::function<void(Character&)> onComplete;

private:
    void HandsUp();
    void AutoSelect();
    void Choose(Character& kid);
    void StopListening();

    bool choosing_ = false;
    bool warnedHands_ = false;
};

}  // namespace Game::SchoolRoom
