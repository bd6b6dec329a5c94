// The voice recorder (MP3 writer, microphone stand-in, recorder states and failures) and the
// entry upload page against the content server.

#include "tests/support/Alone.h"
#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/UITest.h"
#include "tests/support/Wav.h"

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "live/MediaUploadViewController.h"
#include "platform/av/AudioRecorder.h"
#include "platform/av/AudioSession.h"
#include "platform/av/Mp3Writer.h"
#include "platform/device/MicrophoneSource.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Keyboard.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using foundation::Dict;
using live::MediaUploadViewController;

// The length starts at -1 rather than 0, so a file that can't be decoded misses each expected
// length. The other three fields may be filled even then, because they come from an earlier step.
struct Probe {
    double seconds = -1;  // decoded length
    int sampleRate = 0;
    int channels = 0;
    int bitRate = 0;  // kbit/s, from the stream header
};

// What ffmpeg makes of an MP3: the decoded length (samples counted) and the stream's settings.
Probe probe(const QString& path) {
    Probe result;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-select_streams", "a:0", "-show_entries",
                   "stream=sample_rate,channels,bit_rate", "-of", "json", path});
    // On a timeout or a failing exit code the defaults go back to the caller, whose comparisons
    // then fail with those values in the message.
    if (!ffprobe.waitForFinished(20000) || ffprobe.exitCode() != 0) return result;
    const auto info = nlohmann::json::parse(ffprobe.readAllStandardOutput().toStdString());
    const auto& stream = info["streams"][0];
    // ffprobe's JSON gives the sample rate and the bit rate as strings but the channel count as a
    // number, hence the two conversions. A bit rate of "64000" becomes 64.
    result.sampleRate = std::stoi(stream["sample_rate"].get<std::string>());
    result.channels = stream["channels"].get<int>();
    result.bitRate = std::stoi(stream["bit_rate"].get<std::string>()) / 1000;
    QProcess ffmpeg;
    // Decoding to raw 16-bit mono at 8000 Hz makes the output's size a measure of time, with no
    // header to subtract.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar", "8000", "-"});
    if (!ffmpeg.waitForFinished(20000) || ffmpeg.exitCode() != 0) return result;
    // Two bytes a sample and 8000 samples a second: 59200 bytes are 29600 samples, or 3.7 s.
    result.seconds = static_cast<double>(ffmpeg.readAllStandardOutput().size()) / 2 / 8000;
    return result;
}

// --- The MP3 writer -----------------------------------------------------------------------------

TEST(Mp3WriterTest, WritesMonoMp3ThatDecodesToTheRecordedLength) {
    QTemporaryDir dir;
    const QString path = dir.filePath("record.mp3");
    // 300 s and 1 GiB are far above what is written here, so neither limit cuts the recording
    // short.
    av::Mp3Writer writer(path, 300, std::int64_t{1} << 30);
    ASSERT_TRUE(writer.open());
    // LAME caps MPEG-2.5 (8 kHz) at 64 kbit/s whatever is asked.
    EXPECT_EQ(writer.bitRate(), 64);
    const std::vector<std::int16_t> pcm = testing_support::tone(3.7, 8000);
    // Half-second buffers: the 29600 samples go in as seven of 4000 and a last one of 1600, so a
    // short final buffer is covered too.
    for (size_t at = 0; at < pcm.size(); at += 4000) {
        const int count = static_cast<int>(std::min<size_t>(4000, pcm.size() - at));
        ASSERT_EQ(writer.write(pcm.data() + at, count), av::Mp3Writer::WriteResult::Written);
    }
    // Closing has to come before the probe, since the end of the stream is written here.
    ASSERT_TRUE(writer.close());
    EXPECT_DOUBLE_EQ(writer.secondsWritten(), 3.7);
    const Probe mp3 = probe(path);
    EXPECT_EQ(mp3.sampleRate, 8000);
    EXPECT_EQ(mp3.channels, 1);
    EXPECT_EQ(mp3.bitRate, 64);
    // The flushed tail and the tag's delay and padding give the length back exactly; without
    // the flush about 0.16 s would be missing.
    EXPECT_NEAR(mp3.seconds, 3.7, 0.2);
    // A lost tail of 0.16 s would still fit the tolerance of 0.2 above; this narrower check is the
    // one that notices it.
    EXPECT_NEAR(mp3.seconds, 3.7, 0.01);
}

