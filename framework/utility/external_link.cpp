// The external-link marker behind external_link.h.
#include "framework/utility/external_link.h"

#include "engine/core/fields.h"

namespace Kormo {

// Ties a scene object's enable and disable to its place in the ordered views, and passes each
// visibility report on to one of two event lists that scene data can fill.
void ExternalLinkComponent::VisitFields(Engine::FieldVisitor& v) {
    v.Field("is_static", is_static);
    v.Field("OnExternalLinkHide", OnExternalLinkHide);
    v.Field("OnExternalLinkShow", OnExternalLinkShow);
}

void ExternalLinkComponent::CreateLink() {
    OrderedViewsManager::AddView(this, is_static ? static_order : 0);
}

void ExternalLinkComponent::DestroyLink() {
    // Does nothing to the stack's order if this link is not listed.
    OrderedViewsManager::RemoveView(this);
}

void ExternalLinkComponent::Show(bool visible) {
    if (visible)
        OnExternalLinkShow.Invoke(visible);
    else
        OnExternalLinkHide.Invoke();
}

}  // namespace Kormo
