#pragma once

#include "devserver/DevServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace devserver::testing {

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A picture of `width` by `height` pixels encoded as `format` ("PNG", "JPEG").
[[nodiscard]] std::string encodedPicture(int width, int height, const char* format);
// A PNG header that claims a size and holds no picture.
[[nodiscard]] std::string pngHeaderClaiming(std::uint32_t width, std::uint32_t height);
// Whether the ffmpeg command line, which the server decodes uploads with, is installed.
[[nodiscard]] bool haveFfmpeg();

// The multipart form of a tip-off (boundary "zzbound") by the sample reader, with `text` as its
// body and `photos` as its "filedata[]" files, for requests sent as raw bytes.
[[nodiscard]] std::string tipOffForm(const std::string& text,
                                     const std::vector<std::string>& photos = {});

// A plain TCP connection to 127.0.0.1:`port` whose reads give up after `receiveTimeout`, for
// requests the HTTP client would not send; -1 when it cannot connect. The caller closes it.
[[nodiscard]] int connectRaw(int port, std::chrono::seconds receiveTimeout);

// A DevServer on a free loopback port with a fresh data directory, removed afterwards, and
// short-hands to call it.
class TestServer {
  public:
    // How a test's server is started, beyond a fresh data directory.
    struct Options {
        bool headerFaults = false;  // honours the fault header (DevServer::setHeaderFaults)
    };

    TestServer();
    explicit TestServer(Options options);
    // Starts on an existing data directory, which is left in place.
    explicit TestServer(std::filesystem::path dataDir);
    ~TestServer();

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] const std::filesystem::path& dataDir() const { return dataDir_; }
    [[nodiscard]] int heartbeatPort() const { return server_.heartbeatPort(); }
    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] httplib::Client client() const;
    [[nodiscard]] std::string foreignOrigin() const { return server_.foreignOrigin(); }

    void stop() { server_.stop(); }

    // GET/POST of an envelope endpoint ("/v2/" + path); gives the parsed body, or a discarded
    // value when the answer is missing or not JSON.
    [[nodiscard]] nlohmann::json get(const std::string& path) const;
    [[nodiscard]] nlohmann::json post(const std::string& path, const httplib::Params& form) const;

    // The first column of the rows a statement gives on the server's database, as text (NULL as
    // ""); a statement that fails fails the test.
    [[nodiscard]] std::vector<std::string> query(const std::string& statement) const;

    // Logs the sample user `phone` in and returns the session hash.
    [[nodiscard]] std::string login(const std::string& phone) const;

  private:
    std::optional<TempDir> ownDir_;
    std::filesystem::path dataDir_;
    DevServer server_;
    int port_ = 0;
};

// The parsed body of an answer (a discarded value when it is missing or not JSON); a renewed
// session hash in it replaces `hash`, as the client keeps its session.
[[nodiscard]] nlohmann::json keepingHash(const httplib::Result& result, std::string& hash);

}  // namespace devserver::testing
