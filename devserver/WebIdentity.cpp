/*
 * Turns a web token into the user it names, or into a refusal text to show. The token is decoded,
 * deciphered and split into lines, then its signature, numbers and age are checked, and only then
 * is the store asked for the user and a live session. The first check that fails decides the
 * refusal. The key and IV are read from the store's settings on each call.
 */
#include "devserver/WebIdentity.h"

#include "devserver/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace devserver {

namespace {

constexpr std::int64_t kTokenWindowSeconds = 300;

std::optional<std::string> base64Decode(std::string text) {
    // A "+" sent unescaped in a query arrives as a blank.
    std::replace(text.begin(), text.end(), ' ', '+');
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    // Four Base64 characters give three bytes, so 8 characters need room for 6; EVP_DecodeBlock
    // does no bounds check of its own on the output.
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) out.pop_back();
    return out;
}

}  // namespace

WebIdentity identifyWebToken(Store& store, const std::string& token) {
    const std::string key = store.setting("tokenKey");
    const std::string iv = store.setting("tokenIV");
    if (token.empty()) return {std::nullopt, "请先登录"};
    const auto cipher = base64Decode(token);
    const auto plain =
        cipher ? decipherZeroFilled(*cipher, key, iv, /*pkcs7=*/false) : std::nullopt;
    if (!plain) return {std::nullopt, "身份验证失败"};
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = plain->find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(plain->substr(start, end - start));
    }
    lines.push_back(plain->substr(start));
    // Exactly three line breaks are needed: a trailing one would add a fifth, empty line and have
    // the token refused.
    if (lines.size() != 4) return {std::nullopt, "身份验证失败"};
    const std::string expected = md5Hex(lines[0] + lines[2] + key);
    // The lengths are compared first because CRYPTO_memcmp reads expected.size() bytes from both
    // sides; its running time does not depend on where they differ.
    if (lines[3].size() != expected.size() ||
        CRYPTO_memcmp(lines[3].data(), expected.data(), expected.size()) != 0) {
        return {std::nullopt, "身份验证失败"};
    }
    std::int64_t seconds = 0;
    std::int64_t userId = 0;
    try {
        std::size_t used = 0;
        seconds = std::stoll(lines[2], &used);
        // stoll stops quietly at the first non-digit, so "12x" would pass as 12 without this
        // comparison.
        if (used != lines[2].size()) return {std::nullopt, "身份验证失败"};
        userId = std::stoll(lines[0], &used);
        if (used != lines[0].size()) return {std::nullopt, "请先登录"};
    } catch (const std::exception&) {
        // stoll throws on text without a number and on overflow. An id line of "(null)" is
        // answered with a request to log in rather than as a failed check.
        return {std::nullopt, lines[0] == "(null)" ? "请先登录" : "身份验证失败"};
    }
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // The window is open to both sides, so clocks may differ: at now = 1000, seconds from 700 to
    // 1300 pass and 699 is refused.
    if (seconds < now - kTokenWindowSeconds || seconds > now + kTokenWindowSeconds) {
        return {std::nullopt, "身份已过期，请刷新页面"};
    }
    auto user = store.userById(userId);
    if (!user) return {std::nullopt, "用户不存在"};
    // Anyone holding the client's settings can make a token for any user id; the token only
    // counts while its user is logged in somewhere.
    if (!store.hasLiveSession(user->id)) return {std::nullopt, kNoLiveSession};
    return {std::move(user), {}};
}

}  // namespace devserver
