// The HTTP client behind http.h: one libcurl multi handle, advanced once a frame in the
// Input phase; finished transfers are completed there, on the main thread.
#include "engine/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace Engine::Http {

// Runs HTTP GET requests without blocking the frame. Get validates a request, builds its curl
// handle and puts the Transfer in the active list, or in the refused list with an error; Poll
// advances the active ones each frame, settles those that finished and then notifies both groups.
// Request is a handle that shares ownership of its Transfer, so results stay readable after the
// client has let go. The client state holds the multi handle and both lists without a lock, so
// calls belong on the main thread. An easy handle must leave the multi handle before Release frees
// it.
class Transfer : public AsyncOperation, public std::enable_shared_from_this<Transfer> {
public:
    explicit Transfer(const RequestDef& def) : onCompleted_(def.onCompleted) {}
    ~Transfer() override { Release(); }

    static Request MakeRequest(std::shared_ptr<Transfer> transfer) { return Request(std::move(transfer)); }

    // Builds the easy handle; returns an error text when the request must be refused.
    std::string Prepare(const RequestDef& def, const std::string& caBundle);
    // Records the outcome and marks the request done, without running callbacks yet, so
    // that an Abort from another request's callback cannot overwrite it.
    void Settle(CURLcode result);
    // Stores the error and marks the request done without logging or calling back. It frees the
    // easy handle, so a transfer in flight must be removed from the multi handle first.
    void SettleWithError(std::string error);
    // Runs the completion callbacks of a settled request.
    void Notify();
    // Drops the callbacks and settles with `error` (engine reset).
    void Cancel(std::string error);
    // Reads from the easy handle, so it must run before Release.
    void UpdateProgress();
    // Frees the curl objects and clears their pointers, so a second call does nothing; the
    // destructor relies on that.
    void Release();

    CURL* easy() const { return easy_; }

    std::string logUrl_;
    std::string body_;
    std::string error_;
    long responseCode_ = 0;
    // -1 means the length is not known.
    std::int64_t contentLength_ = -1;

private:
    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);

    std::function<void(const Request&)> onCompleted_;
    // 0 means no cap.
    std::int64_t maxBodyBytes_ = 0;
    // Tells Settle that a write error came from the cap, not from running out of memory.
    bool bodyTooLarge_ = false;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    // libcurl writes here through a raw pointer, so the buffer has to live as long as the easy
    // handle does.
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

namespace {

// How often a window that waits for input looks at the transfers in flight.
constexpr double kTransferPollSeconds = 0.05;

struct ClientState {
    CURLM* multi = nullptr;
    // Holds just the transfers that were added to multi, so a non-empty list implies that multi
    // exists. The shared ownership keeps a transfer running when the caller drops its Request.
    std::vector<std::shared_ptr<Transfer>> active;
    // Refused requests, completed on the next frame like every other request.
    std::vector<std::shared_ptr<Transfer>> refused;
    std::string caBundle;

    // At exit the handles are detached and freed before the multi handle goes, and no callback
    // runs. A Request that outlives this state still owns its Transfer, but no longer a curl
    // handle.
    ~ClientState() {
        for (auto& t : active) {
            curl_multi_remove_handle(multi, t->easy());
            t->Release();
        }
        if (multi) curl_multi_cleanup(multi);
    }
};

ClientState& State() {
    static ClientState state;
    return state;
}

// Accepts the characters HTTP allows in a header name: "X-Id" passes, while "X Id", "X:Id" and an
// empty name do not.
bool IsToken(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

bool IsSingleLine(std::string_view value) {
    // The explicit length 3 keeps the NUL in the search set; without it the set would end before
    // the NUL. A NUL matters because the value later passes through c_str(), which would cut it
    // short there.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The address without user, password, query or fragment, which may carry secrets.
std::string LogUrl(CURLU* parsed) {
    std::string out;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT, CURLUPART_PATH}) {
        char* text = nullptr;
        // A part the address lacks, such as an unwritten port, returns an error and is left out.
        if (curl_url_get(parsed, part, &text, 0) != CURLUE_OK) continue;
        if (part == CURLUPART_SCHEME)
            out += std::string(text) + "://";
        else if (part == CURLUPART_PORT)
            out += std::string(":") + text;
        else
            out += text;
        curl_free(text);
    }
    return out;
}

// Checks the address; fills the scheme and the loggable address.
std::string CheckUrl(const std::string& url, bool requireHttps, std::string& logUrl) {
    // Returns an empty string when the address is acceptable. The parser gets no flags, so it does
    // not guess a missing scheme and rejects such an address.
    CURLU* parsed = curl_url();
    if (!parsed) return "out of memory";
    std::string error;
    char* scheme = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
        error = "invalid address (an absolute http:// or https:// address is expected)";
    } else {
        // Filled before the scheme is judged, so a refused scheme can still be logged with its
        // address. After a parse failure it stays empty, and Get logs a placeholder.
        logUrl = LogUrl(parsed);
        std::string name = Lower(scheme);
        if (requireHttps && name != "https")
            error = "refused: https is required, the address is " + name;
        else if (name != "https" && name != "http")
            error = "refused: unsupported scheme " + name;
    }
    // scheme is still null when parsing failed, which curl_free accepts.
    curl_free(scheme);
    curl_url_cleanup(parsed);
    return error;
}

