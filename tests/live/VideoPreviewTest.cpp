// The full-screen video preview on a scripted player: the video box, the controls once ready,
// looping of short videos, the position and the close area.

#include "tests/support/UITest.h"

#include "live/VideoProviewViewController.h"
#include "platform/av/ScriptedMoviePlayer.h"
#include "platform/ui/Compositor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using live::VideoProviewViewController;

// Puts a scripted player behind the preview page, so that the test decides what the player reports
// and reads back what the page made it do. The factory must be in place before a page is
// presented; it leaves the newest player in movie_, through which tests set length, loaded part,
// load state, end or failure. open() goes straight to a fully loaded local clip, while tests about
// loading or failing present the page themselves. The geometry test uses only static functions and
// needs neither page nor player.
class VideoPreviewTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        av::MoviePlayerBackend::setFactory([this] {
            movie_ = std::make_shared<av::ScriptedMoviePlayer>();
            return movie_;
        });
        host_ = std::make_shared<ui::ViewController>();
        show(host_);
    }
    void TearDown() override {
        // The page goes before the factory is reset. The factory captures this, so it must not
        // stay installed after the fixture.
        window_->setRootViewController(nullptr);
        preview_.reset();
        host_.reset();
        av::MoviePlayerBackend::setFactory({});
        UITest::TearDown();
    }

    void open(double seconds) {
        QImage poster(1920, 1080, QImage::Format_RGB32);
        poster.fill(Qt::darkGreen);
        preview_ = std::make_shared<VideoProviewViewController>("/tmp/clip.mp4", poster);
        host_->presentViewController(preview_, false);
        // Gives the page time to create its player; before that movie_ is null or still belongs to
        // the page before.
        advance(0.5);
        movie_->setDuration(seconds);
        movie_->setPlayableDuration(seconds);  // a local file is there as a whole
        // Reported last, so the page finds the length and the loaded part in place when it learns
        // that the clip is playable.
        movie_->setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
    }

    std::shared_ptr<ui::ViewController> host_;
    std::shared_ptr<VideoProviewViewController> preview_;
    std::shared_ptr<av::ScriptedMoviePlayer> movie_;
};

TEST(VideoPreviewGeometryTest, BoxAndTimes) {
    // The full width of 375 gives a height of 375 * 1080 / 1920 = 210.9375, centred at (667 -
    // 210.9375) / 2 = 228.03125.
    EXPECT_EQ(VideoProviewViewController::videoBox(1920, 1080, 375, 667),
              QRectF(0, 228.03125, 375, 210.9375));
    // With a side unknown the box falls back to 4:3: 375 * 3 / 4 = 281.25, again centred.
    EXPECT_EQ(VideoProviewViewController::videoBox(0, 1080, 375, 667),
              QRectF(0, 192.875, 375, 281.25));
    EXPECT_EQ(VideoProviewViewController::getTime(5, 7), "05:07");
    // Minutes run on past 59 and are not turned into hours.
    EXPECT_EQ(VideoProviewViewController::getTime(125, 30), "125:30");
}

TEST_F(VideoPreviewTest, ShortVideosLoopAndLongOnesStopAtTheStart) {
    struct Case {
        double seconds;
        bool loops;
    };
    // The two lengths lie on either side of the limit: 11.4 rounds to 11 and 11.5 to 12. The
    // expected progress is therefore 11.4 / 11, capped at 1, and 11.5 / 12, about 0.96.
    for (const Case& c : {Case{11.4, true}, Case{11.5, false}}) {
        SCOPED_TRACE(c.seconds);
        open(c.seconds);
        EXPECT_FALSE(preview_->bottomView()->isHidden());
        EXPECT_TRUE(preview_->playButton()->isSelected());
        EXPECT_EQ(movie_->playbackState(), av::PlaybackState::Playing);
        // All of it is loaded, against the length rounded to whole seconds.
        EXPECT_DOUBLE_EQ(preview_->progress(),
                         std::min(1.0, c.seconds / preview_->totalMovieDuration()));
        EXPECT_EQ(preview_->tipsLabel()->alpha(), 0);
        movie_->finish();
        advance(0.5);
        // The selected button stands for playing. Both clips go back to 0 at the end, but only the
        // looping one plays on.
        EXPECT_EQ(preview_->playButton()->isSelected(), c.loops);
        EXPECT_EQ(movie_->currentPlaybackTime(), 0);
        EXPECT_EQ(preview_->tipsLabel()->alpha(), 1);
        // The host must be free again before the next round presents its page.
        preview_->dismissView();
        advance(1);
    }
}

