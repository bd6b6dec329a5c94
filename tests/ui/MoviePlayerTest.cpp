// The movie player on Qt against the local content server's programme, and the reports every
// player makes (callbacks, notifications with the player as sender, the picture in its view).

#include "tests/support/Alone.h"
#include "tests/support/ContentServer.h"
#include "tests/support/UITest.h"

#include "platform/av/MediaEngine.h"
#include "platform/av/MoviePlayer.h"
#include "platform/av/ScriptedMoviePlayer.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"

#include <httplib.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <iostream>

namespace {

using av::FinishReason;
using av::MoviePlayerError;

// One content server for the suite: making its media takes seconds.
class MoviePlayerTest : public testing_support::UITest {
  protected:
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) return;
        server_ = new testing_support::ContentServer;
        base_ = QStringLiteral("http://%1").arg(server_->host());
    }

    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        UITest::SetUp();
        foundation::RunLoop::main().useRealClock();
        if (!server_) GTEST_SKIP() << "ffmpeg is not installed";
        // The first request waits until the server has made its programmes.
        bool ready = false;
        foundation::HttpRequest request;
        request.url = base_ + QStringLiteral("/media/vod/index.m3u8");
        const auto task = foundation::HttpClient::send(
            request, [&](const foundation::HttpResponse&) { ready = true; },
            [&](const foundation::HttpError&) { ready = true; });
        ASSERT_TRUE(waitFor([&] { return ready; }, 90));
    }

    // Plays a URL until it finishes; gives the reason and the error.
    std::pair<FinishReason, std::optional<MoviePlayerError>> playUntilFinished(const QString& url) {
        av::MoviePlayer player;
        std::optional<std::pair<FinishReason, std::optional<MoviePlayerError>>> finish;
        player.onFinish = [&](FinishReason reason, const std::optional<MoviePlayerError>& error) {
            finish.emplace(reason, error);
        };
        player.setContentURL(QUrl(url));
        player.play();
        EXPECT_TRUE(waitFor([&] { return finish.has_value(); }, 20)) << url.toStdString();
        EXPECT_EQ(player.playbackState(), av::PlaybackState::Stopped);
        return finish.value_or(std::pair{FinishReason::PlaybackEnded, std::nullopt});
    }

    static inline testing_support::ContentServer* server_ = nullptr;
    static inline QString base_;
};

// The media framework lives in a module of its own that the first player loads. Run alone, the
// process has not mapped it before.
TEST_F(MoviePlayerTest, TheFirstPlayerLoadsTheMediaEngine) {
    const auto mapped = [](const char* name) {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) &&
               QString::fromUtf8(maps.readAll()).contains(QLatin1String(name));
    };
    if (!testing_support::runAlone()) return;
    ASSERT_FALSE(av::engine::isLoaded());
    EXPECT_FALSE(mapped("libgstreamer-1.0"));
    EXPECT_FALSE(mapped("libzovelle_av"));
    const av::MoviePlayer player;
    EXPECT_TRUE(av::engine::isLoaded());
    EXPECT_TRUE(mapped("libgstreamer-1.0"));
    EXPECT_TRUE(mapped("libzovelle_av"));
}

TEST_F(MoviePlayerTest, PlaysTheLocalProgrammeToAFirstFrameWithItsDuration) {
    av::MoviePlayer player;
    int durationReports = 0;
    const auto owner = std::make_shared<int>(0);
    foundation::NotificationCenter::defaultCenter().addObserver(
        owner, av::kDurationAvailableNotification,
        [&](const foundation::Notification&) { ++durationReports; }, &player);

    player.setContentURL(QUrl(base_ + QStringLiteral("/media/vod/index.m3u8")));
    const auto start = std::chrono::steady_clock::now();
    player.play();
    EXPECT_EQ(player.playbackState(), av::PlaybackState::Playing);
    ASSERT_TRUE(waitFor([&] { return player.isReadyForDisplay(); }, 10));
    const double firstFrame =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ first frame after " << qRound(firstFrame * 1000) << " ms ]\n";
    RecordProperty("first_frame_ms", qRound(firstFrame * 1000));
    EXPECT_EQ(player.view()->frameImage().size(), QSize(320, 240));

    // Once the view has a size, frames come at the pixels they are shown at (4:3 fitted into
    // 160 x 90 points: 120 x 90), so that drawing them copies pixels.
    player.view()->setFrame(QRectF(0, 0, 160, 90));
    const int shown = player.view()->framesShown();
    ASSERT_TRUE(waitFor([&] { return player.view()->framesShown() > shown + 1; }, 10));
    const double scale = ui::Screen::main().scale();
    EXPECT_EQ(player.view()->frameImage().size(), QSize(qRound(120 * scale), qRound(90 * scale)));
    EXPECT_EQ(player.view()->frameImage().deviceIndependentSize(), QSizeF(120, 90));

    ASSERT_TRUE(waitFor([&] { return player.duration() > 0; }, 10));
    EXPECT_NEAR(player.duration(), 8.0, 0.5);
    EXPECT_EQ(durationReports, 1);
    EXPECT_TRUE(waitFor([&] { return player.loadState() & av::LoadState::kPlaythroughOK; }, 10));
}

