// The watch-TV tab on scripted players and a scripted content server: page switching kept in
// step, the signed stream address and the heartbeat with its timer's life, the bounded tries
// that end in the failure state, the radio's start / next / previous / row choice and its remote
// controls, interruptions and route changes, and the recommended columns with their stored
// copies.

#include "media/AudioPreviewViewController.h"
#include "media/ColumVideoDetailViewController.h"
#include "media/LiveStreams.h"
#include "media/WatchTVViewController.h"

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "platform/av/AudioSession.h"
#include "platform/av/RemoteControl.h"
#include "platform/av/ScriptedMoviePlayer.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ProgressOverlay.h"
#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QUrlQuery>

#include <algorithm>
#include <iostream>

namespace {

using media::WatchTVViewController;
using testing_support::ScriptedServer;
using Kind = av::MoviePlayerError::Kind;

// The same salt is set in the configuration and used by the tests to work out the token again, so
// the two must agree.
const QString kSalt = QStringLiteral("Zv7kQ2mT9xLp4RwN8bYc");

// Each test drives the real page, while the players are scripted and the content server runs on
// this machine. The page's state is read through its accessors, and what left it through the
// server's request log, the recorded toasts and the recorded router calls.
class WatchTVTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        // The answers must be in place before open() shows the page, since that is when the lists
        // are fetched. The two lists differ in length, 7 and 6, so that one cannot pass for the
        // other.
        server_.answer("/v2/video/recommend", {200, recommendBody("视频", 7)});
        server_.answer("/v2/radio/recommend", {200, recommendBody("广播", 6)});
        server_.answer("/hb", {200, "ok", "text/plain"});
        // The stream hosts point at the scripted server too, but the scripted players only
        // remember their address. Of the live traffic, the tests look for the heartbeat alone on
        // the server.
        const QString host = QStringLiteral("127.0.0.1:%1").arg(server_.port());
        common::AppConfig::set(QStringLiteral("apiBaseURL"),
                               QString::fromStdString(server_.baseURL()) + "v2/");
        common::AppConfig::set(QStringLiteral("tvStreamHost"), host);
        common::AppConfig::set(QStringLiteral("radioStreamHost"), host);
        common::AppConfig::set(QStringLiteral("heartbeatPort"), server_.port());
        common::AppConfig::set(QStringLiteral("tvStreamSalt"), kSalt);
        common::AppConfig::set(QStringLiteral("heartbeatKey"), QStringLiteral("a7c3e19f0b5d2486"));
        common::AppConfig::set(QStringLiteral("heartbeatIV"), QStringLiteral("5e0b9d2c7a4f1863"));
        // Toasts are collected as text instead of being shown. The presenter holds a pointer to
        // this fixture, so TearDown has to take it away again.
        common::Toast::setPresenter([this](const QString& text, double) { toasts_ << text; });
    }

    void TearDown() override {
        // The page goes first, while the configuration, the toast presenter and the window it
        // works with are still there.
        page_.reset();
        common::Toast::setPresenter(nullptr);
        common::AppConfig::reset();
        UITest::TearDown();
    }

    // The ids count from 1 and the names from 0: the element at index 2 has the catid "3" and the
    // name "视频2".
    static std::string recommendBody(const char* name, int count) {
        std::string data;
        for (int i = 0; i < count; ++i) {
            if (i) data += ",";
            data += R"({"catid":")" + std::to_string(i + 1) + R"(","catname":")" + name +
                    std::to_string(i) + R"(","img":""})";
        }
        return R"({"status":1,"data":[)" + data + "]}";
    }

    // The page in a window, its players scripted, the recommended lists answered.
    void open(int videoColumns = 7) {
        // The factory gives the page a player controller built on a scripted movie and keeps the
        // same movie for the test, so a test can make it fail or read its state. The type "detail"
        // marks the TV player; any other type is taken as the radio's.
        page_ = std::make_shared<WatchTVViewController>(
            [this](const QRectF& frame, const QString& type) {
                auto movie = std::make_shared<av::ScriptedMoviePlayer>();
                (type == QStringLiteral("detail") ? tv_ : radio_) = movie;
                return components::KRVideoPlayerController::create(frame, type, movie);
            });
        show(page_);
        // The lists arrive asynchronously, so a test may look at them only after this wait. A test
        // that changes the TV answer passes the new count, or the wait would run out.
        ASSERT_TRUE(waitFor([this, videoColumns] {
            return page_->radioPage()->recommend().size() == 6 &&
                   page_->tvPage()->recommend().size() == videoColumns;
        }));
    }

    // This counts the requests the server has received. The page's own heartbeatsSent() counts at
    // the sending side and can be ahead of it.
    int heartbeats() const {
        int count = 0;
        for (const auto& r : server_.received()) count += r.path == "/hb";
        return count;
    }
    // At least this many, because the wait only bridges the way to the server; the exact number is
    // checked on heartbeatsSent().
    bool heartbeatsArrive(int count) {
        return waitFor([&] { return heartbeats() >= count; });
    }

    ScriptedServer server_;
    std::shared_ptr<WatchTVViewController> page_;
    std::shared_ptr<av::ScriptedMoviePlayer> tv_;
    std::shared_ptr<av::ScriptedMoviePlayer> radio_;
    QStringList toasts_;
    testing_support::RecordingRouter router_;
};

