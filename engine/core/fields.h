// The field declaration of a component: one visitor over its members serves loading
// scene data, copying templates and anything else that walks fields by name.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace Engine {

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    virtual void Field(std::string_view name, bool& value) = 0;
    virtual void Field(std::string_view name, int& value) = 0;
    virtual void Field(std::string_view name, float& value) = 0;
    virtual void Field(std::string_view name, std::string& value) = 0;
    virtual void Field(std::string_view name, Vector2& value) = 0;
    virtual void Field(std::string_view name, Vector3& value) = 0;
    virtual void Field(std::string_view name, Color& value) = 0;
};

}  // namespace Engine