void Poll();

void ResetClient() {
    // Settles every outstanding request without running its callbacks, so a caller that kept a
    // Request sees it done with an error. The lists are moved out first, leaving the client empty
    // while the transfers are cancelled.
    auto& s = State();
    auto active = std::move(s.active);
    auto refused = std::move(s.refused);
    s.active.clear();
    s.refused.clear();
    for (auto& t : active) {
        curl_multi_remove_handle(s.multi, t->easy());
        t->Cancel("cancelled: the engine was reset");
    }
    // A refused request keeps its own reason rather than the reset message.
    for (auto& t : refused) t->Cancel(t->error_);
    if (s.multi) curl_multi_cleanup(s.multi);
    // The next Get creates a new multi handle. The bundle path is cleared too and has to be set
    // again after a reset.
    s.multi = nullptr;
    s.caBundle.clear();
}

// Returns false (with an error logged) when libcurl cannot be set up.
bool EnsureStarted() {
    auto& s = State();
    if (!s.multi) {
        // A static local, so libcurl's global setup runs once per process and outlives resets. A
        // failure is remembered as well: later calls log it again and return false.
        static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (globalInit != CURLE_OK) {
            Log::Error(std::string("Http: libcurl could not start: ") + curl_easy_strerror(globalInit));
            return false;
        }
        s.multi = curl_multi_init();
        if (!s.multi) {
            Log::Error("Http: libcurl could not create its transfer handle");
            return false;
        }
    }
    return true;
}

void Poll() {
    // Works in three steps: take the refused requests, settle what libcurl has finished, then run
    // callbacks. Callbacks come last because they may call Get or Abort, which change the active
    // and refused lists; by then the loops over those lists are over and done is a local list.
    auto& s = State();
    std::vector<std::shared_ptr<Transfer>> done = std::move(s.refused);
    s.refused.clear();
    if (!s.active.empty()) {
        int running = 0;
        CURLMcode code = curl_multi_perform(s.multi, &running);
        if (code != CURLM_OK)
            Log::Error(std::string("Http: transfer step failed: ") + curl_multi_strerror(code));
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(s.multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // libcurl reports the raw easy handle, so the owning Transfer is found by comparing
            // pointers.
            auto it = std::find_if(s.active.begin(), s.active.end(),
                                   [&](const auto& t) { return t->easy() == message->easy_handle; });
            if (it == s.active.end()) continue;
            std::shared_ptr<Transfer> transfer = *it;
            s.active.erase(it);
            // Copied out first because the message is no longer valid once its handle is removed
            // from the multi handle.
            CURLcode result = message->data.result;
            curl_multi_remove_handle(s.multi, transfer->easy());
            transfer->Settle(result);
            done.push_back(std::move(transfer));
        }
        for (auto& t : s.active) t->UpdateProgress();
    }
    for (auto& t : done) t->Notify();
}

// Applies an option only while no earlier one has failed, so a run of calls needs one check at the
// end and result keeps the first error. curl_easy_setopt is variadic and does not convert its
// argument, so T must already be the type the option expects, hence literals such as 1L.
template <class T>
void SetOption(CURL* easy, CURLoption option, T value, CURLcode& result) {
    if (result == CURLE_OK) result = curl_easy_setopt(easy, option, value);
}

}  // namespace