TEST_F(WatchTVTest, ThePagesSegmentAndFlagStayInStepHoweverThePageChanges) {
    open();
    EXPECT_TRUE(WatchTVViewController::isTVPage());
    EXPECT_EQ(page_->segmentedControl()->selectedSegmentIndex(), 0);
    // Two pages of 375 points lie side by side, so the radio page begins at offset 375.
    EXPECT_EQ(page_->mainView()->contentSize().width(), 750);

    page_->segmentSelected(1);
    EXPECT_FALSE(WatchTVViewController::isTVPage());
    EXPECT_EQ(page_->mainView()->contentOffset().x(), 375);

    // A slow swipe back that comes to rest without decelerating still switches page and segment.
    testing_support::EventGenerator::swipe(QPointF(100, 150), QPointF(300, 150), 2.0, 40);
    // The swipe covers 200 points, more than half of the 375-point page, so the scroll view comes
    // to rest on the TV page. The segment and the flag have to follow from there without
    // segmentSelected() being called.
    advance(1);
    EXPECT_EQ(page_->mainView()->contentOffset().x(), 0);
    EXPECT_TRUE(WatchTVViewController::isTVPage());
    EXPECT_EQ(page_->segmentedControl()->selectedSegmentIndex(), 0);
}

TEST_F(WatchTVTest, AChannelPlaysOnASignedAddressWithOneHeartbeatAtOnceThenEveryFiveSeconds) {
    open();
    // Read before the channel changes, because the expiry in the address is counted from this
    // moment on the same run-loop clock.
    const double now = foundation::RunLoop::main().now();
    page_->tvPage()->changeChannel(3);
    EXPECT_EQ(page_->tvPage()->currentIndexV(), 3);
    // The address is read from the player below, so the test ends here if nothing was played.
    ASSERT_EQ(tv_->playCount(), 1);
    const QUrl url = tv_->contentURL();
    const QUrlQuery query(url);
    EXPECT_EQ(url.path(), QStringLiteral("/live2/") + media::liveChannels()[3].streamKey + ".m3u8");
    const QString e = query.queryItemValue("e");
    // The stream address is valid for 14400 seconds, four hours, from the whole second in which it
    // was made.
    EXPECT_EQ(e.toLongLong(), static_cast<qint64>(now) + 14400);
    EXPECT_EQ(query.queryItemValue("did"), device::DeviceInfo::vendorIdentifier());
    // The token is worked out again from the expiry and the device found in the address itself.
    // This shows that the query carries the very values that were signed, which a server needs to
    // check the token.
    EXPECT_EQ(query.queryItemValue("t"),
              media::streamToken(kSalt, media::liveChannels()[3].streamKey, e,
                                 query.queryItemValue("did")));
    EXPECT_EQ(page_->tvPage()->token(), query.queryItemValue("t"));
    EXPECT_EQ(page_->tvPage()->player()->view()->superview(), page_->tvPage()->view().get());

    ASSERT_TRUE(heartbeatsArrive(1));
    EXPECT_EQ(page_->tvPage()->heartbeatsSent(), 1);  // one restart of the timer, one beat
    const auto beat = server_.last("/hb");
    const QUrlQuery hb(QString::fromStdString(beat.rawQuery));
    // The cipher text travels as URL-safe Base64 without padding. Before decoding, the two
    // replaced characters are turned back and "=" is added up to a multiple of four: 107
    // characters, for example, become 108.
    QString cipher = hb.queryItemValue("e");
    cipher.replace('-', '+').replace('_', '/');
    while (cipher.size() % 4) cipher += '=';
    const auto report = common::Helper::AES128Decrypt(cipher);
    ASSERT_TRUE(report);
    // The zero bytes that fill the report and the 0x10 bytes of the padding block may still follow
    // the text. Without removing them the last field would not compare equal to "ios".
    const QStringList fields = QString(*report).remove(QChar(0)).remove(QChar(16)).split('*');
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields[1], page_->tvPage()->token());
    EXPECT_EQ(fields[2], hb.queryItemValue("t"));
    EXPECT_EQ(fields[4], "ios");

    advance(5.0);
    ASSERT_TRUE(heartbeatsArrive(2));
    // Exactly two beats after five seconds: a second timer left running beside the first would
    // have made the count higher.
    EXPECT_EQ(page_->tvPage()->heartbeatsSent(), 2);

    // Going to the radio page stops the beat and pauses the TV.
    page_->segmentSelected(1);
    EXPECT_FALSE(page_->tvPage()->isHeartbeatRunning());
    EXPECT_EQ(tv_->playbackState(), av::PlaybackState::Paused);
    // Twenty seconds would hold four more beats if the timer were still alive.
    advance(20);
    EXPECT_EQ(page_->tvPage()->heartbeatsSent(), 2);
}

