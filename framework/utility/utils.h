// Kormo::Utils: the small helpers every part of the game uses: random picks (with a filter
// for "not drawn yet"), shuffles, enumeration parsing, debug text of lists, tween speeds,
// character references in store texts, and time stamps kept in the preferences.
// Random numbers come from Engine::Random, so a seed replays the same picks.
// The exception logging of this namespace lives in framework/core/debug.h.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "framework/core/editor_bridge.h"
#include "framework/utility/enum_names.h"

namespace Kormo {

namespace Utils {

// The element at a uniform random index. Throws std::out_of_range on an empty list.
template <class T>
const T& GetRandomElement(const std::vector<T>& list) {
    if (list.empty()) throw std::out_of_range("Get Random Element from empty list");
    return list[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(list.size())))];
}

// A random start index, then forward with wrap-around to the first element the predicate
// accepts; the start index when none does. Throws std::invalid_argument on an empty list.
template <class T, class Predicate>
int GetRandomIndex(const std::vector<T>& list, Predicate&& predicate) {
    if (list.empty()) throw std::invalid_argument("Get Random Element from empty list");
    const int count = static_cast<int>(list.size());
    const int start = Engine::Random::Range(0, count);
    for (int i = 0; i < count; ++i) {
        const int index = (start + i) % count;
        if (predicate(list[static_cast<std::size_t>(index)])) return index;
    }
    return start;
}

// The element at GetRandomIndex(list, predicate); the same failure on an empty list.
template <class T, class Predicate>
const T& GetRandomElement(const std::vector<T>& list, Predicate&& predicate) {
    return list[static_cast<std::size_t>(GetRandomIndex(list, std::forward<Predicate>(predicate)))];
}

// Fisher-Yates from the end, each element swapped with one at an index from 0 to n - 1
// included; fewer than 2 elements stay as they are.
template <class T>
void ShuffleThis(T* data, std::size_t size) {
    for (std::size_t n = size; n >= 2; --n) {
        const auto k = static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(n)));
        std::swap(data[n - 1], data[k]);
    }
}
template <class T>
void ShuffleThis(std::vector<T>& list) {
    ShuffleThis(list.data(), list.size());
}

// A new array with the same elements.
template <class T, std::size_t N>
std::array<T, N> CopyArray(const std::array<T, N>& array) {
    return array;
}

// Shuffles `list` in place, or a copy of it when create_copy (the list passed in is then
// left alone); returns the shuffled list.
template <class T>
std::vector<T> Shuffle(std::vector<T>& list, bool create_copy) {
    if (create_copy) {
        std::vector<T> copy = list;
        ShuffleThis(copy);
        return copy;
    }
    ShuffleThis(list);
    return list;
}
template <class T, std::size_t N>
std::array<T, N> Shuffle(std::array<T, N>& array, bool create_copy) {
    if (create_copy) {
        std::array<T, N> copy = CopyArray(array);
        ShuffleThis(copy.data(), N);
        return copy;
    }
    ShuffleThis(array.data(), N);
    return array;
}

// Case-insensitive equality of ASCII letters (enumerator names are ASCII).
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The enumerator of T named `value` ignoring case; defaultValue for anything else.
template <class T>
T ToEnum(std::string_view value, T defaultValue) {
    for (const auto& [name, enumerator] : EnumNames<T>::entries)
        if (EqualsIgnoreCase(name, value)) return enumerator;
    return defaultValue;
}

// Adds the enumerator name of `value` to `set` (nothing for a value without a name).
template <class T>
void Add(std::set<std::string>& set, T value) {
    for (const auto& [name, enumerator] : EnumNames<T>::entries)
        if (enumerator == value) {
            set.emplace(name);
            return;
        }
}

// "Length = " + count and a line end, then index + ":\t" + element and a line end each.
template <class T>
std::string ConvertToString(const std::vector<T>& list) {
    std::ostringstream out;
    out << "Length = " << list.size() << '\n';
    for (std::size_t i = 0; i < list.size(); ++i) out << i << ":\t" << list[i] << '\n';
    return out.str();
}

// |target - current| / duration, or 0 when duration is 0: the speed of a linear tween.
float CalcMultiplier(float current, float target, float duration);
// The length of (target - current) / duration, or 0 when duration is 0.
float CalcMultiplier(Engine::Vector3 current, Engine::Vector3 target, float duration);

// Decodes decimal ("&#39;"), hexadecimal ("&#x27;") and the common named references
// (&amp; &lt; &gt; &quot; &apos; &nbsp;) to UTF-8. A reference without its closing ";",
// or naming no valid character, stays as written.
std::string UnencodeHtml(std::string_view str);
// Percent-encodes every byte but letters, digits and - _ . ~, so that `text` may stand inside
// a query value of an address.
std::string EncodeQueryValue(std::string_view text);

// The platform's 64-bit binary date of an instant, as local time (top bit set, the low
// 62 bits the 100 ns ticks since 0001-01-01 00:00 UTC).
std::int64_t ToBinaryDate(std::chrono::system_clock::time_point instant);
// The instant of a binary date of any kind as 100 ns ticks since 0001-01-01 00:00 UTC;
// nullopt for a value that is no date. Ticks, because the date range outgrows the clock's.
std::optional<std::int64_t> UtcTicksFromBinaryDate(std::int64_t value);

// Stores the current time as the binary date in signed decimal text under prefKey and
// schedules the batched preference save for the next frame.
void SetCurrentTimeToPref(std::string_view prefKey);
// Whether now is strictly later than the stored time + delay; defVal when the key is
// missing, empty or holds no time stamp.
bool HasTimePassed(std::string_view prefKey, std::chrono::system_clock::duration delay, bool defVal);
// The same with a delay of whole days.
bool HasTimePassed(std::string_view prefKey, int days, bool defVal);

// The clock of the time stamps; tests set a fixed one (an empty function restores the
// system clock, as the engine's reset does).
void SetClockForTests(std::function<std::chrono::system_clock::time_point()> now);

// The utilities' entry in the framework's module table (the test clock is dropped on reset).
Engine::ModuleDef Module();

// Forwards to the editor seam: there is no editor in this program.
inline constexpr bool isEditor = Utility::EditorBridge::isEditor;
inline Engine::RuntimePlatform GetTargetPlatform() {
    return Utility::EditorBridge::GetTargetPlatform();
}
inline std::string GetApplicationBundle(Engine::RuntimePlatform platform) {
    return Utility::EditorBridge::GetApplicationBundle(platform);
}

// A new settings object of type T with its defaults (nothing is saved: there is no editor).
template <class T>
T CreateScriptableAsset(std::string_view /*path*/, bool /*askCreateAsset*/) {
    return T{};
}

}  // namespace Utils
}  // namespace Kormo
