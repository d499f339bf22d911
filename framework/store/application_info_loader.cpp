// Store page and lookup requests and their parsers.
#include "framework/store/application_info_loader.h"

#include <array>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/core/debug.h"
#include "framework/core/next_frame_call.h"
#include "framework/utility/utils.h"

namespace Kormo::AppStore {

namespace {

using Engine::RuntimePlatform;
using Language = ::Languages::Language;
using Utility::KormoDebug;
using Utility::KormoDebugExtensions;

constexpr std::string_view kQuote = "\"";

// One mutable instance shared by Get, Set, the module's reset and the functions that build
// addresses.
StoreEndpoints& Endpoints() {
    static StoreEndpoints endpoints;
    return endpoints;
}

// The two codes answer different questions: the Android one is a language for the page's hl
// parameter, the iOS one a store region in the lookup path. Greek is "el" in the first and "gr" in
// the second.
struct LanguageCodes {
    Language language;
    std::string_view android;
    std::string_view iosRegion;
};

// The size is written out, so it must change with the list. If it were larger than the list, the
// spare entries would carry a zero language value and empty codes.
constexpr std::array<LanguageCodes, 21> kLanguageCodes{{
    {Language::Arabic, "ar", "bh"},    {Language::Chinese, "zh", "hk"},  {Language::Czech, "cs", "cz"},
    {Language::Danish, "da", "dk"},    {Language::Dutch, "nl", "nl"},    {Language::Finnish, "fi", "fi"},
    {Language::French, "fr", "fr"},    {Language::German, "de", "de"},   {Language::Greek, "el", "gr"},
    {Language::Italian, "it", "it"},   {Language::Japanese, "ja", "jp"}, {Language::Korean, "ko", "kr"},
    {Language::Norwegian, "no", "no"}, {Language::Polish, "pl", "pl"},   {Language::Portuguese, "pt", "pt"},
    {Language::Romanian, "ro", "ro"},  {Language::Russian, "ru", "ru"},  {Language::Spanish, "es", "es"},
    {Language::Swedish, "sv", "se"},   {Language::Thai, "th", "th"},     {Language::Turkish, "tr", "tr"},
}};

// Percent-encodes everything but the unreserved characters, so that an id cannot add
// A forward reader over a page: each search starts where the previous found item ended.
class PageCursor {
public:
    // Only a view is kept, so the page text must outlive the cursor and every view it returns. The
    // parsers hold the decoded text in a local string for this reason and copy what they keep.
    explicit PageCursor(std::string_view text) : text_(text) {}

