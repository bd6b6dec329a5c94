// The web identity token on the web-user host's routes: its form is fixed and its key is in every
// client's settings, so a well-made token counts only while its user has a live session.

#include "TestServer.h"

#include "devserver/Crypto.h"
#include "devserver/Store.h"
#include "devserver/WebIdentity.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

namespace devserver::testing {
namespace {

using nlohmann::json;

// Both strings are 16 characters because AES-128 reads a 16-byte key and a 16-byte IV; their
// characters are the bytes, not hex to decode. The key also goes into the MD5.
constexpr char kKey[] = "3f9a1c7e5b2d8f60";
constexpr char kIv[] = "8264019375026481";

// The token as the client makes it from nothing but its settings: Base64 of AES-128-CBC (zero
// filled) over "<id>\n<device>\n<seconds>\n<md5(id + seconds + key)>".
std::string tokenFor(const std::string& userId) {
    // Read once, since the same seconds must stand in the plain field and inside the MD5.
    const std::string seconds =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count());
    // The MD5 input is joined without the newlines that part the fields.
    std::string plain = userId + "\ndevice-1\n" + seconds + "\n" + md5Hex(userId + seconds + kKey);
    // Rounds up to whole AES blocks: id "3" with ten-digit seconds gives 54 bytes, filled to 64. A
    // length that is already a multiple of 16 gains nothing.
    plain.resize((plain.size() + 15) / 16 * 16, '\0');
    std::string cipher(plain.size(), '\0');
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(kKey),
                       reinterpret_cast<const unsigned char*>(kIv));
    // With padding off and whole blocks as input, the single update writes the entire ciphertext,
    // exactly as long as the plain text, so no final call is needed.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipher.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    // 64 cipher bytes become 4 * 22 = 88 characters; the extra byte holds the NUL that
    // EVP_EncodeBlock appends, and the resize to its returned length drops it.
    std::string base64(4 * ((cipher.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                       reinterpret_cast<const unsigned char*>(cipher.data()),
                                       static_cast<int>(cipher.size()));
    base64.resize(static_cast<std::size_t>(length));
    // Base64 can hold "+", "/" and "=", and a bare "+" in a query may be read as a space.
    return httplib::detail::encode_query_param(base64);
}

TEST(DevServerWebIdentity, ATokenCountsOnlyWhileItsUserIsLoggedIn) {
    // Declared before the server, so the directory outlives it; expireSessionOf also needs the
    // path.
    const TempDir dir;
    const TestServer server(dir.path());
    auto client = server.client();
    // Each call makes a new token, so a refusal below comes from the session's state and not from
    // an aged token. Without an answer the result is a null json, which fails the expectations.
    const auto pay = [&](const std::string& userId) {
        const auto answer = client.Get("/pay/mobile/alipay/ZV1001?__id=" + tokenFor(userId));
        return answer ? json::parse(answer->body, nullptr, false) : json();
    };
    const auto scan = [&](const std::string& userId) {
        const auto answer = client.Get("/auth/scaned/code-" + userId + "?__id=" + tokenFor(userId));
        return answer ? json::parse(answer->body, nullptr, false) : json();
    };
    // Backdates the session through a second connection to the server's database, which spares the
    // test a real wait. The ASSERT leaves only this lambda, not the test.
    const auto expireSessionOf = [&](int userId) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "devserver.sqlite").c_str(), &db), SQLITE_OK);
        executeSql(db,
                   ("UPDATE sessions SET last_used = 0 WHERE user_id = " + std::to_string(userId))
                       .c_str());
        sqlite3_close(db);
    };

    // Never logged in.
    EXPECT_EQ(pay("3")["error"], "登录已失效，请重新登录");
    EXPECT_EQ(scan("3")["status"], 0);

    // Logged in: the same kind of token counts.
    const std::string hash = server.login("13800000003");
    EXPECT_EQ(pay("3")["status"], 1);
    EXPECT_EQ(scan("3")["status"], 1);

    // Logged out.
    EXPECT_EQ(server.post("user/logout?hash=" + hash, {})["status"], 1);
    EXPECT_EQ(pay("3")["error"], "登录已失效，请重新登录");
    EXPECT_EQ(scan("3")["status"], 0);
    EXPECT_EQ(server.get("user/checkhash?hash=" + hash)["status"], 0);

    // Expired: a session unused for longer than its lifetime.
    const std::string other = server.login("13800000004");
    // Shows the session was live, so that the refusal after the update can only come from its age.
    ASSERT_EQ(pay("4")["status"], 1);
    expireSessionOf(4);
    EXPECT_EQ(pay("4")["error"], "登录已失效，请重新登录");
    EXPECT_EQ(server.get("user/checkhash?hash=" + other)["status"], 0);
    EXPECT_EQ(server.get("msg/hasunread?hash=" + other)["data"], "用户hash不匹配");
}

TEST(DevServerWebIdentity, LogoutNeedsTheSessionsHash) {
    const TestServer server;
    const std::string hash = server.login("13800000001");
    EXPECT_EQ(server.post("user/logout?hash=stale", {})["data"], "用户hash不匹配");
    EXPECT_EQ(server.get("user/checkhash?hash=" + hash)["status"], 1)
        << "a refused logout ends nothing";
    EXPECT_EQ(server.post("user/logout?hash=" + hash, {})["status"], 1);
    // The first logout used up the hash, so repeating it is refused just like an unknown one.
    EXPECT_EQ(server.post("user/logout?hash=" + hash, {})["data"], "用户hash不匹配");
}

}  // namespace
}  // namespace devserver::testing
