// The simulator's DevTools endpoint without a browser: what the relay lets a
// test framework's client see and send on the simulator's pipe, and who the
// endpoint lets in at all.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "browser/DevToolsEndpoint.h"
#include "browser/DevToolsRelay.h"

namespace hostsim {
namespace {

using nlohmann::json;

// Both ends of one relay, as lists of what each was handed.
struct RelayEnds {
    // The lists and the count are declared before the relay because its callbacks capture this:
    // they exist before it and outlive it. The struct must stay where it was built, since a copy's
    // relay would still write into the first one's lists.
    std::vector<json> browser;
    std::vector<json> client;
    int closed = 0;
    DevToolsRelay relay{[this](const std::string& text) { browser.push_back(json::parse(text)); },
                        [this](const std::string& text) { client.push_back(json::parse(text)); },
                        [this] { ++closed; }};

    // Opens the relay and answers its attach command with `session`.
    void Attach(const std::string& session = "B1") {
        // Open has to hand over the attach command before it returns, as the next line already
        // counts it. A failed ASSERT leaves only Attach, not the test that called it.
        relay.Open();
        ASSERT_EQ(browser.size(), 1u);
        ASSERT_EQ(browser[0]["method"], "Target.attachToBrowserTarget");
        ASSERT_TRUE(relay.FromBrowser({{"id", browser[0]["id"]}, {"result", {{"sessionId", session}}}}));
        browser.clear();
    }
};

TEST(DevToolsRelay, RenumbersTheClientsCommandsIntoItsOwnBrowserSession) {
    RelayEnds ends;
    ends.relay.Open();
    // Sent before the browser session is there: it waits for it.
    ends.relay.FromClient(R"({"id": 1, "method": "Browser.getVersion"})");
    ASSERT_EQ(ends.browser.size(), 1u);
    // FromBrowser returns true for a message the relay takes and false for one left to the
    // simulator. Taking this answer also releases the client's command held since before.
    ASSERT_TRUE(ends.relay.FromBrowser({{"id", ends.browser[0]["id"]}, {"result", {{"sessionId", "B1"}}}}));
    ASSERT_EQ(ends.browser.size(), 2u);
    const json sent = ends.browser[1];
    EXPECT_EQ(sent["method"], "Browser.getVersion");
    EXPECT_EQ(sent["sessionId"], "B1");
    // The client's 1 is replaced by a number from kFirstId up, so ids tell the relay's answers
    // from the simulator's, such as the 5 refused in the next test.
    EXPECT_GE(sent["id"].get<std::int64_t>(), DevToolsRelay::kFirstId);
    EXPECT_TRUE(ends.client.empty());

    // Its answer goes back under the client's id, without the session it never named.
    EXPECT_TRUE(ends.relay.FromBrowser({{"id", sent["id"]}, {"sessionId", "B1"}, {"result", {{"product", "C"}}}}));
    ASSERT_EQ(ends.client.size(), 1u);
    EXPECT_EQ(ends.client[0], json({{"id", 1}, {"result", {{"product", "C"}}}}));
}

TEST(DevToolsRelay, TheClientGetsItsSessionsAndNothingOfTheSimulators) {
    RelayEnds ends;
    ends.Attach();
    // A page it attached through its browser session becomes its own.
    EXPECT_TRUE(ends.relay.FromBrowser(
        {{"method", "Target.attachedToTarget"}, {"sessionId", "B1"}, {"params", {{"sessionId", "P7"}}}}));
    ASSERT_EQ(ends.client.size(), 1u);
    // The event came on B1, a session the client was never told of, so that name is removed; P7 in
    // its params is the one the client goes on to use.
    EXPECT_FALSE(ends.client[0].contains("sessionId"));
    EXPECT_TRUE(ends.relay.FromBrowser({{"method", "Runtime.consoleAPICalled"}, {"sessionId", "P7"}}));
    EXPECT_EQ(ends.client.back()["sessionId"], "P7");
    ends.relay.FromClient(R"({"id": 2, "method": "Runtime.evaluate", "sessionId": "P7"})");
    ASSERT_EQ(ends.browser.size(), 1u);
    EXPECT_EQ(ends.browser[0]["sessionId"], "P7");
    EXPECT_TRUE(ends.relay.FromBrowser({{"id", ends.browser[0]["id"]}, {"sessionId", "P7"}, {"result", json::object()}}));
    // Unlike in the test above, the session stays in the answer, because the client named it in
    // its command.
    EXPECT_EQ(ends.client.back(), json({{"id", 2}, {"sessionId", "P7"}, {"result", json::object()}}));

    // The simulator's own messages are not the client's.
    for (const json& message : {json{{"id", 5}, {"result", json::object()}},
                                json{{"method", "Target.targetCreated"}, {"params", json::object()}},
                                json{{"method", "Runtime.bindingCalled"}, {"sessionId", "SIM"}}}) {
        // Refused for three reasons in turn: an id the relay never gave out, an event without a
        // session, and an event of a session the client did not attach.
        EXPECT_FALSE(ends.relay.FromBrowser(message)) << message;
    }
    // Nor may it address the simulator's session, or any it did not attach.
    const std::size_t sent = ends.browser.size();
    ends.relay.FromClient(R"({"id": 3, "method": "Runtime.evaluate", "sessionId": "SIM"})");
    EXPECT_EQ(ends.browser.size(), sent);
    EXPECT_EQ(ends.client.back()["error"]["code"], -32001);
    EXPECT_EQ(ends.client.back()["id"], 3);

    // A page it detached is no longer its own.
    EXPECT_TRUE(ends.relay.FromBrowser(
        {{"method", "Target.detachedFromTarget"}, {"sessionId", "B1"}, {"params", {{"sessionId", "P7"}}}}));
    EXPECT_FALSE(ends.relay.FromBrowser({{"method", "Runtime.consoleAPICalled"}, {"sessionId", "P7"}}));
}

// No Target.attachedToTarget event is sent here, so the relay has to learn P9 from the answer
// alone. In that answer the outer B1 is the session it travels on and the inner P9 the one it
// gives.
TEST(DevToolsRelay, AnAttachAnswerNamesTheSessionItGives) {
    RelayEnds ends;
    ends.Attach();
    ends.relay.FromClient(R"({"id": 4, "method": "Target.attachToTarget", "params": {"targetId": "T", "flatten": true}})");
    ASSERT_EQ(ends.browser.size(), 1u);
    EXPECT_TRUE(ends.relay.FromBrowser({{"id", ends.browser[0]["id"]}, {"sessionId", "B1"}, {"result", {{"sessionId", "P9"}}}}));
    EXPECT_TRUE(ends.relay.FromBrowser({{"method", "Page.loadEventFired"}, {"sessionId", "P9"}}));
}

TEST(DevToolsRelay, MalformedCommandsAreAnsweredAndNeverSent) {
    struct Row {
        const char* text;
        json id;
        int code;
    };
    // The code tells what failed: -32700 when the text is no JSON object, -32600 when the id is
    // missing or no integer or there is no method, -32001 when the session is not one the client
    // holds. The id goes back as it came, so "1" stays a string, and is null when there was none.
    const Row rows[] = {
        {"not json", nullptr, -32700},
        {"[1, 2]", nullptr, -32700},
        {R"({"method": "Browser.close"})", nullptr, -32600},
        {R"({"id": "1", "method": "Browser.close"})", "1", -32600},
        {R"({"id": 1.5, "method": "Browser.close"})", 1.5, -32600},
        {R"({"id": 6})", 6, -32600},
        {R"({"id": 7, "method": "Browser.close", "sessionId": 12})", 7, -32001},
    };
    for (const Row& row : rows) {
        RelayEnds ends;
        ends.Attach();
        ends.relay.FromClient(row.text);
        EXPECT_TRUE(ends.browser.empty()) << row.text;
        ASSERT_EQ(ends.client.size(), 1u) << row.text;
        EXPECT_EQ(ends.client[0]["id"], row.id) << row.text;
        EXPECT_EQ(ends.client[0]["error"]["code"], row.code) << row.text;
    }
}

TEST(DevToolsRelay, AClientThatWentIsDetachedAndItsLateAnswersAreTaken) {
    RelayEnds ends;
    ends.Attach();
    ends.relay.FromClient(R"({"id": 1, "method": "Browser.getVersion"})");
    // A copy, because Close adds to the same vector and may move its elements.
    const json late = ends.browser[0];
    ends.relay.Close();
    ASSERT_EQ(ends.browser.size(), 2u);
    EXPECT_EQ(ends.browser[1]["method"], "Target.detachFromTarget");
    EXPECT_EQ(ends.browser[1]["params"]["sessionId"], "B1");
    // Taken but not passed on: the id is the relay's, so the simulator must not be handed it, and
    // the client has gone.
    EXPECT_TRUE(ends.relay.FromBrowser({{"id", late["id"]}, {"sessionId", "B1"}, {"result", json::object()}}));
    EXPECT_TRUE(ends.relay.FromBrowser({{"id", ends.browser[1]["id"]}, {"result", json::object()}}));
    EXPECT_TRUE(ends.client.empty());
    ends.relay.FromClient(R"({"id": 2, "method": "Browser.getVersion"})");
    EXPECT_EQ(ends.browser.size(), 2u);
}

TEST(DevToolsRelay, ABrowserThatRefusesTheSessionEndsTheClient) {
    RelayEnds ends;
    ends.relay.Open();
    // Without a session the client cannot be served, so the error makes the relay call its third
    // callback, exactly once.
    EXPECT_TRUE(ends.relay.FromBrowser({{"id", ends.browser[0]["id"]}, {"error", {{"code", -32000}, {"message", "no"}}}}));
    EXPECT_EQ(ends.closed, 1);
}

// --- The endpoint over real sockets

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// What the endpoint wrote to the pipe, for the test thread to answer.
class FakePipe {
public:
    void Write(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(json::parse(text));
        arrived_.notify_all();
    }
    // Hands out the messages in the order written, each once. The condition is checked before
    // waiting, so a message that came before the call is not missed; after 10 seconds without one,
    // a failure is recorded and an empty object returned.
    json Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return taken_ < messages_.size(); })) {
            ADD_FAILURE() << "nothing reached the pipe";
            return json::object();
        }
        return messages_[taken_++];
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<json> messages_;
    std::size_t taken_ = 0;
};