    // Moves past the next `marker`; false (not moved) when there is none.
    bool Skip(std::string_view marker) {
        const std::size_t at = text_.find(marker, pos_);
        if (at == std::string_view::npos) return false;
        pos_ = at + marker.size();
        return true;
    }
    // The text from here to the next `end` (moving past it); none (not moved) without one.
    std::optional<std::string_view> Until(std::string_view end) {
        const std::size_t at = text_.find(end, pos_);
        if (at == std::string_view::npos) return std::nullopt;
        // The found text excludes the end marker and is empty when the marker stands right at the
        // cursor.
        const std::string_view found = text_.substr(pos_, at - pos_);
        pos_ = at + end.size();
        return found;
    }
    // The text from here to the first of `ends` (moving to it); none without one.
    std::optional<std::string_view> UntilAny(std::string_view ends) {
        // Here `ends` is a set of single characters, not one marker as in Until, and the cursor
        // stays on the character that ended the text.
        const std::size_t at = text_.find_first_of(ends, pos_);
        if (at == std::string_view::npos) return std::nullopt;
        const std::string_view found = text_.substr(pos_, at - pos_);
        pos_ = at;
        return found;
    }
    std::size_t pos() const { return pos_; }
    void Seek(std::size_t pos) { pos_ = pos; }
    std::string_view text() const { return text_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Runs one optional step of the page reading: a step that does not find all it needs
// leaves the cursor where it was.
template <class Step>
void OptionalStep(PageCursor& cursor, Step&& step) {
    // A step may pass its first marker and then miss its second. Without the way back, the next
    // step would start too far on and could miss an item that lies in between.
    const std::size_t start = cursor.pos();
    if (!step()) cursor.Seek(start);
}

// The part of `body` from byte `from`, without its last `dropLast` bytes; none when the
// body is too short for both.
std::optional<std::string_view> Middle(std::string_view body, std::size_t from, std::size_t dropLast) {
    // Compared as a sum before anything is subtracted, since the unsigned difference below would
    // wrap for a short body. With 190000 and 20000, a body of 250000 bytes gives the 40000 bytes
    // from 190000 on, one of 210000 an empty part, and a shorter one none.
    if (body.size() < from + dropLast) return std::nullopt;
    return body.substr(from, body.size() - from - dropLast);
}

void WriteDump(const std::string& text) {
    try {
        std::ofstream out(std::string(ApplicationInfoLoader::dumpFileName),
                          std::ios::binary | std::ios::trunc);
        out << text;
    } catch (const std::exception& e) {
        Utils::LogException(e, "Write Application page dump");
    }
}

// Callers' callbacks run through here, so whatever they throw is logged and does not reach the
// code that completes the request or runs the next-frame call.
void CallSafely(const std::function<void()>& call, std::string_view context) {
    try {
        call();
    } catch (const std::exception& e) {
        Utils::LogException(e, context);
    } catch (...) {
        Utils::LogCurrentException(context);
    }
}

// Listing and account requests are both built here, so they share the same HTTPS demand, size
// limit and timeout. The caller still has to set onCompleted.
Engine::Http::RequestDef PageRequest(std::string url) {
    Engine::Http::RequestDef def;
    def.url = std::move(url);
    def.userAgent = std::string(ApplicationInfoLoader::userAgent);
    def.requireHttps = true;
    def.maxBodyBytes = ApplicationInfoLoader::maxPageBytes;
    def.timeoutSeconds = ApplicationInfoLoader::requestSeconds;
    return def;
}

}  // namespace

// ---- Hosts, codes, texts -------------------------------------------------------------------

const StoreEndpoints& StoreEndpoints::Get() {
    return Endpoints();
}

void StoreEndpoints::Set(StoreEndpoints endpoints) {
    // Affects addresses built from now on; a request already started keeps its own.
    Endpoints() = std::move(endpoints);
}

Engine::ModuleDef StoreEndpoints::Module() {
    return {.name = "store.endpoints", .reset = [] { Endpoints() = StoreEndpoints{}; }};
}

std::string GetLanguageISO2(Language language, RuntimePlatform platform) {
    const bool ios = platform == RuntimePlatform::IPhonePlayer;
    for (const LanguageCodes& codes : kLanguageCodes)
        if (codes.language == language) return std::string(ios ? codes.iosRegion : codes.android);
    // Languages outside the table fall back to the "us" region on iOS and to "en" on every other
    // platform.
    return ios ? "us" : "en";
}

// Serves Android package names and numeric iOS ids alike. Since no accepted character has a
// meaning of its own in an address, such as '/', '?' or '&', a passing id can be put into one
// unencoded.
bool IsStoreId(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    for (const char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The result is valid UTF-8 for any input. Each rejected byte becomes the three-byte replacement
// character, so the text can grow to three times its size.
std::string DecodeUtf8(std::string_view bytes) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t min = 0;
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards lies beyond Unicode.
        // Those leads, like a stray continuation byte, match no branch and leave length at 0,
        // which marks them invalid.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, min = 0x10000;
        }
        // Also rejects a sequence cut off by the end of the input, so the loop below cannot read
        // past it.
        bool valid = length != 0 && i + length <= bytes.size();
        // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. For E2 82 AC the lead gives 2, the next byte makes 0x82 and the last one 0x20AC.
        std::uint32_t code = valid ? lead & (0xFF >> (length + 1)) : 0;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and
        // values above 0x10FFFF are no characters either.
        if (valid && (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += kReplacement;
            // Only the bad lead is skipped, so a good character right behind it survives: E2 41
            // gives the replacement and then "A".
            ++i;
        }
    }
    return out;
}

// Up to 100 code points pass unchanged. A text of 101 keeps its first 95 and gets three dots, so a
// shortened text has 98.
std::string ShortenDescription(std::string_view text) {
    // Code points: count every byte that does not continue a sequence.
    std::size_t count = 0;
    std::size_t cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Taken at the first byte of the 96th code point, so the cut never splits a character.
        if (count == 95) cut = i;
        ++count;
    }
    if (count <= 100) return std::string(text);
    return std::string(text.substr(0, cut)) + "...";
}

// ---- Listings ------------------------------------------------------------------------------

ApplicationInfoLoader::ApplicationInfoLoader(RuntimePlatform platform, Callback callback)
    : state_(std::make_shared<State>(State{platform, std::move(callback), {}})) {}

Engine::Http::Request ApplicationInfoLoader::LoadAppInfo(const std::string& url) {
    Engine::Http::RequestDef def = PageRequest(url);
    // The request's callback shares the state, so the loader object may be destroyed while the
    // request is still running.
    std::shared_ptr<State> state = state_;
    def.onCompleted = [state](const Engine::Http::Request& request) { OnCompleted(state, request); };
    state->operation = Engine::Http::Get(def);
    return state->operation;
}

void ApplicationInfoLoader::OnCompleted(const std::shared_ptr<State>& state,
                                        const Engine::Http::Request& request) {
    // Taken out of the state before anything else, so the callback is called at most once. A
    // moved-from function has no specified content, hence the explicit null after it.
    Callback onLoaded = std::move(state->onLoaded);
    state->onLoaded = nullptr;
    state->operation = {};
    std::optional<ApplicationInfo> result;
    // Every failure only leaves the result empty; the callback is still called, with none, so its
    // owner learns of the end either way.
    if (!request.error().empty()) {
        KormoDebugExtensions::Warning(KormoDebug::Game, "Load Application Page error:" + request.error());
    } else if (request.body().empty()) {
        KormoDebugExtensions::Error(KormoDebug::Game, "Application info loaded empty data");
    } else {
        // Any platform other than Android has its body read as an iOS lookup answer.
        result = state->platform == RuntimePlatform::Android ? ParseAndroidAppPage(request.body())
                                                             : ParseiOSLookup(request.body());
    }
    if (onLoaded) CallSafely([&] { onLoaded(std::move(result)); }, "Application info loaded callback");
}

std::string ApplicationInfoLoader::GetAndroidAppInfoURL(std::string_view appId, Language language) {
    // The id is encoded so that a character such as '&' in it cannot start another parameter.
    return Endpoints().androidStore + "store/apps/details?id=" + Utils::EncodeQueryValue(appId) +
           "&hl=" + GetLanguageISO2(language, RuntimePlatform::Android);
}

std::string ApplicationInfoLoader::GetiOSAppInfoURL(std::string_view appId, Language language) {
    // The language selects the region part of the path: French gives "fr/lookup?bundleId=" after
    // the configured host.
    return Endpoints().iosLookup + GetLanguageISO2(language, RuntimePlatform::IPhonePlayer) +
           "/lookup?bundleId=" + Utils::EncodeQueryValue(appId);
}

std::string ApplicationInfoLoader::GetiOSAppInfoURLByiTunesId(std::string_view id, Language language) {
    return Endpoints().iosLookup + GetLanguageISO2(language, RuntimePlatform::IPhonePlayer) +
           "/lookup?id=" + Utils::EncodeQueryValue(id);
}

// The icon is required and its absence means a wrong page; the other fields stay empty when not
// found. The cursor only moves forward between successful steps, so their order must follow the
// order of the items on the page.
std::optional<ApplicationInfo> ApplicationInfoLoader::ParseAndroidAppPage(std::string_view body,
                                                                          bool writeDump) {
    constexpr std::size_t kLongPage = 400000;
    constexpr std::size_t kLongPageStart = 350000;
    // A page of exactly 400000 bytes is read whole; one byte more and only the part from byte
    // 350000 on is searched. The cut may fall inside a character, whose remaining bytes DecodeUtf8
    // then replaces.
    const std::string text = DecodeUtf8(body.size() > kLongPage ? body.substr(kLongPageStart) : body);
    PageCursor page(text);
    ApplicationInfo info;

    // The icon: the first image address of 240 pixels.
    const std::string imageMarker = "<img src=" + std::string(kQuote);
    bool icon = false;
    // Images of other sizes are passed over, and the cursor ends behind the icon, where the search
    // for the name begins.
    while (!icon && page.Skip(imageMarker)) {
        const std::optional<std::string_view> address = page.Until(kQuote);
        if (!address) break;
        if (address->find("=w240") != std::string_view::npos) {
            info.artworkUrl100 = std::string(*address);
            icon = true;
        }
    }
    if (!icon) {
        KormoDebugExtensions::Warning(KormoDebug::Game, "Parse wrong Applciation page");
        if (writeDump) WriteDump(text);
        return std::nullopt;
    }

    OptionalStep(page, [&] {
        // The second Skip passes the end of a nested tag: in `itemprop="name"><span>Title<` it
        // moves behind the span, and the name read is "Title".
        if (!page.Skip("itemprop=\"name\">") || !page.Skip(">")) return false;
        const std::optional<std::string_view> name = page.Until("<");
        if (!name) return false;
        info.trackName = Utils::UnencodeHtml(*name);
        return true;
    });
    OptionalStep(page, [&] {
        if (!page.Skip("href=\"/store/apps/dev")) return false;
        const std::optional<std::string_view> query = page.Until(kQuote);
        if (!query) return false;
        // The marker swallowed the start of the path, so the prefix is put back, without its
        // leading slash. A link to "/store/apps/dev?id=7" is stored as "store/apps/dev?id=7", the
        // form IsAndroidAccountPath checks.
        info.artistId = std::string(ApplicationInfo::androidAccountIdPrefix) + std::string(*query);
        return true;
    });
    OptionalStep(page, [&] {
        if (!page.Skip("data-screenshot-item-index=") || !page.Skip("srcset=\"")) return false;
        // The address ends at the space before a size descriptor or at the closing quote, so
        // `a.png 2x"` gives "a.png".
        const std::optional<std::string_view> address = page.UntilAny(" \"");
        if (!address) return false;
        info.SetImageURL(std::string(*address));
        return true;
    });
    OptionalStep(page, [&] {
        if (!page.Skip("<meta itemprop=\"description\" ") || !page.Skip("content=\"")) return false;
        const std::optional<std::string_view> description = page.Until("\">");
        if (!description) return false;
        // The result is a copy, and the limit counts code points, so a text in a multi-byte script
        // keeps as many characters as a Latin one.
        info.description = ShortenDescription(*description);
        return true;
    });
    // The version: from one character before the first '.' after the marker to the next '<'.
    if (page.Skip(">Current Version<")) {
        // The cursor views this same string, so its position is a valid index here.
        const std::size_t dot = text.find('.', page.pos());
        if (dot != std::string::npos) {
            // The dot lies behind the marker, so the subtraction cannot go below zero. For
            // ">4.2.1<" the start is the "4" and the version "4.2.1".
            const std::size_t start = dot - 1;
            const std::size_t end = text.find('<', start);
            if (end != std::string::npos) info.version = text.substr(start, end - start);
        }
    }
    return info;
}

std::optional<ApplicationInfo> ApplicationInfoLoader::ParseiOSLookup(std::string_view body) {
    try {
        // Decoded first because the JSON parser throws on invalid UTF-8, and one bad byte would
        // otherwise lose the whole answer.
        const nlohmann::json answer = nlohmann::json::parse(DecodeUtf8(body));
        if (!answer.is_object()) throw std::invalid_argument("the lookup answer is not a JSON object");
        const auto results = answer.find("results");
        // A missing, mistyped or empty list is reported as an empty lookup, without an exception.
        if (results == answer.end() || !results->is_array() || results->empty()) {
            KormoDebugExtensions::Error(KormoDebug::Game, "AppiOSLookup is empty");
            return std::nullopt;
        }
        // Only the first result is used. Writing it out and reading it again sends it through
        // FromJson's field checks, which also turn numeric ids into text.
        return ApplicationInfo::FromJson(results->front().dump());
    } catch (const std::exception& e) {
        Utils::LogException(e, "Parse AppiOSLookup");
    }
    return std::nullopt;
}

// ---- Accounts ------------------------------------------------------------------------------

AccountInfo::AccountInfo(RuntimePlatform platform, Callback callback)
    : state_(std::make_shared<State>(State{platform, std::move(callback)})) {}

// The path goes into the address unencoded, so its form is checked here instead.
// "store/apps/dev?id=7" passes; "store/apps/device" does not, since '?' or '/' must follow the
// prefix.
bool AccountInfo::IsAndroidAccountPath(std::string_view accountID) {
    const std::string_view prefix = ApplicationInfo::androidAccountIdPrefix;
    // The limit of 512 bytes includes the prefix.
    if (!accountID.starts_with(prefix) || accountID.size() > 512) return false;
    const std::string_view rest = accountID.substr(prefix.size());
    if (rest.empty() || (rest.front() != '?' && rest.front() != '/')) return false;
    for (const char c : rest) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        std::string_view("?=&/._-%+").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    // Single dots and slashes are allowed above, but a pair of either is refused, so the path
    // holds no literal parent step or empty segment.
    return rest.find("..") == std::string_view::npos && rest.find("//") == std::string_view::npos;
}

Engine::Http::Request AccountInfo::LoadMostImportantApp(const std::string& accountID) {
    const bool android = state_->platform == RuntimePlatform::Android;
    std::shared_ptr<State> state = state_;
    // Checked before an address is built, because the account is joined to the host as it stands.
    if (android ? !IsAndroidAccountPath(accountID) : !IsStoreId(accountID)) {
        KormoDebugExtensions::Warning(KormoDebug::Game, "Load Account page error:not a store account id");
        // The refusal is reported through the next-frame queue, so the caller has its return value
        // before the callback runs, and the captured state keeps the callback alive until then.
        NextFrameCall::Add([state] {
            Callback result = std::move(state->result);
            state->result = nullptr;
            if (result) CallSafely([&] { result(std::nullopt); }, "Account info callback");
        });
        return {};
    }
    const std::string url = android ? Endpoints().androidStore + accountID + "&hl=en"
                                    : Endpoints().iosStore + "/us/developer/id" + accountID;
    Engine::Http::RequestDef def = PageRequest(url);
    def.onCompleted = [state](const Engine::Http::Request& request) { OnCompleted(state, request); };
    return Engine::Http::Get(def);
}

void AccountInfo::OnCompleted(const std::shared_ptr<State>& state, const Engine::Http::Request& request) {
    // As for listings, the callback leaves the state first and so runs at most once.
    Callback result = std::move(state->result);
    state->result = nullptr;
    std::optional<std::string> appId;
    // An empty body needs no case of its own: it is too short for the part the parsers cut out,
    // and they return none.
    if (!request.error().empty()) {
        KormoDebugExtensions::Warning(KormoDebug::Game, "Load Account page error:" + request.error());
    } else if (state->platform == RuntimePlatform::Android) {
        appId = ParseAndroidAccountPage(request.body());
    } else {
        // The store address is read when the answer arrives, not when the request was made, so
        // changing the endpoints in between changes the links searched for.
        appId = ParseiOSAccountPage(request.body(), Endpoints().iosStore);
    }
    if (result) CallSafely([&] { result(std::move(appId)); }, "Account info callback");
}

std::optional<std::string> AccountInfo::ParseAndroidAccountPage(std::string_view body) {
    // Only the part between the first 190000 and the last 20000 bytes is searched, so a link
    // outside it is not found and a page under 210000 bytes gives none.
    const std::optional<std::string_view> part = Middle(body, 190000, 20000);
    if (!part) return std::nullopt;
    const std::string text = DecodeUtf8(*part);
    PageCursor page(text);
    // The first application link in that part decides; there is no second try when its id fails
    // the check below.
    if (!page.Skip("<a href=\"/store/apps/details?id=")) return std::nullopt;
    const std::optional<std::string_view> id = page.Until(kQuote);
    if (!id || !IsStoreId(*id)) return std::nullopt;
    return std::string(*id);
}

std::optional<std::string> AccountInfo::ParseiOSAccountPage(std::string_view body,
                                                            std::string_view iosStore) {
    const std::optional<std::string_view> part = Middle(body, 15000, 85000);
    // With an empty host the marker below would shrink to "/us/app/" and match links of any site.
    if (!part || iosStore.empty()) return std::nullopt;
    const std::string text = DecodeUtf8(*part);
    PageCursor page(text);
    // The order matters: first the application link, then the first target id behind it. An id
    // standing before the link is not considered.
    if (!page.Skip(std::string(iosStore) + "/us/app/")) return std::nullopt;
    if (!page.Skip("&quot;targetId&quot;:&quot;")) return std::nullopt;
    // The quotes around the id are HTML-escaped in the page, so the escaped form also ends it:
    // `&quot;123&quot;` yields "123".
    const std::optional<std::string_view> id = page.Until("&quot;");
    if (!id || !IsStoreId(*id)) return std::nullopt;
    return std::string(*id);
}

}  // namespace Kormo::AppStore
