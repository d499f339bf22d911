// Scene data loading, object templates, copies of live objects and persistent events,
// with two small components that declare every kind of field.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/events.h"
#include "engine/core/fields.h"
#include "engine/core/resources.h"
#include "engine/core/scenedata.h"
#include "engine/core/typeregistry.h"
#include "engine/testing/harness.h"

using namespace Engine;

namespace {

// Tests of the path from scene data to live objects: text is parsed, objects and components are
// built, VisitFields matches the data's keys to members, references are wired, and then Awake
// runs. Mover and Counter refer to each other and record in Awake what they saw, which lets the
// tests check that order. Templates, copies of live objects and WriteFields are tested with the
// same two components. The static TypeRegistry ties it together: SetUp registers types and
// operations by name before anything is loaded or copied, and TearDown forgets them.
enum class Mood { Calm, Happy, Grumpy };
// Each number must match the enumerator of that name, since it is what ends up in the field. Mood
// is visited without EnumNumbers::Accepted, so data may give the names but not these numbers.
constexpr EnumValue kMoodValues[] = {{"Calm", 0}, {"Happy", 1}, {"Grumpy", 2}};
// Sizes are documented numbers, so scene data may give the number too.
enum class Size { Small = 1, Medium = 5, Large = 10 };
// The gaps matter: 2 lies between Small and Medium but belongs to no entry, so it is refused as an
// unknown value.
constexpr EnumValue kSizeValues[] = {{"Small", 1}, {"Medium", 5}, {"Large", 10}};

// Mover holds a handle to Counter, while Counter's Awake reads a member of Mover, so one of the
// two has to be declared ahead.
class Counter;

// A record of a list field: plain values and a reference.
struct Leg {
    // These defaults are what a record in the data gets for a field it leaves out.
    int steps = 1;
    float pace = 1;
    Handle<GameObject> stop;
    // Not virtual, as Leg is a plain struct and no Component. A reference inside a record is
    // visited like one directly on a component, so it is resolved on load and mapped on copy too.
    void VisitFields(FieldVisitor& v) {
        v.Field("steps", steps);
        v.Field("pace", pace);
        v.Field("stop", stop);
    }
};

class Mover : public Component {
    ENGINE_COMPONENT(Mover)

    float speed = 1;
    // A default unlike the value in the test scene, so a field that was never read would show.
    std::string label = "nobody";
    Vector2 direction;
    Color tint;
    Rect area;
    std::vector<int> steps;
    Mood mood = Mood::Calm;
    Size size = Size::Small;
    Handle<GameObject> target;
    Handle<Counter> counter;
    // Data may name either a transform's object or, as the scene test shows for Goal, simply that
    // object's id.
    Handle<Transform> home;
    std::vector<Handle<GameObject>> waypoints;
    // The default list is not empty on purpose of the tests: it shows that data replaces the list
    // instead of adding to it, and its 7s differ from Leg's own default of 1, so a left-out field
    // reveals which default it took.
    std::vector<Leg> legs{{7, 7.f, {}}};
    PersistentEvent onArrive;

    // Not listed in VisitFields, so neither data nor a copy fills it. An empty string therefore
    // means that Awake has not run on this very component.
    std::string targetAtAwake;

    // The strings are the keys in the data and must match exactly: "Speed" is refused as unknown.
    // Loading, writing and copying all go through this list, so a member that should be saved or
    // cloned has to be named here.
    void VisitFields(FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("label", label);
        v.Field("direction", direction);
        v.Field("tint", tint);
        v.Field("area", area);
        v.Field("steps", steps);
        v.Field("mood", mood, kMoodValues);
        // With Accepted, data may give 10 as well as "Large". Writing still prefers the name and
        // falls back to the number when no entry matches.
        v.Field("size", size, kSizeValues, EnumNumbers::Accepted);
        v.Field("target", target);
        v.Field("counter", counter);
        v.Field("home", home);
        v.Field("waypoints", waypoints);
        v.Field("legs", legs);
        v.Field("onArrive", onArrive);
    }
    void Awake() override { targetAtAwake = target ? target->name() : "<none>"; }
};

class Counter : public Component {
    ENGINE_COMPONENT(Counter)

    int total = 0;
    // This and remembered are not visited; they change through the operations and show that a
    // binding ran.
    std::string lastWord;
    Handle<GameObject> remembered;
    Handle<Mover> partner;
    // Stays -1 until Awake finds a partner. Mover's default speed is 1, so -1 cannot be mistaken
    // for a speed that was read.
    float partnerSpeedAtAwake = -1;

    // The methods from here to Clear are bound by name in events. The parameter decides which
    // argument a binding may carry: an integer here, then a string, an object and none at all.
    void Add(int n) { total += n; }
    void Say(std::string word) { lastWord = std::move(word); }
    void Remember(GameObject* object) { remembered = object; }
    void Clear() { total = 0; }

