/*
 * Sends ApiRequests to a scripted local server and checks what comes of the answers: which
 * completion runs, what is toasted or logged, and whether the stored login token changes. A test
 * scripts the server's answer first, then sends through the fixture, which collects the
 * completions in a shared Result. It then compares that Result with the request the server
 * received and with the toasts and log lines gathered so far. Those gather over a whole test, so
 * loops over several cases clear them before each case.
 */
#include "tests/support/AppTest.h"

#include "common/ApiRequest.h"

using namespace foundation;
using common::ApiRequest;
using common::FailureForm;
using common::Helper;
using testing_support::ScriptedServer;

namespace {

class ApiRequestTest : public testing_support::AppTest {
  protected:
    // The fields are optional so that a completion that never ran can be told from one that ran
    // with an empty value.
    struct Result {
        bool done = false;
        std::optional<QVariant> data;     // status 1
        std::optional<QVariant> refused;  // any other status
        std::optional<int> failedWith;    // transport failure code
    };

    // Sends and waits until one of the completions has run.
    std::shared_ptr<Result> send(ApiRequest request, bool customRefusal = false) {
        // The completions share ownership of the result, so one that runs after a wait has given
        // up still writes to live memory.
        auto result = std::make_shared<Result>();
        request.onSuccess([result](const QVariant& data, const Dict&) {
            result->data = data;
            result->done = true;
        });
        // Set only on request, because a refusal handler takes the place of the toast that some
        // tests look for.
        if (customRefusal) {
            request.onRefused([result](const QVariant& data, const Dict&) {
                result->refused = data;
                result->done = true;
            });
        }
        request.onFailure([result](const HttpError& error) {
            result->failedWith = error.code;
            result->done = true;
        });
        request.send();
        return result;
    }

