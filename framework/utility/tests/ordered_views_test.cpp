// OrderedViewsManager: who is visible after sequences of adds and removes, lost and
// throwing views, the full-screen-advertisement flag, views that change the list from
// their own callback, and the scene component that joins by itself.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/testing/harness.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/debug.h"
#include "framework/utility/ordered_views.h"

namespace {

using Kormo::OrderedViewsManager;

// Drives the static OrderedViewsManager with recording views and checks two results: the list from
// Orders(), highest order first, and the exact sequence of visibility reports a view received.
// TestView stores a report, then runs its hook, then throws if told to, so the report is kept
// whatever follows. The manager takes plain pointers, and a view's lifetime stays with the test.
// The last test swaps the recording views for scene components that join the same list and switch
// their objects on and off.
struct TestView : Kormo::IOrderedView {
    std::vector<bool> reports;
    std::function<void(bool)> hook;
    bool throws = false;
    void OnVisibilityChanged(bool visible) override {
        reports.push_back(visible);
        if (hook) hook(visible);
        if (throws) throw std::runtime_error("view broke");
    }
    // The last state reported, or nullopt when never told.
    std::optional<bool> shown() const {
        // In a const method reports.back() yields a plain bool, so the deduced type is
        // optional<bool>; on a non-const vector<bool> it would be a proxy reference. An empty
        // optional equals neither true nor false, so a view that was told nothing fails both kinds
        // of expectation.
        return reports.empty() ? std::nullopt : std::optional(reports.back());
    }
};

class OrderedViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kormo::Utility::KormoDebugExtensions::SetEnabled(Kormo::Utility::KormoDebug::Game, true);
    }
    // Declared before the views, so they are destroyed first, while the harness still exists.
    Engine::Testing::Harness harness;
    TestView a, b, c;
};

TEST_F(OrderedViewsTest, AddsAtZeroStackAboveTheTop) {
    OrderedViewsManager::AddView(&a, 0);
    // Order 0 means "one above the current top": A joined an empty list and got 1, so B gets 1 + 1
    // = 2.
    OrderedViewsManager::AddView(&b, 0);
    EXPECT_EQ(OrderedViewsManager::Orders(), (std::vector<int>{2, 1}));
    EXPECT_EQ(a.reports, (std::vector<bool>{true, false})) << "A shown, then covered by B";
    EXPECT_EQ(b.shown(), true);
    OrderedViewsManager::RemoveView(&b);
    EXPECT_EQ(a.shown(), true) << "removing the top shows the one below";
}

TEST_F(OrderedViewsTest, EqualTopOrdersAreVisibleTogether) {
    OrderedViewsManager::AddView(&a, 5);
    // Visibility goes by the top order's value, not by a single top view. A's single report also
    // shows that a view whose state does not change is not told again.
    OrderedViewsManager::AddView(&b, 5);
    EXPECT_EQ(a.reports, (std::vector<bool>{true}));
    EXPECT_EQ(b.reports, (std::vector<bool>{true}));
}

TEST_F(OrderedViewsTest, ReAddAtZeroKeepsAVisibleViewAndRaisesACoveredOne) {
    OrderedViewsManager::AddView(&a, 0);
    OrderedViewsManager::AddView(&a, 0);
    EXPECT_EQ(OrderedViewsManager::Orders(), (std::vector<int>{1}));
    EXPECT_EQ(a.reports, (std::vector<bool>{true})) << "a visible view re-added at 0 is left alone";

    OrderedViewsManager::AddView(&b, 0);
    // A has order 1 and is covered by B at 2, so it moves to 2 + 1 = 3. Its old entry is replaced,
    // not kept beside the new one: the list is 3, 2 and not 3, 2, 1.
    OrderedViewsManager::AddView(&a, 0);
    EXPECT_EQ(OrderedViewsManager::Orders(), (std::vector<int>{3, 2}));
    EXPECT_EQ(a.shown(), true) << "a covered view re-added at 0 goes to the top";
    EXPECT_EQ(b.shown(), false);
}

TEST_F(OrderedViewsTest, LowOrderAddIsToldHiddenWithItsInfoLine) {
    OrderedViewsManager::AddView(&a, 5);
    OrderedViewsManager::AddView(&b, -100);
    OrderedViewsManager::AddView(&c, -200);
    EXPECT_EQ(OrderedViewsManager::Orders(), (std::vector<int>{5, -100, -200}));
    EXPECT_EQ(b.reports, (std::vector<bool>{false})) << "told hidden although it never was shown";
    EXPECT_TRUE(
        harness.LogContains("Ordered Views: You added new View with low order and call hide.\nYour order: "
                            "-100 < top order: 5 of "))
        << harness.LogText();
    EXPECT_TRUE(harness.LogContains("TestView")) << "the line names the top view's type";

    // With 5 gone the top order is -100. A negative order can be visible, since only the
    // comparison with the other orders counts.
    OrderedViewsManager::RemoveView(&a);
    EXPECT_EQ(b.shown(), true);
    EXPECT_EQ(c.shown(), false);
}

TEST_F(OrderedViewsTest, TopOrderPlusOneSaturatesAtTheLargestOrder) {
    OrderedViewsManager::AddView(&a, INT_MAX);
    // INT_MAX + 1 would overflow a signed int, so B gets INT_MAX as well, and equal top orders are
    // shown together.
    OrderedViewsManager::AddView(&b, 0);
    EXPECT_EQ(OrderedViewsManager::Orders(), (std::vector<int>{INT_MAX, INT_MAX}));
    EXPECT_EQ(a.shown(), true)
        << "an add at 0 above the largest order joins it instead of wrapping to the bottom";
    EXPECT_EQ(b.shown(), true);
}

