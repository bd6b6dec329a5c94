// The web-user host's QR login: the phone reports that it scanned a login code, then confirms
// the web browser's login as its user. Both requests carry the web identity token in "__id",
// which is checked here: Base64 of AES-128-CBC (zero filled) under the token key and IV, four
// lines (user id, device id, Unix seconds, MD5 signature), at most five minutes off our clock.

#include "devserver/RouteModules.h"
#include "devserver/WebIdentity.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlite3.h>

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
constexpr char kBadIdentity[] = "身份验证失败";
constexpr char kBadCode[] = "二维码无效";
constexpr char kExpiredCode[] = "二维码已失效，请刷新网页后重新扫描";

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

}  // namespace

void installAuthRoutes(RouteContext& context) {
    Store& store = context.store;
    store.withDatabase([](sqlite3* db) {
        char* error = nullptr;
        if (sqlite3_exec(db,
                         "CREATE TABLE IF NOT EXISTS auth_codes (code TEXT PRIMARY KEY, user_id INTEGER NOT NULL, "
                         "state TEXT NOT NULL, scanned_at INTEGER NOT NULL)",
                         nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "cannot create auth_codes";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    });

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
