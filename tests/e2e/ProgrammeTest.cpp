// The programme pages of the whole client against the content server: a video opens from the
// video strip of the news list, plays (a frame drawn), shows its suggestions and opens one; a
// video column lists its episodes over two pages and plays the one tapped; an audio programme
// plays, its time advances, seeks, follows next and previous and ends cleanly; a missing medium
// ends in the failure state; the bar's like and comments pass the login gate and share opens the
// share card. The times of tap to first frame, tap to sound and seek are a benchmark run by hand;
// screens of the three pages playing, at three screen sizes, go to ZOVELLE_SCREENSHOT_DIR.

#include "tests/e2e/ClientFixture.h"
#include "tests/support/UITest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

namespace e2e {
namespace {

using testing_support::AutomationClient;

constexpr double kMediaTimeout = 90;  // the first play also makes the programme media

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class ProgrammeEndToEnd : public ClientEndToEnd {
  protected:
    void SetUp() override {
        ClientEndToEnd::SetUp();
        ASSERT_TRUE(showLaunchAdvertisement(false));
        ASSERT_NO_FATAL_FAILURE(makeServerMedia());
    }

    bool has(const QString& id) const {
        return AutomationClient::findById(ui().tree(), id).has_value();
    }
    bool waitForId(const QString& id, double seconds = 20) const {
        return eventually([&] { return has(id); }, seconds);
    }
    // The text of the front-most view of `id` (a page pushed over another of its kind comes
    // later in the tree).
    QString textOf(const QString& id) const {
        QString text;
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            if (node.value("id").toString() == id) text = firstText(node);
            for (const QJsonValue& child : node.value("children").toArray()) walk(child.toObject());
        };
        walk(ui().tree());
        return text;
    }
    int controllerCount(const QString& name) const {
        const QStringList shown = controllers();
        return static_cast<int>(std::count(shown.begin(), shown.end(), name));
    }

    // Frames the shown player has drawn (-1 when no player is in the tree).
    int framesShown() const {
        const auto player =
            AutomationClient::findByClass(ui().tree(), QStringLiteral("MoviePlayerView"));
        return player ? player->value("framesShown").toInt() : -1;
    }
    std::optional<double> waitForFrame(int after, double timeout = kMediaTimeout) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeout * 1000) {
            if (framesShown() > after) return clock.elapsed() / 1000.0;
            QThread::msleep(10);
        }
        return std::nullopt;
    }

    // Swipes the list up until the view of `id` can be tapped; whether it was tapped.
    bool scrollToAndTap(const QString& id, const QPointF& from, const QPointF& to) {
        static_cast<void>(ui().waitIdle());
        for (int i = 0; i < 8; ++i) {
            if (ui().tapId(id).ok()) return true;
            ui().swipe(from, to, 0.3);
            static_cast<void>(ui().waitIdle());
        }
        return ui().tapId(id).ok();
    }

    // The audio page's elapsed time in seconds (-1 when not shown).
    int elapsed() const {
        const QString text = textOf(QStringLiteral("audio.current"));
        const QStringList parts = text.split(':');
        if (parts.size() != 3) return -1;
        return parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt();
    }
    bool audioPlaying() const {
        const auto pause = AutomationClient::findById(ui().tree(), QStringLiteral("audio.pause"));
        return pause && !pause->value("hidden").toBool();
    }

    void keep(const QString& name) const {
        const QImage image = QImage::fromData(ui().screenshot(), "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(testing_support::keepScreenshot(image, name));
    }

    void openAudio(const QString& id, const QString& catid) {
        const QString url = QStringLiteral("https://127.0.0.1:%1/share/download?radio/%2/%3")
                                .arg(serverPort_)
                                .arg(id, catid);
        ASSERT_TRUE(ui().openURL(url).ok());
        ASSERT_TRUE(waitForId(QStringLiteral("audio.play"), 30)) << client_->log().toStdString();
    }
    void openVideoLink(const QString& id, const QString& catid) {
        const QString url = QStringLiteral("https://127.0.0.1:%1/share/download?video/%2/%3")
                                .arg(serverPort_)
                                .arg(id, catid);
        ASSERT_TRUE(ui().openURL(url).ok());
        ASSERT_TRUE(eventually([&] { return !textOf(QStringLiteral("video.date")).isEmpty(); }, 20))
            << client_->log().toStdString();
        ASSERT_TRUE(ui().waitIdle());
    }
    void openVideoColumn() {
        ASSERT_TRUE(ui().tapId(QStringLiteral("tabbar.1")).ok());
        ASSERT_TRUE(waitForId(QStringLiteral("channel0"), 40));
        ASSERT_TRUE(scrollToAndTap(QStringLiteral("recommend0"), {187, 500}, {187, 250}))
            << controllers().join(' ').toStdString();
        ASSERT_TRUE(waitForId(QStringLiteral("column.play"), 30)) << client_->log().toStdString();
    }
    void openStripVideo(int tile) {
        const QString id = QStringLiteral("videoTile%1").arg(tile);
        // The video strip is a row of the headline list, further down.
        ASSERT_TRUE(waitForId(QStringLiteral("tabbar.0"), 40));
        ASSERT_TRUE(eventually(
            [&] {
                return scrollToAndTap(id, {187, 450}, {187, 250});
            },
            40))
            << controllers().join(' ').toStdString();
        ASSERT_TRUE(eventually([&] { return !textOf(QStringLiteral("video.date")).isEmpty(); }, 20))
            << client_->log().toStdString();
    }
};

