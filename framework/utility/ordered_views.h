// Kormo::OrderedViewsManager: the stack of things that can cover the screen (warning panel,
// dialogs, rate-me panel, banner, scene objects), sorted by an integer order. Only the
// views of the highest order are visible, none while a full-screen advertisement is on
// screen; a covered view is told so and hides itself. Main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/events.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace Kormo {

// A view of the ordered stack. The manager holds views weakly: a view destroyed without
// RemoveView is dropped (with a warning) at the next walk.
class IOrderedView {
public:
    virtual ~IOrderedView() = default;
    virtual void OnVisibilityChanged(bool visible) = 0;

    // The token whose expiry tells the manager this view is gone.
    std::weak_ptr<void> Lifetime() const { return life_; }

protected:
    IOrderedView() = default;
    IOrderedView(const IOrderedView&) : IOrderedView() {}
    IOrderedView& operator=(const IOrderedView&) { return *this; }

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class OrderedViewsManager {
public:
    // Its entry in the framework's module table: how Runtime::Reset restores it.
    static Engine::ModuleDef Module();
    // Registers or moves a view; order 0 means one above the current top order.
    static void AddView(IOrderedView* view, int order);
    // Unregisters a view.
    static void RemoveView(IOrderedView* view);
    // False hides every view (a full-screen advertisement); true shows the top order again.
    static void SetVisibility(bool visible);
    // Re-applies the visibility of every view.
    static void Refresh();

    static bool GlobalVisible();
    // The registered orders from the top down, for tools and tests.
    static std::vector<int> Orders();
};

// A scene object that joins the ordered stack while enabled and shows or hides itself
// as the stack says.
class OrderedGameObject : public Engine::Component, public IOrderedView {
    ENGINE_COMPONENT(OrderedGameObject)
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Sets its object's active state to `visible`, then raises OnShown or OnHide.
    void OnVisibilityChanged(bool visible) override;

    // 0: above the current top.
    int order = 0;
    // Raised with `true`: entries bound without an argument to a bool operation receive it.
    Engine::PersistentEvent OnShown{Engine::ArgumentKind::Bool};
    Engine::PersistentEvent OnHide;

private:
    // Makes the enable or disable caused by its own visibility change count as no request.
    bool ignoreNext = false;
};

}  // namespace Kormo