// Run in a process of its own, so that nothing has recorded before: the encoder and LAME behind
// it are mapped by the first recording, not at start.
TEST(Mp3WriterTest, TheEncoderModuleIsOpenedWithTheFirstRecordingOnly) {
    // Where this returns false the body ends at once, so the checks below count only in the
    // process that runs the test alone.
    if (!testing_support::runAlone()) return;
    // Linux lists each file mapped into the process in this pseudo-file, so a library's name
    // appears once it has been loaded. An unreadable list also gives false, which the two checks
    // after open() would report.
    const auto mapped = [](const char* name) {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
    };
    EXPECT_FALSE(mapped("libmp3lame"));
    EXPECT_FALSE(mapped("libzovelle_mp3"));
    QTemporaryDir dir;
    av::Mp3Writer writer(dir.filePath("record.mp3"), 300, std::int64_t{1} << 30);
    // The module is loaded by open(), not by the constructor's caller asking for it earlier: the
    // checks before and after this call mark the moment.
    ASSERT_TRUE(writer.open());
    EXPECT_TRUE(mapped("libzovelle_mp3"));
    EXPECT_TRUE(mapped("libmp3lame"));
    EXPECT_TRUE(writer.close());
}

// A limit is tested before a buffer is taken, and reaching it exactly is allowed. With 1.0 s, two
// half-second buffers fit and the third would make 1.5 s. With 5000 bytes, half a second at 64
// kbit/s is about 4000 bytes, so one buffer fits and a second would bring about 8000.
TEST(Mp3WriterTest, DropsTheBufferThatWouldPassALimit) {
    QTemporaryDir dir;
    const std::vector<std::int16_t> buffer = testing_support::tone(0.5, 8000);
    struct Case {
        const char* name;
        double maxSeconds;
        std::int64_t maxBytes;
        int written;  // buffers written before the limit
    };
    for (const Case& c : {Case{"length", 1.0, 1 << 30, 2}, Case{"size", 300, 5000, 1}}) {
        SCOPED_TRACE(c.name);
        av::Mp3Writer writer(dir.filePath(QString("%1.mp3").arg(c.name)), c.maxSeconds, c.maxBytes);
        ASSERT_TRUE(writer.open());
        int written = 0;
        // Any result but Written ends the loop. The bound of 100 inside it keeps a limit that
        // never takes effect from looping for ever.
        while (writer.write(buffer.data(), 4000) == av::Mp3Writer::WriteResult::Written) {
            ++written;
            ASSERT_LT(written, 100);
        }
        EXPECT_EQ(written, c.written);
        // A refused buffer doesn't spoil the file: what was taken before it can still be finished.
        EXPECT_TRUE(writer.close());
    }
}

// --- The recorder -------------------------------------------------------------------------------

class RecorderTest : public testing_support::PlatformTest {
  protected:
    // Puts the recorder's surroundings into a working state: a two-second voice file as the
    // microphone, and a session that can be activated. Each test then changes just what it is
    // about.
    void SetUp() override {
        PlatformTest::SetUp();
        wav_ = QDir(foundation::Paths::dataDir()).filePath("voice.wav");
        // 16 kHz stereo: mixed down and resampled to 8 kHz mono.
        ASSERT_TRUE(testing_support::writeWav(wav_, testing_support::tone(2.0, 16000), 16000, 2));
        device::MicrophoneSource::setSource(wav_);
        av::AudioSession::setActivationFails(false);
        file_ = QDir(foundation::Paths::dataDir()).filePath("record.mp3");
    }
    // The microphone source and the session switch are static settings that outlive the fixture,
    // so they are put back before the next test can meet them.
    void TearDown() override {
        device::MicrophoneSource::setSource({});
        av::AudioSession::setActivationFails(false);
        PlatformTest::TearDown();
    }
    // What the microphone plays to the recorder; the recording itself goes to file_.
    QString wav_;
    QString file_;
};

// The recorded length follows the clock and not the source: 2.0 s of tone and 0.75 s of silence
// make 2.75 s.
TEST_F(RecorderTest, RecordsTheTimeBetweenStartAndStopFromTheMicrophone) {
    av::AudioRecorder recorder(file_, 300, std::int64_t{1} << 30);
    QStringList errors;
    recorder.onError = [&errors](const QString& text) { errors << text; };
    ASSERT_TRUE(recorder.record());
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_TRUE(av::AudioSession::isActive());
    // Past the end of the file the microphone hears silence.
    advance(2.75);
    // stop() finishes the file and gives up the audio session, so the file may be probed only
    // after it.
    recorder.stop();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(av::AudioSession::isActive());
    EXPECT_TRUE(errors.isEmpty());
    // The recorder's own count may be off by one sample at most, while the decoded MP3 below gets
    // a wider margin.
    EXPECT_NEAR(recorder.recordedSeconds(), 2.75, 1.0 / 8000);
    EXPECT_NEAR(probe(file_).seconds, 2.75, 0.2);

    // A second recording truncates the file.
    ASSERT_TRUE(recorder.record());
    advance(1.0);
    recorder.stop();
    // Had the second recording been appended, about 3.75 s would be found here.
    EXPECT_NEAR(probe(file_).seconds, 1.0, 0.2);
}