TEST_F(WatchTVTest, ARefusedStreamIsRenewedAFewTimesThenTheStartPictureAndAToastComeBack) {
    open();
    page_->tvPage()->playVideo();
    EXPECT_EQ(page_->tvPage()->currentIndexV(), 0);
    QStringList tokens{page_->tvPage()->token()};
    // Each round refuses the stream and gives the page five seconds to try again. The loop ends
    // with the first toast; the limit of six keeps a page that never gives up from running on, and
    // leaves room for a surplus try to show in the play count.
    for (int i = 0; i < 6 && toasts_.isEmpty(); ++i) {
        tv_->fail({Kind::HttpStatus, 403, QStringLiteral("forbidden")});
        advance(5);
        if (page_->tvPage()->token() != tokens.last()) tokens << page_->tvPage()->token();
    }
    EXPECT_EQ(tv_->playCount(), 4);  // the play and three tries, each on a renewed address
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("无法播放，请检测网络")});
    EXPECT_FALSE(page_->tvPage()->isHeartbeatRunning());
    // In the failure state the player's view is taken out of the page, not only hidden, so that
    // the start picture and its button can be seen and used again.
    EXPECT_EQ(page_->tvPage()->player()->view()->superview(), nullptr);
    EXPECT_FALSE(page_->tvPage()->startView()->isHidden());
}

TEST_F(WatchTVTest, LeavingTheTabPausesEverythingAndTheHeartbeatDoesNotOutliveThePage) {
    open();
    page_->tvPage()->changeChannel(0);
    EXPECT_TRUE(page_->tvPage()->isHeartbeatRunning());
    // Called directly, as it would be on leaving the tab; the page itself stays alive and can play
    // again afterwards.
    page_->viewWillDisappear(false);
    EXPECT_FALSE(page_->tvPage()->isHeartbeatRunning());
    EXPECT_EQ(tv_->playbackState(), av::PlaybackState::Paused);

    // Playing again gives the page a new heartbeat, so that it is destroyed with something to
    // clean up. The count is read now because the page cannot be asked later.
    page_->tvPage()->changeChannel(1);
    const int sent = page_->tvPage()->heartbeatsSent();
    foundation::NotificationCenter::defaultCenter().post(QStringLiteral("startTimer"));
    // The window holds the page as its root controller and the fixture holds it as well; only when
    // both let go is it destroyed.
    window_->setRootViewController(nullptr);
    page_.reset();
    advance(30);  // nothing fires into a page that is gone
    // The second post would reach an observer the page had left behind. Coming through it and the
    // 30 seconds above without a crash is the actual check.
    foundation::NotificationCenter::defaultCenter().post(QStringLiteral("startTimer"));
    EXPECT_GE(sent, 1);
}

