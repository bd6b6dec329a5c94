#include "tests/support/Alone.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/ScriptedServer.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/HttpProgress.h"
#include "platform/foundation/NetworkTransport.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace foundation;
using testing_support::ScriptedServer;

namespace {

HttpRequest make(HttpMethod method, const QString& url, const Dict& parameters = {}) {
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.parameters = parameters;
    return request;
}

class HttpClientTest : public testing_support::PlatformTest {
  protected:
    struct Outcome {
        bool done = false;
        std::optional<HttpResponse> response;
        std::optional<HttpError> error;
    };

    std::shared_ptr<Outcome> start(const HttpRequest& request) {
        auto outcome = std::make_shared<Outcome>();
        task_ = HttpClient::send(
            request,
            [outcome](const HttpResponse& r) {
                outcome->response = r;
                outcome->done = true;
            },
            [outcome](const HttpError& e) {
                outcome->error = e;
                outcome->done = true;
            });
        return outcome;
    }

    Outcome run(const HttpRequest& request) {
        const auto outcome = start(request);
        EXPECT_FALSE(outcome->done) << "completions never run inside send";
        EXPECT_TRUE(waitFor([&] { return outcome->done; }));
        return *outcome;
    }

    QString url(const char* path) const {
        return QString::fromStdString(server_.baseURL()) + QString::fromUtf8(path);
    }

    ScriptedServer server_;
    std::shared_ptr<HttpTask> task_;
};

TEST_F(HttpClientTest, GetAndDeleteCarryParametersInTheQuery) {
    server_.answer("/v2/list", {200, "{}"});
    for (const HttpMethod method : {HttpMethod::Get, HttpMethod::Delete}) {
        const Outcome outcome = run(
            make(method, url("v2/list?hash=h1"), {{"city", QStringLiteral("济南")}, {"page", 2}}));
        ASSERT_TRUE(outcome.response.has_value());
        EXPECT_EQ(outcome.response->statusCode, 200);
        EXPECT_EQ(outcome.response->body, "{}");
        const auto got = server_.last("/v2/list");
        EXPECT_EQ(got.method, method == HttpMethod::Get ? "GET" : "DELETE");
        EXPECT_EQ(got.rawQuery, "hash=h1&city=%E6%B5%8E%E5%8D%97&page=2");
    }
    EXPECT_EQ(HttpClient::pendingCount(), 0);
}

TEST_F(HttpClientTest, PostAndPutAreFormEncoded) {
    server_.answer("/v2/comment", {200, "ok"});
    for (const HttpMethod method : {HttpMethod::Post, HttpMethod::Put}) {
        const Outcome outcome =
            run(make(method, url("v2/comment"), {{"content", "a%2Bb c"}, {"id", "9"}}));
        ASSERT_TRUE(outcome.response.has_value());
        const auto got = server_.last("/v2/comment");
        EXPECT_EQ(got.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(got.body, "content=a%252Bb%20c&id=9");
        EXPECT_EQ(got.params.find("content")->second, "a%2Bb c");
    }
}

TEST_F(HttpClientTest, MultipartCarriesFieldsAndNamedFiles) {
    server_.answer("/v2/clue", {200, "ok"});
    HttpRequest request =
        make(HttpMethod::Post, url("v2/clue"), {{"title", QStringLiteral("标题")}});
    request.files.push_back(
        {"filedata[]", "20260101120000.jpg", "image/jpg", QByteArray(1000, 'j')});
    request.files.push_back({"filedata[]", "20260101120001.jpg", "image/jpg", QByteArray(10, 'k')});
    ASSERT_TRUE(run(request).response.has_value());
    const auto got = server_.last("/v2/clue");
    ASSERT_EQ(got.files.size(), 3u);  // the text field arrives as a part too
    std::vector<std::string> names;
    for (const auto& [field, part] : got.files) {
        if (!part.filename.empty()) {
            EXPECT_EQ(field, "filedata[]");
            EXPECT_EQ(part.content_type, "image/jpg");
            names.push_back(part.filename + ":" + std::to_string(part.content.size()));
        } else {
            EXPECT_EQ(part.content, "标题");
        }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"20260101120000.jpg:1000", "20260101120001.jpg:10"}));
}

