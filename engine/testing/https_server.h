// A loopback HTTPS server for tests of the HTTP client. It makes a throw-away certificate
// authority and a server certificate signed by it (written to a temporary folder), listens
// on 127.0.0.1 at an ephemeral port in a background thread and answers GET requests by
// routes the test sets at any time. Every connection is closed after one response. The
// destructor stops the server, ends slow or stalled responses early and removes the files.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Engine::Testing {

// Clears the proxy settings of the environment, which would take loopback requests elsewhere
// (for the test suites that talk to an HttpsServer).
void IgnoreProxies();

struct HttpsServerDef {
    // Subject alternative names of the server certificate (OpenSSL's syntax); the default
    // is valid for the addresses the server listens on.
    std::string subjectAltNames = "IP:127.0.0.1,DNS:localhost";
};

// A body sent in `chunks` pieces of `chunkBytes` bytes, one every `interval` (the first
// after one interval); with a Content-Length header when `knownLength`, chunked otherwise.
struct SlowBody {
    int chunks = 10;
    std::size_t chunkBytes = 100;
    std::chrono::milliseconds interval{200};
    bool knownLength = true;
};

class HttpsServer {
public:
    // Check running() after construction; startError() says why it did not start.
    explicit HttpsServer(HttpsServerDef def = {});
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    bool running() const { return listenFd_ >= 0; }
    const std::string& startError() const { return startError_; }
    int port() const { return port_; }
    // "https://127.0.0.1:<port><path>"; `path` starts with '/'.
    std::string Url(std::string_view path) const;
    // The PEM file of the certificate authority that signed the server certificate.
    const std::string& caFile() const { return caFile_; }

    // Answers `path` with this status and body (Content-Length set).
    void SetFixed(const std::string& path, int status, std::string body);
    // Answers `path` with 200 and a body that trickles in (see SlowBody).
    void SetSlow(const std::string& path, SlowBody body);
    // Reads the request, then sends nothing for `duration` (bounded by the server's life)
    // and closes the connection.
    void SetStall(const std::string& path, std::chrono::milliseconds duration);
    // Answers `path` with 302 to `location`.
    void SetRedirect(const std::string& path, std::string location);
    // Paths without a route are answered with 404.

    // Requests received for the path (query excluded).
    int RequestCount(const std::string& path) const;
    // A request header (name in any case) of the last request for the path; "" if absent.
    std::string LastHeader(const std::string& path, const std::string& name) const;

private:
    struct Route;
    struct Tls;
    void AcceptLoop();
    void Serve(int fd);
    // Waits up to `duration`; false when the server is stopping.
    bool Wait(std::chrono::milliseconds duration);

    std::string startError_;
    std::string dir_;
    std::string caFile_;
    std::unique_ptr<Tls> tls_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::map<std::string, std::shared_ptr<Route>> routes_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::map<std::string, std::string>> lastHeaders_;
    std::vector<std::thread> connections_;
    std::thread acceptThread_;
};

}  // namespace Engine::Testing