TEST_F(WatchTVTest, NoNetworkRefusesTvButNotRadioAndKeepsTheGridsWithoutStoredCopies) {
    // An earlier run may have stored TV columns; with the stored copy gone and an empty answer,
    // the TV list has to stay empty. Both steps must come before open(), which loads the lists.
    foundation::UserDefaults::standard().removeObjectForKey(QStringLiteral("Save_zov_video"));
    server_.answer("/v2/video/recommend", {200, R"({"status":1,"data":[]})"});
    open(0);
    ASSERT_TRUE(foundation::UserDefaults::standard().arrayForKey(QStringLiteral("Save_zov_audio")));
    // The network goes only after the lists have been loaded and the radio columns stored, so what
    // is checked is playing without a network, not loading without one.
    foundation::Reachability::setOverride(foundation::Reachability::Status::NotReachable);
    EXPECT_EQ(WatchTVViewController::networkKind(), "nonet");
    EXPECT_EQ(page_->radioPage()->recommend().size(), 6);  // the stored copy
    page_->tvPage()->changeChannel(2);
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("无法播放，请检测网络")});
    // The refusal comes before the player is touched: a toast, but no play.
    EXPECT_EQ(tv_->playCount(), 0);
    page_->segmentSelected(1);
    page_->radioPage()->audioStart();
    EXPECT_EQ(radio_->playbackState(), av::PlaybackState::Playing);
}

TEST_F(WatchTVTest, OnTheCellularNetworkAPlayShowsTheTowerNoticeAndGoesOn) {
    open();
    foundation::Reachability::setOverride(foundation::Reachability::Status::Cellular);
    ASSERT_EQ(WatchTVViewController::networkKind(), "3gnet");
    // Looks through the window each time and gives null when no overlay is left. The pointer is
    // valid only while the window holds the overlay, so after time has passed the search is made
    // again instead of using an old pointer.
    const auto notice = [this]() -> ui::ProgressOverlay* {
        for (const auto& view : window_->subviews()) {
            if (auto* overlay = dynamic_cast<ui::ProgressOverlay*>(view.get())) return overlay;
        }
        return nullptr;
    };
    page_->tvPage()->changeChannel(1);
    ui::ProgressOverlay* overlay = notice();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->mode, ui::ProgressOverlay::Mode::Image);
    EXPECT_FALSE(overlay->image.isNull());  // "zov_tower"
    EXPECT_EQ(overlay->labelText, QStringLiteral("您处于移动蜂窝网络"));
    // The notice does not hold up the stream: the play has begun while the overlay is still
    // showing.
    EXPECT_EQ(tv_->playCount(), 1);
    advance(0.5);
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2),
                                                "watchtv-cellular-notice"));
    // 0.5 + 1.9 = 2.4 seconds after the play the notice still stands, and one second later, at
    // 3.4, it is gone.
    advance(1.9);
    EXPECT_NE(notice(), nullptr);
    advance(1.0);
    EXPECT_EQ(notice(), nullptr);
}

