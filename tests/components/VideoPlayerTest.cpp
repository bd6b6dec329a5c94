// The embedded video player on a scripted movie player: what each owner's options post, the time
// label, full screen by a quarter turn and back, the bounded retry of a failing stream, the
// loading overlay and its shape animation.

#include "tests/support/UITest.h"

#include "common/NotificationNames.h"
#include "components/EmbeddedPlayer.h"
#include "components/KRVideoPlayerControlView.h"
#include "components/KRVideoPlayerController.h"
#include "components/ShapeLoadingView.h"
#include "devserver/DevServer.h"
#include "platform/av/ScriptedMoviePlayer.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

namespace {

using components::KRVideoPlayerController;
using components::ShapeLoadingView;
using Kind = av::MoviePlayerError::Kind;
using Options = KRVideoPlayerController::Options;
using AtEnd = KRVideoPlayerController::AtEnd;

// The players the client's pages make.
enum class Owner { Tv, Radio, Video, Column, Article, Live };

const char* nameOf(Owner owner) {
    // Indexed by the enumerator's value, so the names must keep the order of Owner, and a new
    // owner needs an entry here as well as a case in optionsOf().
    constexpr const char* names[] = {"tv", "radio", "video", "column", "article", "live"};
    return names[static_cast<int>(owner)];
}

// What each owner asks of its player.
Options optionsOf(Owner owner) {
    namespace names = common::notifications;
    using components::EmbeddedPlayer;
    Options options;
    switch (owner) {
        case Owner::Tv:
            // The hand-back post goes out on leaving full screen, not on entering it. An owner
            // without one keeps the player's view in the window afterwards.
            options.handBackPost = names::kHideBarAndButton;
            // Posted in this order at each start of playing, retries included. The close post goes
            // out on dismiss, and the retry post comes before the play posts of a new try.
            options.playPosts = {names::kCancelTimer, names::kStartTimer};
            options.closePost = names::kCancelTimer;
            options.retryPost = names::kResetToken;
            return options;
        case Owner::Radio:
            options.showsLoading = false;
            options.handBackPost = names::kHideBarAndButton;
            return options;
        case Owner::Video:
            // The first name is posted when the movie ends, the second when full screen is left.
            return EmbeddedPlayer::postingPlayer(names::kVideoEnd, names::kBottomBarHider);
        case Owner::Column:
            return EmbeddedPlayer::postingPlayer(names::kVideoEndPrefix, names::kAddVideo);
        case Owner::Article:
            // The number is the height added under the 16:9 picture, which moves the centre of the
            // loading overlay. AtEnd::Closes makes the end of the movie dismiss the player; Stays
            // leaves it in the page.
            return EmbeddedPlayer::placedPlayer(50, AtEnd::Closes);
        case Owner::Live:
            return EmbeddedPlayer::placedPlayer(0, AtEnd::Stays);
    }
    // Each case returns, so this is reached just for a value outside the enumerators.
    return options;
}

// Spelled out here instead of taken from the constants, so a changed constant makes the
// comparisons fail. Other notifications are dropped by this list before they reach heard_.
const QStringList kOwnerNotifications = {
    QStringLiteral("cancelTimer"),    QStringLiteral("startTimer"),
    QStringLiteral("resetToken"),     QStringLiteral("VideoEnd"),
    QStringLiteral("VideoEnd_"),      QStringLiteral("HideBarAndButton"),
    QStringLiteral("BottomBarHider"), QStringLiteral("AddVideo")};

class VideoPlayerTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        // The application object is shared, and leaving full screen does not bring the status bar
        // back, so an earlier test can leave it hidden.
        ui::Application::shared().setStatusBarHidden(false);
        page_ = ui::make<ui::View>(ui::Screen::main().bounds());
        window_->addSubview(page_);
        foundation::NotificationCenter::defaultCenter().addObserver(
            heardToken_, {}, [this](const foundation::Notification& n) {
                if (kOwnerNotifications.contains(n.name)) heard_ << n.name;
            });
    }

    // A player of the owner in the page, on a scripted movie player.
    std::shared_ptr<KRVideoPlayerController> makePlayer(Owner owner) {
        // Each call replaces movie_, so a test with two players must keep its own pointer to the
        // first movie. Players of earlier calls stay in the page until something removes their
        // views.
        movie_ = std::make_shared<av::ScriptedMoviePlayer>();
        auto player = KRVideoPlayerController::create(kEmbedded, optionsOf(owner), movie_);
        page_->addSubview(player->view());
        return player;
    }

    [[nodiscard]] bool loadingShown(const KRVideoPlayerController& player) const {
        // Both halves are needed: the overlay must be visible and its shape must be moving. A
        // visible but still overlay does not count as shown.
        return player.videoControl()->loadingView()->alpha() == 1 &&
               player.videoControl()->shapeView()->isAnimating();
    }

    // The height is 210.9375 for a 16:9 picture plus 30, so 240.9375 in all.
    static constexpr QRectF kEmbedded{0, 64, 375, 375 * 9.0 / 16 + 30};
    std::shared_ptr<ui::View> page_;
    std::shared_ptr<av::ScriptedMoviePlayer> movie_;
    std::shared_ptr<int> heardToken_ = std::make_shared<int>(0);
    QStringList heard_;
};