// The clock runs for 2.0 s against a limit of 1.0 s, and nobody calls stop(): the recorder must
// end by itself, tell so once through onStop, and keep the first second.
TEST_F(RecorderTest, StopsByItselfAtTheLengthLimitWithTheAudioUpToIt) {
    av::AudioRecorder recorder(file_, 1.0, std::int64_t{1} << 30);
    int stops = 0;
    recorder.onStop = [&stops] { ++stops; };
    ASSERT_TRUE(recorder.record());
    advance(2.0);
    // The callback is waited for with Qt's events processed on each look, instead of being
    // expected as soon as advance() returns.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return stops == 1;
    }));
    EXPECT_FALSE(recorder.isRecording());
    // Exactly the limit: the audio up to it is kept whole, and what came in the second after it is
    // not counted.
    EXPECT_DOUBLE_EQ(recorder.recordedSeconds(), 1.0);
    EXPECT_NEAR(probe(file_).seconds, 1.0, 0.2);
}

// Each case breaks one thing that record() needs. Whichever step fails, record() returns false,
// reports one text through onError, and leaves neither a running recorder nor an active session.
TEST_F(RecorderTest, AFailingStepSaysWhichAndLeavesNothingRecording) {
    struct Case {
        const char* name;
        // Gets the path of the working voice file, so that a case can name a file beside it that
        // doesn't exist.
        std::function<void(const QString& wav)> arrange;
        // Empty means the fixture's own file_; a path here replaces it.
        QString file;
        QString text;
    };
    const std::vector<Case> cases = {
        {"no microphone",
         [](const QString&) { device::MicrophoneSource::setSource({}); },
         {},
         av::AudioRecorder::kInputQueueFailed},
        {"microphone file missing",
         [](const QString& wav) { device::MicrophoneSource::setSource(wav + ".gone"); },
         {},
         av::AudioRecorder::kInputQueueFailed},
        {"session refused",
         [](const QString&) { av::AudioSession::setActivationFails(true); },
         {},
         av::AudioRecorder::kSessionActivationFailed},
        {"no folder for the file", [](const QString&) {}, "/nonexistent/folder/record.mp3",
         av::AudioRecorder::kFileCreationFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are static, so the fault of the case before would still be in force and
        // could be reported in place of this one's.
        device::MicrophoneSource::setSource(wav_);
        av::AudioSession::setActivationFails(false);
        c.arrange(wav_);
        av::AudioRecorder recorder(c.file.isEmpty() ? file_ : c.file, 300, 1 << 30);
        QStringList errors;
        recorder.onError = [&errors](const QString& text) { errors << text; };
        EXPECT_FALSE(recorder.record());
        EXPECT_EQ(errors, QStringList{c.text});
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_FALSE(av::AudioSession::isActive());
        recorder.stop();  // nothing to stop: no second message
        EXPECT_EQ(errors.size(), 1);
    }
}

// --- The page -----------------------------------------------------------------------------------

class MediaUploadPageTest : public testing_support::UITest {
  protected:
    // Order matters here: the server's address and the presenters are set before a page can use
    // them, and the login and the last entry id are taken before a test sends anything.
    void SetUp() override {
        UITest::SetUp();
        // Time starts at the real second and then moves with advance(), which is why the tests can
        // name exact clock labels and recording lengths.
        foundation::RunLoop::main().useVirtualClock(
            static_cast<double>(QDateTime::currentSecsSinceEpoch()));
        ASSERT_FALSE(testing_support::useDevelopmentSettings(server_.apiBaseURL()));
        common::Toast::setPresenter([this](const QString& text, double) { toasts_ << text; });
        // Nothing is drawn for the HUD, but whether it is shown is still tracked, and answered()
        // depends on that.
        common::Helper::setHUDPresenter([](bool, const QString&) {});
        av::AudioSession::setRecordPermission(av::AudioSession::Permission::Granted);
        wav_ = QDir(foundation::Paths::dataDir()).filePath("voice.wav");
        ASSERT_TRUE(testing_support::writeWav(wav_, testing_support::tone(5.0, 8000), 8000));
        device::MicrophoneSource::setSource(wav_);
        // The subscription lives as long as refreshes_ holds it. The count lets a test tell one
        // announcement from none or from several.
        refreshes_ = foundation::NotificationCenter::defaultCenter().observe(
            common::notifications::kRefreshMediaData,
            [this](const foundation::Notification&) { ++refreshCount_; });
        host_ = std::make_shared<ui::ViewController>();
        show(host_);
        logIn("13800000002", "2");  // the reporter who owns event "1"
        // Ids grow with each new row, so entries() can leave out what the server's data already
        // held by asking for ids above this one.
        firstNewEntry_ = lastEntryId();
    }

    void TearDown() override {
        // The observer writes to this fixture, so it goes first; nothing that happens while the
        // pages close is counted any more.
        refreshes_ = {};
        // The window lets go of its root before the fixture drops the pages. The second of virtual
        // time after that lets pending work run out while the presenters and the server are still
        // there.
        window_->setRootViewController(nullptr);
        page_.reset();
        host_.reset();
        advance(1);
        device::MicrophoneSource::setSource({});
        av::AudioSession::setRecordPermission(av::AudioSession::Permission::Granted);
        common::Helper::setHUDPresenter(nullptr);
        common::Toast::setPresenter(nullptr);
        common::AppConfig::reset();
        server_->stop();
        UITest::TearDown();
    }

    // Logs in straight at the server, without a page, and stores the session where the app reads
    // it. The id is the caller's and must belong to the phone number, because only the hash is
    // taken from the answer.
    void logIn(const char* phone, const char* id) {
        httplib::Client client("127.0.0.1", server_.port());
        const auto answer = client.Post(
            "/v2/user/login", httplib::Params{{"phone", phone}, {"password", "zovelle123"}});
        ASSERT_TRUE(answer && answer->status == 200);
        const auto json = nlohmann::json::parse(answer->body);
        foundation::UserDefaults::standard().setObject(
            Dict{{"id", id}, {"hash", QString::fromStdString(json["hash"].get<std::string>())}},
            QStringLiteral("UserInfo"));
    }

    // The page is opened for event "1", the same event that entries() reads. It comes without
    // animation, and half a second settles it.
    void open(const QString& type, std::vector<QImage> images = {}, const QString& video = {}) {
        page_ = std::make_shared<MediaUploadViewController>(type, std::move(images), video,
                                                            QStringLiteral("1"));
        host_->presentViewController(page_, false);
        advance(0.5);
    }

    void tap(const std::shared_ptr<ui::View>& view) { testing_support::EventGenerator::tap(*view); }
    // Calls the page's submit directly, so the send button's place on the screen plays no part.
    void tapSend() { page_->submit(); }
    // Waits for the upload's answer as long as the client does (the server decodes each picture
    // and medium with ffmpeg), then lets the page's dismissal finish.
    bool answered() {
        // The HUD going away is the sign that the request has ended, well or badly. The wait looks
        // for a hidden HUD and would return at once if none were up, so the caller must have
        // submitted before.
        const bool done = waitFor([] { return !common::Helper::isHUDShown(); },
                                  foundation::kDefaultRequestTimeout);
        advance(1);
        return done;
    }

    // The entries of event "1" stored since the test began, oldest first.
    std::vector<nlohmann::json> entries() {
        std::vector<nlohmann::json> rows;
        sqlite3* db = nullptr;
        sqlite3_open_v2(server_.databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr);
        // The server works on the same database, so a lock it holds is waited out for up to five
        // seconds instead of failing the read.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT type, body, description, poster, duration, width, height FROM "
                           "live_entries WHERE liveid = 1 AND id > ?1 ORDER BY id",
                           -1, &stmt, nullptr);
        sqlite3_bind_int64(stmt, 1, firstNewEntry_);
        // SQLite's text pointer is valid only until the next step or conversion, so the characters
        // are copied at once.
        const auto text = [&stmt](int column) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
        };
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            nlohmann::json row = {{"type", text(0)},
                                  {"body", text(1)},
                                  {"description", text(2)},
                                  {"poster", text(3)},
                                  {"duration", text(4)},
                                  {"width", sqlite3_column_int(stmt, 5)},
                                  {"height", sqlite3_column_int(stmt, 6)}};
            // A photo entry's body is itself JSON, a list with one object for each picture. It is
            // parsed here so that the tests can index it; other bodies stay plain text.
            if (row["type"] == "2") row["body"] = nlohmann::json::parse(text(1));
            rows.push_back(row);
        }
        // The statement goes before the connection: SQLite refuses to close a connection that
        // still has one open.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    // The last entry id before the test.
    std::int64_t lastEntryId() const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(server_.databasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr);
        sqlite3_stmt* stmt = nullptr;
        // MAX over an empty table is NULL; COALESCE turns it into 0, and then entries() takes
        // every row of the event.
        sqlite3_prepare_v2(db, "SELECT COALESCE(MAX(id), 0) FROM live_entries", -1, &stmt, nullptr);
        const std::int64_t id =
            stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return id;
    }

    // Turns an entry's url into the server's file on disk: the part after the last slash, in the
    // "live" folder beside the database. A url that ends in /x.mp3 gives live/x.mp3.
    QString storedFile(const std::string& url) const {
        const QString name = QString::fromStdString(url).section('/', -1);
        return QFileInfo(server_.databasePath()).dir().filePath("live/" + name);
    }

    // Title and message are joined by a bar, so an alert without a title begins with "|".
    QStringList alerts() const {
        QStringList texts;
        for (const auto& alert : ui::AlertView::visibleAlerts())
            texts << alert->title() + "|" + alert->message();
        return texts;
    }

    testing_support::ContentServer server_;
    std::shared_ptr<ui::ViewController> host_;
    std::shared_ptr<MediaUploadViewController> page_;
    QStringList toasts_;
    QString wav_;
    foundation::Subscription refreshes_;
    int refreshCount_ = 0;
    std::int64_t firstNewEntry_ = 0;
};

