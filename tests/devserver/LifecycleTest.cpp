// Starting, restarting and stopping the development server.

#include "TestServer.h"

#include "devserver/Store.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace devserver::testing {
namespace {

using Clock = std::chrono::steady_clock;

TEST(DevServerLifecycle, StateSurvivesARestartWithoutLoadingTheSamplesAgain) {
    const TempDir dir;
    std::string hash;
    {
        const TestServer earlier(dir.path());
        hash = earlier.login("13800000001");
    }
    const TestServer later(dir.path());
    EXPECT_EQ(later.get("user/checkhash?hash=" + hash)["status"], 1);
    EXPECT_EQ(later.get("article/list?catid=0&page=3")["data"].size(), 10u);
}

// A database made before a setting existed gets it from the samples at the next start; values
// already there stay as they are.
TEST(DevServerLifecycle, ARestartAddsNewSettingsAndKeepsChangedOnes) {
    const TempDir dir;
    const std::string path = (dir.path() / "devserver.sqlite").string();
    {
        Store earlier(path, ZOVELLE_DEVSERVER_SAMPLE_DIR);
        earlier.setSetting("tokenKey", "0000000000000000");
        earlier.withDatabase(
            [](sqlite3* db) { executeSql(db, "DELETE FROM settings WHERE key = 'ad'"); });
        ASSERT_EQ(earlier.setting("ad"), "");
    }
    Store later(path, ZOVELLE_DEVSERVER_SAMPLE_DIR);
    EXPECT_NE(later.setting("ad").find("img"), std::string::npos);
    EXPECT_EQ(later.setting("tokenKey"), "0000000000000000");
}

TEST(DevServerLifecycle, ABusyPortIsRefused) {
    const TestServer running;
    const TempDir dir;
    DevServer second(dir.path().string());
    EXPECT_THROW((void)second.start(running.port()), std::runtime_error);
}

// The client keeps connections open between requests; neither they nor a delayed answer may
// hold up stop().
TEST(DevServerLifecycle, StopEndsDelayedAnswersAndIdleConnectionsAtOnce) {
    TestServer server;
    auto idle = server.client();
    idle.set_keep_alive(true);
    ASSERT_TRUE(idle.Get("/v2/version"));
    auto pending = std::async(std::launch::async, [&server] {
        return server.client().Get("/v2/version", {{"X-Dev-Fault", "slow:60000"}});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto started = Clock::now();
    server.stop();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    pending.wait();
}

}  // namespace
}  // namespace devserver::testing