TEST_F(VideoPlayerTest, TheEndOfAMovieTellsEachOwnerItsOwnWay) {
    struct Case {
        Owner owner;
        QStringList posted;
        bool dismissed;
    };
    const Case cases[] = {
        {Owner::Tv, {}, false},
        {Owner::Radio, {}, false},
        {Owner::Live, {}, false},
        {Owner::Video, {QStringLiteral("VideoEnd")}, false},
        {Owner::Column, {QStringLiteral("VideoEnd_")}, false},
        {Owner::Article, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.owner));
        heard_.clear();
        const auto player = makePlayer(c.owner);
        bool dismissBlockRan = false;
        player->setDimissCompleteBlock([&] { dismissBlockRan = true; });
        player->playButtonClick();
        // Playing makes the Tv player post its timer names. They are cleared here so that what is
        // compared comes from the end of the movie alone.
        heard_.clear();
        movie_->finish(av::FinishReason::PlaybackEnded);
        advance(0.5);
        EXPECT_EQ(heard_, c.posted);
        EXPECT_EQ(dismissBlockRan, c.dismissed);
        EXPECT_EQ(player->view()->superview() == nullptr, c.dismissed);
    }
}

TEST_F(VideoPlayerTest, OnlyThePlayerAskedToPostsPlayAndClosePosts) {
    for (const Owner owner : {Owner::Tv, Owner::Radio, Owner::Live, Owner::Video}) {
        SCOPED_TRACE(nameOf(owner));
        heard_.clear();
        const auto player = makePlayer(owner);
        player->playButtonClick();
        player->dismiss();
        // The first two come from playing and the last from dismissing. The other owners set
        // neither play posts nor a close post, so they must stay silent.
        const QStringList expected = owner == Owner::Tv ? QStringList{QStringLiteral("cancelTimer"),
                                                                      QStringLiteral("startTimer"),
                                                                      QStringLiteral("cancelTimer")}
                                                        : QStringList{};
        EXPECT_EQ(heard_, expected);
        EXPECT_TRUE(movie_->playbackState() == av::PlaybackState::Playing);  // dismiss plays on
        EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    }
}

TEST_F(VideoPlayerTest, TheTimeLabelShowsPositionAgainstDuration) {
    struct Case {
        double current;
        double total;
        QString text;
        bool timerRuns;
    };
    // Minutes are not carried into hours: 4510 is 75 * 60 + 10, shown as 75:10. When no usable
    // position or length is given, or the end is reached, both halves go back to zero and the
    // timer stops.
    const Case cases[] = {
        {187, 2700, QStringLiteral("03:07/45:00"), true},
        {4510, 4600, QStringLiteral("75:10/76:40"), true},
        {0, 8, QStringLiteral("00:00/00:08"), true},
        {8, 8, QStringLiteral("00:00/00:00"), false},  // at the end
        {3, 0, QStringLiteral("00:00/00:00"), false},  // a live stream
        {NAN, 8, QStringLiteral("00:00/00:00"), false},
    };
    const auto player = makePlayer(Owner::Video);
    EXPECT_EQ(player->videoControl()->timeLabel()->text(), QStringLiteral("00:00/00:00"));
    for (const Case& c : cases) {
        player->playButtonClick();
        // Without a running timer to begin with, the later check that it has stopped would prove
        // nothing. Playing restarts it for each case and stop() clears up after it.
        ASSERT_TRUE(player->isProgressTimerRunning());
        player->setTimeLabelValues(c.current, c.total);
        EXPECT_EQ(player->videoControl()->timeLabel()->text(), c.text)
            << c.current << "/" << c.total;
        EXPECT_EQ(player->isProgressTimerRunning(), c.timerRuns);
        player->stop();
    }
}