    void VisitFields(FieldVisitor& v) override {
        v.Field("total", total);
        v.Field("partner", partner);
    }
    // Reads through the partner, so Mover must be a complete type at this point. The value tells
    // whether the reference was wired and the partner's fields were already read.
    void Awake() override { partnerSpeedAtAwake = partner ? partner->speed : -1; }
};

// Built from the location of this source file, so the tests find their data whatever the working
// directory, as long as __FILE__ is a path that resolves.
std::string DataRoot() {
    return (std::filesystem::path(__FILE__).parent_path() / "data").string();
}

class SceneDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousAssets_ = SceneManager::AssetsRoot();
        SceneManager::SetAssetsRoot(DataRoot());
        // Without a content loader the build list's paths would not be turned into objects;
        // SceneFile::LoadInto reads them relative to the assets root set above.
        SceneManager::SetContentLoader(&SceneFile::LoadInto);
        SceneManager::SetBuildList(
            {{"Wired", "Scenes/Wired.json"}, {"UnknownType", "Scenes/UnknownType.json"}});
        // Starts from an empty registry, so types left by other tests play no part.
        // RegisterCoreTypes then brings back the engine's own, such as RectTransform, before the
        // two test components are added.
        TypeRegistry::Reset();
        RegisterCoreTypes();
        TypeRegistry::Register<Mover>();
        TypeRegistry::Register<Counter>();
        // Operations belong to a type, so they are registered after Counter itself. The string is
        // the name that data and AddPersistent use.
        TypeRegistry::RegisterOperation<Counter>("Add", &Counter::Add);
        TypeRegistry::RegisterOperation<Counter>("Say", &Counter::Say);
        TypeRegistry::RegisterOperation<Counter>("Remember", &Counter::Remember);
        TypeRegistry::RegisterOperation<Counter>("Clear", &Counter::Clear);
    }
    void TearDown() override {
        TypeRegistry::Reset();
        SceneManager::SetAssetsRoot(previousAssets_);
    }

    // Loads scene data text into a fresh scene, as if it were the file Scenes/Test.json.
    bool LoadText(const std::string& text, std::string& error) {
        // CreateScene refuses a name that is in use, and a test may load several texts, so the
        // counter gives each scene its own name: Test0, Test1 and so on.
        scene_ = SceneManager::CreateScene("Test" + std::to_string(loads_++));
        SceneManager::SetActiveScene(scene_);
        // The path is not read; it is the name that error messages start with. The scene is passed
        // in explicitly, and making it active as well means that objects created later in the test
        // land in it.
        return SceneFile::LoadTextInto(text, "Scenes/Test.json", scene_, error);
    }

    Testing::Harness harness;
    // The scene of the latest LoadText, kept so that a test can check what a failed load left in
    // it.
    Scene scene_;

private:
    std::string previousAssets_;
    int loads_ = 0;
};