std::string Transfer::Prepare(const RequestDef& def, const std::string& caBundle) {
    // The checks come before any curl object is created. On a later failure the partly built
    // handle and header list stay in the members, and Get frees them through SettleWithError.
    if (std::string error = CheckUrl(def.url, def.requireHttps, logUrl_); !error.empty()) return error;
    for (const Header& h : def.headers) {
        if (!IsToken(h.name)) return "refused: malformed header name \"" + h.name + "\"";
        if (!IsSingleLine(h.value)) return "refused: the value of header " + h.name + " spans lines";
    }
    if (!IsSingleLine(def.userAgent)) return "refused: the user agent spans lines";
    // Written as a negated comparison so that NaN is refused too; the same goes for timeoutSeconds
    // below.
    if (!(def.connectTimeoutSeconds > 0)) return "refused: connectTimeoutSeconds must be positive";
    if (def.lowSpeedBytesPerSecond < 1 || def.lowSpeedSeconds < 1)
        return "refused: lowSpeedBytesPerSecond and lowSpeedSeconds must be at least 1";
    if (def.maxRedirects < 0) return "refused: maxRedirects must not be negative";
    if (!(def.timeoutSeconds >= 0)) return "refused: timeoutSeconds must not be negative";
    if (def.maxBodyBytes < 0) return "refused: maxBodyBytes must not be negative";
    maxBodyBytes_ = def.maxBodyBytes;

    easy_ = curl_easy_init();
    if (!easy_) return "libcurl could not create a transfer";
    for (const Header& h : def.headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        // On failure headers_ still points to the list built so far, so Release can free it.
        curl_slist* grown = curl_slist_append(headers_, line.c_str());
        if (!grown) return "out of memory";
        headers_ = grown;
    }
    // The same list governs the first address and redirects, so a request that requires https
    // cannot be redirected to plain http.
    const char* protocols = def.requireHttps ? "https" : "http,https";
    CURLcode r = CURLE_OK;
    SetOption(easy_, CURLOPT_URL, def.url.c_str(), r);
    SetOption(easy_, CURLOPT_HTTPGET, 1L, r);
    SetOption(easy_, CURLOPT_PROTOCOLS_STR, protocols, r);
    SetOption(easy_, CURLOPT_REDIR_PROTOCOLS_STR, protocols, r);
    SetOption(easy_, CURLOPT_FOLLOWLOCATION, def.maxRedirects > 0 ? 1L : 0L, r);
    SetOption(easy_, CURLOPT_MAXREDIRS, def.maxRedirects, r);
    SetOption(easy_, CURLOPT_SSL_VERIFYPEER, 1L, r);
    SetOption(easy_, CURLOPT_SSL_VERIFYHOST, 2L, r);
    if (!caBundle.empty()) {
        SetOption(easy_, CURLOPT_CAINFO, caBundle.c_str(), r);
        // Only the chosen bundle is trusted, not the system's certificate folder as well.
        SetOption(easy_, CURLOPT_CAPATH, static_cast<const char*>(nullptr), r);
    }
    // Capped so that a huge value cannot overflow the milliseconds; a day is "no limit" here.
    const double connectSeconds = std::min(def.connectTimeoutSeconds, 24.0 * 3600.0);
    SetOption(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectSeconds * 1000), r);
    SetOption(easy_, CURLOPT_LOW_SPEED_LIMIT, def.lowSpeedBytesPerSecond, r);
    SetOption(easy_, CURLOPT_LOW_SPEED_TIME, def.lowSpeedSeconds, r);
    // 0 sets no total limit, leaving the connect and low-speed limits in force. For 0.0004 seconds
    // the product 0.4 truncates to 0 and is raised to 1 ms; the one-day cap gives 86,400,000 ms,
    // which fits a 32-bit long.
    if (def.timeoutSeconds > 0) {
        // At least a millisecond, since 0 would mean no limit to libcurl.
        const double seconds = std::min(def.timeoutSeconds, 24.0 * 3600.0);
        SetOption(easy_, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(seconds * 1000)), r);
    }
    // An announced length above the cap is refused before the body arrives; OnData
    // enforces the cap on bodies sent without a length.
    if (def.maxBodyBytes > 0)
        SetOption(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(def.maxBodyBytes), r);
    if (!def.userAgent.empty()) SetOption(easy_, CURLOPT_USERAGENT, def.userAgent.c_str(), r);
    if (headers_) SetOption(easy_, CURLOPT_HTTPHEADER, headers_, r);
    SetOption(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnData, r);
    // libcurl keeps this raw pointer, so the Transfer must not be destroyed while its handle is in
    // the multi handle; the active list sees to that.
    SetOption(easy_, CURLOPT_WRITEDATA, static_cast<void*>(this), r);
    SetOption(easy_, CURLOPT_ERRORBUFFER, errorBuffer_, r);
    if (r != CURLE_OK) return std::string("libcurl refused an option: ") + curl_easy_strerror(r);
    return {};
}