TEST_F(HttpClientTest, AMultipartPostWithoutFilesSendsItsFieldsAsParts) {
    // An entry's new text, a text entry or a tip-off without photos: the server reads parts.
    server_.answer("/v2/live/editdetail", {200, "ok"});
    HttpRequest request = make(HttpMethod::Post, url("v2/live/editdetail"),
                               {{"id", "7"}, {"body", QStringLiteral("新的 a&b")}});
    request.multipart = true;
    ASSERT_TRUE(run(request).response.has_value());
    const auto got = server_.last("/v2/live/editdetail");
    EXPECT_EQ(got.contentType.rfind("multipart/form-data", 0), 0u) << got.contentType;
    std::map<std::string, std::string> parts;
    for (const auto& [field, part] : got.files) {
        EXPECT_TRUE(part.filename.empty());
        parts[field] = part.content;
    }
    EXPECT_EQ(parts, (std::map<std::string, std::string>{{"body", "新的 a&b"}, {"id", "7"}}));
}

TEST_F(HttpClientTest, FailuresCarryThePlatformCodes) {
    server_.answer("/500", {500, "oops"});
    server_.answer("/json", {200, "{}", "application/json"});
    server_.answer("/html", {200, "{}", "text/html;charset=utf-8"});
    Reachability::setOverride(Reachability::Status::WiFi);

    struct Case {
        QString url;
        bool onlyHtml;
        int code;
    };
    const Case cases[] = {
        {url("500"), false, NetworkError::kBadServerResponse},
        {url("json"), true, NetworkError::kCannotDecodeContentData},
        {"http://nosuchhost.invalid/v2/x", false, NetworkError::kCannotFindHost},
        {"not a url", false, NetworkError::kBadURL},
    };
    for (const Case& c : cases) {
        HttpRequest request = make(HttpMethod::Get, c.url);
        request.acceptOnlyTextHtml = c.onlyHtml;
        const Outcome outcome = run(request);
        ASSERT_TRUE(outcome.error.has_value()) << c.url.toStdString();
        EXPECT_EQ(outcome.error->code, c.code) << c.url.toStdString();
    }
    HttpRequest html = make(HttpMethod::Get, url("html"));
    html.acceptOnlyTextHtml = true;
    EXPECT_TRUE(run(html).response.has_value());
}

TEST_F(HttpClientTest, NotConnectedWhenTheDeviceIsOffline) {
    Reachability::setOverride(Reachability::Status::NotReachable);
    const Outcome outcome = run(make(HttpMethod::Get, "http://content.example/v2/version"));
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, NetworkError::kNotConnectedToInternet);
    // Loopback needs no network.
    server_.answer("/v2/version", {200, "{}"});
    EXPECT_TRUE(run(make(HttpMethod::Get, url("v2/version"))).response.has_value());
}