TEST_F(SceneDataTest, SceneLoadsObjectsFieldsAndReferencesAsWritten) {
    Scene scene = harness.LoadScene("Wired");
    // Player, Resting and Panel; Goal and Label are children and do not count as roots.
    ASSERT_EQ(scene.rootCount(), 3) << harness.LogText();

    GameObject* player = harness.Find("Player");
    GameObject* goal = harness.Find("Player/Goal");
    ASSERT_TRUE(player && goal);
    EXPECT_EQ(player->tag(), "Player");
    EXPECT_EQ(player->layer(), 3);
    EXPECT_EQ(player->transform()->localPosition(), (Vector3{1, 2, 0}));
    EXPECT_EQ(player->transform()->localScale(), (Vector3{2, 2, 1}));
    EXPECT_EQ(goal->transform()->position(), (Vector3{1, 12, 0}))
        << "the child is placed under its scaled parent";

    // Mover sits on the parent and Counter on the child, so the references checked below cross
    // between objects in both directions.
    auto* mover = player->GetComponent<Mover>();
    auto* counter = goal->GetComponent<Counter>();
    ASSERT_TRUE(mover && counter);
    EXPECT_FLOAT_EQ(mover->speed, 2.5f);
    EXPECT_EQ(mover->label, "hero");
    EXPECT_EQ(mover->direction, (Vector2{1, -1}));
    EXPECT_EQ(mover->tint, (Color{1, 0, 0, 1})) << "a colour of three numbers keeps its alpha";
    EXPECT_EQ(mover->area, (Rect{0, 0, 4, 3}));
    EXPECT_EQ(mover->steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(mover->mood, Mood::Happy);
    EXPECT_EQ(mover->size, Size::Large);
    EXPECT_EQ(counter->total, 0) << "a field missing from the data keeps its default";

    EXPECT_EQ(mover->target.Get(), goal);
    EXPECT_EQ(mover->counter.Get(), counter);
    EXPECT_EQ(mover->home.Get(), goal->transform())
        << "an object id given to a Transform field means its transform";
    // The two components name each other, so one of the references points to an id that comes
    // later in the file. Ids can therefore be resolved only after all objects exist.
    EXPECT_EQ(counter->partner.Get(), mover);
    ASSERT_EQ(mover->waypoints.size(), 3u);
    EXPECT_EQ(mover->waypoints[0].Get(), goal);
    EXPECT_EQ(mover->waypoints[1].Get(), player);
    // A null entry keeps its place in the list instead of being dropped, so the indices match the
    // data.
    EXPECT_EQ(mover->waypoints[2].Get(), nullptr);

    // FindByPath finds the object although it is inactive. The object's active flag and its
    // component's enabled flag are separate settings, so both are checked.
    GameObject* resting = GameObject::FindByPath("Resting");
    ASSERT_NE(resting, nullptr);
    EXPECT_FALSE(resting->activeSelf());
    EXPECT_FALSE(resting->GetComponent<Counter>()->enabled());

    GameObject* label = GameObject::FindByPath("Panel/Label");
    ASSERT_TRUE(label && label->rectTransform());
    EXPECT_EQ(label->rectTransform()->anchoredPosition, (Vector2{5, 6}));
    // Goes up from Label to its parent, which is Panel, and checks the anchors there.
    EXPECT_EQ(label->transform()->parent()->gameObject()->rectTransform()->anchorMax, (Vector2{1, 1}));
}

TEST_F(SceneDataTest, EventBindingCallsEachOperationWithItsArgument) {
    harness.LoadScene("Wired");
    auto* mover = harness.Find("Player")->GetComponent<Mover>();
    GameObject* goal = harness.Find("Player/Goal");
    auto* counter = goal->GetComponent<Counter>();
    // An assert, because the checks below rely on all four entries: Add, Say, Remember and
    // SetActive.
    ASSERT_EQ(mover->onArrive.persistentEntries().size(), 4u);

    mover->onArrive.Invoke();
    EXPECT_EQ(counter->total, 5);
    EXPECT_EQ(counter->lastWord, "hello");
    // The argument was an id in the data and reaches the operation as the live object.
    EXPECT_EQ(counter->remembered.Get(), harness.Find("Player"));
    EXPECT_FALSE(goal->activeSelf()) << "GameObject.SetActive(false) is bindable too";

    // Goal was switched off by the first call, so this also shows that an inactive target is still
    // called: 5 + 5 is 10.
    mover->onArrive.Invoke();
    EXPECT_EQ(counter->total, 10) << "each invoke runs the bindings again";
}

TEST_F(SceneDataTest, ReferencesAreWiredBeforeAwake) {
    harness.LoadScene("Wired");
    auto* mover = harness.Find("Player")->GetComponent<Mover>();
    auto* counter = GameObject::FindByPath("Player/Goal")->GetComponent<Counter>();
    EXPECT_EQ(mover->targetAtAwake, "Goal")
        << "the parent wakes first, yet its reference to the child is set";
    // 2.5 is the speed from the data and not the default 1, so Mover's fields were filled before
    // Counter woke, just as Mover's target was set before Mover woke.
    EXPECT_FLOAT_EQ(counter->partnerSpeedAtAwake, 2.5f);
}

TEST_F(SceneDataTest, AFailedSceneLoadLogsTheErrorAndLeavesNothingBehind) {
    Scene scene = harness.LoadScene("UnknownType");
    // The scene itself is still returned, but empty; Hero was the object being read when the error
    // occurred.
    EXPECT_EQ(scene.rootCount(), 0) << "no object of a failed load stays, not even the ones before the error";
    EXPECT_TRUE(harness.LogContains(
        LogLevel::Error, "Scenes/UnknownType.json: object 'Hero' (id 1): unknown component type 'Jetpack'"))
        << harness.LogText();
}

// One failing text. The member what becomes the last part of the test's name, so it must be unique
// and made of letters, digits and underscores, as GoogleTest requires.
struct BadData {
    const char* what;
    const char* text;
    const char* error;
};

// Derives from the fixture to get its registry and LoadText, and from WithParamInterface to get
// one BadData per test.
class SceneDataErrors : public SceneDataTest, public ::testing::WithParamInterface<BadData> {};

TEST_P(SceneDataErrors, FailWithTheFileObjectAndField) {
    std::string error;
    EXPECT_FALSE(LoadText(GetParam().text, error));
    // Compares the whole message, so a change of wording in the loader has to be repeated in the
    // table below.
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(scene_.rootCount(), 0) << "a failed load leaves the scene empty";
}

// Each message narrows down from the file to the object, the component, the field and, in lists,
// the entry or item. An id is shown just where the data gives one. Positions count from zero: in
// "legs": [{}, 3] the first record is accepted and the 3 is reported as item 1. For enumerations
// the message lists the accepted values, with their numbers only where numbers are read, so Mood
// shows "Calm" and Size shows "Small (1)". The closing lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneDataErrors,
    ::testing::Values(
        BadData{"UnknownType",
                R"({"objects": [{"id": 1, "name": "Hero", "components": [{"type": "Jetpack"}]}]})",
                "Scenes/Test.json: object 'Hero' (id 1): unknown component type 'Jetpack'"},
        BadData{"UnknownField",
                R"({"objects": [{"id": 1, "name": "Hero",
                    "components": [{"type": "Mover", "id": 2, "fields": {"sped": 3}}]}]})",
                "Scenes/Test.json: object 'Hero' (id 1), component Mover (id 2): unknown field 'sped'"},
        BadData{
            "FieldNamesAreExact",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"Speed": 3}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: unknown field 'Speed'"},
        BadData{"UnknownReference",
                R"({"objects": [{"id": 1, "name": "Hero",
                    "components": [{"type": "Mover", "id": 2, "fields": {"target": {"ref": 99}}}]}]})",
                "Scenes/Test.json: object 'Hero' (id 1), component Mover (id 2): field 'target': unknown "
                "reference "
                "id 99"},
        BadData{
            "WrongFieldType",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"speed": "fast"}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'speed': expected a number, found "
            "string"},
        BadData{
            "ReferenceOfTheWrongType",
            R"({"objects": [{"id": 1, "name": "Hero",
                    "components": [{"type": "Mover", "id": 2, "fields": {"counter": {"ref": 2}}}]}]})",
            "Scenes/Test.json: object 'Hero' (id 1), component Mover (id 2): field 'counter': the reference "
            "names a Mover, not a Counter"},
        BadData{"UnknownOperation",
                R"({"objects": [{"id": 1, "name": "Hero", "components": [
                    {"type": "Counter", "id": 2},
                    {"type": "Mover", "id": 3, "fields": {"onArrive": [{"target": {"ref": 2}, "operation": "Explode"}]}}]}]})",
                "Scenes/Test.json: object 'Hero' (id 1), component Mover (id 3): field 'onArrive': entry 0: "
                "unknown "
                "operation 'Explode' on Counter"},
        BadData{"OperationArgumentOfTheWrongKind",
                R"({"objects": [{"id": 1, "name": "Hero", "components": [
                    {"type": "Counter", "id": 2},
                    {"type": "Mover", "fields": {"onArrive": [{"target": {"ref": 2}, "operation": "Add", "argument": "x"}]}}]}]})",
                "Scenes/Test.json: object 'Hero' (id 1), component Mover: field 'onArrive': entry 0: "
                "operation 'Add': "
                "expected an integer, found string"},
        BadData{
            "UnknownEnumName",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"mood": "Sleepy"}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'mood': unknown value 'Sleepy' (one of: "
            "Calm, Happy, Grumpy)"},
        BadData{
            "EnumNumberWhereNamesOnly",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"mood": 1}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'mood': expected the name of a value, "
            "found a number (one of: Calm, Happy, Grumpy)"},
        BadData{
            "EnumNamesAreExact",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"mood": "happy"}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'mood': unknown value 'happy' (one of: "
            "Calm, Happy, Grumpy)"},
        BadData{
            "EnumOfTheWrongKind",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"mood": true}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'mood': expected the name of a value, "
            "found boolean (one of: Calm, Happy, Grumpy)"},
        BadData{
            "UnknownEnumNumber",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"size": 2}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'size': unknown value 2 (one of: Small "
            "(1), Medium (5), Large (10))"},
        BadData{
            "EnumNumberThatIsAFraction",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"size": 5.5}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'size': expected an integer, found a "
            "fraction"},
        BadData{
            "UnknownEnumNameWhereNumbersToo",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"size": "Huge"}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'size': unknown value 'Huge' (one of: "
            "Small (1), Medium (5), Large (10))"},
        BadData{
            "RecordsNotAnArray",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"legs": {"steps": 2}}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'legs': expected an array of records, "
            "found object"},
        BadData{
            "RecordNotAnObject",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": {"legs": [{}, 3]}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'legs': item 1: expected an object, "
            "found "
            "number"},
        BadData{
            "UnknownRecordField",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover",
                    "fields": {"legs": [{"steps": 2, "speed": 1}]}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'legs': item 0: unknown field 'speed'"},
        BadData{"WrongRecordFieldType",
                R"({"objects": [{"name": "Hero", "components": [{"type": "Mover",
                    "fields": {"legs": [{}, {"pace": "slow"}]}}]}]})",
                "Scenes/Test.json: object 'Hero', component Mover: field 'legs': item 1: field 'pace': "
                "expected a "
                "number, found string"},
        BadData{
            "UnknownReferenceInARecord",
            R"({"objects": [{"name": "Hero", "components": [{"type": "Mover",
                    "fields": {"legs": [{"stop": {"ref": 99}}]}}]}]})",
            "Scenes/Test.json: object 'Hero', component Mover: field 'legs': item 0: field 'stop': unknown "
            "reference id 99"},
        BadData{"DuplicateId", R"({"objects": [{"id": 1, "name": "A"}, {"id": 1, "name": "B"}]})",
                "Scenes/Test.json: object 'B' (id 1): duplicate id 1"},
        BadData{"UnknownObjectKey", R"({"objects": [{"name": "Hero", "position": [1, 2]}]})",
                "Scenes/Test.json: object 'Hero': unknown key 'position'"},
        BadData{
            "ErrorInAChild",
            R"({"objects": [{"name": "Hero", "children": [{"name": "Hat", "transform": {"scale": [1]}}]}]})",
            "Scenes/Test.json: object 'Hat', transform: field 'scale': expected 2 to 3 numbers, found 1"}),
    [](const ::testing::TestParamInfo<BadData>& info) { return std::string(info.param.what); });