struct EndpointFixture : ::testing::Test {
    // Declared before the endpoint, whose writer uses it, so that it is still there while the
    // endpoint is destroyed.
    FakePipe pipe;
    DevToolsEndpoint endpoint{0, [this](const std::string& text) { pipe.Write(text); }};
    asio::io_context io;

    std::string Path() const {
        const std::string address = endpoint.Address();
        return address.substr(address.find("/devtools/"));
    }
    std::string HostHeader() const { return "127.0.0.1:" + std::to_string(endpoint.Port()); }

    // The status a plain HTTP request gets.
    int Status(const std::string& target, const std::string& host, const char* origin = nullptr) {
        // Each request has its own connection and carries the full set of WebSocket upgrade
        // headers, so the rows differ only in target, Host and Origin.
        tcp::socket socket(io);
        socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(endpoint.Port())});
        http::request<http::empty_body> request{http::verb::get, target, 11};
        request.set(http::field::host, host);
        request.set(http::field::connection, "Upgrade");
        request.set(http::field::upgrade, "websocket");
        request.set(http::field::sec_websocket_version, "13");
        request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
        // A null pointer sends no Origin header at all, unlike the text "null", which is a header
        // value of its own.
        if (origin) request.set(http::field::origin, origin);
        http::write(socket, request);
        beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
        return static_cast<int>(response.result_int());
    }
};