// A switch to another movie never waits for the pipeline of the one before to stop (it did, for
// 300 ms and more on a stream): quick switches each return at once, and the last movie plays.
TEST_F(MoviePlayerTest, QuickSwitchesNeverWaitForTheMovieBefore) {
    av::MoviePlayer player;
    const QUrl movies[] = {QUrl(base_ + QStringLiteral("/media/vod/index.m3u8")),
                           QUrl(base_ + QStringLiteral("/media/programme.mp4"))};
    player.setContentURL(movies[0]);
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.isReadyForDisplay(); }, 10));
    double slowest = 0;
    for (int i = 1; i <= 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        player.stop();
        player.setContentURL(movies[i % 2]);
        player.play();
        slowest = std::max(
            slowest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Some switches come before the movie shows, some after.
        (void)waitFor([&] { return player.isReadyForDisplay(); }, i % 3 == 0 ? 5 : 0.1);
    }
    // The time a switch holds the main thread is zovelle-channel-switch-bench's figure.
    std::cout << "[ slowest switch " << qRound(slowest * 1000) << " ms ]\n";
    EXPECT_TRUE(waitFor([&] { return player.isReadyForDisplay(); }, 10));
    EXPECT_EQ(player.contentURL(), movies[0]);
}

// What the pipeline has loaded is known once the length is: a local file is there as a whole
// (the pipeline says so), and so is a file streamed from the content server once it plays
// through (the stream names no range).
TEST_F(MoviePlayerTest, ReportsWhatItHasLoadedOnceTheLengthIsKnown) {
    const auto answer = httplib::Client(base_.toStdString()).Get("/media/programme.mp4");
    ASSERT_TRUE(answer && answer->status == 200);
    QTemporaryDir dir;
    QFile local(dir.filePath(QStringLiteral("programme.mp4")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write(answer->body.data(), static_cast<qint64>(answer->body.size()));
    local.close();
    for (const QUrl& url : {QUrl::fromLocalFile(local.fileName()),
                            QUrl(base_ + QStringLiteral("/media/programme.mp4"))}) {
        SCOPED_TRACE(url.toString().toStdString());
        av::MoviePlayer player;
        player.setContentURL(url);
        EXPECT_EQ(player.playableDuration(), 0);
        player.play();
        ASSERT_TRUE(waitFor([&] { return player.duration() > 0; }, 10));
        EXPECT_TRUE(waitFor([&] { return player.playableDuration() > 0; }, 10));
        EXPECT_NEAR(player.playableDuration(), player.duration(), 0.01);
        player.stop();
        player.setContentURL(QUrl(QStringLiteral("http://127.0.0.1:1/none.mp4")));
        EXPECT_EQ(player.playableDuration(), 0);
    }
}

TEST_F(MoviePlayerTest, PlaysTheMp4ToItsEnd) {
    const auto [reason, error] = playUntilFinished(base_ + QStringLiteral("/media/programme.mp4"));
    EXPECT_EQ(reason, FinishReason::PlaybackEnded);
    EXPECT_FALSE(error.has_value());
}

// A seek near the end of a programme (a live stream's recording or a file) starts a segment of
// its own, whose end still ends the programme.
TEST_F(MoviePlayerTest, AProgrammeSoughtNearItsEndStillEnds) {
    for (const QString path :
         {QStringLiteral("/media/vod/index.m3u8"), QStringLiteral("/media/programme.mp4")}) {
        SCOPED_TRACE(path.toStdString());
        av::MoviePlayer player;
        std::optional<FinishReason> finish;
        player.onFinish = [&](FinishReason reason, const std::optional<MoviePlayerError>&) {
            finish = reason;
        };
        player.setContentURL(QUrl(base_ + path));
        player.play();
        ASSERT_TRUE(waitFor([&] { return player.duration() > 0; }, 20));
        ASSERT_TRUE(waitFor([&] { return player.currentPlaybackTime() >= 0.5; }, 20));
        player.setCurrentPlaybackTime(player.duration() - 2);
        EXPECT_TRUE(waitFor([&] { return finish.has_value(); }, 20));
        EXPECT_EQ(finish, FinishReason::PlaybackEnded);
    }
}

TEST_F(MoviePlayerTest, AFailureFinishesWithTheErrorItsAddressShows) {
    struct Case {
        QString url;
        MoviePlayerError::Kind kind;
        int code;
    };
    const Case cases[] = {
        {base_ + QStringLiteral("/media/vod/missing.m3u8"), MoviePlayerError::Kind::NotFound, 404},
        {QStringLiteral("http://127.0.0.1:1/live.m3u8"), MoviePlayerError::Kind::ConnectionRefused,
         foundation::NetworkError::kCannotConnectToHost},
        {QStringLiteral("http://nosuchhost.invalid/live.m3u8"),
         MoviePlayerError::Kind::HostNotFound, foundation::NetworkError::kCannotFindHost},
        // The server answers, but with an envelope, not a stream.
        {base_ + QStringLiteral("/v2/version"), MoviePlayerError::Kind::Unsupported, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const auto [reason, error] = playUntilFinished(c.url);
        EXPECT_EQ(reason, FinishReason::PlaybackError);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind, c.kind) << error->kindName().toStdString();
        EXPECT_EQ(error->code, c.code);
    }
}

using PlayerReportsTest = testing_support::UITest;

TEST_F(PlayerReportsTest, ReportsGoToTheCallbackAndOutAsNotificationsFromThePlayer) {
    av::ScriptedMoviePlayer player;
    av::ScriptedMoviePlayer other;
    QStringList heard;
    foundation::Dict finishInfo;
    const auto owner = std::make_shared<int>(0);
    for (const QString& name :
         {av::kPlaybackStateDidChangeNotification, av::kLoadStateDidChangeNotification,
          av::kReadyForDisplayDidChangeNotification, av::kDurationAvailableNotification,
          av::kPlaybackDidFinishNotification}) {
        foundation::NotificationCenter::defaultCenter().addObserver(
            owner, name,
            [&](const foundation::Notification& n) {
                heard << n.name;
                if (n.name == av::kPlaybackDidFinishNotification) finishInfo = n.userInfo;
            },
            &player);
    }
    int stateCallbacks = 0;
    player.onPlaybackStateChange = [&] { ++stateCallbacks; };

    other.play();  // another player's reports are not this one's
    player.setContentURL(QUrl(QStringLiteral("http://example.invalid/a.m3u8")));
    player.play();
    player.setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
    player.setDuration(45 * 60);
    player.showFrame(QImage(4, 3, QImage::Format_RGB32));
    player.fail({MoviePlayerError::Kind::HostNotFound, -1003, QStringLiteral("no host")});

    EXPECT_EQ(stateCallbacks, 2);  // playing, stopped
    EXPECT_EQ(
        heard,
        (QStringList{av::kPlaybackStateDidChangeNotification, av::kLoadStateDidChangeNotification,
                     av::kDurationAvailableNotification, av::kReadyForDisplayDidChangeNotification,
                     av::kPlaybackStateDidChangeNotification, av::kPlaybackDidFinishNotification}));
    EXPECT_EQ(finishInfo.value(av::kPlaybackDidFinishReasonKey).toInt(), 1);
    const auto error = finishInfo.value(av::kPlaybackDidFinishErrorKey).toMap();
    EXPECT_EQ(error.value(QStringLiteral("kind")).toString(), QStringLiteral("host-not-found"));
    EXPECT_EQ(error.value(QStringLiteral("code")).toInt(), -1003);
}

TEST_F(PlayerReportsTest, TheViewDrawsTheLatestFrameAsItsContentModePlacesIt) {
    av::ScriptedMoviePlayer player;
    const auto view = player.view();
    view->setFrame(QRectF(0, 0, 40, 20));
    view->setBackgroundColor(Qt::black);
    QImage frame(20, 20, QImage::Format_RGB32);
    frame.fill(Qt::red);
    player.showFrame(frame);

    // Aspect fit: a 20 x 20 square centred, black bars left and right.
    const QImage shown = ui::Compositor::render(*view, 1);
    EXPECT_EQ(shown.pixelColor(20, 10), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(3, 10), QColor(Qt::black));
    view->setContentMode(ui::ContentMode::ScaleToFill);
    EXPECT_EQ(ui::Compositor::render(*view, 1).pixelColor(3, 10), QColor(Qt::red));
}

}  // namespace