// Good enumeration values: a name everywhere, a number only where the values are documented numbers.
TEST_F(SceneDataTest, EnumerationsReadByNameAndDocumentedNumbersByNumber) {
    // The JSON for Mover's fields and the values expected after loading it.
    struct Case {
        const char* fields;
        Mood mood;
        Size size;
    };
    for (const Case& c : {
             // Leaves size out, so it must keep the default Small; the empty object further down
             // checks the same for both fields.
             Case{R"({"mood": "Grumpy"})", Mood::Grumpy, Size::Small},
             Case{R"({"mood": "Calm", "size": "Medium"})", Mood::Calm, Size::Medium},
             Case{R"({"size": 10})", Mood::Calm, Size::Large},
             Case{R"({"size": 1})", Mood::Calm, Size::Small},
             Case{R"({})", Mood::Calm, Size::Small},
         }) {
        std::string error;
        // The case's text is spliced in as the value of "fields", so it must be a complete JSON
        // object.
        ASSERT_TRUE(LoadText(
            std::string(R"({"objects": [{"name": "Hero", "components": [{"type": "Mover", "fields": )") +
                c.fields + "}]}]}",
            error))
            << c.fields << ": " << error;
        auto* mover = GameObject::Find("Hero")->GetComponent<Mover>();
        EXPECT_EQ(mover->mood, c.mood) << c.fields;
        EXPECT_EQ(mover->size, c.size) << c.fields;
        // Each round loads into a new scene while the earlier ones stay, so without this the next
        // Find("Hero") could return the Mover of an earlier case.
        Object::DestroyImmediate(mover->gameObject());
    }
}

