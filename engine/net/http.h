// The engine's HTTP client: GET requests driven from the frame loop (libcurl's multi
// interface, polled in the Input phase), so that progress, results and completion
// callbacks all arrive on the main thread. TLS peers are always verified; only the CA
// bundle can be chosen. Transfers have a connection time limit and a low-speed limit; by
// default nothing caps the whole transfer (a slow but moving download finishes, a stalled
// one fails), and a caller may add an overall deadline and a cap on the body's size. Every
// call here is for the main thread; Runtime::Reset cancels the
// requests in flight (without their callbacks) and restores the defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"

namespace Engine {
struct ModuleDef;
}

namespace Engine::Http {

struct Header {
    std::string name;
    std::string value;
};

class Request;
class Transfer;

struct RequestDef {
    // Absolute http:// or https:// address; other schemes are refused.
    std::string url;
    // Extra request headers. Names must be HTTP tokens and values single-line; a request
    // with a malformed header is refused. Values are never logged.
    std::vector<Header> headers;
    // Sent as User-Agent when not empty.
    std::string userAgent;
    // Seconds to establish the connection (TLS handshake included); must be positive.
    double connectTimeoutSeconds = 10;
    // The transfer fails when fewer than lowSpeedBytesPerSecond bytes per second arrive
    // for lowSpeedSeconds seconds in a row; both must be at least 1.
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 15;
    // Seconds the whole request may take, connection and redirects included; 0 is no
    // limit. Must not be negative. A request past it fails (a timeout error).
    double timeoutSeconds = 0;
    // Most body bytes kept; 0 is no limit. Must not be negative. A larger body (announced
    // or arriving) fails the request with an error naming the cap, and its body is dropped.
    std::int64_t maxBodyBytes = 0;
    // Refuses any address or redirect that is not https, before anything is sent.
    bool requireHttps = false;
    // Redirects followed at most (0: none; a redirect response is then the result).
    long maxRedirects = 5;
    // Called once on the main thread when the request is done (also when it failed or
    // was aborted); not called when the engine is reset first.
    std::function<void(const Request&)> onCompleted;
};

// A handle on one request; copies share it. The transfer goes on when every handle is
// dropped. A default-constructed handle has no request: never done, no result.
class Request {
public:
    Request() = default;

    bool valid() const { return transfer_ != nullptr; }
    bool isDone() const;
    // 0 to 1 by the content length while it is known (0 while it is not); 1 once done.
    float progress() const;
    // Body bytes received so far.
    std::int64_t downloadedBytes() const;
    // The response's Content-Length in bytes; -1 while unknown.
    std::int64_t contentLength() const;
    // The final HTTP status (after redirects); 0 until a response arrived.
    long responseCode() const;
    // The response body received so far (also for error statuses).
    const std::string& body() const;
    // Empty on success; otherwise what went wrong (refused, network, TLS, HTTP status
    // outside 2xx, aborted).
    const std::string& error() const;
    // Done with a 2xx response.
    bool succeeded() const;
    // Stops the transfer at once: the request is done with the error "aborted" and its
    // completion callback runs before Abort returns. Does nothing once done.
    void Abort();
    // The same request as an AsyncOperation, for routines to wait on.
    std::shared_ptr<AsyncOperation> operation() const;

private:
    friend class Transfer;
    explicit Request(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
    std::shared_ptr<Transfer> transfer_;
};

// Starts a GET. A refused request (bad address, scheme, header or limit) sends nothing and
// is done at once with its error; its completion callback runs on the next frame.
Request Get(const RequestDef& def);

// The CA bundle (PEM file) that server certificates are verified against; "" (the
// default, restored by Runtime::Reset) uses the system's store. Applies to requests
// started afterwards.
void SetCaBundlePath(std::string path);
const std::string& CaBundlePath();

// Transfers on the network now (refused and finished requests do not count).
int ActiveTransfers();

// The client's place in the frame (the input phase, where finished transfers call back) and
// its reset (every transfer cancelled).
ModuleDef Module();

}  // namespace Engine::Http
