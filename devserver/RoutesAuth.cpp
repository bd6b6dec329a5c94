// The web-user host's QR login: the phone reports that it scanned a login code, then confirms
// the web browser's login as its user. Both requests carry the web identity token in "__id",
// which is checked here: Base64 of AES-128-CBC (zero filled) under the token key and IV, four
// lines (user id, device id, Unix seconds, MD5 signature), at most five minutes off our clock.
//
// Also the login with a social account ("user/thirtylogin"): the first login of a platform's
// account makes a user for it, later ones log that user in again. The account id counts only with
// the platform's access token for it: a real server asks the platform; this one checks the
// development stand-in's token, the HMAC-SHA256 of the id under the platform's application
// secret (settings "socialSecrets").

#include "devserver/Envelope.h"
#include "devserver/RouteModules.h"
#include "devserver/WebIdentity.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace devserver {
namespace {

using httplib::Request;
using httplib::Response;

constexpr std::int64_t kScanValidSeconds = 300;
constexpr char kBadIdentity[] = "身份验证失败";
constexpr char kBadCode[] = "二维码无效";
constexpr char kExpiredCode[] = "二维码已失效，请刷新网页后重新扫描";
constexpr char kBadSocialToken[] = "第三方账号验证失败，请重新授权";

std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool isLoginCode(const std::string& code) {
    if (code.empty() || code.size() > 128) return false;
    for (const char c : code) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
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

void exec(sqlite3* db, const char* sql, const std::string& code, std::int64_t userId, std::int64_t seconds) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3_bind_text(statement, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, userId);
    sqlite3_bind_int64(statement, 3, seconds);
    const int result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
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

void answer(Response& res, const Envelope& envelope) { res.set_content(envelope.render(), kEnvelopeContentType); }

// --- Social accounts ---------------------------------------------------------------------------

bool isSocialPlatform(const std::string& platform) {
    return platform == "weixin" || platform == "weibo" || platform == "qq";
}

// A text bound to a statement parameter; statements are always prepared, never pasted together.
void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.c_str(), -1, SQLITE_TRANSIENT);
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    return statement;
}

void finishStep(sqlite3* db, sqlite3_stmt* statement) {
    const int result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// The user of a platform's account, made on its first login with the account's nickname and
// avatar. Such a user has no phone number and no password: its phone column holds a text that is
// no number, so that phone logins never reach it.
std::int64_t socialAccountUser(Store& store, const std::string& platform, const std::string& openid,
                               const std::string& unionid, const std::string& nickname,
                               const std::string& avatar) {
    std::int64_t userId = 0;
    store.withDatabase([&](sqlite3* db) {
        sqlite3_stmt* find = prepare(db, "SELECT user_id FROM social_accounts WHERE platform = ?1 AND openid = ?2");
        bindText(find, 1, platform);
        bindText(find, 2, openid);
        if (sqlite3_step(find) == SQLITE_ROW) userId = sqlite3_column_int64(find, 0);
        sqlite3_finalize(find);
        if (userId != 0) return;

        sqlite3_stmt* user = prepare(db, "INSERT INTO users (phone, password, nickname, avatar) VALUES (?1, '!', ?2, ?3)");
        bindText(user, 1, platform + ":" + openid);
        bindText(user, 2, nickname);
        bindText(user, 3, avatar);
        finishStep(db, user);
        userId = sqlite3_last_insert_rowid(db);

        sqlite3_stmt* account = prepare(
            db, "INSERT INTO social_accounts (platform, openid, unionid, user_id) VALUES (?1, ?2, ?3, ?4)");
        bindText(account, 1, platform);
        bindText(account, 2, openid);
        bindText(account, 3, unionid);
        sqlite3_bind_int64(account, 4, userId);
        finishStep(db, account);
    });
    return userId;
}

// Whether `token` is the platform's access token for the account `openid`.
bool socialTokenIsValid(Store& store, const std::string& platform, const std::string& openid,
                        const std::string& token) {
    const nlohmann::json secrets = nlohmann::json::parse(store.setting("socialSecrets"), nullptr, false);
    if (!secrets.is_object() || !secrets.contains(platform) || !secrets[platform].is_string()) return false;
    const std::string secret = secrets[platform].get<std::string>();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
             reinterpret_cast<const unsigned char*>(openid.data()), openid.size(), digest, &length) == nullptr) {
        return false;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string expected;
    for (unsigned int i = 0; i < length; ++i) {
        expected += kHex[digest[i] >> 4];
        expected += kHex[digest[i] & 0xf];
    }
    return token.size() == expected.size() && CRYPTO_memcmp(token.data(), expected.data(), expected.size()) == 0;
}

Envelope socialLogin(Store& store, const Request& req) {
    const std::string openid = req.get_param_value("openid");
    const std::string platform = req.get_param_value("platform");
    const std::string nickname = req.get_param_value("nickname");
    std::string avatar = req.get_param_value("avatar");
    if (!isLoginCode(openid) || !isSocialPlatform(platform) || nickname.size() > 256 || avatar.size() > 1024) {
        return Envelope::failure(failure::kBadParameters);
    }
    if (!socialTokenIsValid(store, platform, openid, req.get_param_value("access_token"))) {
        return Envelope::failure(kBadSocialToken);
    }
    if (avatar.rfind("http://", 0) != 0 && avatar.rfind("https://", 0) != 0) avatar.clear();
    const std::string unionid = platform == "weixin" ? req.get_param_value("unionid") : std::string();
    const std::int64_t userId = socialAccountUser(store, platform, openid, unionid, nickname, avatar);
    if (const std::string pushKey = req.get_param_value("pushkey"); !pushKey.empty()) {
        store.setPushKey(userId, pushKey);
    }
    const std::string hash = store.startSession(userId);
    const auto user = store.userById(userId);
    if (!user) return Envelope::failure(failure::kNoSuchUser);
    return Envelope::success({{"id", std::to_string(user->id)},
                              {"phone", ""},
                              {"nickname", user->nickname},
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
                   "CREATE TABLE IF NOT EXISTS auth_codes (code TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
                   "state TEXT NOT NULL, scanned_at INTEGER NOT NULL)");
        executeSql(db,
                   "CREATE TABLE IF NOT EXISTS social_accounts (platform TEXT NOT NULL, openid TEXT NOT NULL, "
                   "unionid TEXT NOT NULL DEFAULT '', user_id INTEGER NOT NULL REFERENCES users(id), "
                   "PRIMARY KEY (platform, openid))");
    });
    context.api("POST", "user/thirtylogin", [&store](const Request& req) { return socialLogin(store, req); });

    context.http.Get(R"(/auth/scaned/([^/]*))", [&store](const Request& req, Response& res) {
        const std::string code = req.matches[1];
        if (!isLoginCode(code)) return answer(res, Envelope::failure(kBadCode));
        const auto userId = webIdentityUser(store, req.get_param_value("__id"));
        if (!userId) return answer(res, Envelope::failure(kBadIdentity));
        store.withDatabase([&](sqlite3* db) {
            // A code that was already confirmed stays so.
            exec(db,
                 "INSERT INTO auth_codes (code, user_id, state, scanned_at) VALUES (?1, ?2, 'scanned', ?3) "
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