TEST_F(SceneDataTest, RecordsStartFromTheRecordDefaultAndResolveTheirReferences) {
    std::string error;
    // Leg 0 refers to id 4, which belongs to a child written after the component, so it can be
    // resolved only once the children are built. Leg 1 gives just its pace.
    ASSERT_TRUE(LoadText(R"({"objects": [{"id": 1, "name": "Hero", "components": [{"type": "Mover",
        "fields": {"legs": [{"steps": 3, "pace": 0.5, "stop": {"ref": 4}}, {"pace": 2}]}}],
        "children": [{"id": 4, "name": "Stop"}]}]})",
                         error))
        << error;
    auto* mover = GameObject::Find("Hero")->GetComponent<Mover>();
    ASSERT_EQ(mover->legs.size(), 2u) << "the data's list replaces the default list";
    EXPECT_EQ(mover->legs[0].steps, 3);
    EXPECT_FLOAT_EQ(mover->legs[0].pace, 0.5f);
    EXPECT_EQ(mover->legs[0].stop.Get(), GameObject::FindByPath("Hero/Stop"));
    // Mover's default list has a leg with 7 steps; getting 1 means the record was built anew from
    // Leg's defaults.
    EXPECT_EQ(mover->legs[1].steps, 1) << "a field left out takes the record's default, not the old list's";
    EXPECT_FLOAT_EQ(mover->legs[1].pace, 2.f);
    EXPECT_EQ(mover->legs[1].stop.Get(), nullptr);

    // An empty array differs from a missing key: it clears the default list, while leaving "legs"
    // out would keep it.
    ASSERT_TRUE(LoadText(
        R"({"objects": [{"name": "Empty", "components": [{"type": "Mover", "fields": {"legs": []}}]}]})",
        error))
        << error;
    EXPECT_TRUE(GameObject::Find("Empty")->GetComponent<Mover>()->legs.empty());
}

TEST_F(SceneDataTest, WrittenFieldsNameEnumerationsAndReadBackTheSame) {
    GameObject* hero = GameObject::Create("Hero");
    GameObject* stop = GameObject::Create("Stop");
    auto* mover = hero->AddComponent<Mover>();
    mover->mood = Mood::Grumpy;
    mover->size = Size::Medium;
    // One leg with every member set and one left at its defaults, so that both a live and a null
    // reference get written.
    mover->legs = {{2, 0.5f, stop}, {}};
    // Decides how a reference appears in the output. It goes by name and not by identity, Stop
    // being 4 and any other object 1, so it gives the same ids for the original and for the
    // objects loaded later in this test.
    const auto encode = [&](const Object* o) -> nlohmann::json {
        if (!o) return nullptr;
        return {{"ref", o->name() == "Stop" ? 4 : 1}};
    };
    const nlohmann::json fields = WriteFields(*mover, encode);
    EXPECT_EQ(fields["mood"], "Grumpy");
    EXPECT_EQ(fields["size"], "Medium")
        << "a value with a name is written by name even where numbers are read";
    // Values equal to the default are written as well, and an empty reference becomes null, so a
    // record is complete in the output.
    EXPECT_EQ(fields["legs"], nlohmann::json::parse(R"([{"steps": 2, "pace": 0.5, "stop": {"ref": 4}},
                                                        {"steps": 1, "pace": 1, "stop": null}])"));

    // No entry of kSizeValues has the number 3. The JSON in fields was made before this change and
    // still says "Medium".
    mover->size = static_cast<Size>(3);
    EXPECT_EQ(WriteFields(*mover, encode)["size"], 3) << "a value without a name is written as its number";
    mover->size = Size::Medium;

    // In nlohmann's braces a list made up of pairs that start with a string becomes an object and
    // other lists become arrays. The extra pair of braces around the objects, components and
    // children is what makes them arrays of one element.
    const nlohmann::json document = {{"objects",
                                      {{{"id", 1},
                                        {"name", "Again"},
                                        {"components", {{{"type", "Mover"}, {"fields", fields}}}},
                                        {"children", {{{"id", 4}, {"name", "Stop"}}}}}}}};
    std::string error;
    ASSERT_TRUE(LoadText(document.dump(), error)) << error;
    auto* again = GameObject::Find("Again")->GetComponent<Mover>();
    EXPECT_EQ(again->mood, Mood::Grumpy);
    EXPECT_EQ(again->size, Size::Medium);
    ASSERT_EQ(again->legs.size(), 2u);
    EXPECT_EQ(again->legs[0].steps, 2);
    EXPECT_EQ(again->legs[0].stop.Get(), GameObject::FindByPath("Again/Stop"));
    // Compares two written forms, which covers all visited fields at once, also those this test
    // never looks at one by one.
    EXPECT_EQ(WriteFields(*again, encode), fields) << "what was written reads back to the same fields";
}