TEST_F(WatchTVTest, StationChoicesPlayTheChosenStationAndStopTheTv) {
    open();
    // The TV plays first so that there is something for the radio to stop. Changing the page only
    // pauses it; the Stopped state checked below can therefore come only from choosing a station.
    page_->tvPage()->changeChannel(5);
    page_->segmentSelected(1);
    const auto stationPath = [this] { return radio_->contentURL().path(); };
    // The expected path is built from the station table, so index and address are checked against
    // each other.
    const auto path = [](int i) {
        return QStringLiteral("/zov_radio/%1/playlist.m3u8")
            .arg(media::radioStations()[static_cast<std::size_t>(i)].streamPath);
    };

    page_->radioPage()->previous();  // from nothing chosen: the wrap to the last station
    EXPECT_EQ(page_->radioPage()->currentIndex(), 8);
    EXPECT_EQ(stationPath(), path(8));
    EXPECT_EQ(tv_->playbackState(), av::PlaybackState::Stopped);  // the wrap stops the TV too
    EXPECT_FALSE(page_->tvPage()->isHeartbeatRunning());

    page_->radioPage()->next();  // wraps to 0
    EXPECT_EQ(page_->radioPage()->currentIndex(), 0);
    EXPECT_EQ(stationPath(), path(0));
    page_->radioPage()->next();
    EXPECT_EQ(stationPath(), path(1));
    page_->radioPage()->previous();
    EXPECT_EQ(stationPath(), path(0));

    // Choosing a row goes straight to that station, from 0 to 6, and the button, the equaliser and
    // the system's now-playing title all have to follow.
    page_->radioPage()->didSelectRowAtIndexPath(*page_->radioPage()->tableView(),
                                                ui::IndexPath{0, 6});
    EXPECT_EQ(page_->radioPage()->currentIndex(), 6);
    EXPECT_EQ(stationPath(), path(6));
    EXPECT_EQ(radio_->playbackState(), av::PlaybackState::Playing);
    EXPECT_TRUE(page_->radioPage()->startButton()->isSelected());
    EXPECT_FALSE(page_->radioPage()->gifView()->isHidden());
    EXPECT_EQ(av::RemoteControl::shared().nowPlayingInfo().value(av::kNowPlayingTitle).toString(),
              QStringLiteral("正在播放：") + media::radioStations()[6].name);

    // The same call that starts the radio pauses it while it is playing.
    page_->radioPage()->audioStart();  // pause
    EXPECT_EQ(radio_->playbackState(), av::PlaybackState::Paused);
    EXPECT_FALSE(page_->radioPage()->startButton()->isSelected());
    EXPECT_TRUE(page_->radioPage()->gifView()->isHidden());
}

