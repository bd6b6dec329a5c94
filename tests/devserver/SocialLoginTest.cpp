// Logins with a social account ("user/thirtylogin"): the first one makes the account's user,
// later ones log the same user in; the session works like that of a phone login. An account
// counts only with the platform's access token for it.

#include "TestServer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;

// The stand-in platform's access token for an account, asked of the server as the client's
// stand-in kit asks it.
std::string accessToken(const TestServer& server, const std::string& platform,
                        const std::string& openid) {
    const auto answer = server.client().Post(
        "/dev/social/authorize", httplib::Params{{"platform", platform}, {"openid", openid}});
    if (!answer || answer->status != 200) {
        ADD_FAILURE() << "no token for " << platform << " " << openid;
        return {};
    }
    return json::parse(answer->body).value("access_token", "");
}

// What anyone holding the client's settings could make: the HMAC-SHA256 of the account id under
// the platform's application secret.
std::string tokenFromSettings(const std::string& secret, const std::string& openid) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(openid.data()), openid.size(), digest, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xf];
    }
    return hex;
}

httplib::Params account(const TestServer& server, const std::string& openid,
                        const std::string& platform, httplib::Params more = {}) {
    more.emplace("openid", openid);
    more.emplace("platform", platform);
    more.emplace("access_token", accessToken(server, platform, openid));
    return more;
}

TEST(DevServerSocialLogin, FirstLoginMakesTheUserLaterOnesFindIt) {
    const TestServer server;
    const httplib::Params wechat = account(server, "o-1", "weixin",
                                           {{"nickname", "微信小李"},
                                            {"avatar", "https://img.example/a.png"},
                                            {"pushkey", "p-1"},
                                            {"unionid", "u-1"}});
    const json first = server.post("user/thirtylogin", wechat);
    ASSERT_EQ(first["status"], 1) << first.dump();
    const json& user = first["data"];
    EXPECT_EQ(user["nickname"], "微信小李");
    EXPECT_EQ(user["avatar"], "https://img.example/a.png");
    EXPECT_EQ(user["phone"], "");
    EXPECT_EQ(user["role"], "0");
    EXPECT_EQ(user["hash"], first["hash"]);

    // The same account again (with another nickname): the same user, a new session.
    httplib::Params again =
        account(server, "o-1", "weixin", {{"nickname", "改了名"}, {"unionid", "u-1"}});
    const json second = server.post("user/thirtylogin", again);
    ASSERT_EQ(second["status"], 1);
    EXPECT_EQ(second["data"]["id"], user["id"]);
    EXPECT_EQ(second["data"]["nickname"], "微信小李");
    EXPECT_NE(second["hash"], first["hash"]);
    EXPECT_EQ(server.get("user/checkhash?hash=" + second["hash"].get<std::string>())["status"], 1);

    // The same id on another platform is another account.
    const json weibo = server.post("user/thirtylogin", account(server, "o-1", "weibo"));
    ASSERT_EQ(weibo["status"], 1);
    EXPECT_NE(weibo["data"]["id"], user["id"]);
}

TEST(DevServerSocialLogin, RefusesUnusableAccountsAndNeverOpensPhoneLogins) {
    const TestServer server;
    const struct {
        const char* openid;
        const char* platform;
        const char* avatar;
    } refused[] = {
        {"", "weixin", ""},
        {"o-1", "", ""},
        {"o-1", "facebook", ""},
        {"o 1", "qq", ""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.openid) + " / " + c.platform);
        const json answer =
            server.post("user/thirtylogin",
                        {{"openid", c.openid}, {"platform", c.platform}, {"access_token", "0"}});
        EXPECT_EQ(answer["status"], 0);
        EXPECT_EQ(answer["data"], "参数错误");
    }
    // An avatar that is no web address is not kept.
    const json qq =
        server.post("user/thirtylogin", account(server, "q-1", "qq", {{"avatar", "javascript:x"}}));
    ASSERT_EQ(qq["status"], 1);
    EXPECT_EQ(qq["data"]["avatar"], "");
    // The account's user has no password a phone login could match.
    for (const char* phone : {"qq:q-1", ""}) {
        EXPECT_EQ(server.post("user/login", {{"phone", phone}, {"password", "!"}})["status"], 0)
            << phone;
    }
}

// Nobody logs in as an account by naming its id: the token must be one the stand-in platform
// granted for that very account, and it is used once.
TEST(DevServerSocialLogin, RefusesAnAccountWithoutItsPlatformsToken) {
    const TestServer server;
    const std::string used = accessToken(server, "weixin", "o-1");
    ASSERT_EQ(
        server.post("user/thirtylogin",
                    {{"openid", "o-1"}, {"platform", "weixin"}, {"access_token", used}})["status"],
        1);
    const struct {
        const char* what;
        httplib::Params params;
    } cases[] = {
        {"no token", {{"openid", "o-1"}, {"platform", "weixin"}}},
        {"another account's token",
         {{"openid", "o-1"},
          {"platform", "weixin"},
          {"access_token", accessToken(server, "weixin", "o-2")}}},
        {"another platform's token",
         {{"openid", "o-1"},
          {"platform", "weixin"},
          {"access_token", accessToken(server, "weibo", "o-1")}}},
        {"a token cut short",
         {{"openid", "o-1"},
          {"platform", "weixin"},
          {"access_token", accessToken(server, "weixin", "o-1").substr(0, 63)}}},
        {"a token used before",
         {{"openid", "o-1"}, {"platform", "weixin"}, {"access_token", used}}},
        {"a token made from the client's settings",
         {{"openid", "o-1"},
          {"platform", "weixin"},
          {"access_token", tokenFromSettings("0123456789abcdef0123456789abcdef", "o-1")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const json answer = server.post("user/thirtylogin", c.params);
        EXPECT_EQ(answer["status"], 0);
        EXPECT_EQ(answer["data"], "第三方账号验证失败，请重新授权");
    }
}

TEST(DevServerSocialLogin, TheStandInAuthorizationRefusesUnknownPlatformsAndAccounts) {
    const TestServer server;
    for (const httplib::Params& form :
         std::vector<httplib::Params>{{{"platform", "facebook"}, {"openid", "o-1"}},
                                      {{"platform", "qq"}, {"openid", "o 1"}},
                                      {{"platform", "qq"}}}) {
        const auto answer = server.client().Post("/dev/social/authorize", form);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400) << answer->body;
    }
}

}  // namespace
}  // namespace devserver::testing
