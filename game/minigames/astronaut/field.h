// The field of the expedition: the artifacts (one scene object each, shared by every heap),
// the rocks that hide them, the heaps that group the rocks, and the tasks that name the
// artifacts to bring back. A heap holds its task's artifact under one rock and different
// other artifacts under the rest; while it is active its rocks take taps.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/anim/particles.h"
#include "engine/core/delegate.h"
#include "engine/physics/physics2d.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"
#include "game/toolkit/sound_components.h"

namespace Game::Astronaut {

class AstronautSceneController;
class Artifact;

// One artifact to bring back. Created for an artifact, it completes when that artifact is
// picked up.
class Task {
public:
    // Subscribes the new task's Complete to the artifact's OnPickedUp.
    static std::shared_ptr<Task> Create(Game::Astronaut::Artifact* artifact);
    ~Task();

    // Raises OnComplete (nothing without listeners).
    void Complete();

    Engine::Event<void()> OnComplete;
    Engine::Handle<Game::Astronaut::Artifact> Artifact;

private:
    Engine::Action pickedUp_;
};

class Artifact : public Engine::Component, public Engine::IPointerClickHandler {
    ENGINE_COMPONENT_NAMED(Artifact, "Game.Astronaut.Artifact")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnPointerClick(Engine::PointerEventData& data) override;

    // The world x and y.
    Engine::Vector2 Position() const;
    // What the renderer draws: the artifact's icon on the task panel.
    Engine::Sprite Sprite() const;

    // Under `parent` at its origin, and active: taken from any heap that showed it before.
    void Show(Engine::Transform* parent);
    void Hide();
    // Hides it and raises OnPickedUp.
    void PickUp();
    void Click();

    Engine::Event<void()> OnClick;
    Engine::Event<void()> OnPickedUp;
    Engine::Handle<Engine::SpriteRenderer> rederer;
};

// The dust and debris of a breaking rock.
class DestroyParticles : public Engine::Component {
    ENGINE_COMPONENT_NAMED(DestroyParticles, "Game.Astronaut.DestroyParticles")
    void VisitFields(Engine::FieldVisitor& visitor) override;

    // Activates and plays both systems.
    void Show();
    // Stops both systems and deactivates.
    void Hide();
    // The sorting layer of both systems by its index in the project's layer list.
    void SetLayer(int layerID);

    Engine::Handle<Engine::ParticleSystem> dust;
    Engine::Handle<Engine::ParticleSystem> debris;
};

class Rock : public Engine::Component, public Engine::IPointerClickHandler {
    ENGINE_COMPONENT_NAMED(Rock, "Game.Astronaut.Rock")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnPointerClick(Engine::PointerEventData& data) override;

    void Init(Game::Astronaut::Artifact* artifact);
    // Enable and disable the collider that receives the presses.
    void Activate();
    void Deactivate();
    // The beam arrived: the rock breaks and shows its artifact. A rock breaks once; a beam
    // that arrives after it broke (the child tapped it twice) does nothing.
    void Hit();
    // Raises OnClick with this rock.
    void Click();
    void ShowParticles();
    void HideRock();
    void PlayDestroyedSound();

    Engine::Event<void()> OnRockDestroyed;
    Engine::Event<void(Rock&)> OnClick;
    Engine::Handle<DestroyParticles> particles;
    Engine::Handle<Engine::GameObject> root;
    Engine::Handle<Engine::Transform> artifactHolder;
    Engine::Handle<Engine::Collider2D> _collider;
    Engine::Handle<SoundBase> rockDestroyedSound;
    bool Destroyed = false;
    Engine::Handle<Game::Astronaut::Artifact> Artifact;
};

class Heap : public Engine::Component {
    ENGINE_COMPONENT_NAMED(Heap, "Game.Astronaut.Heap")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnDestroy() override;

    // Binds the heap to its task: the task's artifact under one random rock, different
    // non-target artifacts of the controller under the others. With too few different
    // artifacts for its rocks (the controller plays no such heap) the rocks left over stay
    // empty rather than draw for ever.
    void Init(std::shared_ptr<Task> task, AstronautSceneController& controller);
    // The rocks take taps; the artifacts' presses become OnArtifactClicked; the task's
    // completion deactivates the heap.
    void Activate();
    void Deactivate();
    // A random unbroken rock (drawn uniformly among them), or null when all are broken.
    Engine::Transform* GetRandomRock() const;
    static Artifact* GetRandomArtifact(const std::vector<Engine::Handle<Artifact>>& artifacts);
    void RockClicked(Rock& rock);

    Engine::Event<void(Artifact&)> OnArtifactClicked;
    Engine::Event<void(Rock&)> OnRockClicked;
    std::shared_ptr<Task> Target;
    std::vector<Engine::Handle<Artifact>> existingsArts;
    std::vector<Engine::Handle<Rock>> rocks;

private:
    std::vector<std::pair<Engine::Handle<Artifact>, Engine::Action>> artifactListeners_;
    bool active_ = false;
};

// Draws a rock in front of the astronaut when it lies no higher than the astronaut's feet,
// behind it otherwise.
class RockSortingOrder : public Engine::Component {
    ENGINE_COMPONENT_NAMED(RockSortingOrder, "Game.Astronaut.RockSortingOrder")
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Awake() override;

    Engine::Handle<Engine::SortingGroup> sortingGroup;
    Engine::Handle<Engine::SortingGroup> playerSortingGroup;
};

}  // namespace Game::Astronaut
