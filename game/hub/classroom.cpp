// The class behind classroom.h.
#include "game/hub/classroom.h"

#include <algorithm>

#include "audio/controller/audio_controller.h"
#include "engine/core/log.h"
#include "framework/utility/utils.h"
#include "game/toolkit/tween_utils.h"
#include "game/tutorials/primitives.h"

namespace Game::SchoolRoom {

namespace {

// Scene data names a profession asset by path.
void ProfessionField(Engine::FieldVisitor& v, std::string_view name, ProfessionPtr& profession) {
    // The visitor sees the asset as its path. Loading happens only when the visitor changed that
    // path, so one that leaves it alone keeps the same object; an emptied path clears the pointer.
    std::string path = profession ? profession->path() : std::string();
    const std::string before = path;
    v.Field(name, path);
    if (path != before) profession = path.empty() ? nullptr : Profession::Load(path);
}

}  // namespace

// ---- Character ------------------------------------------------------------------------------

void Character::VisitFields(Engine::FieldVisitor& v) {
    v.Field("ID", ID, kCharacterIDValues, Engine::EnumNumbers::Accepted);
    v.Field("sitAnimation", sitAnimation);
    v.Field("handUpTarget", handUpTarget);
    v.Field("joyAnimation", joyAnimation);
    v.Field("joySitAnimation", joySitAnimation);
    v.Field("clickHandler", clickHandler);
}

void Character::Awake() {
    skeleton = GetComponentInChildren<Engine::SkeletonAnimation>(true);
}

// OnDisable removes the listener with an Action built anew from the same object and method, so
// both sides have to name the same pair.
void Character::OnEnable() {
    if (Game::PointerClickHandler* h = clickHandler.Get())
        h->OnClick.Add(Engine::Action(this, &Character::Click));
}

void Character::OnDisable() {
    if (Game::PointerClickHandler* h = clickHandler.Get())
        h->OnClick.Remove(Engine::Action(this, &Character::Click));
}

void Character::PlayAnimation(const std::string& animName, bool loop) {
    if (Engine::SkeletonAnimation* s = skeleton.Get()) {
        s->SetAnimation(0, animName, loop);
    } else if (!warnedNoSkeleton_) {
        warnedNoSkeleton_ = true;
        Engine::Log::Warning("Character " + std::string(CharacterName(ID)) + " on '" + gameObject()->name() +
                             "': no skeleton to play '" + animName + "'");
    }
}

// Two listeners in the class answer this event: the short joy and the choice of a kid.
// SelectCharacter::Run switches the joy components off before it adds Choose, so during the choice
// only the latter of the two reacts.
void Character::Click() {
    OnClick.Invoke(*this);
}

// ---- CharacterHappyWhenTap ------------------------------------------------------------------

void CharacterHappyWhenTap::VisitFields(Engine::FieldVisitor& v) {
    v.Field("joyTime", joyTime);
    v.Field("happySound", happySound);
}

void CharacterHappyWhenTap::Awake() {
    character = GetComponent<Character>();
}

void CharacterHappyWhenTap::OnEnable() {
    if (Character* kid = character.Get())
        kid->OnClick.Add(Engine::Delegate<void(Character&)>(this, &CharacterHappyWhenTap::OnCharacterClick));
}

void CharacterHappyWhenTap::OnDisable() {
    if (Character* kid = character.Get())
        kid->OnClick.Remove(
            Engine::Delegate<void(Character&)>(this, &CharacterHappyWhenTap::OnCharacterClick));
    // Killing with true completes the pending call, so the kid is seated now. A call left alive
    // could later put a kid back to sitting after it had raised its hand or been chosen.
    joyTween.Kill(true);
}

void CharacterHappyWhenTap::OnCharacterClick(Character& kid) {
    // The pending call doubles as the lock. With joyTime 1, a tap at 0 s starts the joy, one at
    // 0.5 s returns here, and one at 1.1 s starts a new joy.
    if (joyTween.IsActive()) return;
    // The kid may be gone when the delay ends, so the callback holds a handle and checks it.
    Engine::Handle<Character> handle(&kid);
    joyTween = Engine::Tween::DelayedCall(
        joyTime,
        [handle] {
            if (Character* k = handle.Get()) k->Sit();
        },
        true, this);
    kid.JoySit();
    if (Game::SoundBase* s = happySound.Get()) s->Play();
}

// ---- Teacher --------------------------------------------------------------------------------

void Teacher::VisitFields(Engine::FieldVisitor& v) {
    v.Field("skeleton", skeleton);
}

void Teacher::Play(const char* clip) {
    if (Engine::SkeletonAnimation* s = skeleton.Get()) s->SetAnimation(0, clip, true);
}

// ---- TeacherAskStage ------------------------------------------------------------------------

void ProfessionAsk::VisitFields(Engine::FieldVisitor& v) {
    ProfessionField(v, "profession", profession);
    v.Field("clipName", clipName);
}

void TeacherAskStage::VisitFields(Engine::FieldVisitor& v) {
    v.Field("teacher", teacher);
    v.Field("asks", asks);
    v.Field("onComplete", onComplete);
}

void TeacherAskStage::Run(const ProfessionPtr& profession, std::function<void()> done) {
    // The first entry that matches wins. Entries with no profession set are skipped before IsSame
    // is called through the pointer.
    const auto ask = std::find_if(asks.begin(), asks.end(), [&](const ProfessionAsk& a) {
        return a.profession && a.profession->IsSame(profession.get());
    });
    if (Teacher* t = teacher.Get()) t->Talk();
    Kormo::Audio::PlayingSound::Ref voice;
    // An entry with an empty clip name counts as no question. The set's insert succeeds only the
    // first time for a path, which limits the warning; a null profession is kept under the empty
    // path.
    if (ask != asks.end() && !ask->clipName.empty()) {
        voice = Kormo::Audio::AudioControllerBase::PlayVoice(ask->clipName, 1, false);
    } else if (unasked_.insert(profession ? profession->path() : std::string()).second) {
        Engine::Log::Warning("TeacherAskStage on '" + gameObject()->name() + "': no question for " +
                             (profession ? profession->path() : std::string("no profession")) +
                             "; the teacher asks without a voice");
    }
    // This covers both a missing question and a PlayVoice that returned nothing. The delayed call
    // below can then ask for the time left either way, and the question ends by the same route
    // with or without a voice.
    if (!voice) voice = Kormo::Audio::PlayingSound::Empty();
    // A new question first drops the wait of an earlier one, so that the two do not run side by
    // side.
    wait_.Kill();
    Engine::Handle<Teacher> speaker = teacher;
    wait_ = Engine::Tween::DelayedCall(
        voice->TimeLeft(),
        [this, speaker, done = std::move(done)] {
            // The teacher turns idle first, then the scene's listeners run, and the caller's
            // callback comes last; for SelectCharacter that callback raises the hands.
            if (Teacher* t = speaker.Get()) t->Idle();
            onComplete.Invoke();
            if (done) done();
        },
        true, this);
}

// ---- SelectCharacterTip ---------------------------------------------------------------------

void SelectCharacterTip::VisitFields(Engine::FieldVisitor& v) {
    v.Field("charcaters", charcaters);
    v.Field("fingerOffset", fingerOffset);
    TapHint::VisitFields(v);
}

std::shared_ptr<Tap> SelectCharacterTip::NextTap() {
    // Handles whose kid is gone are left out before the draw. With no kid left the null result
    // ends the loop in TapHint::Hint. The position is read at each call, so the finger follows a
    // kid that has moved.
    std::vector<Character*> kids;
    for (const auto& k : charcaters)
        if (Character* kid = k.Get()) kids.push_back(kid);
    if (kids.empty()) return nullptr;
    Character* target = Kormo::Utils::GetRandomElement(kids);
    return std::make_shared<Tap>(target->transform()->position() + fingerOffset, scaleOnTap);
}

// ---- SelectCharacter ------------------------------------------------------------------------

void SelectCharacter::VisitFields(Engine::FieldVisitor& v) {
    v.Field("characters", characters);
    v.Field("teacherAsk", teacherAsk);
    RecordField(v, "handsUpCount", handsUpCount);
    v.Field("joySound", joySound);
    v.Field("tip", tip);
    v.Field("idleTimer", idleTimer);
    v.Field("autoSelectTimer", autoSelectTimer);
}

void SelectCharacter::OnDestroy() {
    StopListening();
}

void SelectCharacter::Run(std::function<void(Character&)> done, const ProfessionPtr& profession) {
    onComplete = std::move(done);
    handsUpKids.clear();
    // Disabling the component runs its OnDisable, which seats a kid still in its short joy and
    // stops it answering taps. This has to come before Choose is added below, or one tap would
    // start both reactions.
    for (const auto& k : characters)
        if (Character* kid = k.Get())
            if (auto* joy = kid->GetComponent<CharacterHappyWhenTap>()) joy->SetEnabled(false);
    // Set before the question starts, because both HandsUp and Choose return at once while it is
    // false.
    choosing_ = true;
    // The question may be on another object: its end holds this one weakly.
    const Engine::Handle<SelectCharacter> self(this);
    if (TeacherAskStage* ask = teacherAsk.Get())
        ask->Run(profession, [self] {
            if (SelectCharacter* me = self.Get()) me->HandsUp();
        });
    // Kids can be chosen while the teacher is still speaking.
    for (const auto& k : characters)
        if (Character* kid = k.Get())
            kid->OnClick.Add(Engine::Delegate<void(Character&)>(this, &SelectCharacter::Choose));
    // With no teacher there is no question to wait for, so the hands go up right here, after the
    // listeners are in place.
    if (!teacherAsk) HandsUp();
}

void SelectCharacter::HandsUp() {
    // A kid chosen during the question ended the choice: no hands, no timers.
    if (!choosing_) return;
    // Both timers start here and not in Run, so the hint and the automatic pick are counted from
    // the end of the question, however long the voice is.
    if (Components::Timer* t = idleTimer.Get())
        t->Run(Engine::Action([tipHandle = tip] {
                   if (SelectCharacterTip* hint = tipHandle.Get()) hint->Run();
               }),
               this);
    if (Components::Timer* t = autoSelectTimer.Get())
        t->Run(Engine::Action(this, &SelectCharacter::AutoSelect), this);
    int n = handsUpCount.Next();
    const int kids = static_cast<int>(characters.size());
    // The limit is the length of the list, with gone kids included. A draw of 8 for 6 entries is
    // logged once and lowered to 6.
    if (n > kids) {
        if (!warnedHands_) {
            warnedHands_ = true;
            Engine::Log::Warning("SelectCharacter on '" + gameObject()->name() + "': " + std::to_string(n) +
                                 " hands up for " + std::to_string(kids) + " kids; every kid raises a hand");
        }
        n = kids;
    }
    handsUpKids.clear();
    // A negative count would turn into a huge size in the cast, so it is raised to 0 here; the
    // loop below does not run for it either.
    handsUpKids.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const auto next =
            std::find_if(characters.begin(), characters.end(), [&](const Engine::Handle<Character>& k) {
                // Takes the first living kid in list order that has no hand up yet. For the list
                // A, gone, B, C and n = 2, A and then B raise their hands. A kid listed twice is
                // raised once.
                return k && std::find(handsUpKids.begin(), handsUpKids.end(), k) == handsUpKids.end();
            });
        // Gone or repeated entries can leave fewer kids than n, and the search then finds nobody.
        if (next == characters.end()) break;
        (*next)->HandUp();
        handsUpKids.push_back(*next);
    }
}

