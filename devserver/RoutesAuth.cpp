// The web-user host's QR login: the phone reports that it scanned a login code, then confirms
// the web browser's login as its user. Both requests carry the web identity token in "__id",
// which is checked here: Base64 of AES-128-CBC (zero filled) under the token key and IV, four
// lines (user id, device id, Unix seconds, MD5 signature), at most five minutes off our clock.
//
// Also the login with a social account ("user/thirtylogin"): the first login of a platform's
// account makes a user for it, later ones log that user in again. The account id counts only with
// the platform's access token for it: a real server asks the platform; here the development
// server stands in for the platforms too. Its loopback route POST /dev/social/authorize (form
// "platform", "openid") is where the stand-in sharing kit of the client asks for an account's
// token, as the real kit asks the platform after the user allowed the login: a random token that
// the server keeps, for that account only, used once, within ten minutes. Nothing in the client's
// settings makes one.

#include "devserver/Crypto.h"
#include "devserver/Envelope.h"
#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"
#include "devserver/WebIdentity.h"

#include <httplib.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devserver {
namespace {

using httplib::Request;
using httplib::Response;

constexpr std::int64_t kScanValidSeconds = 300;
constexpr std::int64_t kSocialTokenValidSeconds = 600;
constexpr char kBadIdentity[] = "身份验证失败";
constexpr char kBadCode[] = "二维码无效";
constexpr char kExpiredCode[] = "二维码已失效，请刷新网页后重新扫描";
constexpr char kBadSocialToken[] = "第三方账号验证失败，请重新授权";

bool isLoginCode(const std::string& code) {
    if (code.empty() || code.size() > 128) return false;
    for (const char c : code) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The user id of a valid web identity token, or nothing.
std::optional<std::int64_t> webIdentityUser(Store& store, const std::string& token) {
    const WebIdentity identity = identifyWebToken(store, token);
    if (!identity.user) return std::nullopt;
    return identity.user->id;
}

void exec(sqlite3* db, const char* sql, const std::string& code, std::int64_t userId,
          std::int64_t seconds) {
    Statement(db, sql).bind(1, code).bind(2, userId).bind(3, seconds).step();
}

// Whether the user scanned the code recently and it is not used yet; marks it confirmed.
bool confirm(Store& store, const std::string& code, std::int64_t userId) {
    bool confirmed = false;
    store.withDatabase([&](sqlite3* db) {
        exec(db,
             "UPDATE auth_codes SET state = 'confirmed' WHERE code = ?1 AND user_id = ?2 AND "
             "state = 'scanned' AND scanned_at >= ?3",
             code, userId, nowSeconds() - kScanValidSeconds);
        confirmed = sqlite3_changes(db) == 1;
    });
    return confirmed;
}

void answer(Response& res, const Envelope& envelope) {
    res.set_content(envelope.render(), kEnvelopeContentType);
}

// --- Social accounts ---------------------------------------------------------------------------

bool isSocialPlatform(const std::string& platform) {
    return platform == "weixin" || platform == "weibo" || platform == "qq";
}

// The user of a platform's account, made on its first login with the account's nickname and
// avatar. Such a user has no phone number and no password: its phone column holds a text that is
// no number, so that phone logins never reach it.
std::int64_t socialAccountUser(Store& store, const std::string& platform, const std::string& openid,
                               const std::string& unionid, const std::string& nickname,
                               const std::string& avatar) {
    std::int64_t userId = 0;
    store.withDatabase([&](sqlite3* db) {
        Statement find(db,
                       "SELECT user_id FROM social_accounts WHERE platform = ?1 AND openid = ?2");
        if (find.bind(1, platform).bind(2, openid).step()) userId = find.integer(0);
        if (userId != 0) return;

        Statement(db,
                  "INSERT INTO users (phone, password, nickname, avatar) VALUES (?1, '!', ?2, ?3)")
            .bind(1, platform + ":" + openid)
            .bind(2, nickname)
            .bind(3, avatar)
            .step();
        userId = sqlite3_last_insert_rowid(db);

        Statement(
            db,
            "INSERT INTO social_accounts (platform, openid, unionid, user_id) VALUES (?1, ?2, "
            "?3, ?4)")
            .bind(1, platform)
            .bind(2, openid)
            .bind(3, unionid)
            .bind(4, userId)
            .step();
    });
    return userId;
}

// Grants a stand-in access token for the platform's account `openid`.
std::string grantSocialToken(Store& store, const std::string& platform, const std::string& openid) {
    const std::string token = randomHex(32);
    store.withDatabase([&](sqlite3* db) {
        Statement(db, "DELETE FROM social_grants WHERE expires_at < ?1")
            .bind(1, nowSeconds())
            .step();
        Statement(db,
                  "INSERT INTO social_grants (token, platform, openid, expires_at) VALUES (?1, ?2, "
                  "?3, ?4)")
            .bind(1, token)
            .bind(2, platform)
            .bind(3, openid)
            .bind(4, nowSeconds() + kSocialTokenValidSeconds)
            .step();
    });
    return token;
}

// Whether `token` is a token granted for the account `openid` of the platform, unused and not
// expired; it is used up by this.
bool takeSocialToken(Store& store, const std::string& platform, const std::string& openid,
                     const std::string& token) {
    if (token.empty()) return false;
    bool valid = false;
    store.withDatabase([&](sqlite3* db) {
        Statement(db,
                  "DELETE FROM social_grants WHERE token = ?1 AND platform = ?2 AND openid = ?3 "
                  "AND expires_at >= ?4")
            .bind(1, token)
            .bind(2, platform)
            .bind(3, openid)
            .bind(4, nowSeconds())
            .step();
        valid = sqlite3_changes(db) == 1;
    });
    return valid;
}

Envelope socialLogin(Store& store, const Request& req) {
    const std::string openid = req.get_param_value("openid");
    const std::string platform = req.get_param_value("platform");
    const std::string nickname = req.get_param_value("nickname");
    std::string avatar = req.get_param_value("avatar");
    if (!isLoginCode(openid) || !isSocialPlatform(platform) || nickname.size() > 256 ||
        avatar.size() > 1024) {
        return Envelope::failure(failure::kBadParameters);
    }
    if (!takeSocialToken(store, platform, openid, req.get_param_value("access_token"))) {
        return Envelope::failure(kBadSocialToken);
    }
    if (avatar.rfind("http://", 0) != 0 && avatar.rfind("https://", 0) != 0) avatar.clear();
    const std::string unionid =
        platform == "weixin" ? req.get_param_value("unionid") : std::string();
    const std::int64_t userId =
        socialAccountUser(store, platform, openid, unionid, nickname, avatar);
    if (const std::string pushKey = req.get_param_value("pushkey"); !pushKey.empty()) {
        store.setPushKey(userId, pushKey);
    }
    const std::string hash = store.startSession(userId);
    const auto user = store.userById(userId);
    if (!user) return Envelope::failure(failure::kNoSuchUser);
    return Envelope::success({{"id", std::to_string(user->id)},
                              {"phone", ""},
                              {"nickname", asTyped(user->nickname)},
                              {"avatar", user->avatar},
                              {"sex", user->sex},
                              {"birthday", user->birthday},
                              {"role", user->role},
                              {"hash", hash}},
                             hash);
}

}  // namespace

void installAuthRoutes(RouteContext& context) {
    Store& store = context.store;
    store.withDatabase([](sqlite3* db) {
        executeSql(db,
                   "CREATE TABLE IF NOT EXISTS auth_codes (code TEXT PRIMARY KEY, user_id INTEGER "
                   "NOT NULL, "
                   "state TEXT NOT NULL, scanned_at INTEGER NOT NULL)");
        executeSql(
            db,
            "CREATE TABLE IF NOT EXISTS social_accounts (platform TEXT NOT NULL, openid TEXT NOT "
            "NULL, "
            "unionid TEXT NOT NULL DEFAULT '', user_id INTEGER NOT NULL REFERENCES users(id), "
            "PRIMARY KEY (platform, openid))");
        executeSql(db,
                   "CREATE TABLE IF NOT EXISTS social_grants (token TEXT PRIMARY KEY, platform "
                   "TEXT NOT NULL, "
                   "openid TEXT NOT NULL, expires_at INTEGER NOT NULL)");
    });
    context.api("POST", "user/thirtylogin",
                [&store](const Request& req) { return socialLogin(store, req); });

    // The stand-in platforms' authorization: a token for one account, for the client's stand-in
    // kit.
    context.control("POST", "/dev/social/authorize", [&store](const Request& req, Response& res) {
        const std::string platform = req.get_param_value("platform");
        const std::string openid = req.get_param_value("openid");
        if (!isSocialPlatform(platform) || !isLoginCode(openid)) {
            return controlAnswer(
                res, 400,
                {{"error", "expected the form fields platform (weixin, weibo or qq) and openid"}});
        }
        controlAnswer(res, 200,
                      {{"access_token", grantSocialToken(store, platform, openid)},
                       {"expires_in", kSocialTokenValidSeconds}});
    });

    context.http.Get(R"(/auth/scaned/([^/]*))", [&store](const Request& req, Response& res) {
        const std::string code = req.matches[1];
        if (!isLoginCode(code)) return answer(res, Envelope::failure(kBadCode));
        const auto userId = webIdentityUser(store, req.get_param_value("__id"));
        if (!userId) return answer(res, Envelope::failure(kBadIdentity));
        store.withDatabase([&](sqlite3* db) {
            // A code that was already confirmed stays so.
            exec(db,
                 "INSERT INTO auth_codes (code, user_id, state, scanned_at) VALUES (?1, ?2, "
                 "'scanned', ?3) "
                 "ON CONFLICT(code) DO UPDATE SET user_id = ?2, scanned_at = ?3, state = 'scanned' "
                 "WHERE state <> 'confirmed'",
                 code, *userId, nowSeconds());
        });
        answer(res, Envelope::success("已扫描"));
    });

    context.http.Get(R"(/auth/scanlogin/([^/]*))", [&store](const Request& req, Response& res) {
        const std::string code = req.matches[1];
        if (!isLoginCode(code)) return answer(res, Envelope::failure(kBadCode));
        const auto userId = webIdentityUser(store, req.get_param_value("__id"));
        if (!userId) return answer(res, Envelope::failure(kBadIdentity));
        if (!confirm(store, code, *userId)) return answer(res, Envelope::failure(kExpiredCode));
        answer(res, Envelope::success("登录成功"));
    });
}

}  // namespace devserver
