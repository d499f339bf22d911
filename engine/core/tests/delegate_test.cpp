// Identity of delegates and the plain multicast event.
#include <gtest/gtest.h>

#include "engine/core/delegate.h"
#include "engine/testing/harness.h"

using namespace Engine;

namespace {

// Checks when two delegates count as equal, and what events and member delegates do when a
// callback throws or its component is gone. An event drops duplicates and removes by the same
// equality. Free function calls are counted here, for the whole process, while Target and Listener
// count per object.
int counter = 0;
void Increment() {
    ++counter;
}
void Other() {}

struct Target {
    int hits = 0;
    void Hit() { ++hits; }
    void Miss() {}
};

TEST(DelegateTest, EqualityIsIdentity) {
    Target a, b;
    auto lambda = [] {};
    Action fromLambda(lambda);
    Action copy = fromLambda;
    struct Case {
        const char* what;
        Action left, right;
        bool equal;
    };
    // Functions and members are compared by what they point at. A lambda offers nothing to
    // compare, so its identity comes from making the delegate: a copy equals its source, but two
    // delegates made from one lambda differ. An explicit token takes the place of that identity,
    // so two separate lambdas under token 7 are equal.
    const Case cases[] = {
        {"same free function", Action(&Increment), Action(&Increment), true},
        {"different free functions", Action(&Increment), Action(&Other), false},
        {"same member on same object", Action(&a, &Target::Hit), Action(&a, &Target::Hit), true},
        {"same member on another object", Action(&a, &Target::Hit), Action(&b, &Target::Hit), false},
        {"another member on same object", Action(&a, &Target::Hit), Action(&a, &Target::Miss), false},
        {"a copy of a lambda delegate", fromLambda, copy, true},
        {"two delegates from one lambda", Action(lambda), Action(lambda), false},
        {"same explicit token", Action::WithToken(7, [] {}), Action::WithToken(7, [] {}), true},
        {"different tokens", Action::WithToken(7, [] {}), Action::WithToken(8, [] {}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.left == c.right, c.equal) << c.what;
}

TEST(DelegateTest, EventAddsOnceRemovesByIdentityAndSurvivesAThrowingCallback) {
    Testing::Harness harness;
    Target t;
    Event<void()> event;
    event.Add(Action(&t, &Target::Hit));
    event.Add(Action(&t, &Target::Hit));
    event.Add([] { throw std::runtime_error("boom"); });
    event.Add(Action(&Increment));
    // The counter outlives a test, so it is set to 0 before counting; t is new here and starts at
    // 0 by itself.
    counter = 0;
    event.Invoke();
    EXPECT_EQ(t.hits, 1) << "a delegate already present is not added twice";
    EXPECT_EQ(counter, 1) << "callbacks after a throwing one still run";
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "boom"));
    // A newly built delegate for the same object and member is enough to remove the stored one.
    // The second Invoke leaves hits at 1 and takes counter to 2, so the rest of the list still
    // runs.
    event.Remove(Action(&t, &Target::Hit));
    event.Invoke();
    EXPECT_EQ(t.hits, 1);
    EXPECT_EQ(counter, 2);
}

// A component, unlike Target, so a delegate can notice that it has been destroyed. Answer gives 42
// to stand apart from the default 0 of a dead call.
struct Listener : Component {
    int hits = 0;
    void Hit() { ++hits; }
    int Answer() { return 42; }
};

TEST(DelegateTest, AMemberDelegateOfADestroyedComponentDoesNothing) {
    Testing::Harness harness;
    auto* listener = GameObject::Create("Listener")->AddComponent<Listener>();
    const Action hit(listener, &Listener::Hit);
    const Delegate<int()> answer(listener, &Listener::Answer);
    hit();
    EXPECT_EQ(listener->hits, 1);
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(hit == Action(listener, &Listener::Hit)) << "equality is still by target and member";
    EXPECT_EQ(hit.Target(), listener);

    // Frees the object and its component at once. From here on listener dangles, so the checks
    // below go through the delegates alone.
    Object::DestroyImmediate(listener->gameObject());
    hit();  // would touch freed memory if the delegate held the raw pointer
    EXPECT_EQ(answer(), 0) << "a call after the component is gone returns the default value";
    EXPECT_TRUE(hit == hit) << "a delegate of a gone component still equals itself";
}

TEST(DelegateTest, AComponentAtAFreedOnesAddressIsAnotherIdentity) {
    Testing::Harness harness;
    GameObject* object = GameObject::Create("Listener");
    auto* first = object->AddComponent<Listener>();
    const Action old(first, &Listener::Hit);
    // Frees the component but keeps its object, which then takes the second one.
    Object::DestroyImmediate(first);
    auto* second = object->AddComponent<Listener>();
    // The allocator may or may not reuse the address; either way the identities differ.
    EXPECT_FALSE(old == Action(second, &Listener::Hit));
    old();
    EXPECT_EQ(second->hits, 0) << "the old delegate never reaches the new component";
}

}  // namespace