void SelectCharacter::AutoSelect() {
    std::vector<Character*> kids;
    for (const auto& k : characters)
        if (Character* kid = k.Get()) kids.push_back(kid);
    // The random draw needs at least one kid. It is made among all living kids, not just those
    // with a hand up.
    if (!choosing_ || kids.empty()) return;
    Choose(*Kormo::Utils::GetRandomElement(kids));
}

void SelectCharacter::Choose(Character& kid) {
    if (!choosing_) return;
    // Cleared before anything else happens, so a second tap, the automatic pick or a question that
    // ends later finds the choice closed.
    choosing_ = false;
    if (Components::Timer* t = idleTimer.Get()) t->Stop();
    // Stopping the idle timer is not enough: it may have fired already, and then the hint runs on
    // its own until stopped.
    if (SelectCharacterTip* hint = tip.Get()) hint->Stop();
    if (Components::Timer* t = autoSelectTimer.Get()) t->Stop();
    StopListening();
    // For a kid tapped during the question this list is still empty, since Run cleared it and no
    // hand has gone up.
    for (const auto& raised : handsUpKids)
        if (Character* other = raised.Get(); other && other != &kid) other->Sit();
    if (Game::SoundBase* s = joySound.Get()) s->Play();
    kid.Joy();
    // Called last, when the poses are set and the listeners removed, because the callback may
    // start leaving the scene.
    if (onComplete) onComplete(kid);
}

void SelectCharacter::StopListening() {
    // Equal to the delegates added in Run, as it names the same object and method. After a tap
    // this runs from within the tapped kid's own OnClick.
    const Engine::Delegate<void(Character&)> listener(this, &SelectCharacter::Choose);
    for (const auto& k : characters)
        if (Character* kid = k.Get()) kid->OnClick.Remove(listener);
}

}  // namespace Game::SchoolRoom