// A programme that plays before its length is known (the first tick saw none and stopped the
// timer) shows its time once the length comes; a live stream, which never has one, stays clear.
TEST_F(VideoPlayerTest, AProgrammeWhoseLengthComesLateStillShowsItsTime) {
    const auto player = makePlayer(Owner::Video);
    player->setContentURL(QUrl(QStringLiteral("http://127.0.0.1/vod/index.m3u8")));
    player->playButtonClick();
    advance(1.0);
    EXPECT_FALSE(player->isProgressTimerRunning());
    EXPECT_EQ(player->videoControl()->timeLabel()->text(), QStringLiteral("00:00/00:00"));

    // The length arriving during play restarts the timer that the tick above had stopped.
    movie_->setDuration(8);
    EXPECT_TRUE(player->isProgressTimerRunning());
    // The next tick cuts 2.2 down to whole seconds, giving 00:02 in the label and 2 on the slider.
    movie_->setCurrentPlaybackTime(2.2);
    advance(1.0);
    EXPECT_EQ(player->videoControl()->timeLabel()->text(), QStringLiteral("00:02/00:08"));
    EXPECT_EQ(player->videoControl()->progressSlider()->maximumValue(), 8);
    EXPECT_EQ(player->videoControl()->progressSlider()->value(), 2);

    // Paused when the length comes: the timer waits for playing, as before.
    player->stop();
    // A new address begins again without a length, so the first tick stops the timer once more.
    // This time the movie is not playing when the length comes, and the timer must stay off.
    player->setContentURL(QUrl(QStringLiteral("http://127.0.0.1/vod/other.m3u8")));
    player->playButtonClick();
    advance(1.0);
    player->pauseButtonClick();
    player->stop();
    movie_->setDuration(9);
    EXPECT_FALSE(player->isProgressTimerRunning());
}