TEST_F(SceneDataTest, NotJsonNamesTheFile) {
    std::string error;
    // The text breaks off inside the array, so parsing fails before any object is read.
    EXPECT_FALSE(LoadText("{\"objects\": [", error));
    // rfind with position 0 matches at the start only; the rest of the message comes after it and
    // is left open.
    EXPECT_EQ(error.rfind("Scenes/Test.json: not valid JSON", 0), 0u) << error;
}

TEST_F(SceneDataTest, ValidateFileBuildsNothingThatStays) {
    std::string error;
    EXPECT_TRUE(SceneFile::ValidateFile("Scenes/Wired.json", error)) << error;
    // A template file passes the same validation as a scene file.
    EXPECT_TRUE(SceneFile::ValidateFile("Resources/Prefabs/Pair.json", error)) << error;
    // Both files contain a Mover, so one left over from checking either of them would be found
    // here.
    EXPECT_EQ(GameObject::FindObjectOfType<Mover>(true), nullptr) << "validation leaves no object behind";

    EXPECT_FALSE(SceneFile::ValidateFile("Scenes/UnknownType.json", error));
    // Looks for a part of the message, as its full form is already checked for a scene load.
    EXPECT_NE(error.find("unknown component type 'Jetpack'"), std::string::npos) << error;
    EXPECT_FALSE(SceneFile::ValidateFile("Scenes/Missing.json", error));
    EXPECT_EQ(error, "Scenes/Missing.json: the file cannot be read");
}

TEST_F(SceneDataTest, TemplateCopiesAreIndependentAndReferToThemselves) {
    auto pair = Resources::Load<Template>("Prefabs/Pair");
    ASSERT_NE(pair, nullptr) << harness.LogText();
    GameObject* first = Instantiate(*pair);
    GameObject* second = Instantiate(*pair);
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);

    // Run on both copies, since a reference that wrongly pointed into the other copy, or into the
    // template, would show up in at least one of them.
    for (GameObject* copy : {first, second}) {
        auto* mover = copy->GetComponent<Mover>();
        GameObject* partner = copy->transform()->Find("Partner")->gameObject();
        auto* counter = partner->GetComponent<Counter>();
        EXPECT_EQ(mover->target.Get(), partner) << "the reference points inside the same copy";
        EXPECT_EQ(mover->counter.Get(), counter);
        EXPECT_EQ(counter->partner.Get(), mover);
        // Awake ran in the copy itself and after wiring, as it does for a loaded scene.
        EXPECT_EQ(mover->targetAtAwake, "Partner");
        EXPECT_FLOAT_EQ(counter->partnerSpeedAtAwake, 1.f);
    }

    // The template's binding adds 1 to the Counter it targets, so the two totals show which copy
    // was reached.
    first->GetComponent<Mover>()->onArrive.Invoke();
    EXPECT_EQ(first->transform()->Find("Partner")->GetComponent<Counter>()->total, 1);
    EXPECT_EQ(second->transform()->Find("Partner")->GetComponent<Counter>()->total, 0)
        << "invoking one copy's event leaves the other copy alone";
    first->GetComponent<Mover>()->speed = 9;
    EXPECT_FLOAT_EQ(second->GetComponent<Mover>()->speed, 1.f);
}

TEST_F(SceneDataTest, TemplateUnderAParentKeepsLocalOrWorldPlacement) {
    auto pair = Resources::Load<Template>("Prefabs/Pair");
    ASSERT_NE(pair, nullptr);
    GameObject* parent = GameObject::Create("Parent");
    // The template's own position is x = 1. Read as local under this parent it gives 10 + 1 = 11.
    parent->transform()->SetPosition({10, 0, 0});

    GameObject* local = Instantiate(*pair, parent->transform());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->transform()->parent(), parent->transform());
    EXPECT_EQ(local->transform()->position(), (Vector3{11, 0, 0}));

    // With true as the third argument the position is taken as world space, so the copy stays at x
    // = 1 although its parent is at 10.
    GameObject* world = Instantiate(*pair, parent->transform(), true);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->transform()->position(), (Vector3{1, 0, 0}));
    EXPECT_TRUE(world->activeInHierarchy());
}