// Called by libcurl from within curl_multi_perform for each piece of the body. Returning a count
// other than the one offered ends the transfer.
std::size_t Transfer::OnData(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    const std::size_t bytes = size * count;
    // The whole piece is refused, not cut to fit: with a cap of 10 and 8 bytes stored, 2 more are
    // accepted and 3 end the transfer.
    if (transfer->maxBodyBytes_ > 0 &&
        transfer->body_.size() + bytes > static_cast<std::uint64_t>(transfer->maxBodyBytes_)) {
        transfer->bodyTooLarge_ = true;
        return 0;  // ends the transfer with a write error
    }
    // An exception must not pass through libcurl's C code, so a failed allocation is turned into a
    // write error here.
    try {
        transfer->body_.append(data, bytes);
        return bytes;
    } catch (const std::bad_alloc&) {
        return 0;  // makes libcurl end the transfer with a write error
    }
}

void Transfer::UpdateProgress() {
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        contentLength_ = length;
    // With no known length, progress stays where it was until the request settles. With one, 512
    // of 2048 bytes reads as 0.25.
    if (contentLength_ > 0)
        progress_ = std::min(1.f, static_cast<float>(body_.size()) / static_cast<float>(contentLength_));
}

void Transfer::Settle(CURLcode result) {
    // Everything that needs the easy handle is read here, before Release below frees it.
    UpdateProgress();
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &responseCode_);
    // Checked first because OnData's refusal reaches libcurl as a plain write error, which would
    // hide the real reason.
    if (bodyTooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
        error_ = "the body is larger than the cap of " + std::to_string(maxBodyBytes_) + " bytes";
        // Swapping with an empty string gives the memory back, which clear() need not do.
        std::string().swap(body_);
    } else if (result != CURLE_OK) {
        error_ = curl_easy_strerror(result);
        if (errorBuffer_[0] != '\0') error_ += std::string(": ") + errorBuffer_;
    } else if (responseCode_ < 200 || responseCode_ > 299) {
        error_ = "HTTP status " + std::to_string(responseCode_);
    }
    Release();
    if (!error_.empty()) Log::Warning("Http: GET " + logUrl_ + " failed: " + error_);
    progress_ = 1;
    isDone_ = true;
}

void Transfer::SettleWithError(std::string error) {
    error_ = std::move(error);
    Release();
    progress_ = 1;
    isDone_ = true;
}

void Transfer::Cancel(std::string error) {
    // Both kinds of callback are dropped before the request is marked done, so nothing can run
    // them afterwards.
    completed_.clear();
    onCompleted_ = nullptr;
    SettleWithError(std::move(error));
}

void Transfer::Notify() {
    Finish();
    if (!onCompleted_) return;
    // Moved out before the call so that it runs at most once and its captures are freed when this
    // function returns.
    auto callback = std::move(onCompleted_);
    onCompleted_ = nullptr;
    // An exception is logged and swallowed here so that Poll can go on to notify the remaining
    // requests.
    try {
        callback(MakeRequest(shared_from_this()));
    } catch (const std::exception& e) {
        Log::Exception("Http: completion callback of GET " + logUrl_ + " threw: " + e.what());
    } catch (...) {
        Log::Exception("Http: completion callback of GET " + logUrl_ + " threw a non-standard exception");
    }
}

