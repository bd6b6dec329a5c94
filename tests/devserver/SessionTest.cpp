// Login, session hashes and the user endpoints of the development server.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Compared as whole text by the rotation and checkhash tests, so any change in the server's
// wording fails them.
constexpr char kHashMismatch[] = "用户hash不匹配";

// Returns the whole envelope: callers read "status" to see whether the hash was accepted and
// "hash" for the one to send next. The call is not a neutral probe, because sending the current
// hash rotates it and so changes what later calls in the same test may use.
json hasUnread(const TestServer& server, const std::string& hash) {
    return server.get("msg/hasunread?hash=" + hash);
}

// Each case spoils one thing about a login: a blank phone, a blank password, a phone without an
// account, or a password wrong in its last digit. The two blanks share one message, while the
// other two have their own.
TEST(DevServerSession, LoginRefusesBadCredentials) {
    const TestServer server;
    const struct {
        const char* phone;
        const char* password;
        const char* message;
    } cases[] = {
        {"", "zovelle123", "参数错误"},
        {"13800000001", "", "参数错误"},
        {"13900000009", "zovelle123", "用户不存在"},
        {"13800000001", "zovelle124", "密码错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phone) + " / " + c.password);
        const json answer =
            server.post("user/login", {{"phone", c.phone}, {"password", c.password}});
        EXPECT_EQ(answer["status"], 0);
        EXPECT_EQ(answer["data"], c.message);
        // A refused login must not hand out a session. The key is tested with contains() because
        // indexing a const json object by a key it lacks is undefined.
        EXPECT_FALSE(answer.contains("hash"));
    }
}

TEST(DevServerSession, LoginAnswersTheUserRecordWithItsSessionHash) {
    const TestServer server;
    const json answer = server.post(
        "user/login", {{"phone", "13800000002"}, {"password", "zovelle123"}, {"pushkey", "p-1"}});
    // Stops here on a refusal, whose "data" is a text and not a record, so the field lookups below
    // would not work on it.
    ASSERT_EQ(answer["status"], 1) << answer.dump();

    const std::string hash = answer["hash"];
    EXPECT_TRUE(
        hash.size() == 32 &&
        std::all_of(hash.begin(), hash.end(),
                    [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        << hash;
    const json& user = answer["data"];
    EXPECT_EQ(user["hash"], hash);
    EXPECT_EQ(user["id"], "2");  // ids travel as text
    EXPECT_EQ(user["phone"], "13800000002");
    EXPECT_EQ(user["role"], "1");
    EXPECT_EQ(user["sex"], "2");
    EXPECT_EQ(user["birthday"], "1986-11-23");
    // The address is built from this server's own base, since the base can differ from one started
    // server to the next.
    EXPECT_EQ(user["avatar"], server.base() + "/img/avatar2.png");
    EXPECT_TRUE(user["nickname"].is_string());
}

// The client sends overlapping requests with the same hash and does not store every answer's
// hash, so the hash one step behind must keep working, and only that one.
TEST(DevServerSession, AuthenticatedAnswersRotateTheHashAndKeepThePreviousOne) {
    // With hashes A, B and C in order of issue: A rotates to B, A again still answers B, B rotates
    // to C, and then A is two steps behind and refused while B is accepted.
    const TestServer server;
    const std::string first = server.login("13800000001");

    const json renewed = hasUnread(server, first);
    ASSERT_EQ(renewed["status"], 1) << renewed.dump();
    EXPECT_EQ(renewed["data"]["has"], 2);
    const std::string second = renewed["hash"];
    EXPECT_NE(second, first);

    // Repeating the older hash must not rotate again; otherwise two overlapping requests would
    // push each other's hash out.
    const json overlapping = hasUnread(server, first);
    EXPECT_EQ(overlapping["status"], 1);
    EXPECT_EQ(overlapping["hash"], second) << "the previous hash gets the current one";

    const std::string third = hasUnread(server, second)["hash"];
    EXPECT_NE(third, second);
    EXPECT_NE(third, first);

    const json stale = hasUnread(server, first);
    EXPECT_EQ(stale["status"], 0);
    EXPECT_EQ(stale["data"], kHashMismatch);
    EXPECT_FALSE(stale.contains("hash"));
    EXPECT_EQ(hasUnread(server, second)["status"], 1);
}

TEST(DevServerSession, CheckHashAnswersTheUserWithoutRotating) {
    const TestServer server;
    const std::string hash = server.login("13800000001");

    // The second round sends the same hash again, showing that the first check left it in place.
    for (int i = 0; i < 2; ++i) {
        const json answer = server.get("user/checkhash?hash=" + hash + "&pushkey=");
        ASSERT_EQ(answer["status"], 1) << answer.dump();
        EXPECT_EQ(answer["hash"], hash);
        EXPECT_EQ(answer["data"]["hash"], hash);
        EXPECT_EQ(answer["data"]["id"], "1");
    }
    EXPECT_NE(hasUnread(server, hash)["hash"], hash) << "still the current hash";

    // An empty hash, a missing parameter and a well-formed but unknown hash are all refused alike.
    for (const char* query : {"user/checkhash?hash=", "user/checkhash",
                              "user/checkhash?hash=0123456789abcdef0123456789abcdef"}) {
        SCOPED_TRACE(query);
        const json refused = server.get(query);
        EXPECT_EQ(refused["status"], 0);
        EXPECT_EQ(refused["data"], kHashMismatch);
    }
}

// Unlike a rotation, a new login leaves the earlier hash no grace: it is refused at once, though
// it is only one step behind.
TEST(DevServerSession, NewLoginEndsTheEarlierSession) {
    const TestServer server;
    const std::string first = server.login("13800000001");
    const std::string second = server.login("13800000001");
    EXPECT_EQ(hasUnread(server, first)["status"], 0);
    EXPECT_EQ(hasUnread(server, second)["status"], 1);
}

// A request without a hash still gets a "data" object here, with "verify" 0. The value is a JSON
// number, unlike the ids, which are text.
TEST(DevServerSession, IdentityTellsTheVerificationOfTheHashOwner) {
    const TestServer server;
    EXPECT_EQ(server.get("identity")["data"]["verify"], 0) << "no hash: nobody to verify";

    const struct {
        const char* phone;
        int verify;
    } cases[] = {{"13800000001", 2}, {"13800000002", 1}, {"13800000004", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        // Each case logs in a different user, so no login ends a session that another case needs.
        const json answer = server.get("identity?hash=" + server.login(c.phone));
        EXPECT_EQ(answer["status"], 1);
        EXPECT_EQ(answer["data"]["verify"], c.verify);
    }
}

}  // namespace
}  // namespace devserver::testing