TEST_F(SceneDataTest, CopyOfALiveObjectCopiesFieldsAndMapsReferences) {
    // Stays out of the tree that is copied, to tell references that must be mapped from those that
    // must not.
    GameObject* outside = GameObject::Create("Outside");
    GameObject* original = GameObject::Create("Original");
    original->transform()->SetLocalPosition({3, 4, 0});
    GameObject* child = GameObject::Create("Child", original->transform());
    auto* counter = child->AddComponent<Counter>();
    counter->total = 7;
    auto* mover = original->AddComponent<Mover>();
    mover->speed = 4;
    mover->mood = Mood::Grumpy;
    mover->steps = {5, 6};
    mover->target = child;
    mover->counter = counter;
    // One reference out of the tree and one into it, in the same list, so each has to be mapped on
    // its own.
    mover->waypoints = {outside, child};
    std::string error;
    // One binding to a component inside the tree and one to an object outside it; the copy has to
    // redirect the first and keep the second.
    ASSERT_TRUE(mover->onArrive.AddPersistent(counter, "Add", 2, error)) << error;
    ASSERT_TRUE(mover->onArrive.AddPersistent(outside, "SetActive", false, error)) << error;
    // Closes a circle between parent and child, so mapping must work whichever of the two is
    // copied first.
    counter->partner = mover;

    GameObject* copy = Instantiate(original);
    ASSERT_NE(copy, nullptr) << harness.LogText();
    // The copy's root gets the suffix, while the child is found below under its plain name.
    EXPECT_EQ(copy->name(), "Original(Clone)");
    EXPECT_EQ(copy->transform()->localPosition(), (Vector3{3, 4, 0}));
    auto* copiedMover = copy->GetComponent<Mover>();
    GameObject* copiedChild = copy->transform()->Find("Child")->gameObject();
    auto* copiedCounter = copiedChild->GetComponent<Counter>();
    ASSERT_TRUE(copiedMover && copiedCounter);
    EXPECT_NE(copiedMover, mover);
    EXPECT_FLOAT_EQ(copiedMover->speed, 4.f);
    EXPECT_EQ(copiedMover->mood, Mood::Grumpy);
    EXPECT_EQ(copiedMover->steps, (std::vector<int>{5, 6}));
    EXPECT_EQ(copiedCounter->total, 7);

    EXPECT_EQ(copiedMover->target.Get(), copiedChild)
        << "a reference inside the copied tree points to the copy";
    EXPECT_EQ(copiedMover->counter.Get(), copiedCounter);
    EXPECT_EQ(copiedCounter->partner.Get(), copiedMover);
    ASSERT_EQ(copiedMover->waypoints.size(), 2u);
    EXPECT_EQ(copiedMover->waypoints[0].Get(), outside) << "a reference outside the tree stays as it was";
    EXPECT_EQ(copiedMover->waypoints[1].Get(), copiedChild);

    copiedMover->onArrive.Invoke();
    // The copied counter began at the copied total of 7, and the binding adds 2. Had the binding
    // kept its old target, the original would show 9 instead.
    EXPECT_EQ(copiedCounter->total, 9) << "the copied binding targets the copied counter";
    EXPECT_EQ(counter->total, 7);
    EXPECT_FALSE(outside->activeSelf()) << "the copied binding to an outside object still reaches it";
}

TEST_F(SceneDataTest, CopyMapsRecordsEventArgumentsAndDropsEntriesWhoseTargetIsGone) {
    GameObject* outside = GameObject::Create("Outside");
    GameObject* original = GameObject::Create("Original");
    GameObject* child = GameObject::Create("Child", original->transform());
    auto* counter = child->AddComponent<Counter>();
    // Sits outside the copied tree, so the entry aimed at it would be kept as it is if its target
    // were still alive.
    auto* doomed = outside->AddComponent<Counter>();
    auto* mover = original->AddComponent<Mover>();
    // The same contrast inside records: one stop in the tree and one outside.
    mover->legs = {{4, 2.f, child}, {5, 3.f, outside}};
    std::string error;
    // The argument, too, is an object reference, so the copy has to map it separately from the
    // entry's target.
    ASSERT_TRUE(mover->onArrive.AddPersistent(counter, "Remember", Handle<GameObject>(child), error))
        << error;
    ASSERT_TRUE(mover->onArrive.AddPersistent(doomed, "Add", 1, error)) << error;
    ASSERT_TRUE(mover->onArrive.AddPersistent(counter, "Remember", Handle<GameObject>(outside), error))
        << error;
    // Destroyed before the copy is made, so the second of the three entries has a dead target by
    // then.
    Object::DestroyImmediate(doomed);

    GameObject* copy = Instantiate(original);
    ASSERT_NE(copy, nullptr) << harness.LogText();
    auto* copied = copy->GetComponent<Mover>();
    GameObject* copiedChild = copy->transform()->Find("Child")->gameObject();
    ASSERT_EQ(copied->legs.size(), 2u);
    EXPECT_EQ(copied->legs[0].steps, 4);
    EXPECT_FLOAT_EQ(copied->legs[1].pace, 3.f);
    EXPECT_EQ(copied->legs[0].stop.Get(), copiedChild)
        << "a record's reference into the tree points to the copy";
    EXPECT_EQ(copied->legs[1].stop.Get(), outside);
    // Changes the copy to check that the list was duplicated and is not shared.
    copied->legs[0].steps = 9;
    EXPECT_EQ(mover->legs[0].steps, 4) << "the copy's records are its own";

    const auto& entries = copied->onArrive.persistentEntries();
    ASSERT_EQ(entries.size(), 2u) << "the entry whose target was destroyed is dropped";
    EXPECT_EQ(entries[0].target.Get(), copiedChild->GetComponent<Counter>());
    EXPECT_EQ(std::get<Handle<GameObject>>(entries[0].argument).Get(), copiedChild)
        << "an object argument inside the tree points to the copy";
    // Index 1 is the original's third entry, moved up because the one between was dropped. Its
    // target is mapped, but its argument stays outside.
    EXPECT_EQ(std::get<Handle<GameObject>>(entries[1].argument).Get(), outside);
}

