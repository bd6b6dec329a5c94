// The fault switch of the development server: per-request header and control endpoint.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace devserver::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Runs each fault through the request header on a server started with header faults on, and checks
// the HTTP status, the shape of the body and the time taken.
TEST(DevServerFault, HeaderFaultShapesTheAnswer) {
    const TestServer server(TestServer::Options{.headerFaults = true});
    const std::string hash = server.login("13800000001");
    const struct {
        const char* fault;
        std::string path;
        int httpStatus;  // 0: the connection closes without an answer
        // JSON compares the text "1" and the number 1 as different, which is how the "textstatus"
        // rows are told from normal answers.
        json status;     // discarded: the body is not JSON
        // Only a lower bound, so a slow machine cannot fail the test; the rows with {} expect no
        // delay.
        std::chrono::milliseconds atLeast;
    } cases[] = {
        {"slow:300", "version", 200, 1, std::chrono::milliseconds(300)},
        {"500", "version", 500, json::value_t::discarded, {}},
        {"notjson", "version", 200, json::value_t::discarded, {}},
        {"textstatus", "version", 200, "1", {}},
        {"textstatus", "user/checkhash?hash=stale", 200, "0", {}},
        {"hangup", "article/list?page=1&catid=0", 0, json::value_t::discarded, {}},
        {"hangup", "msg/hasunread?hash=" + hash, 0, json::value_t::discarded, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " on " + c.path);
        const auto started = Clock::now();
        const auto result = server.client().Get("/v2/" + c.path, {{"X-Dev-Fault", c.fault}});
        EXPECT_GE(Clock::now() - started, c.atLeast);
        if (c.httpStatus == 0) {
            // The message reads the result only when the check fails, which is when there is one.
            // With no answer there is nothing more to look at, hence the continue.
            EXPECT_FALSE(result) << result->status;
            continue;
        }
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.httpStatus);
        // Parsing without exceptions turns a broken body into a discarded value, which is no
        // object.
        const json body = json::parse(result->body, nullptr, false);
        if (c.status.is_discarded()) {
            EXPECT_FALSE(body.is_object()) << result->body;
        } else {
            ASSERT_TRUE(body.is_object()) << result->body;
            EXPECT_EQ(body["status"], c.status);
        }
    }
    // The client never received a new hash from the hung-up request, so the one from the login
    // must still be good.
    EXPECT_EQ(server.get("msg/hasunread?hash=" + hash)["status"], 1)
        << "a hung-up request leaves the session alone";
}

// A server not started for header faults answers a request that names one as any other, so
// that no caller can delay, fail or hang up answers with a header.
TEST(DevServerFault, HeaderFaultsNeedAServerStartedForThem) {
    const TestServer server;
    for (const char* fault : {"500", "notjson", "textstatus", "hangup", "slow:60000", "slow"}) {
        SCOPED_TRACE(fault);
        const auto result = server.client().Get("/v2/version", {{"X-Dev-Fault", fault}});
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200);
        // The whole body is compared, so a fault that changed only the type of "status" would
        // show.
        EXPECT_EQ(json::parse(result->body, nullptr, false),
                  (json{{"status", 1}, {"data", {{"version", "1.0.0"}}}}))
            << result->body;
    }
}

// Sets faults through /dev/fault, which works here on a server started without header faults.
TEST(DevServerFault, ControlledFaultsFollowPathAndCount) {
    const TestServer server;
    auto client = server.client();
    // 0 stands for a request that got no answer.
    const auto status = [&](const std::string& path) {
        const auto result = client.Get("/v2/" + path);
        return result ? result->status : 0;
    };
    const auto setFault = [&](const std::string& body) {
        return client.Post("/dev/fault", body, "application/json")->status;
    };

    // Only requests to the named path use up the count: the "version" request in between leaves
    // the second fault for the list.
    ASSERT_EQ(setFault(R"({"path": "article/list", "fault": "500", "count": 2})"), 200);
    EXPECT_EQ(status("article/list?page=1&catid=0"), 500);
    EXPECT_EQ(status("version"), 200) << "other paths are left alone";
    EXPECT_EQ(status("article/list?page=1&catid=0"), 500);
    EXPECT_EQ(status("article/list?page=1&catid=0"), 200) << "the count is used up";

    // The two faults stand side by side, the second not replacing the first. The "*" covers paths
    // that have no fault of their own, and without a count it lasts until it is cleared.
    ASSERT_EQ(setFault(R"({"path": "*", "fault": "500"})"), 200);
    ASSERT_EQ(setFault(R"({"path": "slide", "fault": "textstatus"})"), 200);
    EXPECT_EQ(status("version"), 500);
    EXPECT_EQ(status("version"), 500) << "no count: every answer";
    EXPECT_EQ(json::parse(client.Get("/v2/slide?catid=0")->body)["status"], "1")
        << "the path's own fault wins over \"*\"";

    // A single DELETE clears both, the one for "*" and the one for the slides.
    ASSERT_EQ(client.Delete("/dev/fault")->status, 200);
    EXPECT_EQ(status("version"), 200);
    EXPECT_EQ(json::parse(client.Get("/v2/slide?catid=0")->body)["status"], 1);
}

TEST(DevServerFault, BadFaultsAreRefused) {
    const TestServer server(TestServer::Options{.headerFaults = true});
    auto client = server.client();
    // The control endpoint answers 400 to a body that is no JSON, a missing or empty path, an
    // unknown fault, a delay that is no number and a count of 0.
    for (const char* body :
         {"not json", R"({"fault": "500"})", R"({"path": "", "fault": "500"})",
          R"({"path": "version", "fault": "slow:soon"})", R"({"path": "version", "fault": "404"})",
          R"({"path": "version", "fault": "500", "count": 0})"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(client.Post("/dev/fault", body, "application/json")->status, 400);
    }
    // "slow" needs its milliseconds, as in "slow:300". A server that accepts header faults refuses
    // the request, while one that does not ignores the same header.
    EXPECT_EQ(client.Get("/v2/version", {{"X-Dev-Fault", "slow"}})->status, 400);
    // Shows that none of the refused bodies left a fault behind for "version".
    EXPECT_EQ(client.Get("/v2/version")->status, 200) << "no fault was set";
}

}  // namespace
}  // namespace devserver::testing