TEST_F(WatchTVTest, RemoteCommandsActOnTheCurrentStation) {
    open();
    page_->segmentSelected(1);
    page_->radioPage()->audioStart();  // station 0, and remote events are taken from now on
    auto& remote = av::RemoteControl::shared();
    // One command with the state and the station expected after it. The steps run in order on one
    // player, so each row starts from what the row before left: "previous" ends on 0 only because
    // "next" had moved to 1. A new row changes the start of those after it.
    struct Step {
        const char* name;
        int subtype;
        av::PlaybackState state;
        int station;
    };
    const Step steps[] = {
        {"next", av::kRemoteControlNextTrack, av::PlaybackState::Playing, 1},
        {"toggle pauses", av::kRemoteControlTogglePlayPause, av::PlaybackState::Paused, 1},
        {"toggle plays", av::kRemoteControlTogglePlayPause, av::PlaybackState::Playing, 1},
        {"previous", av::kRemoteControlPreviousTrack, av::PlaybackState::Playing, 0},
        {"stop pauses", av::kRemoteControlStop, av::PlaybackState::Paused, 0},
        {"play", av::kRemoteControlPlay, av::PlaybackState::Playing, 0},
        {"pause", av::kRemoteControlPause, av::PlaybackState::Paused, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // send() has to report that the command was taken; without a receiver the checks below
        // would look at an unchanged page.
        ASSERT_TRUE(remote.send(step.subtype));
        EXPECT_EQ(radio_->playbackState(), step.state);
        EXPECT_EQ(page_->radioPage()->currentIndex(), step.station);
        EXPECT_EQ(page_->radioPage()->startButton()->isSelected(),
                  step.state == av::PlaybackState::Playing);
        // The desktop's media controls show the same state.
        EXPECT_EQ(remote.isPlaying(), step.state == av::PlaybackState::Playing);
    }
}

TEST_F(WatchTVTest, ACallOrUnpluggedHeadphonesPauseTheRadioAndNothingResumesIt) {
    open();
    page_->segmentSelected(1);
    page_->radioPage()->audioStart();
    // The first argument tells a beginning (1) from an end (0). The end comes with the hint that
    // playing should resume, and the radio still has to stay paused.
    av::AudioSession::simulateInterruption(1, 0);
    EXPECT_EQ(radio_->playbackState(), av::PlaybackState::Paused);
    av::AudioSession::simulateInterruption(0, av::kInterruptionShouldResume);
    EXPECT_EQ(radio_->playbackState(), av::PlaybackState::Paused);
    // The log line shows that the end of the interruption did reach the page. Without it, the
    // paused state would also fit a notification nobody handled.
    EXPECT_TRUE(logged(QStringLiteral("resume the paused audio")));

    page_->radioPage()->audioStart();
    // Only losing a device pauses the radio; a new one lets it play on.
    av::AudioSession::simulateRouteChange(av::kRouteChangeNewDeviceAvailable, true);  // plugged in
    EXPECT_EQ(radio_->playbackState(), av::PlaybackState::Playing);
    av::AudioSession::simulateRouteChange(av::kRouteChangeOldDeviceUnavailable,
                                          false);  // pulled out
    EXPECT_EQ(radio_->playbackState(), av::PlaybackState::Paused);
    EXPECT_FALSE(page_->radioPage()->startButton()->isSelected());
}

TEST_F(WatchTVTest, RecommendedColumnsAreStoredAndATileOpensItsColumnPage) {
    open();
    // The key is the one under which the page keeps its TV columns; all seven must be stored,
    // although a grid cell shows only six.
    const auto saved =
        foundation::UserDefaults::standard().arrayForKey(QStringLiteral("Save_zov_video"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 7);
    // The position passed is 0 while the column is the one at index 2. The page that opens has to
    // follow the column: catid "3" and the name "视频2".
    page_->tvPage()->showMaterial(0, page_->tvPage()->recommend().at(2).toMap());
    page_->segmentSelected(1);
    page_->radioPage()->showMaterial(0, page_->radioPage()->recommend().at(1).toMap());
    EXPECT_EQ(router_.calls, (QStringList{QStringLiteral("push ColumVideoDetailViewController"),
                                          QStringLiteral("push AudioPreviewViewController")}));
    // The two pages are taken by index below, in the order they were pushed.
    ASSERT_EQ(router_.pages.size(), 2U);
    const auto column =
        std::dynamic_pointer_cast<media::ColumVideoDetailViewController>(router_.pages[0]);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->type(), QStringLiteral("video"));
    EXPECT_EQ(column->catid(), QStringLiteral("3"));
    EXPECT_EQ(column->title(), QStringLiteral("视频2"));
    const auto audio =
        std::dynamic_pointer_cast<media::AudioPreviewViewController>(router_.pages[1]);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->type(), QStringLiteral("more"));
    EXPECT_EQ(audio->data().value(QStringLiteral("catid")).toString(), QStringLiteral("2"));
}

// Scrolled up, each page's list draws nothing outside its own frame: the poster and the play
// button, or the radio panel, above it stay in sight.
TEST_F(WatchTVTest, AScrolledListIsDrawnOnlyInsideItsFrame) {
    open();
    // The casts bring the two page types to their common base, since the elements of a braced list
    // in a range-for must have one type.
    for (const media::WatchTVPage* page :
         {static_cast<media::WatchTVPage*>(page_->tvPage().get()),
          static_cast<media::WatchTVPage*>(page_->radioPage().get())}) {
        SCOPED_TRACE(page->tableView()->accessibilityIdentifier().toStdString());
        ui::TableView& list = *page->tableView();
        // One small and one large scroll: a list that draws too far can do so by part of a row or
        // by whole rows.
        for (const double y : {17.0, 200.0}) {
            list.setContentOffset(QPointF(0, y));
            advance(1);
            const std::optional<QRectF> drawn = list.drawnExtent();
            // A list that drew nothing would have no extent, and the check that follows would then
            // mean nothing.
            ASSERT_TRUE(drawn);
            EXPECT_TRUE(list.bounds().contains(*drawn)) << y;
        }
    }
}

