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

enum class Mood { Calm, Happy, Grumpy };
constexpr EnumValue kMoodValues[] = {{"Calm", 0}, {"Happy", 1}, {"Grumpy", 2}};
// Sizes are documented numbers, so scene data may give the number too.
enum class Size { Small = 1, Medium = 5, Large = 10 };
constexpr EnumValue kSizeValues[] = {{"Small", 1}, {"Medium", 5}, {"Large", 10}};

class Counter;

class Mover : public Component {
    ENGINE_COMPONENT(Mover)

    float speed = 1;
    std::string label = "nobody";
    Vector2 direction;
    Color tint;
    Rect area;
    std::vector<int> steps;
    Mood mood = Mood::Calm;
    Size size = Size::Small;
    Handle<GameObject> target;
    Handle<Counter> counter;
    Handle<Transform> home;
    std::vector<Handle<GameObject>> waypoints;
    PersistentEvent onArrive;

    std::string targetAtAwake;

    void VisitFields(FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("label", label);
        v.Field("direction", direction);
        v.Field("tint", tint);
        v.Field("area", area);
        v.Field("steps", steps);
        v.Field("mood", mood, kMoodValues);
        v.Field("size", size, kSizeValues, EnumNumbers::Accepted);
        v.Field("target", target);
        v.Field("counter", counter);
        v.Field("home", home);
        v.Field("waypoints", waypoints);
        v.Field("onArrive", onArrive);
    }
    void Awake() override { targetAtAwake = target ? target->name() : "<none>"; }
};

class Counter : public Component {
    ENGINE_COMPONENT(Counter)

    int total = 0;
    std::string lastWord;
    Handle<GameObject> remembered;
    Handle<Mover> partner;
    float partnerSpeedAtAwake = -1;

    void Add(int n) { total += n; }
    void Say(std::string word) { lastWord = std::move(word); }
    void Remember(GameObject* object) { remembered = object; }
    void Clear() { total = 0; }

    void VisitFields(FieldVisitor& v) override {
        v.Field("total", total);
        v.Field("partner", partner);
    }
    void Awake() override { partnerSpeedAtAwake = partner ? partner->speed : -1; }
};

std::string DataRoot() {
    return (std::filesystem::path(__FILE__).parent_path() / "data").string();
}

class SceneDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousAssets_ = SceneManager::AssetsRoot();
        SceneManager::SetAssetsRoot(DataRoot());
        SceneManager::SetContentLoader(&SceneFile::LoadInto);
        SceneManager::SetBuildList(
            {{"Wired", "Scenes/Wired.json"}, {"UnknownType", "Scenes/UnknownType.json"}});
        TypeRegistry::Reset();
        RegisterEngineTypes();
        TypeRegistry::Register<Mover>();
        TypeRegistry::Register<Counter>();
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
        scene_ = SceneManager::CreateScene("Test");
        return SceneFile::LoadTextInto(text, "Scenes/Test.json", scene_, error);
    }

    Testing::Harness harness;
    Scene scene_;

private:
    std::string previousAssets_;
};

TEST_F(SceneDataTest, SceneLoadsObjectsFieldsAndReferencesAsWritten) {
    Scene scene = harness.LoadScene("Wired");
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
    EXPECT_EQ(counter->partner.Get(), mover);
    ASSERT_EQ(mover->waypoints.size(), 3u);
    EXPECT_EQ(mover->waypoints[0].Get(), goal);
    EXPECT_EQ(mover->waypoints[1].Get(), player);
    EXPECT_EQ(mover->waypoints[2].Get(), nullptr);

    GameObject* resting = GameObject::FindByPath("Resting");
    ASSERT_NE(resting, nullptr);
    EXPECT_FALSE(resting->activeSelf());
    EXPECT_FALSE(resting->GetComponent<Counter>()->enabled());

    GameObject* label = GameObject::FindByPath("Panel/Label");
    ASSERT_TRUE(label && label->rectTransform());
    EXPECT_EQ(label->rectTransform()->anchoredPosition, (Vector2{5, 6}));
    EXPECT_EQ(label->transform()->parent()->gameObject()->rectTransform()->anchorMax, (Vector2{1, 1}));
}