// The whole way of a voice entry: a leftover file is removed on opening, sending without a
// recording is refused, then a recording is made, sent and read back from the server's database
// and disk.
TEST_F(MediaUploadPageTest, RecordsAVoiceEntryAndUploadsAnMp3OfTheRecordedLength) {
    // A recording left by an earlier page is never sent.
    const QString stale = QDir(foundation::Paths::documentsDir()).filePath("record.mp3");
    QDir().mkpath(foundation::Paths::documentsDir());
    // An empty file is enough, since only its existence matters; the temporary QFile closes it at
    // the end of the statement.
    QFile(stale).open(QIODevice::WriteOnly);
    open("audio");
    EXPECT_FALSE(QFile::exists(stale));
    tapSend();
    EXPECT_EQ(toasts_, QStringList{"请录制后上传"});

    tap(page_->recordButton());
    EXPECT_TRUE(page_->recording());
    EXPECT_TRUE(page_->recordButton()->isSelected());
    // The label shows 1 as soon as recording starts and gains one with each full second, so 3.3 s
    // later it stands at 4.
    EXPECT_EQ(page_->timeLabel()->text(), "00:00:01");
    advance(3.3);
    EXPECT_EQ(page_->timeLabel()->text(), "00:00:04");
    tap(page_->recordButton());
    EXPECT_FALSE(page_->recording());
    EXPECT_FALSE(page_->playButton()->isHidden());
    // The encoder's length, not the clock's ticks (4).
    EXPECT_EQ(page_->recordedDuration(), 3);
    page_->contentText()->setText("a+b&c");
    tapSend();
    ASSERT_TRUE(answered());
    EXPECT_EQ(refreshCount_, 1);
    EXPECT_EQ(host_->presentedViewController(), nullptr);
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["type"], "4");
    EXPECT_EQ(stored[0]["duration"], "3");
    // The text is escaped before it is sent and is stored in that form. A bare + or & would have a
    // meaning of its own in a form body.
    EXPECT_EQ(stored[0]["description"], "a%2Bb%26c");
    // The tap's recording lasted 3.35 s of the virtual clock (the tap itself takes 0.05 s).
    EXPECT_NEAR(probe(storedFile(stored[0]["body"])).seconds, 3.35, 0.2);
}

