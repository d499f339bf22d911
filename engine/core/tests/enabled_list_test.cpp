// The per-kind lists of enabled components: how a kind opts in, the order members keep,
// and what a walk sees when its callbacks enable, disable or destroy members.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/enabled_list.h"
#include "engine/core/runtime.h"
#include "engine/testing/harness.h"

using namespace Engine;

namespace {

// A kind opts in by deriving from EnabledKind<Self>; it writes no OnEnable for it.
class Speaker : public EnabledKind<Speaker> {
public:
    // Names the member in the string that Walk builds.
    std::string label;
    // Runs when a walk of the test visits this one.
    std::function<void()> onVisit;
    // Lets a test look at the list in the middle of a deactivation.
    std::function<void()> onDisable;
    void OnDisable() override {
        if (onDisable) onDisable();
    }
};

// A subclass of a kind shares the kind's list.
class LoudSpeaker : public Speaker {};

// Not of the kind: never listed.
class Bystander : public Component {};

class EnabledListTest : public ::testing::Test {
protected:
    // Without an object it creates one for this member; with one, members share it. On an active
    // object AddComponent enables the member right away, so the order of Make calls is the order
    // of the list.
    Speaker* Make(const std::string& label, GameObject* on = nullptr) {
        GameObject* object = on ? on : GameObject::Create(label);
        auto* s = object->AddComponent<Speaker>();
        s->label = label;
        return s;
    }

    // Labels in walk order; each visit runs the member's onVisit.
    static std::string Walk() {
        std::string out;
        Speaker::ForEachEnabled([&](Speaker& s) {
            // The label is added before the visit, so a member that destroys itself in its visit
            // still shows up, and s is not touched after the visit.
            out += s.label + " ";
            // A copy: the visit may clear it or free its member.
            if (auto visit = s.onVisit) visit();
        });
        return out;
    }