// The time line sits under the right half of the track: the thumb at the track's end (the last
// seconds of a programme) leaves it clear, on every screen width upright and in full screen.
TEST_F(VideoPlayerTest, TheThumbAtTheEndOfTheTrackLeavesTheTimeClear) {
    for (const QSizeF size :
         {QSizeF(320, 320 * 9.0 / 16 + 30), QSizeF(375, 375 * 9.0 / 16 + 30),
          QSizeF(414, 414 * 9.0 / 16 + 30), QSizeF(480, 320), QSizeF(736, 414)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const auto control =
            ui::make<components::KRVideoPlayerControlView>(QRectF(QPointF(), size));
        // The frames read below exist only after layout, as this control is not in a window.
        control->layoutIfNeeded();
        ui::Slider& slider = *control->progressSlider();
        slider.setMaximumValue(8);
        slider.setValue(8);
        // The thumb is moved into the bottom bar's coordinates, the ones the time label's frame is
        // compared in.
        const QRectF thumb = slider.convertRectTo(slider.thumbRect(), control->bottomBar().get());
        const QRectF time = control->timeLabel()->frame();
        // This proves the thumb really stands at the label's right end, give or take a point.
        // Without it the next check could pass merely because the thumb was far to the left, and
        // not because the two are apart vertically.
        EXPECT_GE(thumb.right(), time.right() - 1) << "the thumb stands over the time's end";
        EXPECT_FALSE(thumb.intersects(time));
    }
}

TEST_F(VideoPlayerTest, TheProgressTimerReadsThePlayerOnceASecond) {
    const auto player = makePlayer(Owner::Video);
    player->setContentURL(QUrl(QStringLiteral("http://127.0.0.1/a.mp4")));
    movie_->setDuration(2700);
    EXPECT_EQ(player->videoControl()->progressSlider()->maximumValue(), 2700);
    for (int i = 0; i < 10; ++i) {  // pausing and playing leaves one timer
        player->playButtonClick();
        player->pauseButtonClick();
    }
    player->playButtonClick();
    // The test clock and the movie's position move separately. The first tick reads 186.9 and
    // shows 186 as 03:06; advanceTime() then makes it 187.9, but the label keeps 03:06 until the
    // second tick reads it as 187, or 03:07.
    movie_->setCurrentPlaybackTime(186.9);
    advance(1.0);
    movie_->advanceTime(1.0);
    EXPECT_EQ(player->videoControl()->timeLabel()->text(), QStringLiteral("03:06/45:00"));
    advance(1.0);
    EXPECT_EQ(player->videoControl()->timeLabel()->text(), QStringLiteral("03:07/45:00"));
    EXPECT_EQ(player->videoControl()->progressSlider()->value(), 187);
}

TEST_F(VideoPlayerTest, FullScreenTurnsTheViewAQuarterOverTheWindowAndBack) {
    struct Case {
        Owner owner;
        QString posted;
        // True for owners without a hand-back post: nobody is told to take the view back, so it
        // remains a child of the window at its old frame.
        bool staysInWindow;
    };
    const Case cases[] = {
        {Owner::Tv, QStringLiteral("HideBarAndButton"), false},
        {Owner::Radio, QStringLiteral("HideBarAndButton"), false},
        {Owner::Video, QStringLiteral("BottomBarHider"), false},
        {Owner::Column, QStringLiteral("AddVideo"), false},
        {Owner::Article, QString(), true},
        {Owner::Live, QString(), true},
    };
    const double W = 375;
    const double H = 667;
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.owner));
        const auto player = makePlayer(c.owner);
        const auto& control = *player->videoControl();
        heard_.clear();

        window_->layoutIfNeeded();  // the button in its place before it is aimed at
        testing_support::EventGenerator::tap(*control.fullScreenButton());
        ASSERT_EQ(player->view()->superview(), window_.get());  // the tap started the turn
        player->shrinkScreenButtonClick();                      // ignored during the turn
        player->fullScreenButtonClick();                        // so is a second entry
        advance(0.3);
        ASSERT_TRUE(player->isFullscreenMode());
        EXPECT_EQ(player->view()->superview(), window_.get());
        EXPECT_EQ(player->view()->frame(), QRectF(0, 0, W, H));  // covers the upright screen
        // A quarter turn has a sine of 1, which is what m12 holds. The frame above is therefore
        // upright, 375 x 667, while the bounds below are landscape, 667 x 375, and the controls
        // are laid out in the latter.
        EXPECT_NEAR(player->view()->transform().m12(), 1.0, 1e-9);
        EXPECT_EQ(player->view()->bounds().size(), QSizeF(H, W));
        // In landscape coordinates the bar takes the last 40 of the height, from 375 - 40 = 335,
        // and the slider is 667 - 80 = 587 wide.
        EXPECT_EQ(control.bottomBar()->frame(), QRectF(0, W - 40, H, 40));
        EXPECT_EQ(control.progressSlider()->frame().width(), H - 80);
        EXPECT_EQ(control.loadingView()->frame().topLeft(), QPointF((H - 100) / 2, (W - 120) / 2));
        // The window is raised to the status bar's level for as long as full screen lasts; leaving
        // it puts the normal level back.
        EXPECT_EQ(window_->windowLevel(), ui::kWindowLevelStatusBar);
        EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
        EXPECT_TRUE(control.fullScreenButton()->isHidden());
        EXPECT_FALSE(control.shrinkScreenButton()->isHidden());
        EXPECT_EQ(player->originFrame(), kEmbedded);
        // Entering posts nothing. The owner hears of full screen only when it is over.
        EXPECT_TRUE(heard_.isEmpty());

        player->shrinkScreenButtonClick();
        advance(0.3);
        EXPECT_FALSE(player->isFullscreenMode());
        EXPECT_TRUE(player->view()->transform().isIdentity());
        EXPECT_EQ(player->view()->frame(), kEmbedded);
        EXPECT_EQ(window_->windowLevel(), ui::kWindowLevelNormal);
        EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());  // only dismiss shows it
        EXPECT_EQ(heard_, c.posted.isEmpty() ? QStringList{} : QStringList{c.posted});
        EXPECT_EQ(player->view()->superview() == window_.get(), c.staysInWindow);
        EXPECT_EQ(control.loadingView()->frame().left(), (W - 100) / 2);
        // Views that stay in the window would lie over the page and catch the next round's tap.
        player->view()->removeFromSuperview();
    }
}