// With no usable microphone the page shows one alert and starts no clock. A later tap and a send
// then find nothing recorded, and the server gets no entry.
TEST_F(MediaUploadPageTest, WithoutAMicrophoneSaysSoAndSendsNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString alert;
    };
    // The second case still lacks the source that the first one took away, yet expects the
    // permission's alert: the permission is looked at before the microphone.
    const std::vector<Case> cases = {
        {"no microphone", [] { device::MicrophoneSource::setSource({}); },
         "错误|音频输入队列初始化失败"},
        {"refused",
         [] { av::AudioSession::setRecordPermission(av::AudioSession::Permission::Denied); },
         "|app需要访问您的麦克风。\n请启用麦克风-设置/隐私/麦克风"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts_.clear();
        c.arrange();
        open("audio");
        tap(page_->recordButton());
        advance(0.5);
        EXPECT_EQ(alerts(), QStringList{c.alert});
        // The alert has to go before the record button is tapped again.
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // Two seconds pass with the label still at zero, which shows that no timer was left
        // running.
        advance(2);
        EXPECT_EQ(page_->timeLabel()->text(), "00:00:00");
        tap(page_->recordButton());  // the stop path
        EXPECT_FALSE(page_->recording());
        tapSend();
        EXPECT_EQ(toasts_, QStringList{"请录制后上传"});
        EXPECT_TRUE(entries().empty());
        // The next case presents a new page on the same host, so this one must be gone first.
        page_->closeView();
        advance(1);
    }
}