TEST_F(ProgrammeEndToEnd, AVideoPlaysFromTheNewsListAndOpensASuggestion) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openStripVideo(0));
    EXPECT_EQ(textOf(QStringLiteral("video.title")), QStringLiteral("早高峰的地铁站"));
    EXPECT_TRUE(textOf(QStringLiteral("video.date")).startsWith(QStringLiteral("2025-12-01")))
        << textOf(QStringLiteral("video.date")).toStdString();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(has(QStringLiteral("video.suggest%1").arg(i)));
    EXPECT_TRUE(has(QStringLiteral("video.like")));
    EXPECT_TRUE(has(QStringLiteral("video.comments")));
    EXPECT_FALSE(has(QStringLiteral("video.favourite")));

    ASSERT_TRUE(ui().tapId(QStringLiteral("video.play")).ok());
    ASSERT_TRUE(waitForFrame(0)) << client_->log().toStdString();

    const int asked = serverRequests("GET", "video");
    ASSERT_TRUE(scrollToAndTap(QStringLiteral("video.suggest0"), {187, 500}, {187, 300}));
    ASSERT_TRUE(eventually(
        [&] {
            return controllerCount(QStringLiteral("VideoPreviewViewController")) >= 1 &&
                   serverRequests("GET", "video") == asked + 1 &&
                   !textOf(QStringLiteral("video.date")).isEmpty();
        },
        20));
    EXPECT_NE(textOf(QStringLiteral("video.title")), QStringLiteral("早高峰的地铁站"));
    // Back to the first page: its player is still there, paused.
    ASSERT_TRUE(ui().waitIdle());  // the push has ended: the new page's bar takes the tap
    ASSERT_TRUE(ui().tapId(QStringLiteral("video.back")).ok());
    ASSERT_TRUE(eventually(
        [&] {
            return textOf(QStringLiteral("video.title")) == QStringLiteral("早高峰的地铁站") &&
                   controllerCount(QStringLiteral("VideoPreviewViewController")) == 1;
        },
        10))
        << controllers().join(' ').toStdString() << " "
        << textOf(QStringLiteral("video.title")).toStdString();
    EXPECT_GE(framesShown(), 1);
}

TEST_F(ProgrammeEndToEnd, AColumnListsTwoPagesAndPlaysTheEpisodeTapped) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openVideoColumn());
    EXPECT_TRUE(textOf(QStringLiteral("column.playing")).startsWith(QStringLiteral("正在播出")));
    EXPECT_TRUE(has(QStringLiteral("column.share")));
    EXPECT_FALSE(has(QStringLiteral("column.like")));
    // Four episodes on the first page, two more after a pull past the end.
    ASSERT_TRUE(waitForId(QStringLiteral("column.episode3")));
    for (int i = 0; i < 6 && !has(QStringLiteral("column.episode5")); ++i) {
        ui().swipe({187, 600}, {187, 300}, 0.3);
        static_cast<void>(ui().waitIdle());
    }
    ASSERT_TRUE(waitForId(QStringLiteral("column.episode5"))) << client_->log().toStdString();
    EXPECT_GE(serverRequests("GET", "video/list"), 2);

    ASSERT_TRUE(ui().tapId(QStringLiteral("column.episode5")).ok());
    ASSERT_TRUE(waitForFrame(0)) << client_->log().toStdString();
    EXPECT_TRUE(textOf(QStringLiteral("column.playing"))
                    .startsWith(QStringLiteral("正在播出新闻联播 第6期")));
}

