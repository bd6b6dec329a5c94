// The web-user host's QR login: the phone reports that it scanned a login code, then confirms
// the web browser's login as its user. Both requests carry the web identity token in "__id",
// which is checked here: Base64 of AES-128-CBC (zero filled) under the token key and IV, four
// lines (user id, device id, Unix seconds, MD5 signature), at most five minutes off our clock.

#include "devserver/RouteModules.h"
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

constexpr std::int64_t kTokenWindowSeconds = 300;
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

std::optional<std::string> base64Decode(std::string text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

std::optional<std::string> aesDecrypt(const std::string& cipher, const std::string& key, const std::string& iv) {
    if (key.size() != 16 || iv.size() != 16 || cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
    const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string plain(cipher.size() + 16, '\0');
    int written = 0;
    int last = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(cipher.data());
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_DecryptUpdate(context.get(), out, &written, bytes, static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + written, &last) != 1) {
        return std::nullopt;
    }
    plain.resize(static_cast<std::size_t>(written + last));
    while (!plain.empty() && plain.back() == '\0') plain.pop_back();
    return plain;
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

template <typename Number>
std::optional<Number> parseNumber(const std::string& text) {
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The user id of a valid web identity token, or nothing.
std::optional<std::int64_t> webIdentityUser(Store& store, std::string token) {
    // The client leaves "+" unescaped in the query, which reads as a blank.
    for (char& c : token) {
        if (c == ' ') c = '+';
    }
    const std::string key = store.setting("tokenKey");
    const auto cipher = base64Decode(token);
    const auto plain = cipher ? aesDecrypt(*cipher, key, store.setting("tokenIV")) : std::nullopt;
    if (!plain) return std::nullopt;
    const auto lines = splitLines(*plain);
    if (lines.size() != 4) return std::nullopt;
    const auto userId = parseNumber<std::int64_t>(lines[0]);
    const auto seconds = parseNumber<std::int64_t>(lines[2]);
    if (!userId || !seconds) return std::nullopt;
    const std::string expected = md5Hex(lines[0] + lines[2] + key);
    if (lines[3].size() != expected.size() || CRYPTO_memcmp(lines[3].data(), expected.data(), expected.size()) != 0) {
        return std::nullopt;
    }
    const std::int64_t skew = nowSeconds() - *seconds;
    if (skew > kTokenWindowSeconds || skew < -kTokenWindowSeconds) return std::nullopt;
    if (!store.userById(*userId)) return std::nullopt;
    return userId;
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
