/*
 * Holds the fixed channel and station tables and builds the texts and addresses sent to the stream
 * hosts. For a TV stream, salt, key, expiry and device id are joined, hashed and encoded into a
 * token, which then goes into the address beside the same expiry and device id. A heartbeat takes
 * that token, wraps it in a report, enciphers the report and places it in a second address. Radio
 * addresses carry no token.
 */
#include "media/LiveStreams.h"

#include "common/Helper.h"
#include "platform/foundation/Crypto.h"

namespace media {

const std::array<LiveChannel, kLiveChannelCount>& liveChannels() {
    // The order is a contract: a row's position is the channel index used by callers and by button
    // tags. The table is built on the first call and lives until the program ends, so references
    // to its rows stay valid.
    static const std::array<LiveChannel, kLiveChannelCount> channels = {{
        {QStringLiteral("zonghe"), QStringLiteral("zh"), QStringLiteral("综合频道")},
        {QStringLiteral("xinwen"), QStringLiteral("xw"), QStringLiteral("新闻频道")},
        {QStringLiteral("qilu"), QStringLiteral("ql"), QStringLiteral("齐鲁频道")},
        {QStringLiteral("tiyu"), QStringLiteral("ty"), QStringLiteral("体育频道")},
        {QStringLiteral("shenghuo"), QStringLiteral("sh"), QStringLiteral("生活频道")},
        {QStringLiteral("yingshi"), QStringLiteral("ys"), QStringLiteral("影视频道")},
        {QStringLiteral("zongyi"), QStringLiteral("zy"), QStringLiteral("综艺频道")},
        {QStringLiteral("nongke"), QStringLiteral("nk"), QStringLiteral("农科频道")},
        {QStringLiteral("shaoer"), QStringLiteral("se"), QStringLiteral("少儿频道")},
        {QStringLiteral("guoji"), QStringLiteral("gj"), QStringLiteral("国际频道")},
    }};
    return channels;
}

const std::array<RadioStation, kRadioStationCount>& radioStations() {
    static const std::array<RadioStation, kRadioStationCount> stations = {{
        {QStringLiteral("新闻广播"), QStringLiteral("xinwen"), QStringLiteral("fm901")},
        {QStringLiteral("经济广播"), QStringLiteral("jingji"), QStringLiteral("fm963")},
        {QStringLiteral("交通广播"), QStringLiteral("jiaotong"), QStringLiteral("fm1017")},
        {QStringLiteral("音乐广播"), QStringLiteral("yinyue"), QStringLiteral("fm991")},
        {QStringLiteral("文艺广播"), QStringLiteral("wenyi"), QStringLiteral("fm975")},
        {QStringLiteral("生活广播"), QStringLiteral("shenghuo"), QStringLiteral("fm1021")},
        {QStringLiteral("体育广播"), QStringLiteral("tiyu"), QStringLiteral("fm1027")},
        {QStringLiteral("乡村广播"), QStringLiteral("xiangcun"), QStringLiteral("fm945")},
        {QStringLiteral("故事广播"), QStringLiteral("gushi"), QStringLiteral("fm1063")},
    }};
    return stations;
}

const LiveChannel& liveChannelForIndex(int index) {
    const auto& channels = liveChannels();
    // Index 8 gives "shaoer"; 9, -1 and the unchosen value 11 all give row 9, "guoji", so the
    // lookup stays within the array.
    return index >= 0 && index <= 8 ? channels[static_cast<std::size_t>(index)] : channels[9];
}

QString urlSafeBase64(const QByteArray& bytes) {
    QString text = QString::fromLatin1(foundation::base64Encode(bytes));
    text.replace(QLatin1Char('+'), QLatin1Char('-'));
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    // Padding follows from the length alone: 16 bytes encode to 24 characters ending in "==",
    // which leaves 22 here.
    text.remove(QLatin1Char('='));
    return text;
}

QString signedStreamText(const QString& salt, const QString& streamKey, const QString& expiry,
                         const QString& deviceId) {
    // With salt "S", key "xinwen", expiry "1700014400" and device id "D" the result is
    // "S/live2/xinwen.m3u81700014400D". Any change in order or spelling changes the hash.
    return salt + QStringLiteral("/live2/") + streamKey + QStringLiteral(".m3u8") + expiry +
           deviceId;
}

QString streamToken(const QString& salt, const QString& streamKey, const QString& expiry,
                    const QString& deviceId) {
    return urlSafeBase64(
        common::Helper::MD5String(signedStreamText(salt, streamKey, expiry, deviceId)));
}

QUrl signedStreamURL(const QString& host, const QString& streamKey, const QString& token,
                     const QString& deviceId, const QString& expiry, qint32 random) {
    // The values go in through one multi-argument arg() call, so a percent sign inside one of them
    // is not taken for a later placeholder. Expiry and device id must be the ones the token was
    // made from.
    return QUrl(QStringLiteral("http://%1/live2/%2.m3u8?t=%3&did=%4&e=%5&r=%6")
                    .arg(host, streamKey, token, deviceId, expiry, QString::number(random)));
}

QString heartbeatReport(qint32 first, const QString& token, const QString& time, qint32 second) {
    return QStringLiteral("%1*%2*%3*%4*ios")
        .arg(QString::number(first), token, time, QString::number(second));
}

std::optional<QString> encipheredHeartbeatReport(const QString& report) {
    const auto cipher = common::Helper::AES128Encrypt(report);
    // A cipher failure is passed on as an empty optional, so the caller can skip the beat.
    if (!cipher) return std::nullopt;
    // The cipher's result is already text, so only the character replacements of urlSafeBase64()
    // are repeated here; calling that function would encode it a second time.
    QString text = *cipher;
    text.replace(QLatin1Char('+'), QLatin1Char('-'));
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.remove(QLatin1Char('='));
    return text;
}

QUrl heartbeatURL(const QString& host, int port, const QString& enciphered, const QString& time,
                  qint32 random) {
    // Takes what stands before the first colon: "host:8080" gives "host", and a name without a
    // port stays whole.
    const QString name = host.section(QLatin1Char(':'), 0, 0);
    return QUrl(QStringLiteral("http://%1:%2/hb?e=%3&t=%4&r=%5")
                    .arg(name, QString::number(port), enciphered, time, QString::number(random)));
}

QUrl radioStreamURL(const QString& host, const RadioStation& station) {
    return QUrl(
        QStringLiteral("http://%1/zov_radio/%2/playlist.m3u8").arg(host, station.streamPath));
}

}  // namespace media