TEST_F(ProgrammeEndToEnd, AnAudioProgrammePlaysSeeksSwitchesAndEndsCleanly) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    // The second programme of column 201 (its related programmes are the column's first page).
    ASSERT_NO_FATAL_FAILURE(openAudio(QStringLiteral("20102"), QStringLiteral("201")));
    EXPECT_TRUE(has(QStringLiteral("audio.row4")));
    EXPECT_TRUE(has(QStringLiteral("audio.like")));
    ASSERT_TRUE(ui().tapId(QStringLiteral("audio.play")).ok());
    ASSERT_TRUE(eventually([&] { return elapsed() >= 2; }, kMediaTimeout))
        << client_->log().toStdString();
    EXPECT_EQ(textOf(QStringLiteral("audio.duration")), QStringLiteral("00:00:10"));
    EXPECT_EQ(ui().get("/now-playing").json().value("title").toString(),
              textOf(QStringLiteral("audio.title")));

    // Seek by dragging the slider's thumb while it plays, to four fifths: the time jumps there
    // and playing goes on from there (every step of the drag paused, sought and played again),
    // to the programme's end. A thumb that moved on from under the finger is taken again.
    const auto slider = AutomationClient::findById(ui().tree(), QStringLiteral("audio.slider"));
    ASSERT_TRUE(slider);
    const QRectF track = AutomationClient::frameOf(*slider);
    const double target = track.left() + track.width() * 0.8;
    std::optional<int> landed;
    double sinceLetGo = 0;
    for (int attempt = 0; attempt < 3 && !landed; ++attempt) {
        int before = -1;
        ASSERT_TRUE(eventually([&] { return (before = elapsed()) >= 0; }, 20));
        ASSERT_LT(before, 7) << "the programme played on past the drag's target";
        // Where the thumb stands a moment after the reading, well within its grip.
        const double thumbX = track.left() + 14 + (track.width() - 28) * (before + 0.9) / 10.0;
        ui().swipe({thumbX, track.center().y()}, {target, track.center().y()}, 0.3);
        QElapsedTimer letGo;
        letGo.start();
        // Played on from where it stood, it could not have got to seven seconds in the time.
        int now = -1;
        if (eventually([&] { return (now = elapsed()) >= 7 || now < before; }, 2) && now >= 7 &&
            now - (before + 2) > letGo.elapsed() / 1000.0) {
            landed = now;
            sinceLetGo = letGo.elapsed() / 1000.0;
        }
    }
    ASSERT_TRUE(landed) << "the drag never took the thumb";
    // It plays on from there: neither ended nor started again.
    EXPECT_TRUE(audioPlaying()) << *landed << " after " << sinceLetGo << " s";
    EXPECT_LE(*landed, 9);
    EXPECT_TRUE(eventually([&] { return elapsed() == 10; }, 20)) << elapsed();

    // Next and previous go round the list.
    const QString second = textOf(QStringLiteral("audio.title"));
    ASSERT_TRUE(ui().post("/remote", {{"command", "next"}}).json().value("taken").toBool());
    ASSERT_TRUE(eventually([&] { return textOf(QStringLiteral("audio.title")) != second; }, 20));
    ASSERT_TRUE(ui().post("/remote", {{"command", "previous"}}).ok());
    ASSERT_TRUE(ui().post("/remote", {{"command", "previous"}}).ok());
    ASSERT_TRUE(ui().post("/remote", {{"command", "previous"}}).ok());
    // From the second programme: next (third), then back three: second, first, the last (fifth).
    ASSERT_TRUE(eventually(
        [&] {
            return textOf(QStringLiteral("audio.title"))
                .startsWith(QStringLiteral("早安新闻 第5期"));
        },
        5))
        << textOf(QStringLiteral("audio.title")).toStdString();
    ASSERT_TRUE(eventually([&] { return elapsed() >= 1 && audioPlaying(); }, 20));
    // The programme plays to its end: idle, and nothing else starts.
    ASSERT_TRUE(eventually([&] { return !audioPlaying(); }, 20)) << client_->log().toStdString();
    EXPECT_TRUE(textOf(QStringLiteral("audio.title")).startsWith(QStringLiteral("早安新闻 第5期")));
    EXPECT_GE(elapsed(), 9);
}