TEST_F(MediaUploadPageTest, SendingWhileRecordingAsksThenStopsAndSends) {
    open("audio");
    tap(page_->recordButton());
    advance(2.0);
    tapSend();
    ASSERT_EQ(alerts(), QStringList{"提示|录音还没有结束，确定上传？"});
    // Button 1 confirms. The recorder must have stopped by the time this call returns, since its
    // file is what gets uploaded.
    ui::AlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(1, false);
    EXPECT_FALSE(page_->audioRecorder()->isRecording());
    ASSERT_TRUE(answered());
    EXPECT_EQ(refreshCount_, 1);
    EXPECT_EQ(entries().size(), 1u);
}

// The event page presents the upload page animated; the text page is typed into at once, the
// others wait for a tap on their caption.
TEST_F(MediaUploadPageTest, OnlyTheTextPageOpensWithTheKeyboardOnItsField) {
    struct Case {
        const char* type;
        bool typing;
    };
    for (const Case& c : {Case{"text", true}, Case{"audio", false}, Case{"photo", false}}) {
        SCOPED_TRACE(c.type);
        page_ = std::make_shared<MediaUploadViewController>(c.type, std::vector<QImage>{},
                                                            QString(), QStringLiteral("1"));
        // Presented with animation, unlike in open(), because the keyboard has to come up along
        // with a page that is still moving in.
        host_->presentViewController(page_, true);
        advance(1);
        EXPECT_EQ(page_->contentText()->isFirstResponder(), c.typing);
        EXPECT_EQ(ui::Keyboard::shared().isVisible(), c.typing);
        if (c.typing) {
            // The keyboard types into whichever field has the focus, so the text arriving in the
            // page's field proves more than the focus flag alone.
            EXPECT_TRUE(ui::Keyboard::shared().typeText(QStringLiteral("现场")));
            EXPECT_EQ(page_->contentText()->text(), QStringLiteral("现场"));
        }
        page_->closeView();
        advance(1);
        // Closing the page also puts the keyboard away, and the next case starts without one.
        EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    }
}

TEST_F(MediaUploadPageTest, SendsTextAndRefusesWhatIsMissing) {
    open("text");
    tapSend();
    EXPECT_EQ(toasts_, QStringList{"编辑内容不能为空"});
    page_->contentText()->setText("  ");  // only spaces are sent
    tapSend();
    ASSERT_TRUE(answered());
    EXPECT_EQ(refreshCount_, 1);
    ASSERT_EQ(entries().size(), 1u);
    // The text is neither trimmed nor refused: only a truly empty field counts as missing, and two
    // spaces arrive as two escapes.
    EXPECT_EQ(entries()[0]["body"], "%20%20");

    toasts_.clear();
    open("photo");
    tapSend();
    EXPECT_EQ(toasts_, QStringList{"请添加至少一张图片后上传"});
}

// Red, green and blue go in and green is deleted. Red must then be stored first and blue second,
// so both a wrong deletion and a changed order would show.
TEST_F(MediaUploadPageTest, SendsPhotosInStripOrderAfterADeletion) {
    std::vector<QImage> photos;
    for (QColor colour : {Qt::red, Qt::green, Qt::blue}) {
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(colour);
        photos.push_back(photo);
    }
    open("photo", photos);
    ASSERT_EQ(page_->unitView()->unitList().size(), 4u);  // the add button and three photos
    // The second photo's delete button.
    tap(page_->unitView()->unitList()[2]->deleteButton());
    advance(1);
    ASSERT_EQ(page_->imagesArray().size(), 2u);
    EXPECT_EQ(page_->unitView()->liveCount(), 3);
    tapSend();
    ASSERT_TRUE(answered());
    EXPECT_EQ(refreshCount_, 1);
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0]["body"].size(), 2u);
    // Redrawn to (W - 80) x 2 wide, keeping the aspect ratio.
    EXPECT_EQ(stored[0]["body"][0]["width"], "590");
    QImage first(storedFile(stored[0]["body"][0]["url"]));
    QImage second(storedFile(stored[0]["body"][1]["url"]));
    // The colours are tested against a threshold rather than for equality, as a picture may shift
    // a little when it is redrawn and encoded.
    EXPECT_GT(qRed(first.pixel(100, 100)), 200);
    EXPECT_GT(qBlue(second.pixel(100, 100)), 200);
}