TEST_F(VideoPlayerTest, TouchesOnTheTurnedFullScreenPlayerReachWhatIsDrawnUnderThem) {
    const double W = 375;
    const auto player = makePlayer(Owner::Video);
    const auto& control = *player->videoControl();
    player->setContentURL(QUrl(QStringLiteral("http://127.0.0.1/a.mp4")));
    movie_->setDuration(2700);
    player->playButtonClick();
    window_->layoutIfNeeded();
    testing_support::EventGenerator::tap(*control.fullScreenButton());
    advance(0.3);
    ASSERT_TRUE(player->isFullscreenMode());

    // The landscape picture is turned a quarter clockwise over the upright screen: its point
    // (x, y) is drawn at (W - y, x), so its bottom bar runs down the left edge of the screen.
    const auto onScreen = [&](const ui::View& view, QPointF p) {
        // Sums the offsets of each view up to, but not including, the player's own view, whose
        // transform is applied by hand at the end. Subtracting the bounds' origin allows for
        // scrolled content. A point at y = 335, the top of the bottom bar, comes out at x = 375 -
        // 335 = 40 on the screen.
        for (const ui::View* v = &view; v != player->view().get(); v = v->superview()) {
            p += v->frame().topLeft() - v->bounds().topLeft();
        }
        return QPointF(W - p.y(), p.x());
    };
    const auto& slider = *control.progressSlider();
    const double thumb = slider.thumbRect().width() / 2;
    // At value 0 the centre of the thumb is half its width in from the slider's left end.
    const QPointF thumbAtStart = onScreen(slider, QPointF(thumb, slider.bounds().height() / 2));
    // The bottom bar covers screen x from 0 to 40, so a larger value would mean the mapping above
    // is off and the touches below would aim at the wrong place.
    ASSERT_LT(thumbAtStart.x(), 40);
    EXPECT_EQ(window_->hitTest(thumbAtStart), &slider);

    // Dragging the thumb down the screen moves it along the turned slider and seeks there.
    const double span = slider.bounds().width() - 2 * thumb;
    // The thumb's centre can travel the slider's width less one thumb. A quarter of that, straight
    // down the screen, must give a quarter of the length: 2700 / 4 = 675.
    testing_support::EventGenerator::swipe(thumbAtStart, thumbAtStart + QPointF(0, span / 4));
    EXPECT_NEAR(slider.value(), 2700 / 4.0, 1);
    // The seek goes to whole seconds, so the movie's position is the slider's value rounded down.
    EXPECT_EQ(movie_->currentPlaybackTime(), std::floor(slider.value()));

    const auto& shrink = *control.shrinkScreenButton();
    // Tapped at a computed screen point and not through the view, so that hit testing through the
    // turned view is what gets tested.
    const QPointF shrinkCentre = onScreen(shrink, shrink.bounds().center());
    EXPECT_EQ(window_->hitTest(shrinkCentre), &shrink);
    testing_support::EventGenerator::tap(shrinkCentre);
    advance(0.3);
    EXPECT_FALSE(player->isFullscreenMode());
    EXPECT_TRUE(player->view()->transform().isIdentity());
}

TEST_F(VideoPlayerTest, AVideoEndingInFullScreenPostsItsEndBeforeLeaving) {
    const auto player = makePlayer(Owner::Video);
    player->fullScreenButtonClick();
    advance(0.3);
    heard_.clear();
    movie_->finish();
    // Checked without advancing the clock: both posts are already out when finish() returns, the
    // end first and the hand-back second.
    EXPECT_EQ(heard_, (QStringList{QStringLiteral("VideoEnd"), QStringLiteral("BottomBarHider")}));
}

TEST_F(VideoPlayerTest, AFailingStreamIsTriedAFewTimesWithGrowingDelaysThenGivenUp) {
    const auto other = makePlayer(Owner::Radio);  // a second player stays untouched
    const auto otherMovie = movie_;
    other->playButtonClick();
    const auto tv = std::make_shared<av::ScriptedMoviePlayer>();
    // Built directly instead of through makePlayer(), which would also replace movie_ and put the
    // view in the page.
    const auto tvPlayer = KRVideoPlayerController::create(kEmbedded, optionsOf(Owner::Tv), tv);
    std::vector<av::MoviePlayerError> failures;
    tvPlayer->setPlaybackFailedBlock([&](const av::MoviePlayerError& e) { failures.push_back(e); });
    tvPlayer->setContentURL(QUrl(QStringLiteral("http://127.0.0.1:1/tv.m3u8")));
    tvPlayer->playButtonClick();
    const av::MoviePlayerError refused{Kind::ConnectionRefused, -1004, QStringLiteral("refused")};

    for (const double delay : KRVideoPlayerController::kRetryDelays) {
        SCOPED_TRACE(delay);
        const int plays = tv->playCount();
        heard_.clear();
        tv->fail(refused);
        // Stopping just short of the delay and then stepping onto it pins the try to its time: no
        // new play before, exactly one after.
        advance(delay - 0.01);
        EXPECT_EQ(tv->playCount(), plays);  // not at once
        advance(0.01);
        EXPECT_EQ(tv->playCount(), plays + 1);
        // The owner is asked for a new token before the try plays; the two timer names are the
        // usual play posts of that new start.
        EXPECT_EQ(heard_, (QStringList{QStringLiteral("resetToken"), QStringLiteral("cancelTimer"),
                                       QStringLiteral("startTimer")}));
    }
    // All delays are used up, so this failure is the one that ends the series. The block has not
    // run for the earlier failures, which is why a single entry is expected below.
    tv->fail(refused);
    const int plays = tv->playCount();
    advance(60);
    EXPECT_EQ(tv->playCount(), plays);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().kind, Kind::ConnectionRefused);
    EXPECT_EQ(tv->playbackState(), av::PlaybackState::Stopped);
    // The stopped player's bars with play, not a black box, and no loading overlay.
    EXPECT_FALSE(loadingShown(*tvPlayer));
    EXPECT_FALSE(tvPlayer->videoControl()->playButton()->isHidden());
    EXPECT_TRUE(tvPlayer->videoControl()->pauseButton()->isHidden());
    EXPECT_EQ(otherMovie->playbackState(), av::PlaybackState::Playing);
    EXPECT_EQ(otherMovie->playCount(), 1);

    // A stream that plays through starts a fresh series of tries.
    tvPlayer->playButtonClick();
    // Reaching playthrough clears the count of tries, so the next failure is treated as a first
    // one. The plays then grow by two, one from the button and one from the retry, and
    // retryCount() is 1 again.
    tv->setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
    tv->fail(refused);
    advance(1.0);
    EXPECT_EQ(tv->playCount(), plays + 2);
    EXPECT_EQ(tvPlayer->retryCount(), 1);
}

