// Identity of delegates and the plain multicast event.
#include <gtest/gtest.h>

#include "engine/core/delegate.h"
#include "engine/testing/harness.h"

using namespace Engine;

namespace {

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
    counter = 0;
    event.Invoke();
    EXPECT_EQ(t.hits, 1) << "a delegate already present is not added twice";
    EXPECT_EQ(counter, 1) << "callbacks after a throwing one still run";
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "boom"));
    event.Remove(Action(&t, &Target::Hit));
    event.Invoke();
    EXPECT_EQ(t.hits, 1);
    EXPECT_EQ(counter, 2);
}

}  // namespace