// Goes three times through add button, sheet and picker, so it also shows that the strip takes
// another picture after each round.
TEST_F(MediaUploadPageTest, PicksThreePicturesFromTheAlbumAndSendsThem) {
    const QString album = QDir(foundation::Paths::dataDir()).filePath("photos");
    QDir().mkpath(album);
    for (int i = 0; i < 3; ++i) {
        QImage picture(800, 600, QImage::Format_RGB32);
        // Hues 0, 100 and 200 make three clearly different pictures.
        picture.fill(QColor::fromHsv(i * 100, 200, 200));
        ASSERT_TRUE(picture.save(QDir(album).filePath(QString("p%1.jpg").arg(i))));
    }
    // A static setting, so it has to be in place before the first picker opens and is cleared at
    // the end of the test.
    device::ImagePickerController::setAlbumDirectory(album);
    open("photo");
    for (int i = 0; i < 3; ++i) {
        // The add button, then "从手机相册选取".
        page_->unitCellTouched_show(0, {});
        advance(0.5);
        ASSERT_TRUE(page_->sheet() && page_->sheet()->isVisible());
        EXPECT_EQ(page_->sheet()->buttonTitles(),
                  (std::vector<QString>{"拍照", "从手机相册选取", "取消"}));
        page_->sheet()->dismissWithClickedButtonIndex(1, false);
        advance(1);
        // The page itself presents the picker, so it is looked up there and not on the host.
        auto picker = std::dynamic_pointer_cast<device::ImagePickerController>(
            page_->presentedViewController());
        ASSERT_TRUE(picker);
        picker->pickItem(i);
        advance(1);
    }
    EXPECT_EQ(page_->imagesArray().size(), 3u);
    EXPECT_EQ(page_->unitView()->liveCount(), 4);
    tapSend();
    ASSERT_TRUE(answered());
    EXPECT_EQ(refreshCount_, 1);
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["body"].size(), 3u);
    device::ImagePickerController::setAlbumDirectory({});
}

TEST_F(MediaUploadPageTest, SendsARecordedVideoWithItsPoster) {
    const QString movie = QDir(foundation::Paths::dataDir()).filePath("clip.mp4");
    QProcess ffmpeg;
    // One second of a 320x240 test pattern. Making it here gives the server a real movie to
    // decode, whose width is known in advance.
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10",
                            "-t", "1", "-pix_fmt", "yuv420p", "-y", movie});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    QImage poster(320, 240, QImage::Format_RGB32);
    poster.fill(Qt::gray);
    // For a video the only image is its poster, and the movie is passed as a path.
    open("video", {poster}, movie);
    tapSend();
    ASSERT_TRUE(answered());
    EXPECT_EQ(refreshCount_, 1);
    const auto stored = entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["type"], "3");
    EXPECT_EQ(stored[0]["width"], 320);
    QFile stored_movie(storedFile(stored[0]["body"]));
    ASSERT_TRUE(stored_movie.open(QIODevice::ReadOnly));
    QFile original(movie);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Equal bytes mean that the server keeps the movie as it was sent, without encoding it again.
    EXPECT_EQ(stored_movie.readAll(), original.readAll());
    EXPECT_TRUE(QFile::exists(storedFile(stored[0]["poster"])));
}

TEST_F(MediaUploadPageTest, AnUploadByAnotherUserIsRefusedWithTheServersText) {
    // Replaces the reporter's session from SetUp; event "1" belongs to the reporter, so the server
    // has a reason to refuse.
    logIn("13800000001", "1");  // an ordinary user
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(Qt::red);
    open("photo", {photo});
    tapSend();
    ASSERT_TRUE(answered());
    EXPECT_EQ(toasts_, QStringList{"无权操作"});
    EXPECT_EQ(refreshCount_, 0);
    // After a refusal the page stays open with its entry, no list is told to reload, and the
    // server has stored nothing.
    EXPECT_EQ(host_->presentedViewController(), page_);
    EXPECT_TRUE(entries().empty());
}

// When sending fails the page says so; sending the same entry again carries the same request id,
// and a changed entry a new one.
class UploadRetryTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        common::Helper::setHUDPresenter([](bool, const QString&) {});
        // A made-up session is enough, because the answers come from the script that send() sets
        // up and not from a real login.
        foundation::UserDefaults::standard().setObject(Dict{{"id", "9"}, {"hash", "h"}},
                                                       QStringLiteral("UserInfo"));
        host_ = std::make_shared<ui::ViewController>();
        show(host_);
    }

    void TearDown() override {
        window_->setRootViewController(nullptr);
        page_.reset();
        host_.reset();
        common::Helper::setHUDPresenter(nullptr);
        ScriptedPageTest::TearDown();
    }

    void open(const QString& type, std::vector<QImage> images = {}) {
        page_ = std::make_shared<MediaUploadViewController>(type, std::move(images), QString(),
                                                            QStringLiteral("7"));
        host_->presentViewController(page_, false);
        advance(0.5);
    }

    // Sends with the server answering `answer`; the request id sent.
    std::string send(const std::string& path, testing_support::ScriptedServer::Answer answer) {
        // The answer must be in place before submit() sends the request.
        server_.answer(path, std::move(answer));
        const int before = server_.count(path);
        page_->submit();
        EXPECT_TRUE(waitFor([&] { return !common::Helper::isHUDShown(); }));
        advance(1);
        // One submit makes exactly one request, so the page doesn't try again on its own behind
        // the user's back.
        EXPECT_EQ(server_.count(path), before + 1);
        const auto params = server_.last(path).params;
        const auto id = params.find("requestid");
        // A request without an id gives an empty string, which the test rules out before it
        // compares ids.
        return id == params.end() ? std::string() : id->second;
    }

    std::shared_ptr<ui::ViewController> host_;
    std::shared_ptr<MediaUploadViewController> page_;
};

