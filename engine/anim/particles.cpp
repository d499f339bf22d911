// Particle simulation and drawing. Dead particles are swapped out of the living part of
// the pool, so ageing, emitting and drawing touch only the living ones.
#include "engine/anim/particles.h"

#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"

namespace Engine {
namespace {

// The numbers follow the order of the ParticleShape enumerators; reordering those alone would give
// a name another shape.
constexpr EnumValue kShapes[] = {{"Point", 0}, {"Circle", 1}, {"Box", 2}};
constexpr EnumValue kSpaces[] = {{"Local", 0}, {"World", 1}};
constexpr float kTurn = 6.2831853f;
// Cycles shorter than a frame restart at most this often in one step.
constexpr int kMaxCyclesPerStep = 16;

// Equal bounds return without drawing a random number, and reversed bounds are accepted: {5, 2}
// picks between 2 and 5.
float Pick(Vector2 range) {
    return range.x == range.y ? range.x
                              : Random::Range(std::min(range.x, range.y), std::max(range.x, range.y));
}

// Keys spread evenly over [0, 1], sampled at t.
float Over(const std::vector<float>& keys, float t) {
    // A lone key has no neighbour to blend with, and size() - 2 below would wrap around. Callers
    // must not pass an empty list.
    if (keys.size() == 1) return keys[0];
    float at = Mathf::Clamp01(t) * static_cast<float>(keys.size() - 1);
    // With three keys, t = 0.75 gives at = 1.5, so the result is halfway between keys 1 and 2. At
    // t = 1 the limit keeps i at 1 and the fraction becomes 1, which yields the last key without
    // reading past it.
    std::size_t i = std::min(static_cast<std::size_t>(at), keys.size() - 2);
    return keys[i] + (keys[i + 1] - keys[i]) * (at - static_cast<float>(i));
}

Color Over(const std::vector<Color>& keys, float t) {
    if (keys.size() == 1) return keys[0];
    float at = Mathf::Clamp01(t) * static_cast<float>(keys.size() - 1);
    std::size_t i = std::min(static_cast<std::size_t>(at), keys.size() - 2);
    return Color::Lerp(keys[i], keys[i + 1], at - static_cast<float>(i));
}

}  // namespace

void ParticleBurst::VisitFields(FieldVisitor& v) {
    v.Field("time", time);
    v.Field("count", count);
    v.Field("cycles", cycles);
    v.Field("interval", interval);
}

ParticleSystem::ParticleSystem() : creation_(NextSortingCreation()) {}

void ParticleSystem::VisitFields(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("looping", looping);
    v.Field("playOnAwake", playOnAwake);
    v.Field("useUnscaledTime", useUnscaledTime);
    v.Field("startLifetime", startLifetime);
    v.Field("startSpeed", startSpeed);
    v.Field("startSize", startSize);
    v.Field("startColor", startColor);
    v.Field("startColorMax", startColorMax);
    v.Field("gravity", gravity);
    v.Field("simulationSpace", simulationSpace, kSpaces);
    v.Field("maxParticles", maxParticles);
    v.Field("rateOverTime", rateOverTime);
    v.Field("bursts", bursts);
    v.Field("shape", shape, kShapes);
    v.Field("radius", radius);
    v.Field("boxSize", boxSize);
    v.Field("colorOverLifetime", colorOverLifetime);
    v.Field("sizeOverLifetime", sizeOverLifetime);
    std::string path = spritePath_;
    v.Field("sprite", path);
    // Visiting goes through a copy of the path, so the sprite is loaded again only when the
    // visitor changed it.
    if (path != spritePath_) SetSprite(path);
    sortingLayer.Visit(v);
    v.Field("sortingOrder", sortingOrder);
}

void ParticleSystem::Awake() {
    EnsurePool();
    if (playOnAwake) Play();
}

void ParticleSystem::SetSprite(std::string_view path) {
    spritePath_ = path;
    sprite_ = path.empty() ? Sprite() : Sprite::Load(path);
}

// Keeps alive_ within the pool's size. A negative maximum counts as 0, and shrinking drops the
// living particles beyond the new end. Simulate does not call this, so a changed maxParticles
// takes effect at the next Play or Emit.
void ParticleSystem::EnsurePool() {
    std::size_t size = static_cast<std::size_t>(std::max(0, maxParticles));
    if (pool_.size() != size) {
        pool_.resize(size);
        alive_ = std::min(alive_, size);
    }
}

void ParticleSystem::Play() {
    EnsurePool();
    if (emitting_) return;
    playing_ = emitting_ = true;
    startPending_ = true;
    time_ = 0;
    emitCarry_ = 0;
}

void ParticleSystem::Stop(bool clear) {
    // Must come before Clear, which ends playing only when emission is off.
    emitting_ = false;
    if (clear) Clear();
    if (alive_ == 0) playing_ = false;
}

void ParticleSystem::Clear() {
    alive_ = 0;
    if (!emitting_) playing_ = false;
}

void ParticleSystem::Emit(int count) {
    EnsurePool();
    for (int i = 0; i < count && alive_ < pool_.size(); ++i) Spawn();
    // Emit works without Play: marking the system as playing lets Simulate age these particles,
    // while emission over time stays as it was.
    if (alive_ > 0) playing_ = true;
}

void ParticleSystem::Spawn() {
    if (alive_ >= pool_.size()) return;
    // The slot may still hold a dead particle's values, so every field has to be set below,
    // including any added later.
    Particle& p = pool_[alive_++];
    Vector2 at, dir{0, 1};
    switch (shape) {
        case ParticleShape::Point: {
            float a = Random::Range(0.f, kTurn);
            dir = {std::cos(a), std::sin(a)};
            break;
        }
        case ParticleShape::Circle: {
            float a = Random::Range(0.f, kTurn);
            dir = {std::cos(a), std::sin(a)};
            // The square root spreads particles evenly over the area: a random value of 0.25 lands
            // at half the radius, and the circle inside that holds a quarter of the area.
            at = dir * (radius * std::sqrt(Random::Value()));
            break;
        }
        case ParticleShape::Box:
            at = {Random::Range(-0.5f, 0.5f) * boxSize.x, Random::Range(-0.5f, 0.5f) * boxSize.y};
            break;
    }
    p.velocity = dir * Pick(startSpeed);
    p.position = at;
    // World particles are transformed once, at birth, and no longer follow the object. Local ones
    // stay in its space until Draw applies its matrix.
    if (simulationSpace == SimulationSpace::World) {
        Vector3 w = transform()->TransformPoint({at.x, at.y, 0});
        Vector3 v = transform()->TransformDirection({p.velocity.x, p.velocity.y, 0});
        p.position = {w.x, w.y};
        p.velocity = {v.x, v.y};
    }
    p.age = 0;
    // The lower limit keeps Draw's division of age by lifetime away from zero.
    p.lifetime = std::max(Pick(startLifetime), 1e-4f);
    p.size = Pick(startSize);
    p.color =
        startColor == startColorMax ? startColor : Color::Lerp(startColor, startColorMax, Random::Value());
}

// Bursts and the rate's particles for the cycle time span (from, to].
void ParticleSystem::EmitCycle(float from, float to) {
    for (const ParticleBurst& b : bursts)
        for (int c = 0; c < std::max(1, b.cycles); ++c) {
            // A burst at time 1 with 3 cycles and interval 0.5 is due at 1, 1.5 and 2.
            float at = b.time + static_cast<float>(c) * b.interval;
            // The span excludes its start and includes its end, so a burst falling exactly on a
            // step's end is not repeated by the next step.
            if (at > from && at <= to)
                for (int i = 0; i < b.count && alive_ < pool_.size(); ++i) Spawn();
        }
    // Fractions carry over between steps: a rate of 10 with steps of 0.016 s adds 0.16 each time,
    // so the seventh step reaches 1.12, spawns one particle and keeps 0.12. A start of -1 marks a
    // new cycle and must not count as emitted time, hence the limit at 0.
    emitCarry_ += rateOverTime * (to - std::max(from, 0.f));
    // What the pool has no room for is dropped, not owed.
    if (alive_ + static_cast<std::size_t>(std::min(emitCarry_, 1e6f)) > pool_.size())
        emitCarry_ = std::min(emitCarry_, static_cast<float>(pool_.size() - alive_) + 0.999f);
    while (emitCarry_ >= 1) {
        Spawn();
        emitCarry_ -= 1;
    }
}

// Ages and moves the living particles first and emits afterwards, so a new particle is not aged or
// moved in the step that creates it. A delta of 0 leaves everything as it is.
void ParticleSystem::Simulate(float delta) {
    if (!playing_ || delta <= 0) return;
    for (std::size_t i = 0; i < alive_;) {
        Particle& p = pool_[i];
        p.age += delta;
        if (p.age >= p.lifetime) {
            // The last living particle fills the gap. The index stays put because that particle
            // has not been aged in this step yet.
            p = pool_[--alive_];
            continue;
        }
        // Velocity changes before position: from rest, a gravity of -10 over 0.1 s gives a
        // velocity of -1 and a move of -0.1 in the same step.
        p.velocity = p.velocity + gravity * delta;
        p.position = p.position + p.velocity * delta;
        ++i;
    }
    if (emitting_) {
        // Bursts at the very start of a cycle are due on its first step.
        float from = startPending_ ? -1.f : time_;
        float to = time_ + delta;
        startPending_ = false;
        for (int cycle = 0;; ++cycle) {
            // A duration of 0 or less means one cycle without end; without this test the wrapping
            // below would make no progress.
            if (to < duration || duration <= 0) {
                EmitCycle(from, to);
                time_ = to;
                break;
            }
            EmitCycle(from, duration);
            if (!looping || cycle == kMaxCyclesPerStep) {
                emitting_ = false;
                time_ = duration;
                break;
            }
            // The rest of the step goes to the next cycle. With duration 5, time 4.9 and delta
            // 0.3, the first pass emits up to 5, then 0.2 remains and the second pass covers the
            // new cycle from its start to 0.2.
            to -= duration;
            from = -1.f;
        }
    }
    if (!emitting_ && alive_ == 0) playing_ = false;
}

// Static, with a Component parameter, so that it can be stored as the draw function of a
// WorldDrawItem. The cast holds because CollectDrawables pairs it only with particle systems.
void ParticleSystem::Draw(const Component& self, RenderTarget& target, const Camera& camera) {
    const auto& s = static_cast<const ParticleSystem&>(self);
    if (!s.sprite_) return;
    const bool local = s.simulationSpace == SimulationSpace::Local;
    const Matrix4x4 toWorld = local ? s.transform()->localToWorldMatrix() : Matrix4x4{};
    for (std::size_t i = 0; i < s.alive_; ++i) {
        const Particle& p = s.pool_[i];
        float t = p.age / p.lifetime;
        float size = p.size * (s.sizeOverLifetime.empty() ? 1.f : Over(s.sizeOverLifetime, t));
        Color tint = p.color * (s.colorOverLifetime.empty() ? Color::White() : Over(s.colorOverLifetime, t));
        // Particles whose keys have shrunk or faded them to nothing cost no draw, though they keep
        // their pool slot until they die.
        if (size <= 0 || tint.a <= 0) continue;
        Matrix4x4 m =
            toWorld * Matrix4x4::TRS({p.position.x, p.position.y, 0}, Quaternion(), {size, size, 1});
        DrawSpriteAt(target, camera, s.sprite_, m, tint, nullptr);
    }
}

void ParticleSystem::CollectDrawables(std::vector<WorldDrawItem>& out) {
    ForEachEnabled([&](ParticleSystem& s) {
        if (s.alive_ == 0 || !s.sprite_) return;
        // One item stands for the whole system, so its particles are sorted against other
        // drawables as a unit.
        out.push_back({&s, s.sortingLayer.index(), s.sortingOrder, s.creation_, &Draw});
    });
}

void ParticleSystem::StepAll() {
    ForEachEnabled([](ParticleSystem& s) {
        s.Simulate(s.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    });
}

}  // namespace Engine