TEST_F(VideoPreviewTest, TimesSliderAndOneTimer) {
    open(65);
    EXPECT_EQ(preview_->totallabelTime()->text(), "01:05");
    EXPECT_EQ(preview_->labelTime()->text(), "00:00");
    // Moves only the player's position; the advance that follows lets the page's timer pick it up
    // for the label.
    movie_->advanceTime(3.4);
    advance(1);
    EXPECT_EQ(preview_->labelTime()->text(), "00:03");
    // Paused, a drag seeks and plays from there.
    preview_->playButtonChangeStatus();
    EXPECT_EQ(movie_->playbackState(), av::PlaybackState::Paused);
    // The seek goes to whole seconds with the fraction dropped: 42.7 becomes 42, not 43.
    preview_->slider()->setValue(42.7);
    preview_->handleSlider();
    EXPECT_EQ(movie_->currentPlaybackTime(), 42);
    EXPECT_EQ(movie_->playbackState(), av::PlaybackState::Playing);
    // An odd number of switches from playing ends in paused, and the timer must still be running
    // then.
    for (int i = 0; i < 5; ++i) preview_->playButtonChangeStatus();
    EXPECT_TRUE(preview_->isTimerRunning());
}

// The bar shows the part the player has loaded, as it grows, whatever its load state says.
TEST_F(VideoPreviewTest, TheBufferBarFollowsWhatThePlayerHasLoaded) {
    // Not through open(), which would report the whole clip as loaded at once.
    preview_ = std::make_shared<VideoProviewViewController>(
        QStringLiteral("http://127.0.0.1:1/clip.mp4"), QString(), foundation::Dict{});
    host_->presentViewController(preview_, false);
    advance(0.5);
    movie_->setPlayableDuration(3);
    movie_->setLoadState(av::LoadState::kPlayable);
    EXPECT_EQ(preview_->progress(), 0) << "nothing is shown before the length is known";
    // The length arriving is enough to show 3 / 40, with no new load state.
    movie_->setDuration(40);
    EXPECT_DOUBLE_EQ(preview_->progress(), 3.0 / 40);
    // The buffer track is the bar's width less a fixed 158, so 10 of 40 seconds fill a quarter of
    // it.
    const double track = preview_->bottomView()->frame().width() - 158;
    for (const double loaded : {10.0, 25.0, 40.0}) {
        movie_->setPlayableDuration(loaded);
        movie_->advanceTime(1);
        advance(1);
        EXPECT_DOUBLE_EQ(preview_->progress(), loaded / 40);
        EXPECT_DOUBLE_EQ(preview_->bufferFill()->frame().width(), track * loaded / 40);
    }
    // A player that says the rest will play through has not loaded it all.
    movie_->setPlayableDuration(20);
    movie_->setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
    // The bar also goes back, from full to 20 / 40, when the player reports less.
    EXPECT_DOUBLE_EQ(preview_->progress(), 0.5);

    // The thumb, the orange picture, rides on the buffered line: both on one centre line.
    ui::Slider& slider = *preview_->slider();
    const QImage thumb = slider.thumbImage(ui::Control::Normal);
    ASSERT_FALSE(thumb.isNull());
    // Compared in points, so a picture with a higher pixel ratio is not drawn larger.
    EXPECT_EQ(slider.thumbRect().size(), thumb.deviceIndependentSize());
    const ui::View& bar = *preview_->bottomView();
    // Both rectangles are converted to the bar's coordinates, as each starts out in those of its
    // own view.
    const QRectF line =
        preview_->bufferFill()->convertRectTo(preview_->bufferFill()->bounds(), &bar);
    const QRectF thumbInBar = slider.convertRectTo(slider.thumbRect(), &bar);
    EXPECT_LE(line.height(), 2);
    EXPECT_NEAR(line.center().y(), thumbInBar.center().y(), 0.5);
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "preview-375"));
}

TEST_F(VideoPreviewTest, ATapAboveTheBarClosesButNotOnIt) {
    open(5);
    // The tap that must not close comes first, since the second one takes the page away.
    testing_support::EventGenerator::tap(QPointF(200, 667 - 30));
    advance(1);
    EXPECT_EQ(host_->presentedViewController(), preview_);
    testing_support::EventGenerator::tap(QPointF(200, 300));
    advance(1);
    EXPECT_EQ(host_->presentedViewController(), nullptr);
}

// Without open(), the player never reports that it is playable, and the failure alone must not
// bring up the controls.
TEST_F(VideoPreviewTest, AVideoThatNeverLoadsKeepsThePosterAndNoControls) {
    QImage poster(640, 480, QImage::Format_RGB32);
    preview_ = std::make_shared<VideoProviewViewController>("/tmp/missing.mp4", poster);
    host_->presentViewController(preview_, false);
    advance(0.5);
    movie_->fail({});
    advance(1);
    EXPECT_TRUE(preview_->bottomView()->isHidden());
}

}  // namespace
