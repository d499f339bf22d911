// Tasks, artifacts, rocks and heaps behind field.h.
#include "game/minigames/astronaut/field.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/minigames/astronaut/astronaut_controller.h"

namespace Game::Astronaut {

// Task

std::shared_ptr<Task> Task::Create(Game::Astronaut::Artifact* artifact) {
    auto task = std::make_shared<Task>();
    task->Artifact = artifact;
    std::weak_ptr<Task> weak = task;
    task->pickedUp_ = Engine::Action([weak] {
        if (auto live = weak.lock()) live->Complete();
    });
    if (artifact) artifact->OnPickedUp.Add(task->pickedUp_);
    return task;
}

Task::~Task() {
    if (auto* artifact = Artifact.Get()) artifact->OnPickedUp.Remove(pickedUp_);
}

void Task::Complete() {
    OnComplete.Invoke();
}

// Artifact

void Artifact::VisitFields(Engine::FieldVisitor& v) {
    v.Field("rederer", rederer);
}

void Artifact::OnPointerClick(Engine::PointerEventData& /*data*/) {
    Click();
}

Engine::Vector2 Artifact::Position() const {
    const Engine::Vector3 p = transform()->position();
    return {p.x, p.y};
}

Engine::Sprite Artifact::Sprite() const {
    return rederer ? rederer->sprite() : Engine::Sprite();
}

void Artifact::Show(Engine::Transform* parent) {
    transform()->SetParent(parent, false);
    transform()->SetLocalPosition({});
    gameObject()->SetActive(true);
}

void Artifact::Hide() {
    gameObject()->SetActive(false);
}

void Artifact::PickUp() {
    Hide();
    OnPickedUp.Invoke();
}

void Artifact::Click() {
    OnClick.Invoke();
}

// DestroyParticles

void DestroyParticles::VisitFields(Engine::FieldVisitor& v) {
    v.Field("dust", dust);
    v.Field("debris", debris);
}

void DestroyParticles::Show() {
    gameObject()->SetActive(true);
    if (dust) dust->Play();
    if (debris) debris->Play();
}

void DestroyParticles::Hide() {
    if (dust) dust->Stop();
    if (debris) debris->Stop();
    gameObject()->SetActive(false);
}

void DestroyParticles::SetLayer(int layerID) {
    const auto& names = Engine::SortingLayers::Names();
    if (layerID < 0 || layerID >= static_cast<int>(names.size())) {
        Engine::Log::Warning("DestroyParticles on '" + gameObject()->name() + "': no sorting layer " +
                             std::to_string(layerID) + "; the layers stay");
        return;
    }
    const std::string& name = names[static_cast<std::size_t>(layerID)];
    if (dust) dust->sortingLayer.SetName(name);
    if (debris) debris->sortingLayer.SetName(name);
}

// Rock

void Rock::VisitFields(Engine::FieldVisitor& v) {
    v.Field("particles", particles);
    v.Field("root", root);
    v.Field("artifactHolder", artifactHolder);
    v.Field("_collider", _collider);
    v.Field("rockDestroyedSound", rockDestroyedSound);
}

void Rock::OnPointerClick(Engine::PointerEventData& /*data*/) {
    Click();
}

void Rock::Init(Game::Astronaut::Artifact* artifact) {
    Artifact = artifact;
}

void Rock::Activate() {
    if (_collider) _collider->SetEnabled(true);
}

void Rock::Deactivate() {
    if (_collider) _collider->SetEnabled(false);
}

void Rock::Hit() {
    if (Destroyed) return;
    ShowParticles();
    Deactivate();
    HideRock();
    if (auto* artifact = Artifact.Get()) artifact->Show(artifactHolder ? artifactHolder.Get() : transform());
    PlayDestroyedSound();
    Destroyed = true;
    OnRockDestroyed.Invoke();
}

void Rock::Click() {
    OnClick.Invoke(*this);
}

void Rock::ShowParticles() {
    if (particles) particles->Show();
}

void Rock::HideRock() {
    if (root) root->SetActive(false);
}

void Rock::PlayDestroyedSound() {
    if (rockDestroyedSound) rockDestroyedSound->Play();
}

// Heap

void Heap::VisitFields(Engine::FieldVisitor& v) {
    v.Field("rocks", rocks);
}

void Heap::OnDestroy() {
    if (active_) Deactivate();
}

void Heap::Init(std::shared_ptr<Task> task, AstronautSceneController& controller) {
    Target = std::move(task);
    existingsArts.clear();
    const int n = static_cast<int>(rocks.size());
    if (n == 0) return;
    const int a = Engine::Random::Range(0, n);
    Game::Astronaut::Artifact* wanted = Target ? Target->Artifact.Get() : nullptr;

    // The other artifacts differ from each other; the draw below only retries while an unused
    // one is left, which the controller's data check makes the case for every played heap.
    std::vector<Engine::Handle<Artifact>> others;
    for (const auto& art : controller.NonTargetArtifacts())
        if (art && art.Get() != wanted && std::ranges::find(others, art) == others.end())
            others.push_back(art);
    std::size_t used = 0;
    for (int i = 0; i < n; ++i) {
        Rock* rock = rocks[static_cast<std::size_t>(i)].Get();
        Artifact* candidate = nullptr;
        if (i == a) {
            candidate = wanted;
        } else if (used < others.size()) {
            do {
                candidate = GetRandomArtifact(controller.NonTargetArtifacts());
            } while (!candidate || candidate == wanted ||
                     std::ranges::find(existingsArts, Engine::Handle<Artifact>(candidate)) !=
                         existingsArts.end());
            ++used;
        } else {
            Engine::Log::Error("Heap on '" + gameObject()->name() + "': too few different artifacts for " +
                               std::to_string(n) + " rocks; a rock stays empty");
        }
        if (candidate) existingsArts.emplace_back(candidate);
        if (rock) rock->Init(candidate);
    }
}

void Heap::Activate() {
    if (active_) Deactivate();
    active_ = true;
    if (Target) Target->OnComplete.Add(Engine::Action(this, &Heap::Deactivate));
    artifactListeners_.clear();
    for (const auto& art : existingsArts) {
        if (!art) continue;
        Engine::Handle<Heap> self(this);
        Engine::Handle<Artifact> clicked = art;
        Engine::Action listener([self, clicked] {
            if (self && clicked) self->OnArtifactClicked.Invoke(*clicked);
        });
        art->OnClick.Add(listener);
        artifactListeners_.emplace_back(art, listener);
    }
    for (const auto& rock : rocks) {
        if (!rock) continue;
        // A broken rock stays untappable.
        if (!rock->Destroyed) rock->Activate();
        rock->OnClick.Add(Engine::Delegate<void(Rock&)>(this, &Heap::RockClicked));
    }
}

void Heap::Deactivate() {
    active_ = false;
    if (Target) Target->OnComplete.Remove(Engine::Action(this, &Heap::Deactivate));
    for (auto& [art, listener] : artifactListeners_)
        if (art) art->OnClick.Remove(listener);
    artifactListeners_.clear();
    for (const auto& rock : rocks) {
        if (!rock) continue;
        rock->Deactivate();
        rock->OnClick.Remove(Engine::Delegate<void(Rock&)>(this, &Heap::RockClicked));
    }
}

Engine::Transform* Heap::GetRandomRock() const {
    std::vector<Rock*> whole;
    for (const auto& rock : rocks)
        if (rock && !rock->Destroyed) whole.push_back(rock.Get());
    if (whole.empty()) return nullptr;
    return whole[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(whole.size())))]
        ->transform();
}

Artifact* Heap::GetRandomArtifact(const std::vector<Engine::Handle<Artifact>>& list) {
    if (list.empty()) return nullptr;
    return list[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(list.size())))].Get();
}

void Heap::RockClicked(Rock& rock) {
    OnRockClicked.Invoke(rock);
}

// RockSortingOrder

void RockSortingOrder::VisitFields(Engine::FieldVisitor& v) {
    v.Field("sortingGroup", sortingGroup);
    v.Field("playerSortingGroup", playerSortingGroup);
}

void RockSortingOrder::Awake() {
    if (!sortingGroup || !playerSortingGroup) return;
    const float rockY = sortingGroup->transform()->position().y;
    const float playerY = playerSortingGroup->transform()->position().y;
    sortingGroup->sortingOrder = playerSortingGroup->sortingOrder + (rockY <= playerY ? 1 : -1);
}

}  // namespace Game::Astronaut