TEST_F(ProgrammeEndToEnd, MissingMediaEndInTheFailureState) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openAudio(QStringLiteral("20607"), QStringLiteral("206")));
    ASSERT_TRUE(ui().tapId(QStringLiteral("audio.play")).ok());
    ASSERT_TRUE(eventually([&] { return !audioPlaying(); }, kMediaTimeout))
        << client_->log().toStdString();
    EXPECT_EQ(elapsed(), 0);
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_TRUE(ui().tapId(QStringLiteral("audio.back")).ok());

    // The video whose stream is gone: after the player's tries the poster comes back.
    const QString url =
        QStringLiteral("https://127.0.0.1:%1/share/download?video/2115/12").arg(serverPort_);
    ASSERT_NO_FATAL_FAILURE(openVideoLink(QStringLiteral("2115"), QStringLiteral("12")));
    ASSERT_TRUE(ui().tapId(QStringLiteral("video.play")).ok());
    const auto failed = [&] {
        return AutomationClient::findByText(ui().tree(), QStringLiteral("视频无法播放"))
            .has_value();
    };
    EXPECT_TRUE(eventually(failed, kMediaTimeout)) << client_->log().toStdString();
    EXPECT_LE(framesShown(), 0);
}

TEST_F(ProgrammeEndToEnd, TheBarsActionsPassTheLoginGate) {
    // Logged in: a like counts, the comments open, share shows the card.
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithoutUnread));
    ASSERT_NO_FATAL_FAILURE(openAudio(QStringLiteral("20301"), QStringLiteral("203")));
    const int likes = serverRequests("PUT", "article/like");
    ASSERT_TRUE(ui().tapId(QStringLiteral("audio.like")).ok());
    EXPECT_TRUE(eventually([&] { return serverRequests("PUT", "article/like") == likes + 1; }, 10));
    ASSERT_TRUE(ui().tapId(QStringLiteral("audio.comments")).ok());
    EXPECT_TRUE(eventually([&] { return controllers().contains("CommListViewController"); }, 10));

    stopClient();
    ASSERT_TRUE(writeDefaultsFile(dataDir(), [&] {
        QJsonObject defaults = readDefaultsFile(dataDir());
        defaults.remove("UserInfo");
        return defaults;
    }()));
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openVideoLink(QStringLiteral("2001"), QStringLiteral("12")));
    // Logged out: a like asks for the login first; share needs none and shows the card.
    ASSERT_TRUE(ui().tapId(QStringLiteral("video.like")).ok());
    EXPECT_TRUE(eventually([&] { return controllers().contains("LoginViewController"); }, 20));
    stopClient();
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openVideoLink(QStringLiteral("2001"), QStringLiteral("12")));
    ASSERT_TRUE(ui().tapId(QStringLiteral("video.share")).ok());
    EXPECT_TRUE(eventually([&] { return controllers().contains("SamplePopupViewController"); }, 10))
        << controllers().join(' ').toStdString();
    EXPECT_FALSE(controllers().contains("LoginViewController"));
}

