// One object written in scene data as a list holding that one record ("seller": [{...}]), read
// and copied in place: the object keeps its own field declaration and need not be copyable.
#pragma once

#include <cstddef>

#include "engine/core/fields.h"

namespace Game {

// `object` as a one-element record list: `Reset` puts its scene-data defaults back before a
// read, `Visit` declares its fields. A list with more records reads each into the same object.
template <class T, void (*Reset)(T&), void (*Visit)(T&, Engine::FieldVisitor&)>
Engine::RecordListAccess OneRecordAccess(T& object) {
    Engine::RecordListAccess access;
    access.list = &object;
    access.size = [](const void*) -> std::size_t { return 1; };
    access.reset = [](void* o, std::size_t) { Reset(*static_cast<T*>(o)); };
    access.visit = [](void* o, std::size_t, Engine::FieldVisitor& v) { Visit(*static_cast<T*>(o), v); };
    return access;
}

namespace Records {
template <Engine::FieldRecord R>
void ResetToDefault(R& record) {
    record = R{};
}
template <Engine::FieldRecord R>
void VisitOwnFields(R& record, Engine::FieldVisitor& v) {
    record.VisitFields(v);
}
}  // namespace Records

// A plain record (its own VisitFields, reset to R{}) as a one-element record list.
template <Engine::FieldRecord R>
Engine::RecordListAccess OneRecord(R& record) {
    return OneRecordAccess<R, Records::ResetToDefault<R>, Records::VisitOwnFields<R>>(record);
}

}  // namespace Game
