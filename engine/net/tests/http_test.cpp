// The HTTP client against a loopback HTTPS server with its own certificate authority:
// results on the main thread, headers, statuses and redirects, TLS verification, refused
// requests, the low-speed limit (slow downloads finish, stalled ones fail), abort and reset.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/http.h"
#include "engine/testing/harness.h"
#include "engine/testing/https_server.h"

using namespace Engine;
using namespace std::chrono_literals;

namespace {

// Drives the HTTP client by stepping engine frames by hand, since transfers are polled and
// completed there. For each test the fixture brings up its own server and harness and points the
// client at that server's CA file. A test then gives paths their behaviour on the server, starts
// requests, and pumps frames until the handles report done. It checks the result through the
// handle, and often also through callback counters, the server's request counts or the captured
// log. The CA path has to be set before a request starts, because it applies only to requests
// started afterwards.
class HttpTest : public ::testing::Test {
protected:
    // Runs once for the suite, before the first fixture is built and so before any request is
    // made.
    static void SetUpTestSuite() { Engine::Testing::IgnoreProxies(); }

    // A fatal assertion here makes gtest skip the test body, so no test runs against a server that
    // did not start. The CA path is set for every test because an engine reset puts it back to the
    // system store.
    void SetUp() override {
        ASSERT_TRUE(server.running()) << "the test server should start: " << server.startError();
        Http::SetCaBundlePath(server.caFile());
    }

    // Steps frames until every request is done; false if one is still running after ~15 s.
    bool WaitAll(const std::vector<Http::Request>& requests) {
        // Stops at the first handle still running; an empty list counts as done.
        auto allDone = [&] {
            for (const auto& r : requests)
                if (!r.isDone()) return false;
            return true;
        };
        // The check comes before the step, so requests that are already done cost no frame. A
        // refused request's callback, due on the next frame, is therefore not run by waiting on
        // it.
        for (int i = 0; i < 3000 && !allDone(); ++i) {
            harness.StepFrames(1);
            // Gives the server and the network real time to work; without the pause 3000 frames
            // could pass before a reply arrives. 3000 pauses of 5 ms make the 15 s bound.
            std::this_thread::sleep_for(5ms);
        }
        // Asked again because the loop may also have ended on its count, with the last frame
        // finishing the last request.
        return allDone();
    }
    // The list holds a copy of the handle, but copies share one transfer, so the caller's handle
    // shows the result.
    bool Wait(const Http::Request& request) { return WaitAll({request}); }

