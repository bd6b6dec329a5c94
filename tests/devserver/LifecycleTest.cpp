// Starting, restarting and stopping the development server.

#include "TestServer.h"

#include "devserver/Store.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
    TestServer server(TestServer::Options{.headerFaults = true});
    auto idle = server.client();
    idle.set_keep_alive(true);
    ASSERT_TRUE(idle.Get("/v2/version"));
    auto pending = std::async(std::launch::async, [&server] {
        return server.client().Get("/v2/version", {{"X-Dev-Fault", "slow:60000"}});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto started = Clock::now();
    server.stop();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));  // the delay is 60 s
    pending.wait();
}

// The server program beside another on the same machine: with "--port 0" and no heartbeat port
// given, each takes free ports for both hosts, and "--print-settings" names the ones taken.
TEST(DevServerLifecycle, TwoProgramsOnFreePortsRunSideBySide) {
    const std::filesystem::path program =
        std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "devserver" /
        "zovelle-devserver";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    struct Running {
        TempDir dir;
        FILE* output = nullptr;
        pid_t pid = 0;
        int port = 0;
        int heartbeat = 0;
        ~Running() {
            if (pid > 0) kill(pid, SIGTERM);
            if (output != nullptr) pclose(output);
        }
    };
    std::vector<std::unique_ptr<Running>> servers;
    for (int i = 0; i < 2; ++i) {
        auto server = std::make_unique<Running>();
        // The shell names the server's process first, then passes on what it prints.
        const std::string command = "timeout 60 " + program.string() + " --port 0 --data-dir " +
                                    server->dir.path().string() + " --print-settings " +
                                    (server->dir.path() / "client.json").string() +
                                    " & echo \"pid $!\"; wait";
        server->output = popen(command.c_str(), "r");
        ASSERT_NE(server->output, nullptr);
        char line[200];
        while (server->port == 0 && std::fgets(line, sizeof line, server->output) != nullptr) {
            std::sscanf(line, "pid %d", &server->pid);
            std::sscanf(line, "heartbeat on 127.0.0.1:%d", &server->heartbeat);
            std::sscanf(line, "listening on 127.0.0.1:%d", &server->port);
        }
        ASSERT_GT(server->port, 0) << "server " << i << " did not start";
        ASSERT_GT(server->heartbeat, 0);
        EXPECT_NE(server->heartbeat, 9091);
        std::ifstream settings(server->dir.path() / "client.json");
        EXPECT_EQ(nlohmann::json::parse(settings)["heartbeatPort"], server->heartbeat);
        servers.push_back(std::move(server));
    }
    EXPECT_NE(servers[0]->heartbeat, servers[1]->heartbeat);
    for (const auto& server : servers) {
        httplib::Client client("127.0.0.1", server->port);
        const auto answer = client.Get("/v2/version?version=1.0.0&platform=ios");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
}

}  // namespace
}  // namespace devserver::testing
