#pragma once
// An HTTP server on 127.0.0.1 for tests, on its own thread, answering each path as the test
// scripts it and recording every request it received.

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

class ScriptedServer {
  public:
    struct Answer {
        int status = 200;
        std::string body;
        std::string contentType = "text/html; charset=utf-8";
        int delayMs = 0;  ///< wait before answering (ends early when the server stops)
        /// More headers of the answer. With a Content-Encoding, the body goes as it is (compressed
        /// by the test), otherwise the library compresses a text body for a peer that takes it.
        std::vector<std::pair<std::string, std::string>> headers = {};
        /// Runs on the server's thread as the answer goes out.
        std::function<void()> leaving = {};
    };

    struct Received {
        std::string method;
        std::string path;
        std::string rawQuery;  ///< the query exactly as sent
        /// Query and form fields, decoded (encoded forms and multipart text parts alike).
        std::multimap<std::string, std::string> params;
        std::string body;
        std::string contentType;
        std::vector<std::pair<std::string, httplib::MultipartFormData>> files;
    };

    ScriptedServer();
    ~ScriptedServer();

    /// The answer for a path (any method); unscripted paths answer 404.
    void answer(const std::string& path, Answer answer);
    /// The base URL, "http://127.0.0.1:<port>/".
    [[nodiscard]] std::string baseURL() const;
    [[nodiscard]] int port() const { return port_; }
    /// Every request so far, in arrival order.
    [[nodiscard]] std::vector<Received> received() const;
    /// How many requests to a path have come so far.
    [[nodiscard]] int count(const std::string& path) const;
    /// The last request to a path; an empty record when none came.
    [[nodiscard]] Received last(const std::string& path) const;

  private:
    void handle(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    std::map<std::string, Answer> answers_;
    std::vector<Received> received_;
};

}  // namespace testing_support
