// The header of the live-event page on its own: the network check before a stream plays (none: a
// toast and nothing plays; cellular: a warning whose "继续观看" plays; Wi-Fi: it plays at once),
// the stream strip of an event with several streams, and the report alert that makes its host
// move the input bar aside while it shows.

#include "tests/support/ScriptedPageTest.h"

#include "components/KRVideoPlayerController.h"
#include "live/LiveEventHeader.h"
#include "platform/av/ScriptedMoviePlayer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

using foundation::Dict;
using live::LiveEventHeader;

namespace {

// Keeps the calls in order instead of just the last state, so a missing or repeated notification
// shows up too.
struct RecordingHost : live::LiveEventHeaderHost {
    void back() override {}
    void share() override {}
    void reportAlertShown(bool shown) override { reportShown.push_back(shown); }
    std::vector<bool> reportShown;
};

class LiveEventHeaderTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        // The factory is replaced before the header exists, so the player the header gets is a
        // scripted one and the cast in player() holds.
        av::MoviePlayerBackend::setFactory(
            [] { return std::make_shared<av::ScriptedMoviePlayer>(); });
        host_ = std::make_shared<RecordingHost>();
        page_ = ui::make<ui::ViewController>();
        show(page_);
        // The opener's title differs from the "T" of the event shown below, which lets a test tell
        // which of the two the label keeps.
        header_ = std::make_shared<LiveEventHeader>(host_, QString(), Dict{{"title", "夜跑"}});
        header_->build(375);
        page_->view()->addSubview(header_->view());
        const QVariantList streams{
            Dict{{"video", "http://s/1.m3u8"}, {"title", "主会场"}, {"poster", ""}},
            Dict{{"video", "http://s/2.m3u8"}, {"title", "分会场"}, {"poster", ""}}};
        header_->showEvent(Dict{{"title", "T"}, {"nickname", "王"}, {"videos", streams}});
    }

    // Open alerts are dismissed while the header and its host are still there to receive the
    // callbacks. The network state and the player factory are static settings that would otherwise
    // carry over into the next test, and the base class cleans up last because window_ is still
    // needed here.
    void TearDown() override {
        for (const auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        header_.reset();
        window_->setRootViewController(nullptr);
        LiveEventHeader::setNetworkStateForTesting(QString());
        av::MoviePlayerBackend::setFactory({});
        ScriptedPageTest::TearDown();
    }

    // The cast is to a reference, so a player of another type throws std::bad_cast instead of
    // giving a null pointer.
    [[nodiscard]] av::ScriptedMoviePlayer& player() const {
        return dynamic_cast<av::ScriptedMoviePlayer&>(header_->videoController()->player());
    }

    std::shared_ptr<RecordingHost> host_;
    std::shared_ptr<ui::ViewController> page_;
    std::shared_ptr<LiveEventHeader> header_;
};

TEST_F(LiveEventHeaderTest, AStreamPlaysOnlyAfterTheNetworkCheck) {
    EXPECT_TRUE(header_->hasStreams());
    ASSERT_TRUE(header_->streamStrip());
    EXPECT_EQ(header_->titleLabel()->text(), "夜跑");  // the opener's title stays
    const struct {
        const char* kind;
        int alertButton;  ///< the warning's button tapped; -1: no warning expected
        bool toast;
        bool plays;
    } cases[] = {
        {"nonet", -1, true, false},
        {"3gnet", 0, false, false},
        {"3gnet", 1, false, true},
        {"wifinet", -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.alertButton));
        toasts_.clear();
        // The cases share one player and its count keeps growing, so each case compares with the
        // count at its own start.
        const int plays = player().playCount();
        LiveEventHeader::setNetworkStateForTesting(QString::fromLatin1(c.kind));
        header_->playStream(1);
        const auto alerts = ui::AlertView::visibleAlerts();
        // The number of alerts is asserted first because alerts[0] is read next. Button 0 of the
        // warning cancels and button 1 goes on to play.
        ASSERT_EQ(alerts.size(), c.alertButton >= 0 ? 1u : 0u);
        if (c.alertButton >= 0) {
            EXPECT_EQ(alerts[0]->title(), QStringLiteral("您正在使用移动网络"));
            alerts[0]->dismissWithClickedButtonIndex(c.alertButton, false);
        }
        EXPECT_EQ(toasts_.contains(QStringLiteral("无法播放，请检测网络")), c.toast);
        EXPECT_EQ(player().playCount() > plays, c.plays);
        if (c.plays) {
            // Index 1 is the second stream, so its address also proves that the choice survived
            // the detour through the warning.
            EXPECT_EQ(player().contentURL(), QUrl("http://s/2.m3u8"));
        }
    }
    // A thumbnail that is not there plays nothing.
    const int plays = player().playCount();
    // With two streams, 2 is the first index past the end. The network is still Wi-Fi from the
    // last case, so it's the missing stream and not the network check that stops playback.
    header_->playStream(2);
    EXPECT_EQ(player().playCount(), plays);
}

TEST_F(LiveEventHeaderTest, TheReportAlertMovesTheInputBarAsideWhileItShows) {
    header_->report();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(host_->reportShown, std::vector<bool>{true});
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    // Closing the alert without reporting must notify the host as well, or the input bar would
    // stay aside.
    EXPECT_EQ(host_->reportShown, (std::vector<bool>{true, false}));
    EXPECT_TRUE(toasts_.isEmpty());
}

}  // namespace
