// Kormo::Utils: the helpers that are not templates: tween speeds, decoding of character
// references, and the binary-date time stamps kept in the preferences.
#include "framework/utility/utils.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "framework/core/next_frame_call.h"

namespace Kormo::Utils {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// Implements tween speeds, text encoding and decoding, and time stamps kept as binary dates in the
// preferences. UnencodeHtml lets ParseReference judge each "&" and AppendUtf8 write the decoded
// character. Stamps are written through ToBinaryDate and read through UtcTicksFromBinaryDate, both
// counting 100 ns ticks from year 1. Writing and comparing stamps take the time from Now, so a
// clock set for tests governs both until it is cleared.
constexpr std::int64_t kTicksAtUnixEpoch = 621'355'968'000'000'000;
constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
constexpr std::int64_t kTicksPerDay = 864'000'000'000;
// A binary date holds its ticks in the low 62 bits and its kind in the top two. kLocalKind is the
// top bit, and kTicksCeiling is 2^62, one more than this mask.
constexpr std::uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
constexpr std::uint64_t kLocalKind = 0x8000'0000'0000'0000ull;
constexpr std::uint64_t kTicksCeiling = 0x4000'0000'0000'0000ull;

// Returns a reference to the one stored function, so setting it, reading it and resetting it act
// on the same object.
std::function<std::chrono::system_clock::time_point()>& ClockOverride() {
    static std::function<std::chrono::system_clock::time_point()> now;
    return now;
}

std::chrono::system_clock::time_point Now() {
    auto& now = ClockOverride();
    return now ? now() : std::chrono::system_clock::now();
}

// The clock counts from 1970, so the ticks between year 1 and 1970 are added. Parts finer than 100
// ns are cut off.
std::int64_t UtcTicks(std::chrono::system_clock::time_point instant) {
    return std::chrono::duration_cast<Ticks>(instant.time_since_epoch()).count() + kTicksAtUnixEpoch;
}

// The local offset from UTC now, in ticks (for dates stored without a kind).
std::int64_t LocalOffsetTicks() {
    const std::time_t now = std::chrono::system_clock::to_time_t(Now());
    std::tm local{};
    // If the conversion fails, the offset is 0 and the date is read as UTC.
    if (!localtime_r(&now, &local)) return 0;
    // tm_gmtoff is in seconds east of UTC: one hour ahead is 3600 s, or 36000000000 ticks.
    return static_cast<std::int64_t>(local.tm_gmtoff) * 10'000'000;
}

// Expects a code point that is already checked. For example 0xE9 takes the two-byte branch: 0xC0 |
// 3 gives C3 and 0x80 | 0x29 gives A9.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Refuses zero, the surrogate range D800 to DFFF, which UTF-8 may not encode, and values above
// 10FFFF.
bool IsValidCodePoint(std::uint32_t code) {
    return code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

// The reference starting at `amp` ('&'): its code point and its length up to and including
// the ";", or nullopt when it is no complete, valid reference.
std::optional<std::pair<std::uint32_t, std::size_t>> ParseReference(std::string_view text, std::size_t amp) {
    const std::size_t semicolon = text.find(';', amp + 1);
    if (semicolon == std::string_view::npos) return std::nullopt;
    const std::string_view body = text.substr(amp + 1, semicolon - amp - 1);
    // Counts both the "&" and the ";", so the caller can skip the whole reference: 5 for "&#39;".
    const std::size_t length = semicolon - amp + 1;
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        // Seven hexadecimal or eight decimal digits already exceed the highest code point.
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        // Eight hexadecimal digits just fit into 32 bits, so the length limit above also rules out
        // overflow.
        std::uint32_t code = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // The parse must reach the end of the digits; otherwise "&#39x;" would pass as 39.
        if (error != std::errc{} || end != digits.data() + digits.size() || !IsValidCodePoint(code))
            return std::nullopt;
        return std::pair{code, length};
    }
    static constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    // Names are compared with their case, so "&AMP;" stays as written.
    for (const auto& [name, code] : kNamed)
        if (body == name) return std::pair{code, length};
    return std::nullopt;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

float CalcMultiplier(float current, float target, float duration) {
    // A duration of exactly zero is caught before the division, which would otherwise give
    // infinity or NaN.
    return duration == 0 ? 0.f : std::fabs(target - current) / duration;
}

float CalcMultiplier(Engine::Vector3 current, Engine::Vector3 target, float duration) {
    return duration == 0 ? 0.f : ((target - current) / duration).Magnitude();
}

std::string EncodeQueryValue(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // char may be signed; without the cast a byte such as C3 would be negative and index
        // outside kHex.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

std::string UnencodeHtml(std::string_view str) {
    std::string out;
    out.reserve(str.size());
    std::size_t i = 0;
    while (i < str.size()) {
        if (str[i] == '&') {
            // A refused "&" is copied as a plain character and the scan goes on right behind it.
            // Decoded output is not read again, so "&amp;lt;" becomes "&lt;" and not "<".
            if (const auto reference = ParseReference(str, i)) {
                AppendUtf8(out, reference->first);
                i += reference->second;
                continue;
            }
        }
        out += str[i++];
    }
    return out;
}

std::int64_t ToBinaryDate(std::chrono::system_clock::time_point instant) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(UtcTicks(instant)) | kLocalKind);
}

std::optional<std::int64_t> UtcTicksFromBinaryDate(std::int64_t value) {
    // The shift below needs an unsigned value, so that the two kind bits come out as 0 to 3
    // without sign extension.
    const auto bits = static_cast<std::uint64_t>(value);
    std::int64_t ticks = static_cast<std::int64_t>(bits & kTicksMask);
    switch (bits >> 62) {
        case 0:  // no kind: a local wall-clock time
            // Local time is UTC plus the offset, so the offset is taken off. It is the offset of
            // the present moment, not of the stored date.
            ticks -= LocalOffsetTicks();
            break;
        case 1:  // UTC
            break;
        default:  // local: the ticks are already UTC; values just below the ceiling wrap to before year 1
            // Ticks less than a day below 2^62 stand for negative counts: 2^62 - 1 becomes -1,
            // which the range check then turns into nullopt.
            if (ticks > static_cast<std::int64_t>(kTicksCeiling) - kTicksPerDay)
                ticks -= static_cast<std::int64_t>(kTicksCeiling);
            break;
    }
    // Checked after the adjustments, because taking off the offset can also push a date out of the
    // range.
    if (ticks < 0 || ticks > kMaxTicks) return std::nullopt;
    return ticks;
}

void SetCurrentTimeToPref(std::string_view prefKey) {
    Engine::PlayerPrefs::SetString(prefKey, std::to_string(ToBinaryDate(Now())));
    NextFrameCall::SavePrefs();
}

bool HasTimePassed(std::string_view prefKey, std::chrono::system_clock::duration delay, bool defVal) {
    const std::string text = Engine::PlayerPrefs::GetString(prefKey);
    if (text.empty()) return defVal;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters and numbers beyond 64 bits count as no time stamp. The minus sign of a
    // local-kind value is read as part of the number.
    if (error != std::errc{} || end != text.data() + text.size()) return defVal;
    const std::optional<std::int64_t> stored = UtcTicksFromBinaryDate(value);
    if (!stored) return defVal;
    const std::int64_t delayTicks = std::chrono::duration_cast<Ticks>(delay).count();
    std::int64_t due = 0;
    // If the sum overflows with a positive delay, the due time becomes the largest value and the
    // answer is false, instead of wrapping to a time long past.
    if (__builtin_add_overflow(*stored, delayTicks, &due))
        due = delayTicks > 0 ? std::numeric_limits<std::int64_t>::max()
                             : std::numeric_limits<std::int64_t>::min();
    // Strictly later: with a delay of 0, the instant of the stamp itself doesn't count as passed.
    return UtcTicks(Now()) > due;
}

bool HasTimePassed(std::string_view prefKey, int days, bool defVal) {
    // A day is a fixed 24 hours from the stamp, not a change of calendar date.
    return HasTimePassed(prefKey, std::chrono::hours(24) * days, defVal);
}

void SetClockForTests(std::function<std::chrono::system_clock::time_point()> now) {
    ClockOverride() = std::move(now);
}

Engine::ModuleDef Module() {
    // An empty function makes Now fall back to the system clock, so a test's clock doesn't outlive
    // the reset.
    return {.name = "utility.utils", .reset = [] { ClockOverride() = nullptr; }};
}

}  // namespace Kormo::Utils