// The programme figures, run by hand: tap to first frame (MP4 and HLS), tap to sound (MP3), seek.
//   build/tests/test_e2e --gtest_also_run_disabled_tests --gtest_filter='*FirstFrameSoundAndSeek*'
TEST_F(ProgrammeEndToEnd, DISABLED_TapToFirstFrameSoundAndSeekBench) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    // Warm up: the first play loads the media engine.
    ASSERT_NO_FATAL_FAILURE(openStripVideo(0));
    ASSERT_TRUE(ui().tapId(QStringLiteral("video.play")).ok());
    ASSERT_TRUE(waitForFrame(0));
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_TRUE(ui().tapId(QStringLiteral("video.back")).ok());
    ASSERT_TRUE(eventually([&] { return has(QStringLiteral("videoTile0")); }, 10));

    std::vector<double> mp4, hls;
    for (int round = 0; round < 3; ++round) {
        for (int tile : {0, 1}) {  // 2001 is the MP4, 2002 the HLS programme
            ASSERT_NO_FATAL_FAILURE(openStripVideo(tile));
            QElapsedTimer clock;
            clock.start();
            ASSERT_TRUE(ui().tapId(QStringLiteral("video.play")).ok());
            ASSERT_TRUE(waitForFrame(0));
            (tile == 0 ? mp4 : hls).push_back(clock.elapsed() / 1000.0);
            ASSERT_TRUE(ui().waitIdle());
            ASSERT_TRUE(ui().tapId(QStringLiteral("video.back")).ok());
            ASSERT_TRUE(eventually([&] { return has(QStringLiteral("videoTile0")); }, 10));
        }
    }
    std::vector<double> sound, seek;
    for (int round = 0; round < 3; ++round) {
        ASSERT_NO_FATAL_FAILURE(openAudio(QStringLiteral("20101"), QStringLiteral("201")));
        // The elapsed time reads 1 s one second after the sound began (within one 0.1 s tick).
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(ui().tapId(QStringLiteral("audio.play")).ok());
        ASSERT_TRUE(eventually([&] { return elapsed() >= 1; }, kMediaTimeout));
        sound.push_back(clock.elapsed() / 1000.0 - 1.0);
        const auto slider = AutomationClient::findById(ui().tree(), QStringLiteral("audio.slider"));
        ASSERT_TRUE(slider);
        const QRectF track = AutomationClient::frameOf(*slider);
        const double thumbX = track.left() + 14 + (track.width() - 28) * elapsed() / 10.0;
        clock.restart();
        ui().swipe({thumbX, track.center().y()},
                   {track.left() + track.width() * 0.7, track.center().y()}, 0.1);
        ASSERT_TRUE(eventually([&] { return elapsed() >= 6; }, 5));
        seek.push_back(clock.elapsed() / 1000.0 - 0.1);
        ASSERT_TRUE(ui().waitIdle());
        ASSERT_TRUE(ui().tapId(QStringLiteral("audio.back")).ok());
        ASSERT_TRUE(eventually([&] { return !has(QStringLiteral("audio.play")); }, 10));
    }
    std::cout << "programme figures (load " << loadAverage().toStdString() << "): "
              << "tap to first frame MP4 median " << median(mp4) << " s, HLS median " << median(hls)
              << " s; tap to sound MP3 median " << median(sound) << " s; seek to playing median "
              << median(seek) << " s\n";
}

// Run by hand (--gtest_also_run_disabled_tests) with ZOVELLE_SCREENSHOT_DIR set.
TEST_F(ProgrammeEndToEnd, DISABLED_ThePagesPlayingAtEachScreenSize) {
    for (const char* screen : {"320x568", "375x667", "414x736"}) {
        SCOPED_TRACE(screen);
        const QString size = QString::fromLatin1(screen);
        ASSERT_NO_FATAL_FAILURE(startClient(locatedIn(QStringLiteral("济南市")), size));
        ASSERT_NO_FATAL_FAILURE(openVideoLink(QStringLiteral("2001"), QStringLiteral("12")));
        ASSERT_TRUE(ui().tapId(QStringLiteral("video.play")).ok());
        ASSERT_TRUE(waitForFrame(3));
        keep(QStringLiteral("programme-video-%1").arg(size));
        ASSERT_TRUE(ui().waitIdle());
        ASSERT_TRUE(ui().tapId(QStringLiteral("video.back")).ok());
        ASSERT_TRUE(eventually([&] { return !has(QStringLiteral("video.play")); }, 10));
        ASSERT_NO_FATAL_FAILURE(openAudio(QStringLiteral("20101"), QStringLiteral("201")));
        ASSERT_TRUE(ui().tapId(QStringLiteral("audio.play")).ok());
        ASSERT_TRUE(eventually([&] { return elapsed() >= 2; }, kMediaTimeout));
        keep(QStringLiteral("programme-audio-%1").arg(size));
        ASSERT_TRUE(ui().waitIdle());
        ASSERT_TRUE(ui().tapId(QStringLiteral("audio.back")).ok());
        ASSERT_TRUE(eventually([&] { return !has(QStringLiteral("audio.play")); }, 10));
        ASSERT_NO_FATAL_FAILURE(openVideoColumn());
        ASSERT_TRUE(ui().tapId(QStringLiteral("column.play")).ok());
        ASSERT_TRUE(waitForFrame(3));
        keep(QStringLiteral("programme-column-%1").arg(size));
        stopClient();
    }
}

}  // namespace
}  // namespace e2e
