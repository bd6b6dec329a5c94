// The entry upload page in the running client, opened from the live-event page's add menu
// ("录音"): a reporter records a voice entry from a WAV microphone and sends it, and the server
// stores an MP3 of the recorded length; without a microphone the page says so and sends nothing.

#include "tests/e2e/ClientFixture.h"
#include "tests/support/Wav.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cmath>

namespace e2e {
namespace {

constexpr char kReporter[] = "13800000002";  // owns the sample event "1"

class LiveUploadEndToEnd : public ClientEndToEnd {
  protected:
    // A 6 s WAV of a tone at 8 kHz mono.
    QString makeWav() const {
        const QString path = dir_.filePath(QStringLiteral("voice.wav"));
        return testing_support::writeWav(path, testing_support::tone(6, 8000), 8000) ? path
                                                                                     : QString();
    }

    // The newest entry id before the client runs.
    std::int64_t newestEntry() const {
        sqlite3* db = nullptr;
        if (sqlite3_open(server_.databasePath().toUtf8().constData(), &db) != SQLITE_OK) return 0;
        sqlite3_stmt* stmt = nullptr;
        std::int64_t id = 0;
        if (sqlite3_prepare_v2(db, "SELECT COALESCE(MAX(id), 0) FROM live_entries", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            id = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return id;
    }

    // Starts the client as the reporter with the voice upload page open over event "1".
    void openUpload(QJsonObject settings) {
        lastSampleEntry_ = newestEntry();
        const QJsonObject located = locatedIn(QStringLiteral("济南市"));
        for (auto it = located.begin(); it != located.end(); ++it)
            settings.insert(it.key(), it.value());
        ASSERT_NO_FATAL_FAILURE(startAs(kReporter, settings));
        // The event's page, as an opened notification brings it, then its add menu.
        ASSERT_TRUE(ui().push({{"type", "live"}, {"id", "1"}}, QStringLiteral("background")).ok());
        ASSERT_TRUE(eventually(
            [&] {
                const auto add = AutomationClient::findById(ui().tree(), "live.add");
                return add && isShown(*add) && !add->value("covered").toBool() && ui().waitIdle(1);
            },
            30))
            << client_->log().toStdString();
        ASSERT_TRUE(ui().tapId("live.add").ok());
        ASSERT_TRUE(eventually(
            [&] {
                const auto voice = AutomationClient::findById(ui().tree(), "live.menu.3");
                return voice && isShown(*voice) && ui().waitIdle(1);
            },
            20));
        ASSERT_TRUE(ui().tapId("live.menu.3").ok());
        ASSERT_TRUE(eventually(
            [&] {
                const auto send = AutomationClient::findById(ui().tree(), "upload.send");
                return send && isShown(*send) && ui().waitIdle(1);
            },
            30))
            << client_->log().toStdString();
    }

    QString timeText() const {
        const auto label = AutomationClient::findById(ui().tree(), QStringLiteral("upload.time"));
        return label ? label->value("text").toString() : QString();
    }

    // The entries of event "1" stored since the client started, as records.
    QList<QJsonObject> entries() const {
        QList<QJsonObject> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open(server_.databasePath().toUtf8().constData(), &db) != SQLITE_OK) return {};
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT type, liveid, duration, body FROM live_entries "
                               "WHERE liveid = 1 AND id > ?1 ORDER BY id",
                               -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, lastSampleEntry_);
            const auto text = [&](int column) {
                return QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
            };
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows << QJsonObject{{"type", text(0)},
                                    {"liveid", text(1)},
                                    {"duration", text(2)},
                                    {"body", text(3)}};
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    std::int64_t lastSampleEntry_ = 0;

    bool shows(const QString& text) const {
        const auto node = AutomationClient::findByText(ui().tree(), text);
        return node && isShown(*node);
    }
};

TEST_F(LiveUploadEndToEnd, AVoiceEntryReachesTheServerAsAnMp3OfTheRecordedLength) {
    const QString wav = makeWav();
    ASSERT_FALSE(wav.isEmpty());
    ASSERT_NO_FATAL_FAILURE(openUpload(QJsonObject{{"microphone", wav}}));

    // The recording lasts from the start tap's answer to the stop tap's answer.
    ASSERT_TRUE(ui().tapId("upload.record").ok());
    QElapsedTimer recorded;
    recorded.start();
    ASSERT_TRUE(eventually([&] { return timeText() == "00:00:04"; }, 20))
        << timeText().toStdString();
    ASSERT_TRUE(ui().tapId("upload.record").ok());
    const double seconds = static_cast<double>(recorded.elapsed()) / 1000;
    ASSERT_TRUE(ui().waitIdle());

    ASSERT_TRUE(ui().tapId("upload.send").ok());
    ASSERT_TRUE(eventually([&] { return entries().size() == 1; }, 20))
        << client_->log().toStdString();
    const QJsonObject entry = entries().front();
    EXPECT_EQ(entry.value("type").toString(), "4");
    EXPECT_EQ(entry.value("liveid").toString(), "1");
    EXPECT_EQ(entry.value("duration").toString(), QString::number(std::lround(seconds)));
    // The page closes once the server has the entry.
    EXPECT_TRUE(eventually(
        [&] { return !AutomationClient::findById(ui().tree(), "upload.send").has_value(); }, 20));

    const QString name = entry.value("body").toString().section('/', -1);
    const QString stored = QFileInfo(server_.databasePath()).dir().filePath("live/" + name);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-v", "error", "-i", stored, "-f", "s16le", "-ac", "1", "-ar", "8000", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(20000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    const double decoded = static_cast<double>(ffmpeg.readAllStandardOutput().size()) / 2 / 8000;
    EXPECT_NEAR(decoded, seconds, 0.2);
}

TEST_F(LiveUploadEndToEnd, WithoutAMicrophoneThePageSaysSoAndSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(openUpload(QJsonObject{}));
    ASSERT_TRUE(ui().tapId("upload.record").ok());
    ASSERT_TRUE(eventually([&] { return shows("音频输入队列初始化失败"); }, 20));
    ASSERT_TRUE(ui().tapText("知道了").ok());
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_TRUE(ui().tapId("upload.record").ok());  // the stop path
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_TRUE(ui().tapId("upload.send").ok());
    EXPECT_TRUE(eventually([&] { return shows("请录制后上传"); }, 20));
    EXPECT_TRUE(entries().isEmpty());
}

}  // namespace
}  // namespace e2e