TEST_F(EndpointFixture, RefusesEveryoneWithoutTheTokenTheRightHostAndNoOrigin) {
    const std::string host = HostHeader();
    const std::string token = Path().substr(std::string("/devtools/browser/").size());
    EXPECT_EQ(token.size(), 48u);
    // The first place the token is found lies its own length before the end, so the address ends
    // in it.
    EXPECT_EQ(endpoint.Address().find(token), endpoint.Address().size() - token.size());
    EXPECT_EQ(endpoint.PublicAddress().find(token), std::string::npos);
    struct Row {
        std::string target;
        std::string host;
        const char* origin;
        int status;
    };
    // The token is also tried one character short (47 of 48) and one too long, so neither a prefix
    // nor a longer text may pass. The 404 rows fail on the path; the 403 rows have the right path
    // and fail on Host or Origin.
    const Row rows[] = {
        // No listing and no guessing.
        {"/json/version", host, nullptr, 404},
        {"/json", host, nullptr, 404},
        {"/devtools/browser/", host, nullptr, 404},
        {"/devtools/browser/" + token.substr(0, 47), host, nullptr, 404},
        {"/devtools/browser/" + token + "x", host, nullptr, 404},
        {"/devtools/page/" + token, host, nullptr, 404},
        // A name that someone else's DNS points here, and a web page's socket.
        {Path(), "evil.example:" + std::to_string(endpoint.Port()), nullptr, 403},
        {Path(), "127.0.0.1", nullptr, 403},
        {Path(), host, "http://evil.example", 403},
        {Path(), host, "null", 403},
        // The right door: it opens.
        {Path(), host, nullptr, 101},
        {Path(), "LOCALHOST:" + std::to_string(endpoint.Port()), nullptr, 101},
    };
    // Ten of the twelve rows are refused. Counting them in the loop keeps the comparison with
    // Refused() right when rows are added.
    int refusals = 0;
    for (const Row& row : rows) {
        EXPECT_EQ(Status(row.target, row.host, row.origin), row.status) << row.target << " Host " << row.host;
        if (row.status != 101) ++refusals;
    }
    EXPECT_EQ(endpoint.Refused(), refusals);
}

