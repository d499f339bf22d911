// The cost of one copy of a 20-object tree, as mini-games spawn coins, cars and bubbles at
// play time: from an object template (Instantiate(const Template&)) and from a live object
// (Instantiate(GameObject*)). Each object carries a few components with plain fields,
// references inside the tree and out of it, and a bound event. One iteration makes 1,000
// copies; us_per_copy and allocs_per_copy (operator new, replaced by
// bench/alloc_counter.cpp) are per copy. Destroying the copies is left out of the count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/core/events.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"

namespace {

using namespace Engine;

// Copies per iteration. It sizes the vector in RunCopies and divides both per-copy counters, so
// changing it keeps those comparable while the time per iteration scales with it.
constexpr int kCopies = 1000;
constexpr int kObjects = 20;

// Declared ahead because Coin and Spinner each hold a handle to the other.
class Spinner;

class Coin : public Component {
    ENGINE_COMPONENT(Coin)
    int value = 1;
    float speed = 2;
    // Both this text and the "part" that ObjectText sets fit the small-string buffer of the usual
    // standard libraries, so the label adds no heap allocation of its own.
    std::string label = "coin";
    Vector3 drift;
    Handle<GameObject> target;
    Handle<Spinner> spinner;
    PersistentEvent onCollect;
    // The strings given to the visitor are the same ones ObjectText writes as keys under "fields",
    // so a rename has to be made in both places.
    void VisitFields(FieldVisitor& v) override {
        v.Field("value", value);
        v.Field("speed", speed);
        v.Field("label", label);
        v.Field("drift", drift);
        v.Field("target", target);
        v.Field("spinner", spinner);
        v.Field("onCollect", onCollect);
    }
};

class Spinner : public Component {
    ENGINE_COMPONENT(Spinner)
    float degrees = 90;
    Color tint{1, 1, 1, 1};
    // Two elements on the heap for each Spinner constructed, which puts 20 such vectors in one
    // tree.
    std::vector<float> steps{0.25f, 0.5f};
    Handle<Coin> coin;
    // Changed by Spin and not passed to the visitor, unlike the other members.
    int spins = 0;
    void Spin() { ++spins; }
    void VisitFields(FieldVisitor& v) override {
        v.Field("degrees", degrees);
        v.Field("tint", tint);
        v.Field("steps", steps);
        v.Field("coin", coin);
    }
};

class Sparkle : public Component {
    ENGINE_COMPONENT(Sparkle)
    bool loop = true;
    float rate = 10;
    std::vector<Handle<GameObject>> followers;
    void VisitFields(FieldVisitor& v) override {
        v.Field("loop", loop);
        v.Field("rate", rate);
        v.Field("followers", followers);
    }
};

// Object i has id 100 + 10 i, its components 101 + 10 i ...; objects 1..19 hang under the
// root in pairs (odd ones under the root, even ones under the odd one before them).
std::string ObjectText(int i, const std::vector<std::string>& children) {
    const int id = 100 + 10 * i;
    // The next object in a ring: object 3 points at 140, and object 19 wraps round to the root's
    // 100. The reference therefore always names an id that exists in the text.
    const int next = 100 + 10 * ((i + 1) % kObjects);
    std::string text =
        "{\"id\": " + std::to_string(id) + ", \"name\": \"Part" + std::to_string(i) +
        "\", \"transform\": {\"position\": [" + std::to_string(i) + ", 1, 0]}, " + "\"components\": [" +
        "{\"type\": \"Coin\", \"id\": " + std::to_string(id + 1) +
        ", \"fields\": {\"value\": " + std::to_string(i) +
        ", \"label\": \"part\", \"drift\": [1, 2, 0], \"target\": {\"ref\": " + std::to_string(next) +
        "}, \"spinner\": {\"ref\": " + std::to_string(id + 2) +
        "}, \"onCollect\": [{\"target\": {\"ref\": " + std::to_string(id + 2) +
        "}, \"operation\": \"Spin\"}]}}, " + "{\"type\": \"Spinner\", \"id\": " + std::to_string(id + 2) +
        ", \"fields\": {\"degrees\": 45, \"coin\": {\"ref\": " + std::to_string(id + 1) + "}}}, " +
        "{\"type\": \"Sparkle\", \"id\": " + std::to_string(id + 3) +
        ", \"fields\": {\"followers\": [{\"ref\": 100}, {\"ref\": " + std::to_string(next) + "}]}}]";
    if (!children.empty()) {
        text += ", \"children\": [";
        // The children arrive as finished JSON objects and are only joined here, with no comma
        // before the first.
        for (std::size_t c = 0; c < children.size(); ++c) text += (c ? ", " : "") + children[c];
        text += "]";
    }
    return text + "}";
}

// Builds the text from the leaves up, since ObjectText needs its children's text ready. Odd i from
// 1 to 19 gives ten children of the root; 1 takes 2, 3 takes 4, up to 17 with 18, and 19 has none
// because 20 is out of range. That makes 1 + 10 + 9 = 20 objects.
std::string TemplateText() {
    std::vector<std::string> rootChildren;
    for (int i = 1; i < kObjects; i += 2) {
        std::vector<std::string> grandchildren;
        if (i + 1 < kObjects) grandchildren.push_back(ObjectText(i + 1, {}));
        rootChildren.push_back(ObjectText(i, grandchildren));
    }
    return "{\"objects\": [" + ObjectText(0, rootChildren) + "]}";
}

// Returns null when the text does not parse, after logging the reason; both benchmarks check for
// that before they measure. The registry is emptied first, so each benchmark registers the types
// afresh.
std::shared_ptr<const Template> SetUp() {
    Runtime::Reset();
    Log::SetEchoToStderr(false);
    TypeRegistry::Reset();
    RegisterCoreTypes();
    TypeRegistry::Register<Coin>();
    TypeRegistry::Register<Spinner>();
    TypeRegistry::Register<Sparkle>();
    // The name must equal the "operation" that ObjectText writes into onCollect.
    TypeRegistry::RegisterOperation<Spinner>("Spin", &Spinner::Spin);
    std::string error;
    auto parsed = Template::Parse(TemplateText(), "Bench.json", error);
    if (!parsed) Log::Error(error);
    return parsed;
}

template <class Copy>
void RunCopies(benchmark::State& state, Copy copy) {
    std::vector<GameObject*> copies;
    // Room for a whole iteration up front, so push_back never allocates while the counter runs.
    // The clear() further down keeps this capacity for the next iteration.
    copies.reserve(kCopies);
    std::int64_t allocations = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Bench::StartCountingAllocations();
        for (int i = 0; i < kCopies; ++i) copies.push_back(copy());
        allocations += Bench::StopCountingAllocations();
        // Timed by its own clock around the copying loop alone, so us_per_copy does not include
        // the cost of PauseTiming and ResumeTiming.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        for (GameObject* c : copies) Object::DestroyImmediate(c);
        copies.clear();
        state.ResumeTiming();
    }
    // With 3 iterations this is 3,000 copies, so 0.6 s in total would give 200 us_per_copy.
    const double copiesMade = static_cast<double>(state.iterations()) * kCopies;
    state.counters["allocs_per_copy"] = static_cast<double>(allocations) / copiesMade;
    state.counters["us_per_copy"] = seconds * 1e6 / copiesMade;
    state.counters["objects"] = kObjects;
}

void Finish() {
    Runtime::Reset();
    TypeRegistry::Reset();
    Log::SetEchoToStderr(true);
}

void BM_InstantiateTemplate(benchmark::State& state) {
    auto original = SetUp();
    if (!original) return state.SkipWithError("the template does not parse");
    RunCopies(state, [&] { return Instantiate(*original); });
    Finish();
}

void BM_InstantiateLiveObject(benchmark::State& state) {
    auto parsed = SetUp();
    // A failed parse also ends up as null here, so the one check below covers both failures. This
    // object is never put in the list of copies, so it outlives each iteration's clean-up and can
    // be copied again.
    GameObject* original = parsed ? Instantiate(*parsed) : nullptr;
    if (!original) return state.SkipWithError("the template does not build");
    RunCopies(state, [&] { return Instantiate(original); });
    Finish();
}

// One iteration is 1,000 copies, so a reported time of 1 ms means about 1 us per copy.
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstantiateLiveObject)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