TEST_F(SceneDataTest, EventBindingCallsEachOperationWithItsArgument) {
    harness.LoadScene("Wired");
    auto* mover = harness.Find("Player")->GetComponent<Mover>();
    GameObject* goal = harness.Find("Player/Goal");
    auto* counter = goal->GetComponent<Counter>();
    ASSERT_EQ(mover->onArrive.persistentEntries().size(), 4u);

    mover->onArrive.Invoke();
    EXPECT_EQ(counter->total, 5);
    EXPECT_EQ(counter->lastWord, "hello");
    EXPECT_EQ(counter->remembered.Get(), harness.Find("Player"));
    EXPECT_FALSE(goal->activeSelf()) << "GameObject.SetActive(false) is bindable too";

    mover->onArrive.Invoke();
    EXPECT_EQ(counter->total, 10) << "each invoke runs the bindings again";
}

TEST_F(SceneDataTest, ReferencesAreWiredBeforeAwake) {
    harness.LoadScene("Wired");
    auto* mover = harness.Find("Player")->GetComponent<Mover>();
    auto* counter = GameObject::FindByPath("Player/Goal")->GetComponent<Counter>();
    EXPECT_EQ(mover->targetAtAwake, "Goal")
        << "the parent wakes first, yet its reference to the child is set";
    EXPECT_FLOAT_EQ(counter->partnerSpeedAtAwake, 2.5f);
}

TEST_F(SceneDataTest, AFailedSceneLoadLogsTheErrorAndLeavesNothingBehind) {
    Scene scene = harness.LoadScene("UnknownType");
    EXPECT_EQ(scene.rootCount(), 0) << "no object of a failed load stays, not even the ones before the error";
    EXPECT_TRUE(harness.LogContains(
        LogLevel::Error, "Scenes/UnknownType.json: object 'Hero' (id 1): unknown component type 'Jetpack'"))
        << harness.LogText();
}

struct BadData {
    const char* what;
    const char* text;
    const char* error;
};

class SceneDataErrors : public SceneDataTest, public ::testing::WithParamInterface<BadData> {};

TEST_P(SceneDataErrors, FailWithTheFileObjectAndField) {
    std::string error;
    EXPECT_FALSE(LoadText(GetParam().text, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(scene_.rootCount(), 0) << "a failed load leaves the scene empty";
}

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
        BadData{"DuplicateId", R"({"objects": [{"id": 1, "name": "A"}, {"id": 1, "name": "B"}]})",
                "Scenes/Test.json: object 'B' (id 1): duplicate id 1"},
        BadData{"UnknownObjectKey", R"({"objects": [{"name": "Hero", "position": [1, 2]}]})",
                "Scenes/Test.json: object 'Hero': unknown key 'position'"},
        BadData{
            "ErrorInAChild",
            R"({"objects": [{"name": "Hero", "children": [{"name": "Hat", "transform": {"scale": [1]}}]}]})",
            "Scenes/Test.json: object 'Hat', transform: field 'scale': expected 2 to 3 numbers, found 1"}),
    [](const ::testing::TestParamInfo<BadData>& info) { return std::string(info.param.what); });

TEST_F(SceneDataTest, NotJsonNamesTheFile) {
    std::string error;
    EXPECT_FALSE(LoadText("{\"objects\": [", error));
    EXPECT_EQ(error.rfind("Scenes/Test.json: not valid JSON", 0), 0u) << error;
}

TEST_F(SceneDataTest, ValidateFileBuildsNothingThatStays) {
    std::string error;
    EXPECT_TRUE(SceneFile::ValidateFile("Scenes/Wired.json", error)) << error;
    EXPECT_TRUE(SceneFile::ValidateFile("Resources/Prefabs/Pair.json", error)) << error;
    EXPECT_EQ(GameObject::FindObjectOfType<Mover>(true), nullptr) << "validation leaves no object behind";

    EXPECT_FALSE(SceneFile::ValidateFile("Scenes/UnknownType.json", error));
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

    for (GameObject* copy : {first, second}) {
        auto* mover = copy->GetComponent<Mover>();
        GameObject* partner = copy->transform()->Find("Partner")->gameObject();
        auto* counter = partner->GetComponent<Counter>();
        EXPECT_EQ(mover->target.Get(), partner) << "the reference points inside the same copy";
        EXPECT_EQ(mover->counter.Get(), counter);
        EXPECT_EQ(counter->partner.Get(), mover);
        EXPECT_EQ(mover->targetAtAwake, "Partner");
        EXPECT_FLOAT_EQ(counter->partnerSpeedAtAwake, 1.f);
    }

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
    parent->transform()->SetPosition({10, 0, 0});

    GameObject* local = Instantiate(*pair, parent->transform());
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->transform()->parent(), parent->transform());
    EXPECT_EQ(local->transform()->position(), (Vector3{11, 0, 0}));

    GameObject* world = Instantiate(*pair, parent->transform(), true);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->transform()->position(), (Vector3{1, 0, 0}));
    EXPECT_TRUE(world->activeInHierarchy());
}