TEST_F(SceneDataTest, CopyWakesOnlyOnceWiredAndKeepsActiveFlagsAndLocalPlacement) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition({10, 0, 0});
    GameObject* original = GameObject::Create("Original");
    original->transform()->SetLocalPosition({1, 0, 0});
    GameObject* goal = GameObject::Create("Goal", original->transform());
    GameObject* resting = GameObject::Create("Resting", original->transform());
    // A switched-off object and, below, a disabled component: the copy has to carry over both
    // kinds of flag.
    resting->SetActive(false);
    auto* mover = original->AddComponent<Mover>();
    mover->target = goal;
    auto* off = goal->AddComponent<Counter>();
    off->SetEnabled(false);

    // Without the third argument the local position is kept, so the copy stands at 10 + 1 = 11.
    GameObject* copy = Instantiate(original, parent->transform());
    ASSERT_NE(copy, nullptr) << harness.LogText();
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    EXPECT_EQ(copy->transform()->position(), (Vector3{11, 0, 0}));
    // targetAtAwake is not a visited field, so "Goal" cannot have been copied and must come from
    // the copy's own Awake.
    EXPECT_EQ(copy->GetComponent<Mover>()->targetAtAwake, "Goal") << "Awake runs once references are set";
    EXPECT_FALSE(copy->transform()->Find("Resting")->gameObject()->activeSelf());
    EXPECT_FALSE(copy->transform()->Find("Goal")->GetComponent<Counter>()->enabled());
    EXPECT_TRUE(copy->activeInHierarchy());

    original->SetActive(false);
    GameObject* inactive = Instantiate(original);
    ASSERT_NE(inactive, nullptr);
    EXPECT_FALSE(inactive->activeSelf()) << "a copy of an inactive object stays inactive";
    EXPECT_EQ(inactive->GetComponent<Mover>()->targetAtAwake, "") << "and nothing in it wakes";
}

TEST_F(SceneDataTest, CopyOfAnUnregisteredComponentFailsNamingItsObjectAndLeavesNothing) {
    // Never registered, so the registry has no name under which a copy could be created.
    struct Unlisted : Component {};
    GameObject* original = GameObject::Create("Original");
    original->AddComponent<Mover>();
    // Placed on a child, so the message has to name Wheel as the object at fault besides Original
    // as the one being copied.
    GameObject::Create("Wheel", original->transform())->AddComponent<Unlisted>();
    EXPECT_EQ(Instantiate(original), nullptr);
    EXPECT_TRUE(harness.LogContains(
        LogLevel::Error,
        "Instantiate failed: copy of 'Original': object 'Wheel': a component of an unregistered type"))
        << harness.LogText();
    // The one left is the original's own Mover; a second would belong to the abandoned copy.
    EXPECT_EQ(GameObject::FindObjectsOfType<Mover>(true).size(), 1u) << "the half-built copy is gone";
}

TEST_F(SceneDataTest, EventSkipsDestroyedTargetsAndCallsListeners) {
    // Two components of one type on the same object: destroying one leaves the object and the
    // other alive, so the event has to track the component itself.
    GameObject* object = GameObject::Create("Box");
    auto* kept = object->AddComponent<Counter>();
    auto* doomed = object->AddComponent<Counter>();
    PersistentEvent event;
    std::string error;
    // The doomed target is bound first, so the call must go on past it to reach the second entry.
    ASSERT_TRUE(event.AddPersistent(doomed, "Add", 1, error));
    ASSERT_TRUE(event.AddPersistent(kept, "Add", 1, error));
    int heard = 0;
    // Kept in a variable because RemoveListener is given the same Action to find what to remove.
    Action listener = [&] { ++heard; };
    event.AddListener(listener);

    Object::DestroyImmediate(doomed);
    event.Invoke();
    EXPECT_EQ(kept->total, 1);
    EXPECT_EQ(heard, 1);

    event.RemoveListener(listener);
    event.Invoke();
    EXPECT_EQ(heard, 1) << "a removed listener is not called";
    // One from each Invoke.
    EXPECT_EQ(kept->total, 2) << "removing a listener keeps the persistent entries";
}

TEST_F(SceneDataTest, AddPersistentRefusesWhatTheOperationCannotTake) {
    GameObject* object = GameObject::Create("Box");
    auto* counter = object->AddComponent<Counter>();
    PersistentEvent event;
    std::string error;
    // The empty braces stand for no argument; the name is what fails here.
    EXPECT_FALSE(event.AddPersistent(counter, "Jump", {}, error));
    EXPECT_EQ(error, "unknown operation 'Jump' on Counter on 'Box'");
    // Add takes an int, and the string is refused when binding and not at Invoke.
    EXPECT_FALSE(event.AddPersistent(counter, "Add", std::string("one"), error));
    EXPECT_EQ(error, "operation 'Add' takes int, not string");
    EXPECT_FALSE(event.AddPersistent(nullptr, "Add", 1, error));
    // A refused call adds nothing, so after three refusals the event is still empty.
    EXPECT_TRUE(event.persistentEntries().empty());
}

TEST_F(SceneDataTest, RegistryCreatesByNameAndKnowsTheNameOfEachType) {
    // Creates a component by name without a GameObject to put it on.
    auto created = TypeRegistry::Create("Mover");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->TypeName(), "Mover");
    // Looks the name up from the object, the reverse of Create; it must agree with the component's
    // own TypeName.
    EXPECT_EQ(TypeRegistry::NameOf(*created), "Mover");
    EXPECT_EQ(TypeRegistry::Create("Nothing"), nullptr);
    // Comes from RegisterCoreTypes, as this fixture never registers it by itself.
    EXPECT_TRUE(TypeRegistry::IsRegistered("RectTransform"));
    // TearDown resets the registry once more, which has nothing left to forget by then.
    TypeRegistry::Reset();
    EXPECT_FALSE(TypeRegistry::IsRegistered("Mover")) << "Reset forgets every type";
}

}  // namespace