    // Sends, then waits for a completion or for no request to be pending. The second condition is
    // needed for a refusal without a handler, which leaves done false. It uses EXPECT because
    // gtest's ASSERT can't be used in a function that returns a value.
    std::shared_ptr<Result> sendAndWait(ApiRequest request, bool customRefusal = false) {
        auto result = send(std::move(request), customRefusal);
        // Refusals without a handler only toast; wait for the request to end instead.
        EXPECT_TRUE(waitFor([&] { return result->done || HttpClient::pendingCount() == 0; }));
        return result;
    }
};

// The same answer with status 1 and with status "1" must both reach the success completion, and
// neither may raise a toast.
TEST_F(ApiRequestTest, StatusAsNumberOrTextCountsAsSuccess) {
    for (const char* body :
         {R"({"status":1,"data":{"has":2}})", R"({"status":"1","data":{"has":2}})"}) {
        server_.answer("/v2/msg/hasunread", {200, body});
        const auto result = sendAndWait(ApiRequest(HttpMethod::Get, "msg/hasunread"));
        ASSERT_TRUE(result->data.has_value()) << body;
        EXPECT_EQ(readInteger(result->data->toMap(), "has"), 2);
    }
    EXPECT_TRUE(toasts_.empty());
}

// The server offers h2 while h1 is stored. A plain request and one marked keepStoredToken() leave
// h1 in place; only the later request, which sends the token without that mark, stores h2.
TEST_F(ApiRequestTest, SuccessRenewsTheTokenOnlyForRequestsThatIdentifiedTheUser) {
    logIn({{"id", "7"}, {"hash", "h1"}, {"nickname", "n"}});
    server_.answer("/v2/favorite", {200, R"({"status":1,"hash":"h2","data":"ok"})"});

    sendAndWait(ApiRequest(HttpMethod::Get, "favorite"));  // public: not read for "hash"
    EXPECT_EQ(Helper::verificationIsLogin(), "h1");
    sendAndWait(ApiRequest(HttpMethod::Get, "favorite").hashAsParameter().keepStoredToken());
    EXPECT_EQ(Helper::verificationIsLogin(), "h1");
    EXPECT_EQ(server_.last("/v2/favorite").params.find("hash")->second, "h1");

    // Even for a POST the token travels in the query here, so the raw query is checked and not the
    // parameters.
    sendAndWait(ApiRequest(HttpMethod::Post, "favorite").hashInPath());
    EXPECT_EQ(server_.last("/v2/favorite").rawQuery, "hash=h1");
    EXPECT_EQ(Helper::verificationIsLogin(), "h2");
    EXPECT_EQ(readString(storedUser(), "nickname"), "n");  // the rest of the record stays

    server_.answer("/v2/favorite", {200, R"({"status":1,"hash":"","data":"ok"})"});
    // Sending h2 shows that the renewed token is the one used from now on.
    sendAndWait(ApiRequest(HttpMethod::Get, "favorite").hashAsParameter());
    EXPECT_EQ(server_.last("/v2/favorite").params.find("hash")->second, "h2");
    EXPECT_EQ(Helper::verificationIsLogin(), "h2");  // an empty hash keeps the stored one
}

TEST_F(ApiRequestTest, ALateAnswerAfterLogoutDoesNotLogTheUserBackIn) {
    logIn({{"id", "7"}, {"hash", "h1"}});
    server_.answer("/v2/article/like",
                   {200, R"({"status":1,"hash":"h2","data":"ok"})", "text/html", 300});
    const auto result = send(ApiRequest(HttpMethod::Put, "article/like").hashInPath());
    // The request must have reached the server with the old token before the record is blanked;
    // otherwise this would test a request sent after logout.
    ASSERT_TRUE(waitFor([&] { return !server_.received().empty(); }));
    // Logging in with blank fields stands for the logout: the stored token becomes empty while the
    // answer carrying h2 is still held back.
    logIn({{"phone", ""},
           {"avatar", ""},
           {"nickname", ""},
           {"hash", ""},
           {"sex", ""},
           {"birthday", ""}});
    ASSERT_TRUE(waitFor([&] { return result->done; }));
    // The completion still gets its data; only the token in the answer is dropped.
    EXPECT_TRUE(result->data.has_value());
    EXPECT_EQ(Helper::verificationIsLogin(), "");
}

// Only the built URL is checked; nothing is sent. Unescaped, "+" could read as a space, "&" would
// start another field and "#" would cut off the rest as a fragment.
TEST_F(ApiRequestTest, TheTokenInThePathIsEscapedAsAQueryValue) {
    logIn({{"hash", "a+b&c#d"}});
    EXPECT_EQ(ApiRequest(HttpMethod::Get, "msg/hasunread").hashInPath().url(),
              QString::fromStdString(server_.baseURL()) + "v2/msg/hasunread?hash=a%2Bb%26c%23d");
    // A path with a query of its own gets the token as one more field.
    EXPECT_EQ(ApiRequest(HttpMethod::Put, "msg?id=7").hashInPath().url(),
              QString::fromStdString(server_.baseURL()) + "v2/msg?id=7&hash=a%2Bb%26c%23d");
}

// Whatever lacks a status of 1 is no success, including an answer without a status, one that isn't
// JSON and a bare array. A toast appears only where "data" is text; an object there gives none.
TEST_F(ApiRequestTest, RefusalShowsDataAsAToastWhenItIsText) {
    struct Case {
        const char* body;
        const char* toast;  // nullptr: no toast
    };
    const Case cases[] = {
        {R"({"status":0,"data":"用户hash不匹配"})", "用户hash不匹配"},
        {R"({"status":"0","data":"参数错误"})", "参数错误"},
        {R"({"status":0,"data":{"msg":"x"}})", nullptr},
        {R"({"data":"no status"})", "no status"},
        {"<html>not json</html>", nullptr},
        {R"([1,2])", nullptr},
    };
    for (const Case& c : cases) {
        toasts_.clear();
        server_.answer("/v2/comment", {200, c.body});
        const auto result = sendAndWait(ApiRequest(HttpMethod::Get, "comment"));
        EXPECT_FALSE(result->data.has_value()) << c.body;
        if (c.toast == nullptr) {
            EXPECT_TRUE(toasts_.empty()) << c.body;
        } else {
            ASSERT_EQ(toasts_.size(), 1u) << c.body;
            EXPECT_EQ(toasts_[0].text, QString::fromUtf8(c.toast));
            EXPECT_DOUBLE_EQ(toasts_[0].seconds, 1.5);
        }
    }
    // The first case again, now with a refusal handler: the handler gets the text and no toast is
    // shown.
    server_.answer("/v2/comment", {200, R"({"status":0,"data":"用户hash不匹配"})"});
    toasts_.clear();
    const auto own = sendAndWait(ApiRequest(HttpMethod::Get, "comment"), true);
    EXPECT_EQ(own->refused->toString(), QStringLiteral("用户hash不匹配"));
    EXPECT_TRUE(toasts_.empty());
}

// Each case sets the reachability and the failure form, then checks toast and log separately. The
// failure completion must run in every case, even the silent one.
TEST_F(ApiRequestTest, TransportFailuresTakeTheirForm) {
    server_.answer("/v2/broken", {500, "oops"});
    server_.answer("/v2/slow", {200, "{}", "text/html", 3000});
    struct Case {
        const char* name;
        QString url;
        // With no value the override is lifted, as for the server error, which needs no forced
        // state.
        std::optional<Reachability::Status> reachability;
        FailureForm form;
        const char* toast;
        bool logs;
    };
    const QString base = QString::fromStdString(server_.baseURL());
    // Under the same form the reachability picks the text: NotReachable gives the message about
    // the connection, WiFi with an unknown host the general one. A 500 from the server is logged
    // but not toasted.
    const Case cases[] = {
        {"offline", "http://content.example/v2/x", Reachability::Status::NotReachable,
         FailureForm::NetworkErrorToast, "网络无法连接，请连接后重试", true},
        {"no host", "http://nosuchhost.invalid/v2/x", Reachability::Status::WiFi,
         FailureForm::NetworkErrorToast, "获取数据失败", true},
        {"server error", base + "v2/broken", std::nullopt, FailureForm::NetworkErrorToast, nullptr,
         true},
        {"log only", "http://nosuchhost.invalid/v2/x", Reachability::Status::WiFi,
         FailureForm::LogOnly, nullptr, true},
        {"silent", "http://nosuchhost.invalid/v2/x", Reachability::Status::WiFi,
         FailureForm::Silent, nullptr, false},
        {"toast without log", "http://content.example/v2/x", Reachability::Status::NotReachable,
         FailureForm::ToastWithoutLog, "网络无法连接，请连接后重试", false},
    };
    for (const Case& c : cases) {
        toasts_.clear();
        logLines_.clear();
        Reachability::setOverride(c.reachability);
        const auto result =
            sendAndWait(ApiRequest(HttpMethod::Get, "").absoluteURL(c.url).failureForm(c.form));
        EXPECT_TRUE(result->failedWith.has_value()) << c.name;
        if (c.toast == nullptr) {
            EXPECT_TRUE(toasts_.empty()) << c.name;
        } else {
            ASSERT_EQ(toasts_.size(), 1u) << c.name;
            EXPECT_EQ(toasts_[0].text, QString::fromUtf8(c.toast)) << c.name;
            EXPECT_DOUBLE_EQ(toasts_[0].seconds, 2.0) << c.name;
        }
        EXPECT_EQ(logged("error:"), c.logs) << c.name;
    }

    // Timed out: the transfer time-out runs on the run loop's clock.
    toasts_.clear();
    Reachability::setOverride(std::nullopt);
    // Waiting until the server has the request makes sure the time-out strikes one in flight.
    // Advancing the clock by 5.1 s then passes the 5 s limit without a real wait of that length.
    const auto slow = send(ApiRequest(HttpMethod::Get, "slow").timeout(5));
    ASSERT_TRUE(waitFor([&] { return server_.last("/v2/slow").path == "/v2/slow"; }));
    advance(5.1);
    ASSERT_TRUE(waitFor([&] { return slow->done; }));
    EXPECT_EQ(slow->failedWith, NetworkError::kTimedOut);
    ASSERT_EQ(toasts_.size(), 1u);
    EXPECT_EQ(toasts_[0].text, QStringLiteral("当前网络不稳定"));
}

// The value the server holds is still escaped: "+" is %2B, a space %20, "%" itself %25, and each
// Chinese character three UTF-8 bytes. Decoding it once must give back the typed text.
TEST_F(ApiRequestTest, FreeTextTravelsEscapedAndReadsBackUnchanged) {
    server_.answer("/v2/comment", {200, R"({"status":1,"data":"ok"})"});
    const QString typed = QStringLiteral("1+1 & 你好 100%");
    sendAndWait(
        ApiRequest(HttpMethod::Post, "comment").param("content", Helper::encodeFreeText(typed)));
    const std::string field = server_.last("/v2/comment").params.find("content")->second;
    EXPECT_EQ(field, "1%2B1%20%26%20%E4%BD%A0%E5%A5%BD%20100%25");
    EXPECT_EQ(Helper::decodeFromPercentEscapeString(QString::fromStdString(field)), typed);
}

}  // namespace