TEST_F(SceneDataTest, CopyOfALiveObjectCopiesFieldsAndMapsReferences) {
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
    mover->waypoints = {outside, child};
    std::string error;
    ASSERT_TRUE(mover->onArrive.AddPersistent(counter, "Add", 2, error)) << error;
    ASSERT_TRUE(mover->onArrive.AddPersistent(outside, "SetActive", false, error)) << error;
    counter->partner = mover;

    GameObject* copy = Instantiate(original);
    ASSERT_NE(copy, nullptr) << harness.LogText();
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
    EXPECT_EQ(copiedCounter->total, 9) << "the copied binding targets the copied counter";
    EXPECT_EQ(counter->total, 7);
    EXPECT_FALSE(outside->activeSelf()) << "the copied binding to an outside object still reaches it";
}

TEST_F(SceneDataTest, CopyOfAnUnregisteredComponentFailsWithAnError) {
    struct Unlisted : Component {};
    GameObject* original = GameObject::Create("Original");
    original->AddComponent<Unlisted>();
    EXPECT_EQ(Instantiate(original), nullptr);
    EXPECT_TRUE(harness.LogContains(LogLevel::Error, "unregistered type")) << harness.LogText();
    EXPECT_EQ(GameObject::Find("Original(Clone)"), nullptr);
}

TEST_F(SceneDataTest, EventSkipsDestroyedTargetsAndCallsListeners) {
    GameObject* object = GameObject::Create("Box");
    auto* kept = object->AddComponent<Counter>();
    auto* doomed = object->AddComponent<Counter>();
    PersistentEvent event;
    std::string error;
    ASSERT_TRUE(event.AddPersistent(doomed, "Add", 1, error));
    ASSERT_TRUE(event.AddPersistent(kept, "Add", 1, error));
    int heard = 0;
    Action listener = [&] { ++heard; };
    event.AddListener(listener);

    Object::DestroyImmediate(doomed);
    event.Invoke();
    EXPECT_EQ(kept->total, 1);
    EXPECT_EQ(heard, 1);

    event.RemoveListener(listener);
    event.Invoke();
    EXPECT_EQ(heard, 1) << "a removed listener is not called";
    EXPECT_EQ(kept->total, 2) << "removing a listener keeps the persistent entries";
}

TEST_F(SceneDataTest, AddPersistentRefusesWhatTheOperationCannotTake) {
    GameObject* object = GameObject::Create("Box");
    auto* counter = object->AddComponent<Counter>();
    PersistentEvent event;
    std::string error;
    EXPECT_FALSE(event.AddPersistent(counter, "Jump", {}, error));
    EXPECT_EQ(error, "unknown operation 'Jump' on Counter on 'Box'");
    EXPECT_FALSE(event.AddPersistent(counter, "Add", std::string("one"), error));
    EXPECT_EQ(error, "operation 'Add' takes int, not string");
    EXPECT_FALSE(event.AddPersistent(nullptr, "Add", 1, error));
    EXPECT_TRUE(event.persistentEntries().empty());
}

TEST_F(SceneDataTest, RegistryCreatesByNameAndKnowsTheNameOfEachType) {
    auto created = TypeRegistry::Create("Mover");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->TypeName(), "Mover");
    EXPECT_EQ(TypeRegistry::NameOf(*created), "Mover");
    EXPECT_EQ(TypeRegistry::Create("Nothing"), nullptr);
    EXPECT_TRUE(TypeRegistry::IsRegistered("RectTransform"));
    TypeRegistry::Reset();
    EXPECT_FALSE(TypeRegistry::IsRegistered("Mover")) << "Reset forgets every type";
}

}  // namespace