// The grid's last channel lies below what the list shows: a person swipes the list up and taps
// the tile where it then shows, inside the clipped list.
TEST_F(WatchTVTest, TheLastChannelIsReachedBySwipingTheListUpAndTakesItsTap) {
    open();
    ui::TableView& list = *page_->tvPage()->tableView();
    const auto grid = list.cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(grid);
    // The tile is found by its tag, and its identifier confirms that the tag belongs to channel 9.
    const ui::View* tile = grid->viewWithTag(9);
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->accessibilityIdentifier(), QStringLiteral("channel9"));
    const QRectF shown = list.convertRectTo(list.bounds(), nullptr);
    // Computed again at each call, because scrolling moves the tile while the list's own rectangle
    // stays where it is.
    const auto onScreen = [tile] { return tile->convertRectTo(tile->bounds(), nullptr); };
    // The tile must not show even in part at the start, or the swipe would prove nothing; after
    // it, the tile has to lie wholly inside the list.
    ASSERT_FALSE(shown.intersects(onScreen()));

    // Slowly, so that the list comes to rest about where the finger lifts.
    const QPointF from(shown.center().x(), shown.bottom() - 20);
    testing_support::EventGenerator::swipe(from, from - QPointF(0, 200), 2.0, 20);
    settle();
    ASSERT_TRUE(shown.contains(onScreen())) << list.contentOffset().y();
    testing_support::EventGenerator::tap(*tile);
    EXPECT_EQ(page_->tvPage()->currentIndexV(), 9);
    // Exactly one play: the swipe began on the list's tiles and must not have counted as a tap on
    // one of them.
    EXPECT_EQ(tv_->playCount(), 1);
}

TEST_F(WatchTVTest, TheStartPictureFollowsTheLotteryStatus) {
    // Stored before open(), so that the page finds the status when it first chooses its start
    // picture.
    foundation::UserDefaults::standard().setObject(foundation::Dict{{"status", "1"}},
                                                   "ISRIZAZEZOZURIVI");
    open();
    EXPECT_TRUE(page_->tvPage()->usesAlternativeBackgrounds());
    EXPECT_EQ(page_->tvPage()->startView()->imageName(), "zov_bg_750_1");
    // The picture is 16:9 on a width of 375, which makes it 210.94 high; adding 30 and taking away
    // 70 puts the button's top at 170.94.
    EXPECT_EQ(page_->tvPage()->playButton()->frame(), QRectF(18, 375 * 9.0 / 16 + 30 - 70, 60, 60));
    foundation::UserDefaults::standard().setObject(foundation::Dict{{"status", "0"}},
                                                   "ISRIZAZEZOZURIVI");
    page_->segmentSelected(1);
    // The stored status changed while the TV page was showing, so leaving it and coming back is
    // what makes it read the value again.
    page_->segmentSelected(0);  // applied again when the TV page comes back
    EXPECT_EQ(page_->tvPage()->startView()->imageName(), "zov_bg_750");
}

