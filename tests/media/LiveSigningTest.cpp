// Known answers of the live-stream wire forms: the stream token, the signed address and the
// enciphered heartbeat report. The expected values were computed once outside this code base
// (Python's hashlib and base64, and `openssl enc -aes-128-cbc`) and are pasted here.

#include "common/AppConfig.h"
#include "media/LiveStreams.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace {

// These three values go into the digests and addresses pasted below; changing one means computing
// the expected values again.
const QString kSalt = QStringLiteral("Zv7kQ2mT9xLp4RwN8bYc");
const QString kDevice = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString kExpiry = QStringLiteral("1767240000");

class LiveSigningTest : public ::testing::Test {
  protected:
    // The ciphertext expected below holds for this key and IV only. The configuration is shared by
    // the whole process, which is why TearDown puts it back.
    void SetUp() override {
        common::AppConfig::set(QStringLiteral("heartbeatKey"), QStringLiteral("a7c3e19f0b5d2486"));
        common::AppConfig::set(QStringLiteral("heartbeatIV"), QStringLiteral("5e0b9d2c7a4f1863"));
    }
    void TearDown() override { common::AppConfig::reset(); }
};

TEST_F(LiveSigningTest, TheTokenIsTheUrlSafeBase64OfTheMd5OfTheSignedText) {
    // The parts are joined without separators, in the order salt, path, expiry, device:
    // "m3u81767240000" is the end of the path followed directly by the expiry.
    EXPECT_EQ(media::signedStreamText(kSalt, QStringLiteral("zonghe"), kExpiry, kDevice),
              QStringLiteral("Zv7kQ2mT9xLp4RwN8bYc/live2/zonghe.m3u81767240000"
                             "6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    // The standard Base64 of each digest, as openssl/python gave it: "+" and "/" must turn
    // into "-" and "_", and "==" must go.
    struct Case {
        const char* key;
        const char* standard;
    };
    const Case cases[] = {
        {"zonghe", "8sKIHyKSDhXJG+7YicXqcQ=="},
        {"xinwen", "Cj72m6/JcWtNQ4/FC22c0Q=="},
        {"qilu", "N6YiTvSOK88BirGsan2+zw=="},
        {"guoji", "7BQgD1rNu3+7PLgn8vqiYQ=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QString expected = QString::fromLatin1(c.standard);
        expected.replace('+', '-').replace('/', '_').remove('=');
        const QString token =
            media::streamToken(kSalt, QString::fromLatin1(c.key), kExpiry, kDevice);
        EXPECT_EQ(token, expected);
        // An MD5 digest has 16 bytes, which Base64 writes as 24 characters, two of them "=";
        // without those, 22 remain.
        EXPECT_EQ(token.size(), 22);
    }
}

TEST_F(LiveSigningTest, TheSignedAddressCarriesItsQueryInOrder) {
    // The token is put into the address as given, not computed here. The device comes before the
    // expiry in the query, although the signed text has them the other way round, and a negative
    // last number keeps its sign.
    const QUrl url = media::signedStreamURL(
        QStringLiteral("live.example:8080"), QStringLiteral("zonghe"),
        QStringLiteral("8sKIHyKSDhXJG-7YicXqcQ"), kDevice, kExpiry, -2147483647);
    EXPECT_EQ(
        url.toString(),
        QStringLiteral("http://live.example:8080/live2/zonghe.m3u8?t=8sKIHyKSDhXJG-7YicXqcQ"
                       "&did=6F9619FF-8B86-D011-B42D-00C04FC964FF&e=1767240000&r=-2147483647"));
}

TEST_F(LiveSigningTest, TheHeartbeatReportIsEncipheredAsTheServerExpects) {
    const QString report = media::heartbeatReport(-12345, QStringLiteral("8sKIHyKSDhXJG-7YicXqcQ"),
                                                  QStringLiteral("1767225600"), 678);
    // The fields are 6 + 22 + 10 + 3 + 3 characters with four "*" between them, 48 in all. That is
    // already a multiple of the 16-byte AES block, the case in which the filling is easiest to get
    // wrong.
    EXPECT_EQ(report, QStringLiteral("-12345*8sKIHyKSDhXJG-7YicXqcQ*1767225600*678*ios"));
    // 48 bytes: 16 zero bytes fill it, then PKCS#7 adds a block of 0x10 (80 bytes enciphered).
    EXPECT_EQ(media::encipheredHeartbeatReport(report),
              QStringLiteral("MesiCu_vFFE5D-GxKWwXjDofuBQcN-CyB8gZxKoE09D62fYJ-9f-"
                             "JTxEqaPEvjlhGvSmn36332wMLmEBmjto5iG6"
                             "IerTXRPGfZ6tTG8nwcc"));
    // The port in the host text is replaced by the heartbeat port: 8080 goes and 9091 takes its
    // place.
    const QUrl url = media::heartbeatURL(QStringLiteral("live.example:8080"), 9091,
                                         QStringLiteral("abc-_"), QStringLiteral("1767225600"), 7);
    EXPECT_EQ(url.toString(),
              QStringLiteral("http://live.example:9091/hb?e=abc-_&t=1767225600&r=7"));
}

TEST_F(LiveSigningTest, ChannelAndStationTables) {
    // Comparing addresses shows that the function returns the table's own element, not a copy.
    // Indexes 11 and -1, which have no channel of their own, both lead to element 9, while 4 and 9
    // lead to themselves.
    EXPECT_EQ(&media::liveChannelForIndex(11), &media::liveChannels()[9]);
    EXPECT_EQ(&media::liveChannelForIndex(9), &media::liveChannels()[9]);
    EXPECT_EQ(&media::liveChannelForIndex(-1), &media::liveChannels()[9]);
    EXPECT_EQ(&media::liveChannelForIndex(4), &media::liveChannels()[4]);
    EXPECT_EQ(media::radioStreamURL(QStringLiteral("radio.example:1935"), media::radioStations()[0])
                  .toString(),
              QStringLiteral("http://radio.example:1935/zov_radio/fm901/playlist.m3u8"));
}

}  // namespace
