#pragma once
// The broadcaster's live offer as the client knows it: the ten TV channels and the nine radio
// stations, and the wire forms the live-stream host expects: the signed stream address (a token
// that is the URL-safe Base64 of the MD5 of salt, stream path, expiry and device id) and the
// heartbeat request that carries the token in an AES-enciphered report. The functions here are
// pure: the page supplies the clock, the device id and the random numbers.

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace media {

/// One live TV channel: its stream path is "/live2/<streamKey>.m3u8"; its button images are
/// "zov_kds_<iconKey>A" (normal) and "zov_kds_<iconKey>B" (current channel).
struct LiveChannel {
    QString streamKey;
    QString iconKey;
    QString name;  ///< for the log and the tests
};

/// One radio station: "正在播放：" + name on the lock screen, the image named `artworkKey` as
/// artwork and "header_<artworkKey>" as the row's logo; its stream is
/// "/zov_radio/<streamPath>/playlist.m3u8" on the radio-stream host.
struct RadioStation {
    QString name;
    QString artworkKey;
    QString streamPath;
};

inline constexpr int kLiveChannelCount = 10;
inline constexpr int kRadioStationCount = 9;
/// The value of the channel and station indexes while nothing has been chosen.
inline constexpr int kNothingChosen = 11;
/// Seconds a signed stream address stays valid.
inline constexpr qint64 kStreamExpirySeconds = 14400;

[[nodiscard]] const std::array<LiveChannel, kLiveChannelCount>& liveChannels();
[[nodiscard]] const std::array<RadioStation, kRadioStationCount>& radioStations();
/// The channel row an index selects: 0 to 8 their own row, any other value row 9.
[[nodiscard]] const LiveChannel& liveChannelForIndex(int index);

/// Standard Base64 with "+" as "-", "/" as "_" and no "=".
[[nodiscard]] QString urlSafeBase64(const QByteArray& bytes);
/// The signed text: salt, "/live2/", stream key, ".m3u8", expiry and device id, with nothing
/// between them.
[[nodiscard]] QString signedStreamText(const QString& salt, const QString& streamKey,
                                       const QString& expiry, const QString& deviceId);
/// The 22-character token of a stream address.
[[nodiscard]] QString streamToken(const QString& salt, const QString& streamKey,
                                  const QString& expiry, const QString& deviceId);
/// "http://<host>/live2/<key>.m3u8?t=<token>&did=<did>&e=<expiry>&r=<random>".
[[nodiscard]] QUrl signedStreamURL(const QString& host, const QString& streamKey,
                                   const QString& token, const QString& deviceId,
                                   const QString& expiry, qint32 random);

/// The heartbeat's report: "<n1>*<token>*<t>*<n2>*ios".
[[nodiscard]] QString heartbeatReport(qint32 first, const QString& token, const QString& time,
                                      qint32 second);
/// The report enciphered by the heartbeat cipher and made URL-safe; nothing on a cipher error.
[[nodiscard]] std::optional<QString> encipheredHeartbeatReport(const QString& report);
/// "http://<host name>:<port>/hb?e=<e>&t=<t>&r=<random>"; the port of `host`, if any, is
/// replaced by the heartbeat port.
[[nodiscard]] QUrl heartbeatURL(const QString& host, int port, const QString& enciphered,
                                const QString& time, qint32 random);

/// "http://<host>/zov_radio/<path>/playlist.m3u8".
[[nodiscard]] QUrl radioStreamURL(const QString& host, const RadioStation& station);

}  // namespace media
