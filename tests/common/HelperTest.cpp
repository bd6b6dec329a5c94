/*
 * Exercises the shared helpers against a scripted app environment: the stored user record, phone
 * masking, the cache folder, the overlay count, record and notification permission, image scaling,
 * digests, ciphers and URL escaping. Cipher results are compared with the openssl command line,
 * which gets the same key and initial vector from the app's configuration, so an error in the
 * app's own crypto cannot hide in both sides of a comparison. The session tests write a record
 * with logIn() and read it back through Helper or storedUser(). Tests that change process-wide
 * state, such as the overlay presenter, put it back before they end.
 */
#include "tests/support/AppTest.h"

#include "common/DataAES.h"
#include "platform/av/AudioSession.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Crypto.h"

#include <QFile>
#include <QPainter>
#include <QProcess>

using namespace foundation;
using common::Helper;

namespace {

// AES-128-CBC computed by the openssl command line, independently of the code under test.
QByteArray opensslAes(const QByteArray& plain, const QString& key, const QString& iv, bool pad) {
    // The -K and -iv options take raw bytes as hex, so a 16-character ASCII key becomes 32 hex
    // digits. With -nosalt the output is the bare cipher text, with no header before it.
    QProcess openssl;
    QStringList args{"enc",
                     "-aes-128-cbc",
                     "-nosalt",
                     "-K",
                     QString::fromLatin1(key.toUtf8().toHex()),
                     "-iv",
                     QString::fromLatin1(iv.toUtf8().toHex())};
    // Without padding, openssl accepts only whole blocks of 16 bytes, so the caller must have
    // filled the last block already. With padding, it adds PKCS#7 itself.
    if (!pad) args << "-nopad";
    openssl.start("openssl", args);
    openssl.write(plain);
    // Closing the channel marks the end of the input; without it openssl would wait for more and
    // the call below would run into its ten seconds.
    openssl.closeWriteChannel();
    openssl.waitForFinished(10000);
    return openssl.readAllStandardOutput();
}

QByteArray opensslAesDecrypt(const QByteArray& cipher, const QString& key, const QString& iv) {
    // Decrypts with -nopad because the token is filled with zeros, which are not valid PKCS#7
    // padding; the zeros stay in the result for the caller to cut off.
    QProcess openssl;
    openssl.start("openssl", {"enc", "-d", "-aes-128-cbc", "-nosalt", "-nopad", "-K",
                              QString::fromLatin1(key.toUtf8().toHex()), "-iv",
                              QString::fromLatin1(iv.toUtf8().toHex())});
    openssl.write(cipher);
    openssl.closeWriteChannel();
    openssl.waitForFinished(10000);
    return openssl.readAllStandardOutput();
}

class HelperTest : public testing_support::AppTest {
  protected:
    QString config(const char* key) const { return common::AppConfig::shared().string(key); }
};

TEST_F(HelperTest, SessionOperationsReadAndRotateTheStoredRecord) {
    EXPECT_TRUE(Helper::verificationIsLogin().isNull());  // no record at all
    EXPECT_TRUE(Helper::getPhone().isNull());

    logIn({{"phone", ""},
           {"avatar", ""},
           {"nickname", ""},
           {"hash", ""},
           {"sex", ""},
           {"birthday", ""}});
    // Null means no record, while an empty string means a record without a token. Qt compares a
    // null string equal to "", so isNull() has to be checked separately.
    EXPECT_FALSE(Helper::verificationIsLogin().isNull());
    EXPECT_EQ(Helper::verificationIsLogin(), "");

    logIn({{"id", 42}, {"phone", "13800000001"}, {"hash", "h1"}, {"role", "0"}});
    // An empty or null token must not overwrite a good one: h1 is still there afterwards.
    Helper::improveHash("");
    Helper::improveHash(QString());
    EXPECT_EQ(Helper::verificationIsLogin(), "h1");
    Helper::improveHash("h2");
    Helper::improveRole("1");
    const Dict record = storedUser();
    EXPECT_EQ(readString(record, "hash"), "h2");
    EXPECT_EQ(readString(record, "role"), "1");
    // Changing the token and the role leaves the other fields of the record as they were.
    EXPECT_EQ(readString(record, "phone"), "13800000001");
    // The id was stored as the number 42 and is read back as text.
    EXPECT_EQ(Helper::storedUserId(), "42");
    EXPECT_EQ(Helper::getPhone(), "13800000001");

    UserDefaults::standard().removeObjectForKey(common::kUserInfoKey);
    Helper::improveHash("h3");  // with no record, a record holding only the token
    EXPECT_EQ(storedUser(), (Dict{{"hash", "h3"}}));
}

TEST_F(HelperTest, PhoneNumbersAreMaskedOnlyAtElevenCharacters) {
    // The first three and last three digits stay and the five between them become stars. Any other
    // length gives an empty string, not a partly masked number.
    EXPECT_EQ(Helper::changePhoneName("13812345678"), "138*****678");
    EXPECT_EQ(Helper::changePhoneName("1381234567"), "");
    EXPECT_EQ(Helper::changePhoneName("138123456789"), "");
}

TEST_F(HelperTest, CacheSizeAndClearing) {
    EXPECT_EQ(Helper::getFileSize(), "0.0M");
    QDir().mkpath(Paths::cachesDir() + "/images/a");
    QFile file(Paths::cachesDir() + "/images/a/big.bin");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1536 * 1024 bytes are 1.5 times 1024 * 1024, hence "1.5M" below. The file lies two folders
    // deep, so the size has to be summed through subfolders.
    file.write(QByteArray(1536 * 1024, 'x'));
    file.close();
    EXPECT_EQ(Helper::getFileSize(), "1.5M");

    EXPECT_TRUE(Helper::clearFiles());
    // Clearing empties the cache folder but leaves the folder itself in place.
    EXPECT_TRUE(QDir(Paths::cachesDir()).exists());
    EXPECT_FALSE(QFile::exists(file.fileName()));
    EXPECT_EQ(Helper::getFileSize(), "0.0M");
}

TEST_F(HelperTest, TwoOverlaysNeedTwoRemovalsAndNeverStick) {
    QStringList shown;
    Helper::setHUDPresenter([&](bool up, const QString& text) { shown << (up ? text : "hidden"); });
    Helper::showHUD("上传中");
    Helper::showHUD("上传图片");
    // Two overlays are up and one goes, so the overlay stays with its latest text, and the
    // presenter is not called.
    Helper::removeHUD();
    EXPECT_TRUE(Helper::isHUDShown());
    EXPECT_EQ(Helper::hudText(), "上传图片");
    Helper::removeHUD();
    EXPECT_FALSE(Helper::isHUDShown());
    Helper::removeHUD();  // an unpaired removal does nothing
    // If the unpaired removal had taken the count below zero, this call would only bring it back
    // to zero and nothing would show.
    Helper::showHUD("again");
    EXPECT_TRUE(Helper::isHUDShown());
    Helper::removeHUD();
    EXPECT_EQ(shown.join(','), "上传中,上传图片,hidden,again,hidden");
    // The presenter holds a reference to the local list shown, so it must be taken out before the
    // test returns.
    Helper::setHUDPresenter(nullptr);
}

TEST_F(HelperTest, RecordPermissionIsAnsweredWhenDecided) {
    av::AudioSession::setRecordPermission(av::AudioSession::Permission::Denied);
    EXPECT_FALSE(Helper::canRecord());
    av::AudioSession::setRecordPermission(av::AudioSession::Permission::Undetermined);
    EXPECT_TRUE(Helper::canRecord());  // not decided yet when the request returns
    advance(0);
    EXPECT_TRUE(Helper::canRecord());
    av::AudioSession::setRecordPermission(av::AudioSession::Permission::Granted);
}

TEST_F(HelperTest, AspectFillScalingCentresAndCrops) {
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    QPainter painter(&wide);
    painter.fillRect(0, 0, 50, 100, Qt::blue);  // the left quarter falls outside
    painter.end();
    // The height already fits, so the image keeps its size and the 100 columns too many are split,
    // 50 cut from each side. The blue columns 0 to 49 are among those cut.
    const QImage scaled = Helper::imageCompressForSize(wide, QSizeF(100, 100));
    ASSERT_EQ(scaled.size(), QSize(100, 100));
    EXPECT_EQ(scaled.pixelColor(1, 50), QColor(Qt::red));   // drawn at x -50: blue cropped away
    EXPECT_EQ(scaled.pixelColor(99, 99), QColor(Qt::red));  // 102 high: the bottom row covered
    // A null image gives a null image and a log line, not a crash.
    EXPECT_TRUE(Helper::imageCompressForSize(QImage(), QSizeF(10, 10)).isNull());
    EXPECT_TRUE(logged("scale image fail"));
}

TEST_F(HelperTest, DigestsFollowMd5AndStopAtNul) {
    EXPECT_EQ(Helper::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The text is hashed as a C string: everything from the first NUL on is ignored.
    EXPECT_EQ(Helper::md5(QStringLiteral("abc") + QChar(0) + "def"), Helper::md5("abc"));
    EXPECT_EQ(Helper::MD5String("abc").toHex(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Helper::md5(QStringLiteral("中")),
              QString::fromLatin1(md5(QStringLiteral("中").toUtf8()).toHex()));
}

TEST_F(HelperTest, ZeroFilledCbcMatchesOpenssl) {
    const QString key = config("tokenKey");
    const QString iv = config("tokenIV");
    for (const int n : {0, 5, 16, 17, 31, 32}) {
        const QByteArray plain(n, 'p');
        const auto cipher = common::AES128EncryptWithKey(plain, key, iv);
        ASSERT_TRUE(cipher.has_value());
        // The filling is 1 to 16 bytes, never none: 5 bytes become 16, 17 become 32, and a full 16
        // also become 32.
        EXPECT_EQ(cipher->size(), n + 16 - n % 16) << n;
        EXPECT_EQ(*cipher, opensslAes(plain + QByteArray(16 - n % 16, '\0'), key, iv, false)) << n;
        // Decrypting does not remove the zeros, since they cannot be told from zeros in the data;
        // the caller has to cut them.
        EXPECT_EQ(common::AES128DecryptWithKey(*cipher, key, iv),
                  plain + QByteArray(16 - n % 16, '\0'));
    }
    // A key of 17 bytes is refused with an empty optional; it is not cut to 16.
    EXPECT_FALSE(common::AES128EncryptWithKey("x", "seventeen bytes!!", iv).has_value());
}

TEST_F(HelperTest, HeartbeatCipherPadsTwiceAndMatchesOpenssl) {
    const QString sixteen = "0123456789abcdef";
    const auto encoded = Helper::AES128Encrypt(sixteen);
    ASSERT_TRUE(encoded.has_value());
    // Base64 turns 3 bytes into 4 characters, so 48 bytes make 64.
    EXPECT_EQ(encoded->size(), 64);  // 16 + 16 zeros + 16 of PKCS#7 = 48 bytes
    const QByteArray expected = opensslAes(sixteen.toUtf8() + QByteArray(16, '\0'),
                                           config("heartbeatKey"), config("heartbeatIV"), true);
    EXPECT_EQ(base64Decode(encoded->toLatin1()), expected);
    const auto back = Helper::AES128Decrypt(*encoded);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->startsWith(sixteen));
}

TEST_F(HelperTest, WebIdentityTokenDeciphersToItsFourLines) {
    logIn({{"id", 1024}, {"hash", "h"}});
    const QString token = Helper::webIdentityToken();
    EXPECT_FALSE(token.contains('\n'));
    EXPECT_FALSE(token.contains('\r'));
    const QByteArray plain = opensslAesDecrypt(QByteArray::fromBase64(token.toLatin1()),
                                               config("tokenKey"), config("tokenIV"));
    // The text holds no zero byte, so the first one marks where the filling starts. The filling
    // has at least one byte, so indexOf() finds it.
    const QStringList lines = QString::fromUtf8(plain.left(plain.indexOf('\0'))).split('\n');
    ASSERT_EQ(lines.size(), 4);
    const qint64 seconds = static_cast<qint64>(RunLoop::main().now());
    EXPECT_EQ(lines[0], "1024");
    EXPECT_EQ(lines[1], device::DeviceInfo::vendorIdentifier());
    EXPECT_EQ(lines[1].size(), 36);
    EXPECT_EQ(lines[2], QString::number(seconds));
    // The last line is the hex MD5 of id, seconds and tokenKey joined without separators, so it
    // changes with the second, as the comparison after advance() shows.
    EXPECT_EQ(lines[3],
              QString::fromLatin1(
                  md5(("1024" + QString::number(seconds) + config("tokenKey")).toUtf8()).toHex()));

    EXPECT_EQ(Helper::webIdentityToken(), token);  // same second, same user and device
    advance(1.0);
    EXPECT_NE(Helper::webIdentityToken(), token);

    logIn({{"hash", "h"}});  // no "id"
    const QByteArray anonymous =
        opensslAesDecrypt(QByteArray::fromBase64(Helper::webIdentityToken().toLatin1()),
                          config("tokenKey"), config("tokenIV"));
    // A record without an id gives the text "(null)" as the first line, not an empty line.
    EXPECT_TRUE(anonymous.startsWith("(null)\n"));
}

TEST_F(HelperTest, WebIdentityGoesIntoTheQueryFullyEscaped) {
    // Base64 uses +, / and =, which have meanings of their own in a query, so all three are
    // escaped.
    EXPECT_EQ(common::urlWithWebIdentity("http://w/a", "ab+/="),
              "http://w/a?__id=ab%2B%2F%3D&_platform=ios");
    // An address that already has a query gets the parameters after "&" instead of a second "?".
    EXPECT_EQ(common::urlWithWebIdentity("http://w/a?x=1", "t"),
              "http://w/a?x=1&__id=t&_platform=ios");
    EXPECT_EQ(common::urlWithWebIdentity("http://w/a", ""), "http://w/a?__id=&_platform=ios");
}

TEST_F(HelperTest, EscapingOperations) {
    // The first form escapes the space but keeps reserved characters such as + and &; the Url form
    // escapes those too, so its result can stand as one query value.
    EXPECT_EQ(Helper::encodeToPercentEscapeString("a b+c&d=e/f?g"), "a%20b+c&d=e/f?g");
    EXPECT_EQ(Helper::encodeUrlToPercentEscapeString("a b+c&d=e/f?g"), "a%20b%2Bc%26d%3De%2Ff%3Fg");
    // The plus becomes a space before the percent codes are decoded; the other way round, the plus
    // from %2B would be lost as well.
    EXPECT_EQ(Helper::decodeFromPercentEscapeString("a+b%2Bc"), "a b+c");
    // This form drops a plain plus instead of turning it into a space.
    EXPECT_EQ(Helper::decodeUrlFromPercentEscapeString("a+b%20c"), "ab c");
    EXPECT_EQ(Helper::decodeFromPercentEscapeString("100%"), "100%");  // malformed: kept
}

}  // namespace

#include "platform/kits/PushClient.h"

namespace {

class NotificationPermissionTest : public testing_support::AppTest {};

TEST_F(NotificationPermissionTest, AllowedOnceRegisteredForAnyType) {
    // The push client is shared by the whole process, so it is reset before the test, for a known
    // start, and after it, to leave no registration behind.
    kits::PushClient::shared().reset();
    EXPECT_FALSE(Helper::isAllowedNotification());
    kits::PushClient::shared().registerForRemoteNotifications(7);
    EXPECT_TRUE(Helper::isAllowedNotification());
    kits::PushClient::shared().reset();
}

}  // namespace