// The figure of the closing note: the whole screen drawn 60 times a second while the tab plays,
// a 25-frame video on the TV page, the equaliser turning on the radio page.
TEST_F(WatchTVTest, ThePlayingTabIsCheapToDrawEachFrame) {
    open();
    QImage video(320, 180, QImage::Format_RGB32);
    // A screen of 375 by 667 points at two pixels a point, the same size and scale that the kept
    // screen is drawn with.
    QImage screen(750, 1334, QImage::Format_ARGB32_Premultiplied);
    // Declared outside the measuring function, so the kept screen lives on from one measurement to
    // the next.
    ui::ScreenBuffer kept;
    // Each frame is drawn both ways, one after the other: whole, as a screen drawn afresh, and
    // in part, into the screen kept from the frame before, as the window shows it.
    const auto perFrameMs = [&](const char* name) {
        // 180 frames at 60 a second are three seconds on the virtual clock; the drawing itself is
        // timed with a real clock.
        constexpr int kFrames = 180;
        std::vector<double> whole;
        std::vector<double> partial;
        std::vector<double> withPicture;  // in part, the frames that bring a new picture
        const auto ms = [](const QElapsedTimer& clock) {
            return static_cast<double>(clock.nsecsElapsed()) / 1e6;
        };
        for (int i = 0; i < kFrames; ++i) {
            advance(1.0 / 60);
            if (i % 12 < 5) {  // 25 of every 60 display frames bring a new picture
                // The hue moves on with the frame number, so a new picture really differs from the
                // last one and has to be drawn.
                video.fill(QColor::fromHsv(i % 360, 200, 200));
                tv_->view()->setFrameImage(video);
            }
            // Started after the picture has been handed over, so that filling it is not counted as
            // drawing.
            QElapsedTimer clock;
            clock.start();
            (void)kept.renderFrame(QSize(750, 1334), 2);
            partial.push_back(ms(clock));
            // Frames 0 to 4 of every 12 bring a picture, 75 of the 180. Frame 0 is left out, as it
            // is from the other partial figures below, which leaves 74.
            if (i % 12 < 5 && i > 0) withPicture.push_back(partial.back());
            clock.restart();
            QPainter painter(&screen);
            painter.scale(2, 2);
            ui::Compositor::drawScreen(painter);
            // The painter is ended before the clock is read, so that its finishing work is part of
            // the time.
            painter.end();
            whole.push_back(ms(clock));
            // Every tenth frame the partly drawn screen is compared with one drawn afresh. This
            // comes after both times are taken, so the extra drawing does not enter the figures.
            if (i % 10 == 9) {
                EXPECT_TRUE(kept.image() == ui::Compositor::renderScreen(2))
                    << name << ", frame " << i << ": the kept screen is not the screen";
            }
        }
        // Sorts the list it is given in place, so the order of the frames is lost afterwards. For
        // 180 frames the median is the element at index 90 and the 95th percentile the one at 171.
        const auto report = [&](std::vector<double>& frames, const char* how) {
            std::sort(frames.begin(), frames.end());
            const double median = frames[frames.size() / 2];
            std::cout << "[ watch-TV tab, " << name << ", " << how << ": median " << median
                      << " ms, 95th percentile " << frames[frames.size() * 95 / 100]
                      << " ms drawing per frame ]\n";
            return median;
        };
        report(whole, "whole screen");
        // The frames after the first: the first draws the whole screen.
        partial.erase(partial.begin());
        report(withPicture, "changed parts, frames with a new picture");
        // The mean is given as well because only 74 of the 179 frames bring a picture: fewer than
        // half, so the median alone may not show what they cost.
        double sum = 0;
        for (const double frame : partial) sum += frame;
        std::cout << "[ watch-TV tab, " << name << ", changed parts: mean "
                  << sum / static_cast<double>(partial.size()) << " ms per frame ]\n";
        // The value returned, and so the one held against the limits at the end, is the median of
        // the partly drawn frames; the whole-screen times are only printed.
        return report(partial, "changed parts");
    };
    page_->tvPage()->changeChannel(0);
    advance(1);
    const double tv = perFrameMs("TV page playing");
    // The player hands the view frames already at its pixels (scaled on its converter thread).
    const QSizeF shown =
        ui::contentRect(tv_->view()->bounds(), QSizeF(320, 180), tv_->view()->contentMode()).size();
    // The measuring function refers to this variable, so the next call uses the new image. Twice
    // the shown size at a pixel ratio of 2 covers the same points as before, and the ratio must be
    // set again because a new image starts at 1.
    video = QImage((shown * 2).toSize(), QImage::Format_RGB32);
    video.setDevicePixelRatio(2);
    perFrameMs("TV page playing, frames at the view's pixels as the player makes them");
    // The same measurement on the radio page, where the equaliser is what moves; it starts a
    // second after the play so that the change of page is not measured.
    page_->segmentSelected(1);
    page_->radioPage()->audioStart();
    advance(1);
    const double radio = perFrameMs("radio page playing");
    // Generous on a loaded machine; the note reports the figures.
    EXPECT_LT(tv, 30.0);
    EXPECT_LT(radio, 30.0);
}

}  // namespace