TEST_F(UploadRetryTest, AFailedSendSaysSoAndTheSameEntryGoesAgainWithTheSameId) {
    const std::string stored = R"({"status": 1, "hash": "h2", "data": "发布成功"})";
    open("text");
    page_->contentText()->setText("现场");
    // Two failures in a row, an HTTP error and an unreadable body, must keep the id, so that the
    // server can recognise the entry if an earlier try did reach it.
    const std::string first = send("/v2/live/word", {500, "Internal Server Error"});
    EXPECT_FALSE(first.empty());
    // An answer that is no envelope is a failure too.
    EXPECT_EQ(send("/v2/live/word", {200, "<html>busy</html>"}), first);
    EXPECT_EQ(toasts_, QStringList({"发送失败，请重新发送", "发送失败，请重新发送"}));
    EXPECT_EQ(host_->presentedViewController(), page_);
    // A changed entry is another entry.
    page_->contentText()->setText("现场直播");
    const std::string changed = send("/v2/live/word", {200, stored});
    EXPECT_FALSE(changed.empty());
    EXPECT_NE(changed, first);
    EXPECT_EQ(host_->presentedViewController(), nullptr);

    // Photos drawn again for a retry are the same entry; another page's entry is not.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // Both sends redraw the picture, so the id can't depend on fresh objects being the same ones;
    // it has to stay with the page's entry.
    open("photo", {photo});
    const std::string photoId = send("/v2/live/image", {500, ""});
    EXPECT_EQ(send("/v2/live/image", {200, stored}), photoId);
    EXPECT_NE(photoId, changed);
    const auto parts = server_.last("/v2/live/image").files;
    // Going by the file name leaves plain form fields out of the count: after a retry there is
    // still one picture and not two.
    EXPECT_EQ(std::count_if(parts.begin(), parts.end(),
                            [](const auto& part) { return !part.second.filename.empty(); }),
              1);
}

class UploadScreenshotTest : public MediaUploadPageTest,
                             public ::testing::WithParamInterface<QSizeF> {
  protected:
    // The fixture's screen takes the size of the running instance, so the same test lays the page
    // out at each width.
    QSizeF screenSize() const override { return GetParam(); }
};

TEST_P(UploadScreenshotTest, RecordingAtEachWidth) {
    open("audio");
    page_->contentText()->setText("马拉松选手冲线的一刻");
    // The page is told of the change by hand, as it would be after typing, so that the screenshot
    // shows the page with its text taken in.
    page_->didChange(*page_->contentText());
    tap(page_->recordButton());
    advance(12.2);
    const QSizeF size = GetParam();
    const QRectF record = page_->recordButton()->frame();
    // The clock, the record button and the play button's place stay on the screen.
    EXPECT_LE(record.bottom(), size.height());
    // One at the start and twelve full seconds after it make 13.
    EXPECT_EQ(page_->timeLabel()->text(), "00:00:13");
    const QImage shot = ui::Compositor::renderScreen(2);
    // The width is part of the name, so the three instances don't overwrite each other's pictures.
    EXPECT_TRUE(testing_support::keepScreenshot(
        shot, QStringLiteral("upload-recording-%1").arg(size.width())));
    // Ends the recording before the teardown takes the page and the microphone away.
    tap(page_->recordButton());
}

INSTANTIATE_TEST_SUITE_P(Widths, UploadScreenshotTest,
                         ::testing::Values(QSizeF(320, 568), QSizeF(375, 667), QSizeF(414, 736)));

// Each part has at least two digits, but the hours may grow to three. A space becomes %20 and not
// +, in keeping with the escaped plus sign in the same text.
TEST(UploadTextTest, TimesAndEscapes) {
    EXPECT_EQ(MediaUploadViewController::getTime(1, 2, 5), "01:02:05");
    EXPECT_EQ(MediaUploadViewController::getTime(100, 0, 0), "100:00:00");
    EXPECT_EQ(common::Helper::encodeFreeText("a+b&c d"), "a%2Bb%26c%20d");
}

}  // namespace