TEST_F(HttpClientTest, TransferTimeOutOnTheRunLoopClockIsTimedOutNotCancelled) {
    server_.answer("/slow", {200, "late", "text/html", 5000});
    HttpRequest request = make(HttpMethod::Get, url("slow"));
    request.timeout = 3.0;
    const auto outcome = start(request);
    ASSERT_TRUE(waitFor([&] { return !server_.received().empty(); }));
    advance(2.9);
    EXPECT_FALSE(outcome->done);
    advance(0.2);
    ASSERT_TRUE(waitFor([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->code, NetworkError::kTimedOut);

    const auto cancelled = start(request);
    task_->cancel();
    ASSERT_TRUE(waitFor([&] { return cancelled->done; }));
    EXPECT_EQ(cancelled->error->code, NetworkError::kCancelled);
}

// A request that decodes its answer has the body read on a worker thread; its completions keep
// the order the answers came in (a small answer does not overtake a big one still being read,
// nor does a failure), and a cancel while the body is read fails it at once, for good.
TEST_F(HttpClientTest, DecodedAnswersKeepTheirOrderAndACancelWhileDecodingWins) {
    server_.answer("/big", {200, "big"});
    server_.answer("/small", {200, "small"});
    server_.answer("/500", {500, "oops"});
    std::atomic<bool> blocked{false};
    std::atomic<bool> released{false};
    std::atomic<bool> onMainThread{false};
    QStringList order;
    QThread* const mainThread = QThread::currentThread();
    const auto send = [&](const char* path, bool blocks) {
        HttpRequest request = make(HttpMethod::Get, url(path));
        request.decode = [&, blocks](const QByteArray& body) {
            if (QThread::currentThread() == mainThread) onMainThread = true;
            if (blocks) {
                blocked = true;
                while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return QVariant(QString::fromLatin1(body).toUpper());
        };
        return HttpClient::send(
            request, [&](const HttpResponse& r) { order << r.decoded.toString(); },
            [&](const HttpError& e) { order << QString::number(e.code); });
    };

    send("big", true);
    ASSERT_TRUE(waitFor([&] { return blocked.load(); }));
    send("small", false);
    send("500", false);
    ASSERT_TRUE(waitFor([&] { return server_.received().size() == 3; }));
    waitFor([] { return false; }, 0.3);  // the later answers come meanwhile
    EXPECT_TRUE(order.isEmpty()) << order.join(u',').toStdString();
    EXPECT_EQ(HttpClient::pendingCount(), 3) << "under way until their completions have run";
    released = true;
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order[0], "BIG");  // the other two may have come in either order
    EXPECT_TRUE(order.contains("SMALL"));
    EXPECT_TRUE(order.contains(QString::number(NetworkError::kBadServerResponse)));

    order.clear();
    blocked = false;
    released = false;
    const auto cancelled = send("big", true);
    ASSERT_TRUE(waitFor([&] { return blocked.load(); }));
    cancelled->cancel();
    EXPECT_EQ(order, QStringList({QString::number(NetworkError::kCancelled)}));
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_EQ(HttpClient::pendingCount(), 0);
    released = true;
    send("small", false);  // delivered after the cancelled one would have been
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, QStringList({QString::number(NetworkError::kCancelled), "SMALL"}));
    EXPECT_FALSE(onMainThread.load());
}

// Each test runs in a process of its own, so the first request here finds the transport's module
// still closed: it waits for the opening, and a cancel meanwhile keeps it from going out.
TEST_F(HttpClientTest, RequestsMadeWhileTheTransportOpensGoOutOnceItIsOpen) {
    server_.answer("/first", {200, "one"});
    server_.answer("/second", {200, "two"});
    const auto cancelled = start(make(HttpMethod::Get, url("first")));
    task_->cancel();
    const auto first = start(make(HttpMethod::Get, url("first")));
    const auto second = start(make(HttpMethod::Get, url("second")));
    ASSERT_TRUE(waitFor([&] { return first->done && second->done; }));
    ASSERT_TRUE(cancelled->error.has_value());
    EXPECT_EQ(cancelled->error->code, NetworkError::kCancelled);
    ASSERT_TRUE(first->response.has_value());
    ASSERT_TRUE(second->response.has_value());
    EXPECT_EQ(first->response->body, "one");
    EXPECT_EQ(second->response->body, "two");
    EXPECT_EQ(server_.received().size(), 2u);
    EXPECT_EQ(HttpClient::pendingCount(), 0);
}

// The launch holds its requests while it draws its first frame: they wait, however long the
// loop runs, and go out in their order once the transport is opened ahead.
TEST_F(HttpClientTest, HeldRequestsGoOutOnceTheTransportIsOpenedAhead) {
    server_.answer("/first", {200, "one"});
    server_.answer("/second", {200, "two"});
    net::holdUntilOpenedAhead();
    const auto first = start(make(HttpMethod::Get, url("first")));
    const auto second = start(make(HttpMethod::Get, url("second")));
    EXPECT_FALSE(waitFor([&] { return first->done || !server_.received().empty(); }, 0.5));
    net::openTransportAhead();
    ASSERT_TRUE(waitFor([&] { return first->done && second->done; }));
    ASSERT_TRUE(first->response.has_value());
    ASSERT_TRUE(second->response.has_value());
    EXPECT_EQ(first->response->body, "one");
    EXPECT_EQ(second->response->body, "two");
    ASSERT_EQ(server_.received().size(), 2u);
    EXPECT_EQ(HttpClient::pendingCount(), 0);
}

TEST_F(HttpClientTest, TheTimeOutCountsFromTheRequestAlsoWhileTheTransportOpens) {
    server_.answer("/slow", {200, "late", "text/html", 3000});
    HttpRequest request = make(HttpMethod::Get, url("slow"));
    request.timeout = 1.0;
    const auto outcome = start(request);
    advance(1.1);
    ASSERT_TRUE(waitFor([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->code, NetworkError::kTimedOut);
}

// A long answer, such as a whole timeline, read and inflated where the transport reads it: the
// body comes whole (deflated on the way or not), its progress on the main thread as it comes,
// never decreasing, up to the whole and never after the completion.
TEST_F(HttpClientTest, LongAnswersComeWholeWithTheirProgressBeforeTheCompletion) {
    QByteArray text;
    for (int i = 0; text.size() < (3 << 20); ++i)
        text += QStringLiteral("{\"id\":\"%1\",\"body\":\"现场\"},").arg(i).toUtf8();
    server_.answer("/plain", {200, text.toStdString(), "application/octet-stream"});
    // The zlib stream of qCompress, without its leading length.
    ScriptedServer::Answer deflated{200, qCompress(text, 1).mid(4).toStdString()};
    deflated.headers = {{"Content-Encoding", "deflate"}};
    server_.answer("/deflated", deflated);
    QThread* const mainThread = QThread::currentThread();
    for (const char* path : {"plain", "deflated"}) {
        struct Step {
            qint64 received;
            qint64 expected;
            bool onMainThread;
            bool afterCompletion;
        };
        std::vector<Step> steps;
        bool completed = false;
        QByteArray body;
        const auto task = sendWithProgress(
            make(HttpMethod::Get, url(path)),
            [&](qint64 received, qint64 expected) {
                steps.push_back(
                    {received, expected, QThread::currentThread() == mainThread, completed});
            },
            [&](const HttpResponse& response) {
                body = response.body;
                completed = true;
            },
            [&](const HttpError&) { completed = true; });
        ASSERT_TRUE(waitFor([&] { return completed; }));
        waitFor([] { return false; }, 0.2);  // nothing comes after the completion
        EXPECT_EQ(body.size(), text.size()) << path;
        EXPECT_TRUE(body == text) << path;
        ASSERT_FALSE(steps.empty()) << path;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_TRUE(steps[i].onMainThread) << path;
            EXPECT_FALSE(steps[i].afterCompletion) << path;
            if (i > 0) {
                EXPECT_GE(steps[i].received, steps[i - 1].received) << path;
            }
        }
        if (std::string(path) == "plain") {
            EXPECT_EQ(steps.back().received, text.size());
            EXPECT_EQ(steps.back().expected, text.size());
        }
    }
    EXPECT_EQ(HttpClient::pendingCount(), 0);
}

// An answer that has come to the transport but that the main thread has not heard yet, its
// thread busy meanwhile: a cancel then still wins, and the answer is dropped.
TEST_F(HttpClientTest, ACancelWinsOverAnAnswerNotHeardYet) {
    server_.answer("/quick", {200, "quick", "text/html", 100});
    const auto outcome = start(make(HttpMethod::Get, url("quick")));
    ASSERT_TRUE(waitFor([&] { return !server_.received().empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the answer arrives meanwhile
    task_->cancel();
    ASSERT_TRUE(outcome->done);
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->code, NetworkError::kCancelled);
    outcome->done = false;
    waitFor([&] { return outcome->done; }, 0.3);
    EXPECT_FALSE(outcome->done) << "one completion only";
    EXPECT_FALSE(outcome->response.has_value());
    EXPECT_EQ(HttpClient::pendingCount(), 0);
}

TEST_F(HttpClientTest, LoopbackHostsAndAddresses) {
    struct Case {
        const char* host;
        bool loopback;
        bool address;
    };
    const Case cases[] = {
        {"localhost", true, false},
        {"LOCALHOST", true, false},
        {"127.0.0.1", true, true},
        {"127.8.9.10", true, true},
        {"::1", true, true},
        {"::ffff:127.0.0.1", true, true},
        {"128.0.0.1", false, true},
        {"10.0.0.1", false, true},
        {"2001:db8::1", false, true},
        {"::ffff:10.0.0.1", false, true},
        {"127.0.0.1.example", false, false},
        {"example.com", false, false},
        {"", false, false},
        {"localhost.example", false, false},
    };
    for (const Case& c : cases) {
        const QString host = QString::fromLatin1(c.host);
        EXPECT_EQ(HttpClient::isLoopbackHost(host), c.loopback) << c.host;
        EXPECT_EQ(HttpClient::isAddress(host), c.address) << c.host;
    }
}

// Threads of this process named `name`.
int threadsNamed(const QByteArray& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
    }
    return count;
}

// When the program ends, as far as its transport has got.
enum class EndAt { BeforeTheOpening, WhileItOpens, WithARequestUnderWay };

class TransportEndTest : public HttpClientTest, public ::testing::WithParamInterface<EndAt> {};

// The transport ends as the program does, whenever that comes: before its module is opened, while
// the module opens on its worker (which would start the transport's thread once open), or with a
// request under way. No thread of it is left to run while the program takes Qt down, and nothing
// is sent any more.
TEST_P(TransportEndTest, NoThreadOfTheTransportIsLeft) {
    if (!testing_support::runAlone()) return;
    switch (GetParam()) {
        case EndAt::BeforeTheOpening:
            net::endTransport();
            net::openTransportAhead();
            break;
        case EndAt::WhileItOpens:
            net::openTransportAhead();
            net::endTransport();
            break;
        case EndAt::WithARequestUnderWay: {
            server_.answer("/slow", {200, "late", "text/html", 3000});
            (void)start(make(HttpMethod::Get, url("slow")));
            ASSERT_TRUE(waitFor([&] { return !server_.received().empty(); }));
            EXPECT_EQ(threadsNamed("transport"), 1);
            net::endTransport();
            break;
        }
    }
    // The module's opening, and what its worker does once it is open, have ended.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60 * 1000));
    (void)waitFor([] { return false; }, 0.1);  // its report reaches the main thread
    EXPECT_EQ(threadsNamed("transport"), 0);
    EXPECT_EQ(net::transport(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moments, TransportEndTest,
                         ::testing::Values(EndAt::BeforeTheOpening, EndAt::WhileItOpens,
                                           EndAt::WithARequestUnderWay),
                         [](const ::testing::TestParamInfo<EndAt>& info) {
                             switch (info.param) {
                                 case EndAt::BeforeTheOpening:
                                     return "BeforeTheOpening";
                                 case EndAt::WhileItOpens:
                                     return "WhileItOpens";
                                 case EndAt::WithARequestUnderWay:
                                     return "WithARequestUnderWay";
                             }
                             return "";
                         });

}  // namespace
