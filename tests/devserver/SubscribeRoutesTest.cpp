// Subscriptions on the development server: adding keeps the user's order, a new order is taken
// only when it names every subscribed column once, the feed follows the order with at most four
// items a column, and one user's changes never reach another's.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Carries one user's session from call to call: the constructor logs in, and any later answer that
// holds a hash replaces the one sent next. Calls through one object therefore have to run one
// after another, and the server must outlive it, since only a reference is kept.
class Subscriber {
  public:
    Subscriber(const TestServer& server, const std::string& phone)
        : server_(server), hash_(server.login(phone)) {}

    json call(const std::string& method, const std::string& path, const std::string& body = {}) {
        auto client = server_.client();
        // The hash joins whatever query the path has: "subscribe" becomes
        // "/v2/subscribe?hash=...", and "subscribe?catid=8" becomes
        // "/v2/subscribe?catid=8&hash=...".
        const std::string target =
            "/v2/" + path + (path.find('?') == std::string::npos ? "?" : "&") + "hash=" + hash_;
        const char* form = "application/x-www-form-urlencoded";
        const auto result = method == "GET"    ? client.Get(target)
                            : method == "PUT"  ? client.Put(target, body, form)
                            : method == "POST" ? client.Post(target, body, form)
                                               : client.Delete(target);
        // Without an answer the result is null, whose "status" equals neither 1 nor 0, so a status
        // check on it fails whichever it expects.
        if (!result) return json();
        json answer = json::parse(result->body, nullptr, false);
        if (answer.is_object() && answer.contains("hash")) hash_ = answer["hash"];
        return answer;
    }

    // Gives the ids in the order the server lists them, so comparing the result checks order as
    // well as membership.
    std::vector<std::string> subscribed() {
        std::vector<std::string> catids;
        const json answer = call("GET", "subscribe");
        for (const auto& column : answer["data"])
            catids.push_back(column.at("catid").get<std::string>());
        return catids;
    }

  private:
    const TestServer& server_;
    std::string hash_;
};

TEST(DevServerSubscribe, OrderIsKeptAndOnlyAWholeOrderReplacesIt) {
    const TestServer server;
    Subscriber user(server, "13800000001");
    Subscriber other(server, "13800000002");
    // Neither ascending nor descending, so a server that sorted the columns would not pass for one
    // that keeps the order of adding.
    for (const char* catid : {"8", "0", "4"})
        EXPECT_EQ(user.call("PUT", "subscribe", std::string("catid=") + catid)["status"], 1);
    EXPECT_EQ(user.call("PUT", "subscribe", "catid=0")["status"], 1);  // again: stays in place
    EXPECT_EQ(user.call("PUT", "subscribe", "catid=nope")["status"], 0);
    EXPECT_EQ(user.subscribed(), (std::vector<std::string>{"8", "0", "4"}));

    // A partial order, a repeated column or a column not subscribed changes nothing.
    for (const char* body : {"catid[]=4&catid[]=8", "catid[]=4&catid[]=4&catid[]=8",
                             "catid[]=4&catid[]=8&catid[]=5"}) {
        // The last two bodies name three columns, as many as are subscribed, so counting alone
        // would accept them: one repeats 4 and lacks 0, the other has 5 in place of 0.
        EXPECT_EQ(user.call("POST", "subscribe/batch", body)["status"], 0) << body;
    }
    EXPECT_EQ(user.subscribed(), (std::vector<std::string>{"8", "0", "4"}));
    EXPECT_EQ(
        user.call("POST", "subscribe/batch",
                  "catid[]=4&catid[]=8&catid[]=0&catname[]=a&catname[]=b&catname[]=c")["status"],
        1);
    EXPECT_EQ(user.subscribed(), (std::vector<std::string>{"4", "8", "0"}));

    const json feed = user.call("GET", "article/my")["data"];
    ASSERT_EQ(feed.size(), 3u);
    EXPECT_EQ(feed[0]["catid"], "4");
    EXPECT_EQ(feed[0]["catname"], "体育");
    for (const auto& column : feed) {
        EXPECT_GE(column["items"].size(), 1u);
        EXPECT_LE(column["items"].size(), 4u);
    }
    const json categories = user.call("GET", "cate")["data"];
    ASSERT_FALSE(categories.empty());
    // Column "0" is still subscribed here and must be flagged; the third column of the same
    // category is not among 4, 8 and 0.
    EXPECT_EQ(categories[0]["cates"][0]["catid"], "0");
    EXPECT_EQ(categories[0]["cates"][0]["subscribed"], "1");
    EXPECT_EQ(categories[0]["cates"][2]["subscribed"], "0");

    // The other user has none, and cannot remove the first user's.
    EXPECT_TRUE(other.subscribed().empty());
    EXPECT_EQ(other.call("DELETE", "subscribe?catid=8")["status"], 0);
    EXPECT_EQ(user.call("DELETE", "subscribe?catid=8&type=news")["status"], 1);
    // Taking 8 out of 4, 8, 0 leaves the others in their order.
    EXPECT_EQ(user.subscribed(), (std::vector<std::string>{"4", "0"}));
    EXPECT_EQ(user.call("GET", "subscribe", "")["status"], 1);
    // A user without subscriptions gets an empty array, not null or an error.
    EXPECT_EQ(Subscriber(server, "13800000003").call("GET", "article/my")["data"], json::array());
}

TEST(DevServerSubscribe, EveryRouteWantsALiveSession) {
    const TestServer server;
    auto client = server.client();
    // No login has happened on this server, so "x" cannot be a live session.
    for (const char* target :
         {"/v2/cate?hash=x", "/v2/subscribe?hash=x", "/v2/article/my?hash=x"}) {
        const auto answer = client.Get(target);
        ASSERT_TRUE(answer);
        EXPECT_NE(answer->body.find("用户hash不匹配"), std::string::npos) << target;
    }
}

}  // namespace
}  // namespace devserver::testing
