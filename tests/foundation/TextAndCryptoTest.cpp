/*
 * Checks the text, cipher and logging helpers against fixed inputs and outputs: percent escaping
 * and its reverse, MD5, AES-128-CBC, Base64, and the log's redaction and formatting. The longer
 * tables run through one loop that adds the input to the failure message. Two tests touch state of
 * the whole process: one looks at which libraries are mapped and needs a process of its own, the
 * other installs a log sink and has to take it out again.
 */
#include "tests/support/Alone.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Escaping.h"
#include "platform/foundation/Log.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace foundation;

namespace {

TEST(Escaping, KeepsUrlCharactersAndEscapesTheRestAsUtf8) {
    struct Case {
        const char* in;
        const char* plain;     // addPercentEscapes
        const char* reserved;  // with "!*'();:@&=+$,/?%#[]" escaped too
        const char* form;      // formEscape
    };
    // A percent sign is escaped too, so "x y%z" becomes "x%20y%25z"; without that the round trip
    // at the end of the loop could not give the input back. A space becomes %20 in the form column
    // as well, not a plus sign.
    const Case cases[] = {
        {"a+b&c=d/e?f", "a+b&c=d/e?f", "a%2Bb%26c%3Dd%2Fe%3Ff", "a%2Bb%26c%3Dd%2Fe%3Ff"},
        {"x y%z", "x%20y%25z", "x%20y%25z", "x%20y%25z"},
        {"中", "%E4%B8%AD", "%E4%B8%AD", "%E4%B8%AD"},
        {"#[]<>\"{}|\\^`", "#%5B%5D%3C%3E%22%7B%7D%7C%5C%5E%60",
         "%23%5B%5D%3C%3E%22%7B%7D%7C%5C%5E%60", "%23%5B%5D%3C%3E%22%7B%7D%7C%5C%5E%60"},
        {"-_.~!*'()", "-_.~!*'()", "-_.~%21%2A%27%28%29", "-_.~%21%2A%27%28%29"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(addPercentEscapes(in), QString::fromUtf8(c.plain)) << c.in;
        EXPECT_EQ(addPercentEscapes(in, "!*'();:@&=+$,/?%#[]"), QString::fromUtf8(c.reserved))
            << c.in;
        EXPECT_EQ(formEscape(in), QString::fromUtf8(c.form)) << c.in;
        EXPECT_EQ(removePercentEscapes(addPercentEscapes(in)), in) << c.in;
    }
}

TEST(Escaping, MalformedEscapesAndBrokenUtf8GiveNothing) {
    EXPECT_FALSE(removePercentEscapes("%").has_value());
    EXPECT_FALSE(removePercentEscapes("abc%4").has_value());
    EXPECT_FALSE(removePercentEscapes("%zz").has_value());
    // The escapes are well formed, but they give two bytes of a three-byte character, so the
    // result is not UTF-8.
    EXPECT_FALSE(removePercentEscapes("%E4%B8").has_value());
    EXPECT_EQ(removePercentEscapes("%e4%b8%ad"), QStringLiteral("中"));
}

TEST(Crypto, Md5FollowsRfc1321) {
    EXPECT_EQ(hexLower(md5("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(hexLower(md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(hexLower(md5("message digest")), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Crypto, Aes128CbcMatchesTheNistVector) {
    const QByteArray key = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a");
    // The last argument switches the padding. Without it the 16-byte block gives exactly 16 bytes,
    // which can be compared with the vector as they are.
    const auto cipher = aes128CbcEncrypt(plain, key, iv, false);
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(hexLower(*cipher), "7649abac8119b246cee98e9b12e9197d");
    EXPECT_EQ(aes128CbcDecrypt(*cipher, key, iv, false), plain);
    EXPECT_EQ(aes128CbcEncrypt(plain, key, iv, true)->size(), 32);        // PKCS#7 adds a block
    EXPECT_FALSE(aes128CbcEncrypt("short", key, iv, false).has_value());  // not whole blocks
    EXPECT_FALSE(aes128CbcEncrypt(plain, "short key", iv, false).has_value());
}

// Whether a library whose file name contains `name` is mapped into this process.
bool mapped(const char* name) {
    // Linux lists the files mapped into the process here. If the file cannot be opened the answer
    // is false, so the final check for true is the one that shows the lookup works.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// Run in a process of its own, so that nothing has ciphered before. (The test programs link
// OpenSSL themselves, for their HTTP server; the client does not.)
TEST(Crypto, TheCipherModuleIsOpenedWithTheFirstCipherOnly) {
    // The checks below run only where runAlone() gives true.
    if (!testing_support::runAlone()) return;
    EXPECT_FALSE(mapped("libzovelle_crypto"));
    (void)md5("abc");
    EXPECT_FALSE(mapped("libzovelle_crypto"));
    const QByteArray key(16, 'k');
    const auto cipher = aes128CbcEncrypt("sixteen bytes!!!", key, key, false);
    ASSERT_TRUE(cipher.has_value());
    EXPECT_TRUE(mapped("libzovelle_crypto"));
    EXPECT_EQ(aes128CbcDecrypt(*cipher, key, key, false), "sixteen bytes!!!");
}

TEST(Crypto, Base64WithLinesAndBack) {
    const QByteArray data(100, 'z');
    const QByteArray lined = base64Encode(data, 64);
    // 100 bytes encode to 136 characters, so the lines hold 64, 64 and 8, and the first break
    // stands at index 64. The decoder has to pass over the breaks.
    EXPECT_EQ(lined.indexOf("\r\n"), 64);
    EXPECT_EQ(base64Decode(lined), data);
    EXPECT_EQ(base64Encode("ab"), "YWI=");
}

TEST(Log, RedactsSecretsWhereverTheyOccur) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A name counts whole and in either case: "hashtag" stays although it begins with "hash",
    // while "PASSWORD" is caught. The value ends at the "&", ";" or closing quote, so the text
    // after it is kept.
    const Case cases[] = {
        {"error: http://h/v2/msg/hasunread?hash=abc123&x=1",
         "error: http://h/v2/msg/hasunread?hash=<redacted>&x=1"},
        {"GET /page?a=1&__id=Zm9v%2B&_platform=ios", "GET /page?a=1&__id=<redacted>&_platform=ios"},
        {R"({"status":1,"hash":"abc","data":{"password":"pw","nickname":"n"}})",
         R"({"status":1,"hash":"<redacted>","data":{"password":"<redacted>","nickname":"n"}})"},
        {"phone=138&password=secret", "phone=138&password=<redacted>"},
        {"tokenKey = 0123abcd; city = x", "tokenKey = <redacted>; city = x"},
        {"sign=ff00&prepayid=wx1", "sign=<redacted>&prepayid=<redacted>"},
        {"nothing secret here: hashtag=1", "nothing secret here: hashtag=1"},
        {"POST /login PASSWORD=pw&AppKey=k", "POST /login PASSWORD=<redacted>&AppKey=<redacted>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redact(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(Log, FormatsLikeTheSystemLog) {
    QStringList lines;
    setLogSink([&](const QString& line) { lines << line; });
    logFormat("error:%@", {QStringLiteral("boom")});
    logFormat("dic:%@", {QVariantMap{{"hash", "x"}, {"a", 1}}});
    // The sink writes to the local list, so it must be gone before the list is.
    setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "error:boom");
    // The map keeps its keys sorted, so "a" comes before "hash" whatever the order they were given
    // in. The values of a logged map are redacted too.
    EXPECT_EQ(lines[1], R"(dic:{"a":1,"hash":"<redacted>"})");
}

}  // namespace