// The TV page answers "resetToken" by signing the stream anew and setting the new address: the
// try under way still counts, so a stream that keeps failing is still given up.
TEST_F(VideoPlayerTest, RenewingTheAddressBeforeEachTryKeepsTheTriesBounded) {
    const auto player = makePlayer(Owner::Tv);
    int renewals = 0;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    // The new address is set from inside the notification, while a retry is under way. If that
    // counted as a fresh start, the count would drop back each time and the tries would never end.
    foundation::NotificationCenter::defaultCenter().addObserver(
        owner, QStringLiteral("resetToken"), [&](const foundation::Notification&) {
            ++renewals;
            player->setContentURL(
                QUrl(QStringLiteral("http://127.0.0.1:1/tv.m3u8?t=%1").arg(renewals)));
        });
    int failures = 0;
    player->setPlaybackFailedBlock([&](const av::MoviePlayerError&) { ++failures; });
    player->setContentURL(QUrl(QStringLiteral("http://127.0.0.1:1/tv.m3u8?t=0")));
    player->playButtonClick();
    const av::MoviePlayerError forbidden{Kind::HttpStatus, 403, QStringLiteral("forbidden")};
    // The limit of 10 keeps the test finite if the player never gives up. Each round waits long
    // enough for a pending retry to play, and the loop ends as soon as the failure is reported.
    for (int i = 0; i < 10 && failures == 0; ++i) {
        movie_->fail(forbidden);
        advance(10);
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(renewals, static_cast<int>(std::size(KRVideoPlayerController::kRetryDelays)));
    // The first play came from the button and one more from each renewal. With three delays that
    // makes four plays, and the address left in place ends in t=3.
    EXPECT_EQ(movie_->playCount(), 1 + renewals);
    EXPECT_EQ(movie_->contentURL().query(), QStringLiteral("t=%1").arg(renewals));

    // A new address from the owner (a tap on the channel) starts a fresh series.
    player->setContentURL(QUrl(QStringLiteral("http://127.0.0.1:1/tv.m3u8?t=user")));
    player->playButtonClick();
    movie_->fail(forbidden);
    advance(1.0);
    EXPECT_EQ(player->retryCount(), 1);
    // Three renewals from the first series and one from the new one.
    EXPECT_EQ(renewals, 4);
    // The callback refers to this test's local variables, so it has to be gone before they are.
    foundation::NotificationCenter::defaultCenter().removeObserver(owner.get());
}

TEST_F(VideoPlayerTest, AnUnplayableStreamIsStoppedAtOnceAndTheOwnerTold) {
    const auto player = makePlayer(Owner::Tv);
    int failures = 0;
    player->setPlaybackFailedBlock([&](const av::MoviePlayerError&) { ++failures; });
    player->playButtonClick();
    // Counted after playing has begun, so that any stop made while starting is not taken for the
    // one that the failure causes.
    const int stops = movie_->stopCount();
    heard_.clear();
    movie_->fail({Kind::Unsupported, 0, QStringLiteral("not a stream")});
    advance(30);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(movie_->stopCount(), stops + 1);
    EXPECT_EQ(movie_->playCount(), 1);
    // No retry post and no play posts: this kind of error skips the series of tries altogether,
    // even over 30 seconds.
    EXPECT_TRUE(heard_.isEmpty());
}

TEST_F(VideoPlayerTest, TheLoadingOverlayShowsUntilTheStreamCanPlayThroughButNeverForRadio) {
    for (const Owner owner : {Owner::Tv, Owner::Radio}) {
        SCOPED_TRACE(nameOf(owner));
        const auto player = makePlayer(owner);
        const bool radio = owner == Owner::Radio;
        EXPECT_FALSE(loadingShown(*player));
        player->playButtonClick();
        EXPECT_EQ(loadingShown(*player), !radio);
        movie_->setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
        EXPECT_FALSE(loadingShown(*player));
        player->stop();
        // Stopping a movie that has not ended brings the overlay back along with the play button.
        // Radio has showsLoading off, so it is expected to stay hidden in each of these states.
        EXPECT_EQ(loadingShown(*player), !radio);
        EXPECT_FALSE(player->videoControl()->playButton()->isHidden());
    }
}

// A movie that played to its end shows its last picture with the play button, never the
// loading overlay: not after the "stopped" the player reports just before the end, nor when the
// owner stops it and shows its view again. Playing again loads again.
TEST_F(VideoPlayerTest, AnEndedMovieNeverShowsTheLoadingOverlay) {
    for (const Owner owner : {Owner::Column, Owner::Video, Owner::Live}) {
        SCOPED_TRACE(nameOf(owner));
        const auto player = makePlayer(owner);
        player->playButtonClick();
        movie_->setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
        movie_->finish(av::FinishReason::PlaybackEnded);
        advance(0.5);
        EXPECT_FALSE(loadingShown(*player));
        EXPECT_FALSE(player->videoControl()->playButton()->isHidden());

        // The owner stops the ended movie and fades its view out, then shows it again.
        player->stop();
        // Fading out and in stands for an owner that hides the player and brings it back. The
        // overlay must not reappear on either change.
        player->view()->setAlpha(0);
        advance(0.5);
        player->view()->setAlpha(1);
        EXPECT_FALSE(loadingShown(*player));

        // Playable without playthrough means there is still something to wait for, so playing
        // again shows the overlay.
        movie_->setLoadState(av::LoadState::kPlayable);
        player->playButtonClick();
        EXPECT_TRUE(loadingShown(*player));
    }
}

TEST_F(VideoPlayerTest, TheLoadingOverlaySitsInTheMiddleOfEachOwnersPicture) {
    const double W = 375;
    const struct {
        Owner owner;
        double pictureHeight;
    } cases[] = {{Owner::Article, W * 9 / 16 + 50},
                 {Owner::Live, W * 9 / 16},
                 {Owner::Video, W * 9 / 16 + 30}};
    for (const auto& c : cases) {
        const auto player = makePlayer(c.owner);
        // All three players get the same frame, so the difference comes from their options. For
        // Live the picture is 210.9375 high and the overlay starts at (210.9375 - 120) / 2 =
        // 45.46875.
        EXPECT_EQ(player->videoControl()->loadingView()->frame(),
                  QRectF((W - 100) / 2, (c.pictureHeight - 120) / 2, 100, 120))
            << nameOf(c.owner);
    }
}

TEST_F(VideoPlayerTest, ATapTogglesTheBarsWhichHideByThemselves) {
    const auto player = makePlayer(Owner::Video);
    const auto& control = *player->videoControl();
    ASSERT_TRUE(control.isBarShowing());
    const QPointF middle =
        player->view()->convertPointTo(player->view()->bounds().center(), nullptr);
    // The bars are showing at the start, so the first tap hides them and the second brings them
    // back.
    testing_support::EventGenerator::tap(middle);
    advance(0.3);
    EXPECT_FALSE(control.isBarShowing());
    EXPECT_EQ(control.bottomBar()->alpha(), 0);
    testing_support::EventGenerator::tap(middle);
    advance(0.3);
    EXPECT_TRUE(control.isBarShowing());
    // Together with the 0.3 above this is 5.2 seconds after the tap, with the bars still fully
    // visible. Another 0.5 makes 5.7, by which time they must have begun to hide without a touch.
    advance(4.9);
    EXPECT_EQ(control.topBar()->alpha(), 1);
    advance(0.5);
    EXPECT_FALSE(control.isBarShowing());
}

using ShapeLoadingViewTest = testing_support::UITest;

TEST_F(ShapeLoadingViewTest, TheSquareBouncesThroughItsColoursAndStartsOverOrange) {
    const auto view = ui::make<ShapeLoadingView>(QRectF(0, 0, 100, 120), QStringLiteral("loading"));
    window_->addSubview(view);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->fromValue(), 15.5);
    EXPECT_EQ(view->toValue(), 74.5);
    // The title is wider than its view: 130 against 100, so it hangs over by 15 on each side.
    EXPECT_EQ(view->titleLabel()->frame(), QRectF(-15, 100, 130, 20));

    view->startAnimating();
    view->startAnimating();  // one timer
    EXPECT_EQ(view->alpha(), 1);
    // One entry per half second. The square falls on even steps and rises on odd ones, and the
    // colour changes with the rise: orange down, blue up, blue down, green up, green down, orange
    // up.
    const QColor colours[] = {ShapeLoadingView::kOrange, ShapeLoadingView::kBlue,
                              ShapeLoadingView::kBlue,   ShapeLoadingView::kGreen,
                              ShapeLoadingView::kGreen,  ShapeLoadingView::kOrange};
    for (int step = 0; step < 6; ++step) {
        advance(0.5);
        EXPECT_EQ(view->shapeView()->backgroundColor(), colours[step]) << step;
        EXPECT_EQ(view->shapeView()->center().y(), step % 2 == 0 ? 74.5 : 15.5) << step;
        // The number is that of the step to come, so it is already 1 after the first and wraps to
        // 0 after the sixth.
        EXPECT_EQ(view->stepNumber(), (step + 1) % 6);
    }
    // Two more steps leave the square blue in the middle of the cycle, so the checks after
    // stopping show a real reset to orange and step 0.
    advance(1.0);
    view->stopAnimating();
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->stepNumber(), 0);
    EXPECT_EQ(view->shapeView()->backgroundColor(), ShapeLoadingView::kOrange);
    EXPECT_EQ(view->shapeView()->center().y(), 15.5);
    // Long enough for four steps if a timer were still running.
    advance(2.0);
    EXPECT_EQ(view->stepNumber(), 0);
}

