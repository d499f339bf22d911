// Kormo::ExternalLinkComponent: an older marker for scene objects that lead out of the
// game (store links, web pages). It joins the ordered views while enabled and raises its
// show or hide list when the stack uncovers or covers it; it never changes its own active
// state. Obsolete: new scene data uses OrderedGameObject. Main thread only.
#pragma once

#include <string_view>

#include "engine/core/events.h"
#include "engine/core/object.h"
#include "engine/core/typeregistry.h"
#include "framework/utility/ordered_views.h"

namespace Kormo {

class ExternalLinkComponent : public Engine::Component, public IOrderedView {
    ENGINE_COMPONENT(ExternalLinkComponent)

public:
    // The order a static link joins the ordered views with; other links join above the top.
    static constexpr int static_order = -100;

    void VisitFields(Engine::FieldVisitor& visitor) override;
    void OnEnable() override { CreateLink(); }
    void OnDisable() override { DestroyLink(); }
    void OnVisibilityChanged(bool visible) override { Show(visible); }

    // AddView with -100 when static, else 0 (above the current top).
    void CreateLink();
    void DestroyLink();
    // Raises OnExternalLinkShow (with `visible`) when visible, else OnExternalLinkHide.
    void Show(bool visible);
    bool IsStatic() const { return is_static; }

    bool is_static = false;
    Engine::PersistentEvent OnExternalLinkHide;
    // Raised with `true`: entries bound without an argument to a bool operation receive it.
    Engine::PersistentEvent OnExternalLinkShow{Engine::ArgumentKind::Bool};
};

}  // namespace Kormo
