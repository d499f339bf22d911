// The loopback HTTPS test server behind https_server.h, on OpenSSL and POSIX sockets: one
// accept thread, one thread per connection, one request per connection.
#include "engine/testing/https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <utility>

namespace Engine::Testing {

// Runs a small HTTPS server for tests on OpenSSL. The constructor makes the certificates, binds a
// port and starts the accept thread last, when all that thread reads is ready. AcceptLoop hands
// each connection to a thread running Serve, which reads one request, records it and answers from
// the route table. The mutex guards routes, counts, last headers and the connection list, so a
// test may change routes while requests run. The destructor raises the stop flag, wakes waiting
// responses and joins every thread before it closes the listening socket.
void IgnoreProxies() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    setenv("no_proxy", "*", 1);
}

// The kind decides which fields count: Fixed reads status and body, Redirect status and location,
// Slow and Stall their own field. A route is never changed once it is in the table, so Serve reads
// it without the lock.
struct HttpsServer::Route {
    enum class Kind { Fixed, Slow, Stall, Redirect } kind = Kind::Fixed;
    int status = 200;
    std::string body;
    SlowBody slow;
    std::chrono::milliseconds stall{0};
    std::string location;
};

// Created empty by the constructor; after an early failure the context is still null, which
// SSL_CTX_free accepts.
struct HttpsServer::Tls {
    SSL_CTX* context = nullptr;
    ~Tls() { SSL_CTX_free(context); }
};

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Takes the oldest entry off the calling thread's OpenSSL error queue, so it must run on the
// thread where the call failed.
std::string OpenSslError(const std::string& what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return what + ": " + text;
}

// Holds null when generation fails; the caller checks.
KeyPtr NewKey() {
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
}

// The value is in OpenSSL's configuration syntax, as X509V3_EXT_conf_nid parses it.
struct Extension {
    int nid;
    const char* value;
};

// A certificate for `key`, signed by `issuerKey` as `issuer` (itself when null).
CertPtr MakeCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial,
                        std::initializer_list<Extension> extensions, const std::string& altNames = {}) {
    CertPtr cert(X509_new(), X509_free);
    if (!cert) return cert;
    // The version field counts from zero: 2 means X.509 v3, which extensions need. Validity runs
    // from an hour ago to a day ahead, so small clock differences do no harm.
    bool ok = X509_set_version(cert.get(), 2) == 1 &&
              ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600) != nullptr &&
              X509_set_pubkey(cert.get(), key) == 1;
    // This pointer belongs to the certificate. The common name goes in before the issuer is set,
    // because a self-signed certificate copies this same name as its issuer.
    X509_NAME* name = X509_get_subject_name(cert.get());
    ok = ok &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1 &&
         X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) == 1;
    // The context supplies the certificates from which "hash" and "keyid:always" are worked out,
    // so the public key must be set already. X509_add_ext stores a copy, hence the free on every
    // path.
    auto add = [&](int nid, const char* value) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        ok = ok && extension && X509_add_ext(cert.get(), extension, -1) == 1;
        X509_EXTENSION_free(extension);
    };
    for (const Extension& e : extensions)
        if (ok) add(e.nid, e.value);
    if (ok && !altNames.empty()) add(NID_subject_alt_name, altNames.c_str());
    // Signing comes last because the signature covers every field and extension set above. Any
    // failure returns a null pointer.
    if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) cert.reset();
    return cert;
}

// The callback returns 1 on success, like the PEM_write functions. The file is closed even after a
// failed write, and a failed close counts as a failure too, since buffered data may be lost there.
template <class Write>
bool WritePem(const std::string& path, Write write) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    bool ok = write(file) == 1;
    return std::fclose(file) == 0 && ok;
}