    // The steady clock keeps the measured time independent of changes to the system time.
    static double SecondsSince(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Declared first so that the harness (which cancels transfers) goes before the server.
    Testing::HttpsServer server;
    Testing::Harness harness;
};

TEST_F(HttpTest, GetDeliversBodyAndSendsHeadersOnTheMainThread) {
    server.SetFixed("/hello", 200, "hello world");
    int calls = 0;
    int operationCalls = 0;
    std::thread::id callbackThread;
    Http::Request request = Http::Get({.url = server.Url("/hello"),
                                       .headers = {{"X-Test", "value 1"}},
                                       .userAgent = "EngineTest/1.0",
                                       .onCompleted = [&](const Http::Request& r) {
                                           ++calls;
                                           callbackThread = std::this_thread::get_id();
                                           EXPECT_TRUE(r.succeeded()) << "the callback should see the result";
                                       }});
    // Registered after Get but before any frame is stepped, so the operation cannot have completed
    // yet and the callback cannot miss it.
    request.operation()->OnCompleted([&](AsyncOperation&) { ++operationCalls; });
    EXPECT_FALSE(request.isDone()) << "results should arrive only from frames";

    ASSERT_TRUE(Wait(request)) << "the request should finish";
    EXPECT_TRUE(request.succeeded()) << request.error();
    EXPECT_EQ(request.error(), "");
    EXPECT_EQ(request.responseCode(), 200);
    EXPECT_EQ(request.body(), "hello world");
    // "hello world" is 11 bytes, so the announced length and the received count agree and progress
    // ends at 1.
    EXPECT_EQ(request.contentLength(), 11);
    EXPECT_EQ(request.downloadedBytes(), 11);
    EXPECT_EQ(request.progress(), 1.f);
    EXPECT_TRUE(request.operation()->isDone()) << "the AsyncOperation view should be done too";
    EXPECT_EQ(server.LastHeader("/hello", "X-Test"), "value 1") << "the server should see the extra header";
    EXPECT_EQ(server.LastHeader("/hello", "User-Agent"), "EngineTest/1.0");

    // The request is already done; the extra frames give a repeated callback the chance to show up
    // in the counters.
    harness.StepFrames(5);
    EXPECT_EQ(calls, 1) << "the completion callback should run exactly once";
    EXPECT_EQ(operationCalls, 1) << "AsyncOperation callbacks should run exactly once";
    EXPECT_EQ(callbackThread, std::this_thread::get_id()) << "the callback should run on the main thread";
    EXPECT_EQ(server.RequestCount("/hello"), 1);
    EXPECT_EQ(Http::ActiveTransfers(), 0);
}

TEST_F(HttpTest, StatusesAndRedirects) {
    server.SetFixed("/hello", 200, "hello");
    server.SetRedirect("/moved", server.Url("/hello"));
    server.SetRedirect("/loop", server.Url("/loop"));
    // Plain http aimed at the port of the TLS server. The redirect is refused for its scheme, so
    // nothing has to answer there in plain http.
    server.SetRedirect("/to-http", "http://127.0.0.1:" + std::to_string(server.port()) + "/hello");
    struct Case {
        const char* what;
        std::string path;
        bool requireHttps;
        long maxRedirects;
        long code;
        std::string body;
        std::string errorContains;  // "" when the request should succeed
    };
    // Where a redirect is not followed, the expected code is that of the redirect response itself,
    // 302. "edirect" and "rotocol" leave out the first letter so that the match does not depend on
    // its case.
    const std::vector<Case> cases = {
        {"plain 200", "/hello", true, 5, 200, "hello", ""},
        {"404 keeps its body, fails, and the query stays out of the log", "/missing?key=secret", true, 5, 404,
         "not found", "404"},
        {"redirect followed", "/moved", true, 5, 200, "hello", ""},
        {"redirect not followed without redirects", "/moved", true, 0, 302, "", "302"},
        {"redirect loop stops at the limit", "/loop", true, 3, 302, "", "edirect"},
        {"redirect to http refused when https is required", "/to-http", true, 5, 302, "", "rotocol"},
    };
    std::vector<Http::Request> requests;
    // Every request is started before the first frame, so they run side by side; requests[i]
    // belongs to cases[i].
    for (const Case& c : cases)
        requests.push_back(Http::Get(
            {.url = server.Url(c.path), .requireHttps = c.requireHttps, .maxRedirects = c.maxRedirects}));
    ASSERT_TRUE(WaitAll(requests)) << "every request should finish";

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Http::Request& r = requests[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(r.responseCode(), c.code);
        EXPECT_EQ(r.body(), c.body);
        if (c.errorContains.empty()) {
            EXPECT_TRUE(r.succeeded()) << r.error();
        } else {
            EXPECT_FALSE(r.succeeded()) << "the request should fail";
            EXPECT_NE(r.error().find(c.errorContains), std::string::npos)
                << "the error should mention " << c.errorContains << ", got: " << r.error();
        }
    }
    // With maxRedirects 3 the server answers 1 + 3 = 4 times, and the fourth 302 is the one left
    // as the result.
    EXPECT_EQ(server.RequestCount("/loop"), 4) << "the first request and three redirects";
    // Shows that the failed request was logged at all; otherwise the missing "secret" below would
    // prove nothing.
    EXPECT_TRUE(harness.LogContains(LogLevel::Warning, "/missing")) << harness.LogText();
    EXPECT_FALSE(harness.LogContains("secret")) << "the query should not be logged:\n" << harness.LogText();
}

TEST_F(HttpTest, UntrustedOrUnreachableServersFail) {
    // Has its own certificate authority and a certificate for a different name. The case below
    // uses this server's CA file, so the chain verifies and only the host name is wrong.
    Testing::HttpsServer otherName({.subjectAltNames = "DNS:elsewhere.invalid"});
    ASSERT_TRUE(otherName.running()) << otherName.startError();
    otherName.SetFixed("/hello", 200, "hello");
    server.SetFixed("/hello", 200, "hello");
    std::string closedUrl;
    {
        // Lives only for this scope: its address is kept while its destructor gives up the port,
        // which leaves an address with no listener.
        Testing::HttpsServer gone;
        closedUrl = gone.Url("/hello");
    }
    struct Case {
        const char* what;
        std::string caBundle;
        std::string url;
        std::string errorContains;
    };
    // The first three fail while the connection is being verified, the last while it is being
    // opened, so in none of them has a request been sent.
    const std::vector<Case> cases = {
        {"the system store does not know the test authority", "", server.Url("/hello"), "local issuer"},
        {"a CA bundle that does not exist", "/nonexistent/ca.pem", server.Url("/hello"), "CA cert"},
        {"a certificate for another host name", otherName.caFile(), otherName.Url("/hello"), "host name"},
        {"nothing listens on the port", server.caFile(), closedUrl, "connect"},
    };
    std::vector<Http::Request> requests;
    // Sized before the requests start, because the callbacks index into it by reference.
    std::vector<int> calls(cases.size(), 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Changed between requests on purpose: a request keeps the path in force when it started,
        // so the four can run together with different bundles.
        Http::SetCaBundlePath(cases[i].caBundle);
        // The index is captured by value, since the loop variable has moved on by the time a frame
        // runs the callback.
        requests.push_back(Http::Get(
            {.url = cases[i].url, .requireHttps = true, .onCompleted = [&calls, i](auto&) { ++calls[i]; }}));
    }
    ASSERT_TRUE(WaitAll(requests)) << "every request should finish";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Http::Request& r = requests[i];
        EXPECT_FALSE(r.succeeded()) << "the request should fail";
        EXPECT_NE(r.error().find(cases[i].errorContains), std::string::npos)
            << "the error should mention " << cases[i].errorContains << ", got: " << r.error();
        // The status stays 0 because the connection fails before any HTTP response can be read.
        EXPECT_EQ(r.responseCode(), 0) << "no response should be accepted";
        EXPECT_EQ(r.body(), "");
        EXPECT_EQ(calls[i], 1) << "the callback should report the failure once";
    }
    // The path is set up to answer 200 on both servers, so a count of zero means the request never
    // got there, not that it was turned down.
    EXPECT_EQ(server.RequestCount("/hello"), 0) << "no request should pass an unverified connection";
    EXPECT_EQ(otherName.RequestCount("/hello"), 0) << "no request should pass an unverified connection";
}

TEST_F(HttpTest, InvalidRequestsAreRefusedWithoutSending) {
    server.SetFixed("/hello", 200, "hello");
    const std::string httpUrl = "http://127.0.0.1:" + std::to_string(server.port()) + "/hello";
    struct Case {
        const char* what;
        Http::RequestDef def;
        std::string errorContains;
    };
    // Each entry breaks one rule, and the expected text names that rule, so a refusal for some
    // other reason does not pass.
    const std::vector<Case> cases = {
        {"http when https is required", {.url = httpUrl, .requireHttps = true}, "https is required"},
        {"ftp", {.url = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/hello"}, "unsupported scheme"},
        {"file", {.url = "file:///etc/hostname"}, "unsupported scheme"},
        {"no scheme", {.url = "127.0.0.1/hello"}, "invalid address"},
        {"empty address", {.url = ""}, "invalid address"},
        {"header name with a space",
         {.url = server.Url("/hello"), .headers = {{"Bad Name", "1"}}},
         "header name"},
        {"header value spanning lines",
         {.url = server.Url("/hello"), .headers = {{"X-Token", "secret\r\nInjected: 1"}}},
         "header X-Token"},
        {"user agent spanning lines", {.url = server.Url("/hello"), .userAgent = "a\nb"}, "user agent"},
        {"no connection time limit",
         {.url = server.Url("/hello"), .connectTimeoutSeconds = 0},
         "connectTimeout"},
        {"no low-speed window", {.url = server.Url("/hello"), .lowSpeedSeconds = 0}, "lowSpeed"},
        {"negative deadline", {.url = server.Url("/hello"), .timeoutSeconds = -1}, "timeoutSeconds"},
        {"negative body cap", {.url = server.Url("/hello"), .maxBodyBytes = -1}, "maxBodyBytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        // The table is const, so the callback goes on a copy. It refers to this iteration's
        // counter, which is why the frames that run it are stepped before the iteration ends.
        Http::RequestDef def = c.def;
        def.onCompleted = [&](const Http::Request&) { ++calls; };
        Http::Request r = Http::Get(def);
        EXPECT_TRUE(r.isDone()) << "a refused request should be done at once";
        EXPECT_NE(r.error().find(c.errorContains), std::string::npos)
            << "the error should say " << c.errorContains << ", got: " << r.error();
        // Checked before any frame is stepped, so it covers what Get itself did.
        EXPECT_EQ(Http::ActiveTransfers(), 0) << "nothing should go on the network";
        EXPECT_EQ(calls, 0) << "the callback should wait for the next frame";
        // Stepped directly because Wait would return without a frame for a request that is already
        // done. The first frame delivers the callback; the second would expose a repeat.
        harness.StepFrames(2);
        EXPECT_EQ(calls, 1) << "the callback should run once on the next frame";
        EXPECT_FALSE(r.succeeded());
    }
    EXPECT_EQ(server.RequestCount("/hello"), 0) << "no request should reach the server";
    // "secret" is part of the X-Token value above. The error names the header, and this checks
    // that the value did not follow it into the log.
    EXPECT_FALSE(harness.LogContains("secret")) << "header values should not be logged:\n"
                                                << harness.LogText();
}

TEST_F(HttpTest, SlowButMovingDownloadsFinishUnderTheLowSpeedLimit) {
    // 15 chunks of 100 bytes make 1500 bytes over about 3 s, longer than the 2 s low-speed window
    // used below.
    server.SetSlow("/slow", {.chunks = 15, .chunkBytes = 100, .interval = 200ms, .knownLength = true});
    // 12 chunks of 50 bytes make 600 bytes over about 2.4 s, also longer than the window, but with
    // no length announced.
    server.SetSlow("/slow-chunked",
                   {.chunks = 12, .chunkBytes = 50, .interval = 200ms, .knownLength = false});
    const auto start = std::chrono::steady_clock::now();
    Http::Request known =
        Http::Get({.url = server.Url("/slow"), .lowSpeedBytesPerSecond = 1, .lowSpeedSeconds = 2});
    Http::Request chunked =
        Http::Get({.url = server.Url("/slow-chunked"), .lowSpeedBytesPerSecond = 1, .lowSpeedSeconds = 2});
    // Recorded because the checks inside the loop run only if a partial state is seen; without the
    // flag they could be skipped unnoticed.
    bool sawPartialProgress = false;
    bool unknownLengthStayedUnknown = true;
    // Steps frames here instead of calling WaitAll, because the values between start and finish
    // are what is being tested.
    for (int i = 0; i < 3000 && !(known.isDone() && chunked.isDone()); ++i) {
        harness.StepFrames(1);
        std::this_thread::sleep_for(5ms);
        if (!known.isDone() && known.progress() > 0.f && known.progress() < 1.f) {
            sawPartialProgress = true;
            EXPECT_EQ(known.contentLength(), 1500) << "the content length should be known while downloading";
            // Transfers move only within frames, so both values read here belong to the same
            // moment. After three chunks, for example, 300 / 1500 gives 0.2.
            EXPECT_NEAR(known.progress(), static_cast<float>(known.downloadedBytes()) / 1500.f, 1e-6f);
        }
        // Looks only at a running request, since progress jumps to 1 once it is done. The flag
        // yields one failure at the end instead of one per frame.
        if (!chunked.isDone() && (chunked.contentLength() != -1 || chunked.progress() != 0.f))
            unknownLengthStayedUnknown = false;
    }
    ASSERT_TRUE(known.isDone() && chunked.isDone()) << "both downloads should finish";
    // The window is ten chunk intervals wide, so a busy machine does not stall it out.
    EXPECT_GT(SecondsSince(start), 2.0)
        << "the downloads should outlast the low-speed window, or this shows nothing";

    EXPECT_TRUE(known.succeeded()) << known.error();
    EXPECT_EQ(known.downloadedBytes(), 1500);
    EXPECT_EQ(known.body(), std::string(1500, 'x'));
    EXPECT_TRUE(sawPartialProgress) << "progress should move between 0 and 1 while the body trickles in";

    EXPECT_TRUE(chunked.succeeded()) << chunked.error();
    EXPECT_EQ(chunked.downloadedBytes(), 600);
    EXPECT_EQ(chunked.contentLength(), -1) << "a chunked body has no content length";
    EXPECT_TRUE(unknownLengthStayedUnknown) << "without a length, progress should stay 0 until done";
    EXPECT_EQ(chunked.progress(), 1.f) << "progress should be 1 once done";
}

TEST_F(HttpTest, StalledServerFailsWithinTheLowSpeedTime) {
    // The server holds the connection for 5 s while the client's limit is 1 s, which leaves room
    // to tell which side ended it.
    server.SetStall("/stall", 5s);
    const auto start = std::chrono::steady_clock::now();
    Http::Request r =
        Http::Get({.url = server.Url("/stall"), .lowSpeedBytesPerSecond = 1, .lowSpeedSeconds = 1});
    ASSERT_TRUE(Wait(r)) << "the stalled request should end";
    // 4.5 s allows for a slow machine yet stays below the server's 5 s.
    EXPECT_LT(SecondsSince(start), 4.5) << "the client, not the server's hang-up, should end the request";
    EXPECT_FALSE(r.succeeded());
    EXPECT_NE(r.error().find("too slow"), std::string::npos)
        << "the low-speed limit should end it: " << r.error();
    // Rules out a failure to connect: the request arrived and the client gave up waiting for the
    // answer.
    EXPECT_EQ(server.RequestCount("/stall"), 1) << "the server should have received the request";
}

// A server that trickles just fast enough for the low-speed limit is ended by the deadline.
TEST_F(HttpTest, TricklingServerFailsAtTheOverallDeadline) {
    // 2 bytes every 250 ms is 8 bytes per second, above the limit of 1, and 40 chunks take 10 s.
    // The 15 s low-speed window is longer than the whole body, so only the 1 s deadline can end
    // the transfer early.
    server.SetSlow("/trickle", {.chunks = 40, .chunkBytes = 2, .interval = 250ms, .knownLength = false});
    const auto start = std::chrono::steady_clock::now();
    Http::Request r = Http::Get({.url = server.Url("/trickle"),
                                 .lowSpeedBytesPerSecond = 1,
                                 .lowSpeedSeconds = 15,
                                 .timeoutSeconds = 1});
    ASSERT_TRUE(Wait(r)) << "the trickling request should end";
    // 5 s lies between the 1 s deadline and the 10 s the body would need.
    EXPECT_LT(SecondsSince(start), 5.0) << "the deadline, not the ten-second body, should end it";
    EXPECT_FALSE(r.succeeded());
    EXPECT_NE(r.error().find("Timeout"), std::string::npos) << "the deadline should end it: " << r.error();
    EXPECT_GT(r.downloadedBytes(), 0) << "the body was moving when the deadline came";
}

// Bodies above the cap fail whether their length is announced or not, and nothing of them is
// kept; a body of exactly the cap is whole.
TEST_F(HttpTest, BodyAboveTheCapFailsAndIsDropped) {
    // The announced length of 10000 already exceeds the cap of 4096.
    server.SetFixed("/announced", 200, std::string(10000, 'a'));
    // Without a length the cap can only be noticed as data arrives: four chunks make 4000 bytes,
    // still under 4096, and the fifth brings 5000.
    server.SetSlow("/unannounced",
                   {.chunks = 10, .chunkBytes = 1000, .interval = 10ms, .knownLength = false});
    // Exactly 4096 bytes, which pins the limit as inclusive.
    server.SetFixed("/exact", 200, std::string(4096, 'e'));
    Http::Request announced = Http::Get({.url = server.Url("/announced"), .maxBodyBytes = 4096});
    Http::Request unannounced = Http::Get({.url = server.Url("/unannounced"), .maxBodyBytes = 4096});
    Http::Request exact = Http::Get({.url = server.Url("/exact"), .maxBodyBytes = 4096});
    ASSERT_TRUE(WaitAll({announced, unannounced, exact}));
    for (const Http::Request* r : {&announced, &unannounced}) {
        EXPECT_FALSE(r->succeeded());
        EXPECT_NE(r->error().find("cap of 4096 bytes"), std::string::npos) << r->error();
        EXPECT_TRUE(r->body().empty()) << "a body over the cap should be dropped, got " << r->body().size();
    }
    EXPECT_TRUE(exact.succeeded()) << exact.error();
    EXPECT_EQ(exact.body().size(), 4096u);
}

TEST_F(HttpTest, AbortEndsTheRequestAtOnce) {
    server.SetSlow("/slow", {.chunks = 10, .chunkBytes = 100, .interval = 200ms});
    server.SetFixed("/hello", 200, "hello");
    int calls = 0;
    Http::Request slow =
        Http::Get({.url = server.Url("/slow"), .onCompleted = [&](const Http::Request&) { ++calls; }});
    // Waits for the first bytes so that Abort meets a transfer in full flow; gives up after about
    // 5 s. The whole body takes about 2 s, so it is still running when the first chunk is seen.
    for (int i = 0; i < 1000 && slow.downloadedBytes() == 0; ++i) {
        harness.StepFrames(1);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(slow.downloadedBytes(), 0) << "the download should have begun";

    // No frame is stepped before the checks that follow, so what they see was done by Abort
    // itself, the callback included.
    slow.Abort();
    EXPECT_TRUE(slow.isDone()) << "an aborted request should be done at once";
    EXPECT_EQ(slow.error(), "aborted");
    EXPECT_FALSE(slow.succeeded());
    EXPECT_EQ(calls, 1) << "the callback should run within Abort";
    EXPECT_EQ(Http::ActiveTransfers(), 0);
    slow.Abort();
    harness.StepFrames(5);
    EXPECT_EQ(calls, 1) << "neither a second Abort nor later frames should call back again";

    // A separate request that finished normally: a late Abort must not replace its success with
    // the "aborted" error.
    Http::Request done = Http::Get({.url = server.Url("/hello")});
    ASSERT_TRUE(Wait(done));
    done.Abort();
    EXPECT_TRUE(done.succeeded()) << "aborting a finished request should change nothing";
}

TEST_F(HttpTest, ResetCancelsWithoutCallbacksAndTheClientWorksAfterwards) {
    server.SetSlow("/slow", {.chunks = 10, .chunkBytes = 100, .interval = 200ms});
    server.SetFixed("/hello", 200, "hello");
    int calls = 0;
    Http::Request slow =
        Http::Get({.url = server.Url("/slow"), .onCompleted = [&](const Http::Request&) { ++calls; }});
    // One frame gets the transfer under way; with a body that takes about 2 s it is still
    // unfinished at the reset.
    harness.StepFrames(1);

    Testing::ResetEngine();
    // The handle outlives the reset and must still report an end, or code polling it would wait
    // for ever.
    EXPECT_TRUE(slow.isDone());
    EXPECT_NE(slow.error().find("reset"), std::string::npos)
        << "the error should name the reset: " << slow.error();
    EXPECT_EQ(calls, 0) << "callbacks should not run into a reset engine";
    EXPECT_EQ(Http::ActiveTransfers(), 0);
    EXPECT_EQ(Http::CaBundlePath(), "") << "the reset should restore the system store";

    // The reset cleared the path, so without this line the next request would fail verification.
    Http::SetCaBundlePath(server.caFile());
    Http::Request after = Http::Get({.url = server.Url("/hello")});
    ASSERT_TRUE(Wait(after)) << "requests after a reset should be polled again";
    EXPECT_TRUE(after.succeeded()) << after.error();
    // Checked again after more frames have run: the cancelled request's callback was dropped, not
    // postponed.
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, ThrowingCallbackIsLoggedAndOthersStillComplete) {
    server.SetFixed("/hello", 200, "hello");
    bool otherCalled = false;
    // Throws from inside the frame that completes the request. Which of the two requests finishes
    // first is not fixed, so the checks hold for either order.
    Http::Request throwing = Http::Get({.url = server.Url("/hello"), .onCompleted = [](const Http::Request&) {
                                            throw std::runtime_error("boom");
                                        }});
    Http::Request other = Http::Get(
        {.url = server.Url("/hello"), .onCompleted = [&](const Http::Request&) { otherCalled = true; }});
    ASSERT_TRUE(WaitAll({throwing, other}));
    // WaitAll watches isDone and not the callbacks, so one more frame is run before their effects
    // are checked.
    harness.StepFrames(1);
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "boom")) << harness.LogText();
    EXPECT_TRUE(harness.LogContains(LogLevel::Exception, "/hello")) << "the log should say which request";
    EXPECT_TRUE(otherCalled) << "one throwing callback should not stop the others";
    EXPECT_TRUE(throwing.succeeded()) << "the request itself succeeded";
}

}  // namespace