TEST_F(EndpointFixture, AClientWithTheTokenTalksToTheBrowserThroughItsSession) {
    websocket::stream<tcp::socket> client(io);
    client.next_layer().connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(endpoint.Port())});
    client.handshake(HostHeader(), Path());
    // Written before the browser session exists, so the pipe must show the attach command first.
    client.write(asio::buffer(std::string(R"({"id": 1, "method": "Browser.getVersion"})")));

    const json attach = pipe.Next();
    ASSERT_EQ(attach["method"], "Target.attachToBrowserTarget");
    EXPECT_TRUE(endpoint.FromBrowser({{"id", attach["id"]}, {"result", {{"sessionId", "B1"}}}}));
    const json command = pipe.Next();
    EXPECT_EQ(command["method"], "Browser.getVersion");
    EXPECT_EQ(command["sessionId"], "B1");
    // The simulator's messages stay the simulator's.
    EXPECT_FALSE(endpoint.FromBrowser({{"id", 3}, {"result", json::object()}}));
    EXPECT_TRUE(endpoint.FromBrowser({{"id", command["id"]}, {"sessionId", "B1"}, {"result", {{"product", "C/1"}}}}));

    beast::flat_buffer buffer;
    // Blocks until a message arrives. It must be the answer: had the simulator's id 3 been passed
    // on, that would be read here first.
    client.read(buffer);
    EXPECT_EQ(json::parse(beast::buffers_to_string(buffer.data())), json({{"id", 1}, {"result", {{"product", "C/1"}}}}));

    // The client goes: its browser session is detached.
    client.close(websocket::close_code::normal);
    const json detach = pipe.Next();
    EXPECT_EQ(detach["method"], "Target.detachFromTarget");
    EXPECT_EQ(detach["params"]["sessionId"], "B1");
}

}  // namespace
}  // namespace hostsim
