// The obsolete-object marker behind obsoleted_template_component.h.
#include "framework/utility/obsoleted_template_component.h"

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace Kormo::Utility {

// Makes leftover use of a retired object visible: the reason is a field that scene data can fill,
// and it reaches the error log before the whole object, not just this component, is switched off.
void ObsoletedTemplateComponent::VisitFields(Engine::FieldVisitor& v) {
    v.Field("comment", comment);
}

void ObsoletedTemplateComponent::Start() {
    Engine::Log::Error("Game object " + gameObject()->name() + " on scene " +
                       Engine::SceneManager::GetActiveScene().name() + " are obsoleted: " + comment);
    gameObject()->SetActive(false);
}

}  // namespace Kormo::Utility
