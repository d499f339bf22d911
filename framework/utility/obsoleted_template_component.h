// Kormo::Utility::ObsoletedTemplateComponent: marks an object of scene data that must no
// longer be used. When the object starts, the marker logs an error naming the object, the
// scene and the reason in `comment`, and deactivates the object.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/typeregistry.h"

namespace Kormo::Utility {

class ObsoletedTemplateComponent : public Engine::Component {
    ENGINE_COMPONENT(ObsoletedTemplateComponent)

public:
    void VisitFields(Engine::FieldVisitor& visitor) override;
    void Start() override;

    std::string comment;
};

}  // namespace Kormo::Utility