// Sends pieces of at most 16384 bytes, the most one TLS record holds, which also keeps the cast to
// int in range: 40000 bytes go as 16384, 16384 and 7232. False means an error, a timeout or a
// closed connection.
bool SendAll(SSL* ssl, std::string_view data) {
    while (!data.empty()) {
        int n = SSL_write(ssl, data.data(), static_cast<int>(std::min<std::size_t>(data.size(), 1 << 14)));
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string StatusLine(int status) {
    const char* reason = status == 200   ? "OK"
                         : status == 302 ? "Found"
                         : status == 404 ? "Not Found"
                                         : "Status";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

// Every failing step sets startError_ and returns with listenFd_ still -1, so running() stays
// false. The destructor copes with each of these half-built states.
HttpsServer::HttpsServer(HttpsServerDef def) : tls_(std::make_unique<Tls>()) {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/engine-https-XXXXXX";
    if (!mkdtemp(pattern)) {
        startError_ = "cannot make a temporary folder";
        return;
    }
    dir_ = pattern;
    caFile_ = dir_ + "/ca.pem";

    KeyPtr caKey = NewKey(), serverKey = NewKey();
    if (!caKey || !serverKey) {
        startError_ = OpenSslError("key generation");
        return;
    }
    // With no issuer given, the authority signs itself. Its subject key identifier must exist
    // before the server certificate is made, whose authority key identifier is taken from it.
    CertPtr ca = MakeCertificate("Engine test CA", caKey.get(), nullptr, caKey.get(), 1,
                                 {{NID_basic_constraints, "critical,CA:TRUE"},
                                  {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                  {NID_subject_key_identifier, "hash"}});
    CertPtr cert = ca ? MakeCertificate("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), 2,
                                        {{NID_basic_constraints, "critical,CA:FALSE"},
                                         {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                                         {NID_ext_key_usage, "serverAuth"},
                                         {NID_authority_key_identifier, "keyid:always"}},
                                        def.subjectAltNames)
                      : CertPtr(nullptr, X509_free);
    if (!cert) {
        startError_ = OpenSslError("certificate generation");
        return;
    }
    if (!WritePem(caFile_, [&](FILE* f) { return PEM_write_X509(f, ca.get()); }) ||
        !WritePem(dir_ + "/server.pem", [&](FILE* f) { return PEM_write_X509(f, cert.get()); }) ||
        !WritePem(dir_ + "/server-key.pem", [&](FILE* f) {
            return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        })) {
        startError_ = "cannot write the certificates to " + dir_;
        return;
    }

    // The context takes its own references to the certificate and key, so the local pointers may
    // release theirs when the constructor ends.
    tls_->context = SSL_CTX_new(TLS_server_method());
    if (!tls_->context || SSL_CTX_set_min_proto_version(tls_->context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(tls_->context, cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(tls_->context, serverKey.get()) != 1) {
        startError_ = OpenSslError("server TLS setup");
        return;
    }

    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free one; getsockname below reads back which, so parallel
    // tests do not collide.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        startError_ = "cannot listen on 127.0.0.1";
        if (fd >= 0) close(fd);
        return;
    }
    port_ = ntohs(address.sin_port);
    // Set before the thread starts, because AcceptLoop reads it without the lock.
    listenFd_ = fd;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

HttpsServer::~HttpsServer() {
    {
        // The flag changes under the mutex so that a thread in Wait cannot test it, miss the
        // notification and then sleep its full time.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    // Joined first: after this nothing adds to connections_. It is not joinable when the
    // constructor failed.
    if (acceptThread_.joinable()) acceptThread_.join();
    // The threads are moved out and joined without the lock, because Serve needs the mutex to
    // finish and joining under it could deadlock.
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections = std::move(connections_);
    }
    for (auto& t : connections) t.join();
    if (listenFd_ >= 0) close(listenFd_);
    if (!dir_.empty()) {
        // The overload with an error code keeps file system errors from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::string HttpsServer::Url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Replaces any earlier route for the path. A response already under way keeps the old route alive
// through its shared pointer.
void HttpsServer::SetFixed(const std::string& path, int status, std::string body) {
    auto route = std::make_shared<Route>();
    route->status = status;
    route->body = std::move(body);
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

void HttpsServer::SetSlow(const std::string& path, SlowBody body) {
    auto route = std::make_shared<Route>();
    route->kind = Route::Kind::Slow;
    route->slow = body;
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

void HttpsServer::SetStall(const std::string& path, std::chrono::milliseconds duration) {
    auto route = std::make_shared<Route>();
    route->kind = Route::Kind::Stall;
    route->stall = duration;
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

void HttpsServer::SetRedirect(const std::string& path, std::string location) {
    auto route = std::make_shared<Route>();
    route->kind = Route::Kind::Redirect;
    route->status = 302;
    route->location = std::move(location);
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
}

// Counts rise once a request is read, before its answer, and include paths answered with 404.
int HttpsServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

// Names are stored in lower case, so the lookup lowers its argument as well. When a request
// repeats a header, the last value stands.
std::string HttpsServer::LastHeader(const std::string& path, const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto request = lastHeaders_.find(path);
    if (request == lastHeaders_.end()) return {};
    auto header = request->second.find(Lower(name));
    return header == request->second.end() ? std::string() : header->second;
}

// wait_for returns the predicate's value, so running out the full time gives true and a stop gives
// false at once.
bool HttpsServer::Wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void HttpsServer::AcceptLoop() {
    // A client that hangs up mid-response must not kill the test program; connection
    // threads inherit this mask.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stopping_) {
        pollfd waiting{listenFd_, POLLIN, 0};
        // The 50 ms limit lets the loop notice stopping_ even when no client connects.
        if (poll(&waiting, 1, 50) <= 0) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void HttpsServer::Serve(int fd) {
    // Bounds every blocking read and write, so that the destructor never waits long.
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // A failed handshake, such as a client rejecting the certificate, goes straight to the cleanup
    // and counts as no request.
    SSL* ssl = SSL_new(tls_->context);
    if (ssl && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1) {
        std::string request;
        char buffer[4096];
        bool complete = false;
        // Reads up to the blank line that ends the headers. A request that reaches 16384 bytes
        // without one gets no answer.
        while (!complete && request.size() < 16384) {
            int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
            complete = request.find("\r\n\r\n") != std::string::npos;
        }
        std::shared_ptr<Route> route;
        if (complete) {
            std::string_view text(request);
            // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is "/a?x=1" and
            // the path "/a".
            std::size_t lineEnd = text.find("\r\n");
            std::string_view line = text.substr(0, lineEnd);
            std::size_t first = line.find(' ');
            std::size_t second = line.find(' ', first + 1);
            std::string target(first == std::string_view::npos ? std::string_view()
                                                               : line.substr(first + 1, second - first - 1));
            std::string path = target.substr(0, target.find('?'));
            std::map<std::string, std::string> headers;
            for (std::size_t at = lineEnd + 2; at < text.size();) {
                std::size_t end = text.find("\r\n", at);
                std::string_view header = text.substr(at, end - at);
                if (header.empty()) break;
                std::size_t colon = header.find(':');
                if (colon != std::string_view::npos)
                    headers[Lower(std::string(header.substr(0, colon)))] = Trim(header.substr(colon + 1));
                at = end + 2;
            }
            // One lock covers count, headers and route. It ends with this block, before anything
            // is sent, so a slow response does not hold up other requests.
            std::lock_guard lock(mutex_);
            ++counts_[path];
            lastHeaders_[path] = std::move(headers);
            auto it = routes_.find(path);
            route = it != routes_.end() ? it->second
                                        : std::make_shared<Route>(Route{.status = 404, .body = "not found"});
        }
        if (route) {
            switch (route->kind) {
                case Route::Kind::Fixed:
                    SendAll(ssl, StatusLine(route->status) + "Content-Type: text/plain\r\nContent-Length: " +
                                     std::to_string(route->body.size()) + "\r\nConnection: close\r\n\r\n" +
                                     route->body);
                    break;
                case Route::Kind::Redirect:
                    SendAll(ssl, StatusLine(route->status) + "Location: " + route->location +
                                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    break;
                case Route::Kind::Stall:
                    // The client gets no byte of a response, only the close, sooner if the server
                    // stops.
                    Wait(route->stall);
                    break;
                case Route::Kind::Slow: {
                    const SlowBody& slow = route->slow;
                    std::string head = StatusLine(200) + "Content-Type: application/octet-stream\r\n";
                    head += slow.knownLength
                                ? "Content-Length: " + std::to_string(slow.chunks * slow.chunkBytes)
                                : std::string("Transfer-Encoding: chunked");
                    bool ok = SendAll(ssl, head + "\r\nConnection: close\r\n\r\n");
                    const std::string chunk(slow.chunkBytes, 'x');
                    char size[32];
                    // Chunked framing puts the size in hexadecimal before each piece: 100 bytes
                    // give "64".
                    std::snprintf(size, sizeof size, "%zx\r\n", slow.chunkBytes);
                    for (int i = 0; ok && i < slow.chunks; ++i) {
                        // Waiting before sending lets the headers arrive one interval ahead of the
                        // first piece. A stop or a failed send ends the loop.
                        ok = Wait(slow.interval) &&
                             SendAll(ssl, slow.knownLength ? chunk : std::string(size) + chunk + "\r\n");
                    }
                    // The zero-size chunk marks a complete body, so it is left out when the loop
                    // was cut short.
                    if (ok && !slow.knownLength) SendAll(ssl, "0\r\n\r\n");
                    break;
                }
            }
        }
        SSL_shutdown(ssl);
    }
    // SSL_free accepts null and does not close a socket given by SSL_set_fd, hence the separate
    // close.
    SSL_free(ssl);
    close(fd);
}

}  // namespace Engine::Testing
