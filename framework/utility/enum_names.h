// The name trait of enumerations that Kormo::Utils::ToEnum and Utils::Add read. A module
// gives its enumeration names by specialising it next to the enumeration, with
//   static const std::array<std::pair<std::string_view, T>, N> entries;
#pragma once

namespace Kormo {

template <class T>
struct EnumNames;

}  // namespace Kormo
