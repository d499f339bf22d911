// The ordered stack of views. Nodes are kept highest order first (the later registration
// above among equal orders). Views may add or remove views from their visibility callback:
// every walk notices such a change and starts over on the list as it is then.
#include "framework/utility/ordered_views.h"

#include <cxxabi.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/runtime.h"
#include "framework/ads/ads_interop.h"
#include "framework/core/debug.h"

namespace Kormo {

namespace {

using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

// Keeps registered views in one list and tells each whether it is visible: those sharing the top
// order are, unless a fullscreen ad hides everything. AddView and RemoveView edit the list and
// call Refresh, which repeats RefreshPass until a walk ends undisturbed. Callbacks may re-enter
// all of this, so the shared State carries a version and refresh flags. OrderedGameObject joins
// the list when enabled and has its object switched on and off by it.
struct ViewNode {
    int order = 0;
    // Watches the view's lifetime without extending it. The raw pointer below may be dereferenced
    // only while this has not expired.
    std::weak_ptr<void> weakVal;
    IOrderedView* view = nullptr;
    // The last state reported to the view; it starts false although nothing has been reported yet.
    bool visible = false;
    // Lets a walk over a copied list see that a node has since been erased.
    bool inList = true;
};
using NodePtr = std::shared_ptr<ViewNode>;

// A walk that keeps seeing changes gives up rather than spin; far above any real stack.
constexpr int kMaxPasses = 1000;

struct State {
    bool global_visible = true;
    std::vector<NodePtr> nodes;  // [0] is the top node
    std::uint64_t version = 0;   // bumped by every change of the list
    bool refreshing = false;
    bool refreshAgain = false;
    bool subscribed = false;
};

State& S() {
    static State state;
    return state;
}

void OnFullscreenAdVisibilityChanged(bool adVisible) {
    // The ad and the views exclude each other: an ad that appears hides all views, and its end
    // restores the top ones.
    OrderedViewsManager::SetVisibility(!adVisible);
}

void EnsureSetUp() {
    if (!S().subscribed) {
        S().subscribed = true;
        ADS::Core::AdsInterop::OnFullscreenAdVisibilityChanged() +=
            ADS::Core::AdsInterop::FlagChange(&OnFullscreenAdVisibilityChanged);
    }
}

bool IsLost(const ViewNode& node) {
    if (!node.weakVal.expired()) return false;
    KormoDebugExtensions::Warning(
        KormoDebug::Game,
        "Ordered Views: The view with order " + std::to_string(node.order) +
            " was removed from memory before `this.RemoveView()` was called.\nPlease check if "
            "you forgot to call `this.RemoveView()` in the view's life cycle.");
    return true;
}

void Erase(const NodePtr& node) {
    State& s = S();
    // Callers pass their own NodePtr copy, not a reference into the vector, so the node outlives
    // its removal here.
    std::erase(s.nodes, node);
    node->inList = false;
    ++s.version;
}

bool IsTop(const NodePtr& node) {
    return !S().nodes.empty() && S().nodes.front() == node;
}

bool TryVisibilityChange(ViewNode& node, bool visible, bool force) {
    if (node.weakVal.expired()) return false;
    if (!force && visible == node.visible) return true;
    // Recorded before the callback, so a nested look at this node already sees the new state.
    node.visible = visible;
    try {
        node.view->OnVisibilityChanged(visible);
    } catch (...) {
        Utils::LogCurrentException("Ordered View");
        // A view that throws is reported as failed, and the callers then drop it from the list.
        return false;
    }
    return true;
}

std::string FullTypeName(const IOrderedView& view) {
    // typeid on a polymorphic reference reads the live object, so the caller checks the lifetime
    // first.
    const char* mangled = typeid(view).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

// One walk from the top; false when the list changed under it and the walk must start over.
bool RefreshPass() {
    State& s = S();
    if (s.nodes.empty()) return true;
    const int top = s.nodes.front()->order;
    // The copy keeps the nodes alive and the iteration valid while callbacks edit the real list.
    const std::vector<NodePtr> walk = s.nodes;
    for (const NodePtr& node : walk) {
        if (!node->inList) continue;
        if (IsLost(*node)) {
            const bool wasTop = IsTop(node);
            Erase(node);
            // The top order may be different now, so the comparison value of this walk is stale.
            if (wasTop) return false;
            continue;
        }
        // Equal orders share the top: with 5, 5, 3 both fives are shown and the three is hidden.
        const bool visible = s.global_visible && node->order == top;
        const std::uint64_t before = s.version;
        const bool reported = TryVisibilityChange(*node, visible, false);
        // Compared before the Erase below, so only changes made during the callback count.
        const bool changedByView = s.version != before;
        if (!reported && node->inList) Erase(node);
        // A failed view that should have been visible held the top order, so the top must be
        // worked out again. A failed hidden view does not affect what the others are told.
        if (changedByView || (!reported && visible)) return false;
    }
    return true;
}

int AboveTop(int order) {
    // Saturates, since adding 1 to INT_MAX would overflow. The new view then ties with the top and
    // is placed above it.
    return order == INT_MAX ? INT_MAX : order + 1;
}

NodePtr MakeNode(IOrderedView* view, int order) {
    auto node = std::make_shared<ViewNode>();
    node->order = order;
    node->weakVal = view->Lifetime();
    node->view = view;
    return node;
}

}  // namespace

void OrderedViewsManager::Refresh() {
    EnsureSetUp();
    State& s = S();
    // A call from inside a visibility callback only leaves a request; the outer call runs the
    // extra walk, so walks never nest.
    if (s.refreshing) {
        s.refreshAgain = true;
        return;
    }
    s.refreshing = true;
    int passes = 0;
    do {
        s.refreshAgain = false;
        // Both loops share one pass counter, which limits restarts and repeated requests together.
        while (!RefreshPass() && ++passes < kMaxPasses) {
        }
    } while (s.refreshAgain && ++passes < kMaxPasses);
    s.refreshing = false;
    if (passes >= kMaxPasses)
        KormoDebugExtensions::Error(KormoDebug::Game,
                                    "Ordered Views: views keep changing the list while shown");
}

void OrderedViewsManager::AddView(IOrderedView* view, int order) {
    if (!view) {
        KormoDebugExtensions::Error(KormoDebug::Game, "Ordered Views: You trying add is NULL");
        return;
    }
    EnsureSetUp();
    State& s = S();
    // Requested up front, because not every path below reaches Refresh.
    if (s.refreshing) s.refreshAgain = true;
    if (s.nodes.empty()) {
        s.nodes.push_back(MakeNode(view, order == 0 ? 1 : order));
        ++s.version;
        Refresh();
        return;
    }
    // Order 0 means above the current top: with a top of 5 the view gets 6. In an empty list it
    // gets 1.
    const int effective = order == 0 ? AboveTop(s.nodes.front()->order) : order;
    bool lostTop = false;
    NodePtr below;  // the first node from the top whose order is not greater
    for (std::size_t i = 0; i < s.nodes.size();) {
        const NodePtr node = s.nodes[i];
        if (IsLost(*node)) {
            lostTop = lostTop || i == 0;
            Erase(node);
            continue;
        }
        if (node->view == view) {
            // Adding a view again changes nothing if it keeps its order, or if it asks for the top
            // and already shares the top order.
            if (node->order == effective || (order == 0 && node->order == s.nodes.front()->order)) {
                if (lostTop) Refresh();
                return;
            }
            const bool wasTop = i == 0;
            // A new order means leaving and joining again. If the view was on top, the next one is
            // shown first, and then the view is inserted at its new place.
            Erase(node);
            if (wasTop || lostTop) Refresh();
            AddView(view, order);
            return;
        }
        // Inserting before this node keeps the list sorted and puts the newcomer above its equals:
        // adding 3 to 5, 3, 1 places it directly after the 5.
        if (!below && node->order <= effective) below = node;
        ++i;
    }
    if (s.nodes.empty()) {
        s.nodes.push_back(MakeNode(view, order == 0 ? 1 : order));
        ++s.version;
        Refresh();
        return;
    }
    const NodePtr added = MakeNode(view, effective);
    const auto at = below ? std::find(s.nodes.begin(), s.nodes.end(), below) : s.nodes.end();
    s.nodes.insert(at, added);
    ++s.version;
    // A view that ties with the top is also inserted first, so it takes this path and is shown.
    // Below here the new order is lower than the top's.
    if (IsTop(added)) {
        Refresh();
        return;
    }
    if (lostTop) Refresh();
    try {
        const NodePtr top = s.nodes.front();
        if (top->weakVal.expired()) throw std::runtime_error("the top view is gone");
        KormoDebugExtensions::Log(
            KormoDebug::Game,
            "Ordered Views: You added new View with low order and call hide.\nYour order: " +
                std::to_string(effective) + " < top order: " + std::to_string(top->order) + " of " +
                FullTypeName(*top->view));
    } catch (...) {
        Utils::LogCurrentException("");
    }
    // Forced, because the node starts as not visible and a plain report of false would be skipped.
    // The second inList test covers a view that removed itself before failing.
    if (added->inList && !TryVisibilityChange(*added, false, true) && added->inList) Erase(added);
}

void OrderedViewsManager::RemoveView(IOrderedView* view) {
    if (!view) {
        KormoDebugExtensions::Error(KormoDebug::Game, "Ordered Views: You trying remove is NULL view");
        return;
    }
    EnsureSetUp();
    State& s = S();
    if (s.refreshing) s.refreshAgain = true;
    bool lostTop = false;
    for (std::size_t i = 0; i < s.nodes.size();) {
        const NodePtr node = s.nodes[i];
        if (IsLost(*node)) {
            lostTop = lostTop || i == 0;
            Erase(node);
            continue;
        }
        if (node->view == view) {
            // The removed view gets no callback of its own. The others need a refresh only if the
            // top changed.
            const bool wasTop = i == 0;
            Erase(node);
            if (wasTop || lostTop) Refresh();
            return;
        }
        ++i;
    }
    if (lostTop) Refresh();
}

void OrderedViewsManager::SetVisibility(bool visible) {
    EnsureSetUp();
    if (visible == S().global_visible) return;
    // Views added while this is false are listed as usual but told they are hidden; the next true
    // shows whichever are on top then.
    S().global_visible = visible;
    Refresh();
}

bool OrderedViewsManager::GlobalVisible() {
    return S().global_visible;
}

std::vector<int> OrderedViewsManager::Orders() {
    std::vector<int> orders;
    for (const NodePtr& node : S().nodes) orders.push_back(node->order);
    return orders;
}

void OrderedGameObject::VisitFields(Engine::FieldVisitor& v) {
    v.Field("order", order);
    v.Field("OnShown", OnShown);
    v.Field("OnHide", OnHide);
}

void OrderedGameObject::OnEnable() {
    // This call comes from the SetActive in OnVisibilityChanged, not from outside, so the
    // registration must stay as it is.
    if (ignoreNext) {
        ignoreNext = false;
        return;
    }
    OrderedViewsManager::AddView(this, order);
    // AddView may already have called OnVisibilityChanged. If its SetActive raised no enable or
    // disable call, the flag is still set and would swallow the next real one.
    ignoreNext = false;
}

void OrderedGameObject::OnDisable() {
    if (ignoreNext) {
        ignoreNext = false;
        return;
    }
    OrderedViewsManager::RemoveView(this);
    ignoreNext = false;
}

void OrderedGameObject::OnDestroy() {
    // An object hidden by the stack is inactive but still listed, because its OnDisable was
    // ignored, so it has to leave the list here.
    OrderedViewsManager::RemoveView(this);
}

void OrderedGameObject::OnVisibilityChanged(bool visible) {
    // Must be set before SetActive, whose enable or disable call would otherwise add or remove
    // this view.
    ignoreNext = true;
    gameObject()->SetActive(visible);
    if (visible)
        OnShown.Invoke(visible);
    else
        OnHide.Invoke();
}

Engine::ModuleDef OrderedViewsManager::Module() {
    // Drops all nodes without telling their views. The subscribed flag is cleared too, so the next
    // use adds the ad listener again.
    return {.name = "utility.ordered_views", .reset = [] { S() = State{}; }};
}

}  // namespace Kormo