TEST_F(OrderedViewsTest, ExpiredViewIsDroppedWithItsWarning) {
    OrderedViewsManager::AddView(&a, 1);
    auto gone = std::make_unique<TestView>();
    OrderedViewsManager::AddView(gone.get(), 2);
    // Ends the view's life while its entry with order 2 is still in the list. Refresh then finds
    // the lost view, drops the entry and shows A, which was hidden beneath it.
    gone.reset();
    OrderedViewsManager::Refresh();
    EXPECT_EQ(OrderedViewsManager::Orders(), (std::vector<int>{1}));
    EXPECT_EQ(a.shown(), true) << "the view below the lost top is shown";
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Warning,
                                    "Ordered Views: The view with order 2 was removed from memory before "
                                    "`this.RemoveView()` was called.\nPlease check if you forgot to call "
                                    "`this.RemoveView()` in the view's life cycle."))
        << harness.LogText();
}

TEST_F(OrderedViewsTest, ThrowingViewIsLoggedAndDropped) {
    OrderedViewsManager::AddView(&a, 1);
    // B records true and then throws. A's single report shows that B was called before A would
    // have been hidden: entry 2 is dropped first, and A at 1 is the top again without having heard
    // false.
    b.throws = true;
    OrderedViewsManager::AddView(&b, 2);
    EXPECT_EQ(OrderedViewsManager::Orders(), (std::vector<int>{1}));
    EXPECT_EQ(a.reports, (std::vector<bool>{true})) << "the walk starts over and A stays shown";
    EXPECT_TRUE(harness.LogContains("Ordered View")) << harness.LogText();
    EXPECT_TRUE(harness.LogContains("view broke")) << harness.LogText();
}

TEST_F(OrderedViewsTest, FullscreenAdHidesAllAndRestoresTheTopOrder) {
    OrderedViewsManager::AddView(&a, 1);
    OrderedViewsManager::AddView(&b, 2);
    // Setting the flag is enough; the test makes no Refresh call. Even the top view is told false,
    // and clearing the flag brings back just order 2, not both views.
    Kormo::ADS::Core::AdsInterop::isFullscreenAdVisible(true);
    EXPECT_FALSE(OrderedViewsManager::GlobalVisible());
    EXPECT_EQ(a.shown(), false);
    EXPECT_EQ(b.shown(), false);
    Kormo::ADS::Core::AdsInterop::isFullscreenAdVisible(false);
    EXPECT_EQ(b.shown(), true) << "the top order comes back";
    EXPECT_EQ(a.shown(), false);
}

TEST_F(OrderedViewsTest, ViewChangingTheListFromItsCallbackLeavesItConsistent) {
    OrderedViewsManager::AddView(&a, 1);
    // Runs while AddView(&b, 2) is still at work: hiding A makes it remove itself and add C at 0,
    // which becomes 2 + 1 = 3 and covers B. The outer call must cope with a list that changed
    // under it.
    a.hook = [this](bool visible) {
        if (visible) return;
        OrderedViewsManager::RemoveView(&a);
        OrderedViewsManager::AddView(&c, 0);
    };
    OrderedViewsManager::AddView(&b, 2);
    EXPECT_EQ(OrderedViewsManager::Orders(), (std::vector<int>{3, 2}));
    EXPECT_EQ(c.shown(), true);
    EXPECT_EQ(b.shown(), false) << "the view covered by the one added in the callback is told so";
    OrderedViewsManager::RemoveView(&c);
    EXPECT_EQ(b.shown(), true);
    EXPECT_EQ(a.reports, (std::vector<bool>{true, false})) << "the removed view hears nothing more";
}

TEST_F(OrderedViewsTest, MissingViewsAreRefusedWithTheirErrors) {
    // Both calls return normally after logging an error, and the list stays empty.
    OrderedViewsManager::AddView(nullptr, 1);
    OrderedViewsManager::RemoveView(nullptr);
    EXPECT_TRUE(OrderedViewsManager::Orders().empty());
    EXPECT_TRUE(harness.LogContains(Engine::LogLevel::Error, "Ordered Views: You trying add is NULL"));
    EXPECT_TRUE(
        harness.LogContains(Engine::LogLevel::Error, "Ordered Views: You trying remove is NULL view"));
}

TEST_F(OrderedViewsTest, OrderedGameObjectsHideAndShowTheirObjects) {
    Engine::GameObject* first = Engine::GameObject::Create("first");
    first->AddComponent<Kormo::OrderedGameObject>();
    Engine::GameObject* second = Engine::GameObject::Create("second");
    second->AddComponent<Kormo::OrderedGameObject>();
    // After this frame both components have joined, the first with order 1 and the second with 2.
    // The manager hides the first by deactivating its own object, so the component must tell that
    // from being switched off by someone else, or it would leave the list.
    harness.StepFrames(1);
    EXPECT_FALSE(first->activeSelf()) << "covered by the second";
    EXPECT_TRUE(second->activeSelf());
    EXPECT_EQ(OrderedViewsManager::Orders().size(), 2u) << "hiding itself does not unregister it";

    // Deactivation from outside does count as leaving. The first object is active again within
    // this call, with no frame in between.
    second->SetActive(false);
    EXPECT_TRUE(first->activeSelf()) << "shown again once the second leaves";
    EXPECT_EQ(OrderedViewsManager::Orders(), (std::vector<int>{1}));
}

}  // namespace