// A person looks at this one: the player in a page, playing the content server's programme.
TEST_F(VideoPlayerTest, ScreenshotOfTheProgrammePlayingInAPage) {
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    // The server and the movie player work in real time here, so the stepped test clock cannot
    // drive them.
    foundation::RunLoop::main().useRealClock();
    QTemporaryDir serverDir;
    devserver::DevServer server(serverDir.path().toStdString());
    const int port = server.start();
    const QString playlist = QStringLiteral("http://127.0.0.1:%1/media/vod/index.m3u8").arg(port);
    // The first request waits until the server has made its programmes (seconds, more on a busy
    // machine), longer than the player's source waits for an answer.
    bool made = false;
    foundation::HttpRequest request;
    request.url = playlist;
    // An error ends the wait just as an answer does. If the programme is missing, the test fails
    // further down, when no picture arrives.
    const auto task = foundation::HttpClient::send(
        request, [&](const foundation::HttpResponse&) { made = true; },
        [&](const foundation::HttpError&) { made = true; });
    ASSERT_TRUE(waitFor([&] { return made; }, 90));

    page_->setBackgroundColor(ui::rgb(248, 248, 248));
    const auto title = ui::make<ui::Label>(QRectF(10, 20 + 64 + 375 * 9.0 / 16 + 40, 355, 24));
    title->setText(QStringLiteral("本地节目 · 测试信号"));
    title->setTextColor(ui::rgb(80, 72, 75));
    page_->addSubview(title);
    // No scripted movie is passed in, so movie_ stays empty in this test and the player's own
    // movie player is used.
    const auto player = KRVideoPlayerController::create(kEmbedded, optionsOf(Owner::Video));
    page_->addSubview(player->view());
    player->setContentURL(QUrl(playlist));
    player->playButtonClick();
    // Wait for pictures and a tick of the time label.
    ASSERT_TRUE(waitFor(
        [&] {
            // A picture alone is not enough: the position must also be past two seconds, so that
            // the label has a time to show.
            return player->player().isReadyForDisplay() &&
                   player->player().currentPlaybackTime() >= 2.2;
        },
        60));
    // Brings the label up to the current position by hand, so the screenshot does not depend on
    // when the last tick fell.
    player->monitorVideoPlayback();
    const QImage screen = ui::Compositor::renderScreen(ui::Screen::main().scale());
    EXPECT_TRUE(testing_support::keepScreenshot(screen, "video-player"));
    EXPECT_GT(player->player().view()->framesShown(), 10);
    // Only the length is compared, since the position half depends on how fast the machine ran.
    EXPECT_EQ(player->videoControl()->timeLabel()->text().right(5), QStringLiteral("00:08"));
    player->stop();
}

}  // namespace
