// Particle systems: sprites emitted over time and in bursts from a point, a circle or a
// box, moving under gravity and changing colour and size over their lifetime. The
// particles live in a pool sized once (maxParticles), so a running system allocates
// nothing per frame. Drawn in the world pass at the system's sorting layer and order
// (world rectangle masks do not clip particles).
//
// Ranges are [min, max] pairs (equal numbers: a constant); every particle picks its own
// value in the range from the engine's random source. Start colour picks between
// `startColor` and `startColorMax`. Sizes multiply the sprite's own size. Over lifetime,
// `colorOverLifetime` and `sizeOverLifetime` are keys spread evenly from birth to death
// (empty: off), multiplying the start colour and size.
//
// A cycle lasts `duration` seconds; with `looping` the cycles repeat, and without it the
// system stops emitting at the end of the first cycle and stops playing once its last
// particle has died. Bursts happen at their time within each cycle.
#pragma once

#include <string>
#include <vector>

#include "engine/core/enabled_list.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

namespace Engine {

struct WorldDrawItem;
class RenderTarget;
class Camera;

struct ParticleBurst {
    float time = 0;
    int count = 10;
    // How often it repeats within the cycle, `interval` seconds apart.
    int cycles = 1;
    float interval = 0.1f;
    void VisitFields(FieldVisitor& v);
};

enum class ParticleShape { Point, Circle, Box };
enum class SimulationSpace { Local, World };

class ParticleSystem : public EnabledKind<ParticleSystem> {
public:
    ParticleSystem();
    ENGINE_COMPONENT(ParticleSystem)
    void VisitFields(FieldVisitor& visitor) override;
    void Awake() override;

    // Main.
    float duration = 5;
    bool looping = true;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    Vector2 startLifetime{5, 5};
    // World units a second, away from the shape's centre (Point, Circle) or along the
    // object's up (Box).
    Vector2 startSpeed{5, 5};
    Vector2 startSize{1, 1};
    Color startColor = Color::White();
    Color startColorMax = Color::White();
    // World units a second squared.
    Vector2 gravity;
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;

    // Emission.
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;

    // Shape.
    ParticleShape shape = ParticleShape::Point;
    float radius = 1;
    Vector2 boxSize{1, 1};

    // Over lifetime.
    std::vector<Color> colorOverLifetime;
    std::vector<float> sizeOverLifetime;

    // Rendering.
    const Sprite& sprite() const { return sprite_; }
    void SetSprite(std::string_view path);
    void SetSprite(Sprite sprite) { sprite_ = std::move(sprite); }
    int sortingOrder = 0;
    SortingLayerRef sortingLayer;

    // Starts (or restarts after Stop) a cycle from its beginning; playing already does nothing.
    void Play();
    // Stops emitting; the living particles play out, or go at once with `clear`.
    void Stop(bool clear = false);
    // Removes every living particle.
    void Clear();
    // Emits `count` particles now (within the pool's room).
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(alive_); }
    // Seconds into the current cycle.
    float time() const { return time_; }

    // Advances by `delta` seconds (the module step calls it with the frame's delta).
    void Simulate(float delta);
    static void StepAll();
    static void CollectDrawables(std::vector<WorldDrawItem>& out);

private:
    struct Particle {
        Vector2 position;
        Vector2 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 1;
        Color color;
    };

    void EnsurePool();
    void Spawn();
    void EmitCycle(float from, float to);
    static void Draw(const Component& self, RenderTarget& target, const Camera& camera);

    std::vector<Particle> pool_;
    std::size_t alive_ = 0;
    std::string spritePath_;
    Sprite sprite_;
    float time_ = 0;
    float emitCarry_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    bool startPending_ = false;
    std::uint64_t creation_ = 0;
};

}  // namespace Engine