void Transfer::Release() {
    // The easy handle goes first because it refers to the header list, which libcurl does not
    // copy.
    if (easy_) curl_easy_cleanup(easy_);
    easy_ = nullptr;
    if (headers_) curl_slist_free_all(headers_);
    headers_ = nullptr;
}

// ---------------------------------------------------------------- Request

namespace {
// Gives body() and error() something lasting to refer to when a Request holds no transfer.
const Transfer& Empty() {
    static const Transfer empty{RequestDef{}};
    return empty;
}
}  // namespace

bool Request::isDone() const {
    return transfer_ && transfer_->isDone();
}
float Request::progress() const {
    return transfer_ ? transfer_->progress() : 0.f;
}
std::int64_t Request::downloadedBytes() const {
    return transfer_ ? static_cast<std::int64_t>(transfer_->body_.size()) : 0;
}
std::int64_t Request::contentLength() const {
    return transfer_ ? transfer_->contentLength_ : -1;
}
long Request::responseCode() const {
    return transfer_ ? transfer_->responseCode_ : 0;
}
const std::string& Request::body() const {
    return (transfer_ ? *transfer_ : Empty()).body_;
}
const std::string& Request::error() const {
    return (transfer_ ? *transfer_ : Empty()).error_;
}
bool Request::succeeded() const {
    // isDone() is false without a transfer, so the dereference after it is reached only with one.
    return isDone() && transfer_->error_.empty();
}

void Request::Abort() {
    // Does nothing for an empty or settled request, so a callback cannot abort one that finished
    // in the same Poll and is waiting to be notified.
    if (!transfer_ || transfer_->isDone()) return;
    auto& s = State();
    auto it = std::find(s.active.begin(), s.active.end(), transfer_);
    if (it != s.active.end()) {
        curl_multi_remove_handle(s.multi, transfer_->easy());
        s.active.erase(it);
    }
    std::erase(s.refused, transfer_);
    transfer_->SettleWithError("aborted");
    // The completion callback runs inside this call, not in the next Input phase.
    transfer_->Notify();
}

std::shared_ptr<AsyncOperation> Request::operation() const {
    return transfer_;
}

// Returns a usable Request in every case. A refused one is already done and carries its error when
// it is returned, but its callback waits for the next Poll, so the caller can store the Request
// first.
Request Get(const RequestDef& def) {
    auto transfer = std::make_shared<Transfer>(def);
    Request request = Transfer::MakeRequest(transfer);
    auto& s = State();
    std::string error =
        EnsureStarted() ? transfer->Prepare(def, s.caBundle) : "the HTTP client could not start";
    // The handle is added only when no error came before, since easy() may be null otherwise.
    if (error.empty() && curl_multi_add_handle(s.multi, transfer->easy()) != CURLM_OK)
        error = "libcurl could not queue the transfer";
    if (!error.empty()) {
        Log::Error("Http: GET " +
                   (transfer->logUrl_.empty() ? std::string("(invalid address)") : transfer->logUrl_) + " " +
                   error);
        transfer->SettleWithError(std::move(error));
        s.refused.push_back(std::move(transfer));
        return request;
    }
    s.active.push_back(std::move(transfer));
    return request;
}

// Read when a request is prepared, so a change affects later Get calls and not transfers already
// in flight. An empty path leaves libcurl's default certificates in use.
void SetCaBundlePath(std::string path) {
    State().caBundle = std::move(path);
}

ModuleDef Module() {
    // Runs every frame: a request refused before the client started still gets its answer.
    return {.name = "net.http",
            .phases = {{FramePhase::Input, PhaseOrder::Http, Poll}},
            .reset = ResetClient,
            // Transfers in flight are polled at a modest rate; a refused one answers next frame.
            .secondsUntilDue = [] {
                // 0 asks for a frame now and infinity says nothing is pending, so an idle client
                // does not wake a waiting window.
                const ClientState& s = State();
                if (!s.refused.empty()) return 0.0;
                return s.active.empty() ? std::numeric_limits<double>::infinity() : kTransferPollSeconds;
            }};
}

// Refers to the live setting, so the text changes with SetCaBundlePath and is emptied by a reset.
const std::string& CaBundlePath() {
    return State().caBundle;
}

// Refused requests that still wait for their callback are not counted.
int ActiveTransfers() {
    return static_cast<int>(State().active.size());
}

}  // namespace Engine::Http