    Testing::Harness harness;
};

TEST_F(EnabledListTest, MembersKeepTheOrderTheyWereEnabledIn) {
    Speaker* a = Make("a");
    Speaker* b = Make("b");
    GameObject* sleeping = GameObject::Create("sleeping");
    // The object is switched off before c is added, so c joins the list on activation, behind
    // loud, although it was made earlier.
    sleeping->SetActive(false);
    Speaker* c = Make("c", sleeping);
    sleeping->AddComponent<Bystander>();
    auto* loud = GameObject::Create("loud")->AddComponent<LoudSpeaker>();
    loud->label = "loud";
    EXPECT_EQ(Walk(), "a b loud ") << "a component on an inactive object is not enabled yet";

    sleeping->SetActive(true);
    // The list is a b loud c at this point; taking b out of the middle leaves a loud c.
    b->SetEnabled(false);
    EXPECT_EQ(Walk(), "a loud c ") << "activation enables; removal keeps the others' order";

    b->SetEnabled(true);
    // With b back at the end the list is a loud c b. Switching a's object off and on takes a out
    // and appends it, which gives loud c b a.
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    EXPECT_EQ(Walk(), "loud c b a ") << "one enabled again goes to the end";

    Object::Destroy(c->gameObject());
    EXPECT_EQ(Walk(), "loud c b a ") << "a deferred destroy leaves the list at the end of the frame";
    harness.StepFrames(1);
    EXPECT_EQ(Walk(), "loud b a ");
}

// One walk in which the first member's visit does something to the others, and the walk
// after it. Members: a b c on their own objects, d and e on one object.
struct WalkCase {
    const char* what;
    // Gets a to e as s[0] to s[4]. The vector is not const, so that a case can append a new
    // member.
    std::function<void(std::vector<Speaker*>&)> act;
    const char* during;
    const char* after;
};

TEST_F(EnabledListTest, AWalkSeesWhatItsCallbacksLeaveOfTheList) {
    // The cases follow one pattern. A member that leaves before its turn is not visited, and one
    // that joins during the walk waits for the next. A member that leaves and joins again counts
    // as new: b is missing from "a c d e " and comes last in "a c d e b ".
    const WalkCase cases[] = {
        {"disable a later member", [](std::vector<Speaker*>& s) { s[2]->SetEnabled(false); }, "a b d e ",
         "a b d e "},
        {"destroy a later member at once", [](std::vector<Speaker*>& s) { Object::DestroyImmediate(s[1]); },
         "a c d e ", "a c d e "},
        {"destroy the visited member at once",
         [](std::vector<Speaker*>& s) { Object::DestroyImmediate(s[0]->gameObject()); }, "a b c d e ",
         "b c d e "},
        {"disable the visited member", [](std::vector<Speaker*>& s) { s[0]->SetEnabled(false); },
         "a b c d e ", "b c d e "},
        {"disable most members, the visited one among them",
         [](std::vector<Speaker*>& s) {
             // Three of five leave at once, the visited one included. The walk must still reach b
             // and d once each, without losing its place.
             s[0]->SetEnabled(false);
             s[2]->SetEnabled(false);
             s[4]->SetEnabled(false);
         },
         "a b d ", "b d "},
        {"disable and enable a later member",
         [](std::vector<Speaker*>& s) {
             s[1]->SetEnabled(false);
             s[1]->SetEnabled(true);
         },
         "a c d e ", "a c d e b "},
        {"deactivate the object of later members",
         [](std::vector<Speaker*>& s) { s[3]->gameObject()->SetActive(false); }, "a b c ", "a b c "},
        {"enable a new member",
         [](std::vector<Speaker*>& s) { s.push_back(s[0]->gameObject()->AddComponent<Speaker>()); },
         "a b c d e ", "a b c d e new "},
        {"destroy the object of later members at once",
         [](std::vector<Speaker*>& s) { Object::DestroyImmediate(s[3]->gameObject()); }, "a b c ", "a b c "},
    };
    for (const WalkCase& wc : cases) {
        // Empties the list between cases, since the members of the case before would otherwise
        // turn up in this walk.
        Testing::ResetEngine();
        std::vector<Speaker*> s = {Make("a"), Make("b"), Make("c")};
        s.push_back(Make("d"));
        // Shares the object of d, so switching off or destroying that object takes both out.
        s.push_back(Make("e", s[3]->gameObject()));
        s[0]->onVisit = [&] {
            // Cleared before the action runs, because the action may free s[0], and because the
            // second walk must not repeat it. Walk calls a copy of the function, so clearing the
            // member does not destroy the lambda while it runs.
            s[0]->onVisit = nullptr;
            wc.act(s);
            // Just the case that adds a member grows s past five. The new one gets its label here,
            // in time for the next walk.
            if (s.size() > 5) s[5]->label = "new";
        };
        EXPECT_EQ(Walk(), wc.during) << wc.what << ": the walk itself";
        EXPECT_EQ(Walk(), wc.after) << wc.what << ": the next walk";
    }
}

TEST_F(EnabledListTest, WalksNestAndAMemberLeavingInsideTheInnerOneIsSkippedByBoth) {
    Speaker* a = Make("a");
    Speaker* b = Make("b");
    Speaker* c = Make("c");
    std::string inner;
    a->onVisit = [&] {
        // Without this the inner walk would visit a, start another walk and so on without end.
        a->onVisit = nullptr;
        // The inner walk passes a, which has no action left, and then b, which disables c. When
        // the outer walk goes on from a, it finds b and no c.
        b->onVisit = [&] { c->SetEnabled(false); };
        inner = Walk();
        // Dropped so that b does not disable c again in the last walk of the test, which expects c
        // to be there.
        b->onVisit = nullptr;
    };
    EXPECT_EQ(Walk(), "a b ") << "the outer walk skips what the inner one disabled";
    EXPECT_EQ(inner, "a b ");
    c->SetEnabled(true);
    EXPECT_EQ(Walk(), "a b c ");
}

TEST_F(EnabledListTest, LastEnabledIsTheNewestMemberThatMatches) {
    EXPECT_EQ(Speaker::LastEnabled([](Speaker&) { return true; }), nullptr) << "an empty list";
    Speaker* a = Make("a");
    Speaker* b = Make("b");
    Speaker* c = Make("c");
    EXPECT_EQ(Speaker::LastEnabled([](Speaker&) { return true; }), c);
    // When the newest member is refused by the filter, the search goes on to the one before it.
    EXPECT_EQ(Speaker::LastEnabled([&](Speaker& s) { return &s != c; }), b);
    c->SetEnabled(false);
    // c is out by its own switch and b through its object. Both count as not enabled, which leaves
    // a.
    b->gameObject()->SetActive(false);
    EXPECT_EQ(Speaker::LastEnabled([](Speaker&) { return true; }), a);
    b->gameObject()->SetActive(true);
    EXPECT_EQ(Speaker::LastEnabled([](Speaker&) { return true; }), b) << "re-enabled, b is the newest";
}

TEST_F(EnabledListTest, ADeactivatingObjectsMembersAreSkippedBeforeTheirOnDisable) {
    GameObject* object = GameObject::Create("pair");
    Speaker* first = Make("first", object);
    Make("second", object);
    // Gives the walk a member to find, so the result shows that the walk ran; seen is empty at the
    // start.
    Make("elsewhere");
    std::string seen;
    first->onDisable = [&] { seen = Walk(); };
    object->SetActive(false);
    EXPECT_EQ(seen, "elsewhere ") << "first has left; second waits for its OnDisable on an inactive object";
}

TEST_F(EnabledListTest, AnyEnabledTellsWhetherAMemberIsLeft) {
    EXPECT_FALSE(Speaker::AnyEnabled());
    Speaker* a = Make("a");
    Speaker* b = Make("b");
    EXPECT_TRUE(Speaker::AnyEnabled());
    a->SetEnabled(false);
    EXPECT_TRUE(Speaker::AnyEnabled()) << "b is still enabled";
    b->gameObject()->SetActive(false);
    EXPECT_FALSE(Speaker::AnyEnabled()) << "a disabled member and one on an inactive object";
    // Enabled again first, so that the check below tests the freeing and not the earlier disable.
    a->SetEnabled(true);
    Object::DestroyImmediate(a->gameObject());
    EXPECT_FALSE(Speaker::AnyEnabled()) << "a freed member leaves";
}

TEST_F(EnabledListTest, ResetEmptiesTheListAndItFillsAgainAfterwards) {
    Make("a");
    Make("b");
    std::vector<Speaker*> copy;
    Speaker::CopyEnabled(copy);
    EXPECT_EQ(copy.size(), 2u);
    Runtime::Reset();
    // copy still holds two pointers here, so it comes out empty only if CopyEnabled replaces what
    // the vector held.
    Speaker::CopyEnabled(copy);
    EXPECT_TRUE(copy.empty()) << "Runtime::Reset leaves no member behind";
    Testing::ResetEngine();
    Speaker* c = Make("c");
    Speaker::CopyEnabled(copy);
    EXPECT_EQ(copy, std::vector<Speaker*>{c});
}

}  // namespace
