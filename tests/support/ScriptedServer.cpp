/*
 * Runs an HTTP server on a loopback port and a thread of its own, records what arrives and replies
 * with what the test scripted for the path. The registered methods share one handler, which stores
 * the record and copies the scripted answer under the mutex that the test's calls also take, then
 * builds the response outside it. Stopping goes through a flag and a condition variable on that
 * same mutex, so a delayed answer does not hold the shutdown up.
 */
#include "tests/support/ScriptedServer.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace testing_support {

ScriptedServer::ScriptedServer() {
    server_.set_tcp_nodelay(true);
    // One request per connection, so that stopping does not wait for idle keep-alive clients.
    server_.set_keep_alive_max_count(1);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        handle(req, res);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The constructor waits for the server to run because stop() has no effect before that, and
    // the destructor's join() would then hang.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedServer::~ScriptedServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, or a handler just about to sleep could miss the notification and
        // sit out its delay.
        stopped_ = true;
    }
    stopping_.notify_all();
    server_.stop();
    thread_.join();
}

void ScriptedServer::answer(const std::string& path, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(answer);
}

std::string ScriptedServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::vector<ScriptedServer::Received> ScriptedServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int ScriptedServer::count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                          [&](const Received& r) { return r.path == path; }));
}

ScriptedServer::Received ScriptedServer::last(const std::string& path) const {
    std::lock_guard lock(mutex_);
    for (auto it = received_.rbegin(); it != received_.rend(); ++it) {
        if (it->path == path) return *it;
    }
    return {};
}

void ScriptedServer::handle(const httplib::Request& request, httplib::Response& response) {
    Received record;
    record.method = request.method;
    record.path = request.path;
    const auto question = request.target.find('?');
    // For "/list?q=a%20b" rawQuery is "q=a%20b", while params hold the decoded "a b".
    if (question != std::string::npos) record.rawQuery = request.target.substr(question + 1);
    record.params.insert(request.params.begin(), request.params.end());
    record.body = request.body;
    record.contentType = request.get_header_value("Content-Type");
    for (const auto& [name, part] : request.files) {
        record.files.emplace_back(name, part);
        // A multipart text part is a form field like an encoded one.
        if (part.filename.empty()) record.params.emplace(name, part.content);
    }

    Answer answer;
    bool scripted = false;
    {
        std::unique_lock lock(mutex_);
        // Recorded before any delay, so count() sees a request whose answer is still held back.
        received_.push_back(record);
        const auto it = answers_.find(request.path);
        if (it != answers_.end()) {
            // A copy, since the wait below releases the mutex and answer() may replace the entry
            // meanwhile.
            answer = it->second;
            scripted = true;
        }
        if (scripted && answer.delayMs > 0) {
            stopping_.wait_for(lock, std::chrono::milliseconds(answer.delayMs),
                               [this] { return stopped_; });
        }
    }
    if (!scripted) {
        response.status = 404;
        response.set_content("not found", "text/plain");
        return;
    }
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    if (response.has_header("Content-Encoding")) {
        // Sent as it is: the library compresses a text body for a peer that takes it, once more.
        auto body = std::make_shared<const std::string>(std::move(answer.body));
        // The library calls the provider after this handler has returned, so the lambda shares
        // ownership of the body.
        response.set_content_provider(
            body->size(), answer.contentType,
            [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(body->data() + offset, std::min(length, body->size() - offset));
            });
    } else {
        response.set_content(answer.body, answer.contentType.c_str());
    }
    // The mutex is free here, so the callback may call answer() or received() without deadlock.
    if (answer.leaving) answer.leaving();
}

}  // namespace testing_support
