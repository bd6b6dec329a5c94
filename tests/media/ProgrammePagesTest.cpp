// The programme pages against a scripted server and scripted players: the date line and the time
// texts, the audio page's next and previous round the list (also from an index another page left
// outside it), a seek before the duration is known, the end of its own programme against the end
// of another player's, and the video page stopping only for its own player's end.

#include "media/AudioPreviewViewController.h"
#include "media/ColumVideoDetailViewController.h"
#include "media/ProgrammeSupport.h"
#include "media/VideoPreviewViewController.h"

#include "common/AppConfig.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "components/KRVideoPlayerControlView.h"
#include "components/PopupPresenter.h"
#include "components/ShapeLoadingView.h"
#include "platform/av/RemoteControl.h"
#include "platform/av/ScriptedMoviePlayer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

using components::PopupPresenter;
using media::AudioPreviewViewController;
using media::ColumVideoDetailViewController;
using media::VideoPreviewViewController;
using testing_support::EventGenerator;
using testing_support::ScriptedServer;

// The first view of the class under `root`, or none.
template <class View>
std::shared_ptr<View> firstView(const std::shared_ptr<ui::View>& root) {
    if (auto view = std::dynamic_pointer_cast<View>(root)) return view;
    for (const auto& child : root->subviews()) {
        if (auto found = firstView<View>(child)) return found;
    }
    return nullptr;
}

// The view under `root` with the accessibility id, or none.
std::shared_ptr<ui::View> viewWithId(const std::shared_ptr<ui::View>& root, const QString& id) {
    if (root->accessibilityIdentifier() == id) return root;
    for (const auto& child : root->subviews()) {
        if (auto found = viewWithId(child, id)) return found;
    }
    return nullptr;
}

TEST(ProgrammeTexts, TimesAndTheDateLine) {
    struct Case {
        int seconds;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "00:00:00"}, Case{59, "00:00:59"}, Case{3600, "01:00:00"}, Case{3725, "01:02:05"},
          Case{5400, "01:30:00"}, Case{360000, "100:00:00"}}) {
        EXPECT_EQ(media::timeText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    }
    // The last day of a year keeps its own year (a week-based year would read 2025).
    const QDateTime eve(QDate(2024, 12, 31), QTime(20, 30));
    const foundation::Dict detail{{QStringLiteral("dateline"), eve.toSecsSinceEpoch()},
                                  {QStringLiteral("copyfrom"), QStringLiteral("本台")}};
    EXPECT_EQ(media::videoDateLine(detail), QStringLiteral("2024-12-31 20:30 本台"));
}

class ProgrammePagesTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        common::AppConfig::set(QStringLiteral("apiBaseURL"),
                               QString::fromStdString(server_.baseURL()) + "v2/");
        common::Toast::setPresenter([this](const QString& text, double) { toasts_ << text; });
        av::MoviePlayerBackend::setFactory([this] {
            auto player = std::make_shared<av::ScriptedMoviePlayer>();
            players_.push_back(player);
            return player;
        });
    }
    void TearDown() override {
        audio_.reset();
        video_.reset();
        av::MoviePlayerBackend::setFactory({});
        common::Toast::setPresenter(nullptr);
        common::AppConfig::reset();
        UITest::TearDown();
    }

    static std::string programmes(int count) {
        std::string data;
        for (int i = 0; i < count; ++i) {
            if (i) data += ",";
            data += R"({"id":")" + std::to_string(i + 1) + R"(","catid":"9","title":"P)" +
                    std::to_string(i) + R"(","fileurl":"http://127.0.0.1:1/p)" + std::to_string(i) +
                    R"(.mp3"})";
        }
        return R"({"status":1,"data":[)" + data + "]}";
    }

    void openColumn(int count) {
        server_.answer("/v2/radio/list", {200, programmes(count)});
        audio_ = std::make_shared<AudioPreviewViewController>(
            foundation::Dict{{QStringLiteral("catid"), QStringLiteral("9")}},
            common::Router::ContentPage::Column);
        show(audio_);
        ASSERT_TRUE(waitFor([this] { return audio_->player() != nullptr; }));
    }
    av::ScriptedMoviePlayer& audioPlayer() const {
        return static_cast<av::ScriptedMoviePlayer&>(*audio_->player());
    }
    QString current() const { return audio_->data().value(QStringLiteral("title")).toString(); }

    ScriptedServer server_;
    QStringList toasts_;
    std::vector<std::shared_ptr<av::ScriptedMoviePlayer>> players_;
    std::shared_ptr<AudioPreviewViewController> audio_;
    std::shared_ptr<VideoPreviewViewController> video_;
};

TEST_F(ProgrammePagesTest, NextAndPreviousGoRoundTheListAndStayInsideIt) {
    ASSERT_NO_FATAL_FAILURE(openColumn(5));
    EXPECT_EQ(AudioPreviewViewController::currentAudioIndex(), 0);
    struct Step {
        int from;
        int command;
        int to;
    };
    for (const Step& s :
         {Step{3, av::kRemoteControlNextTrack, 4}, Step{4, av::kRemoteControlNextTrack, 0},
          Step{0, av::kRemoteControlPreviousTrack, 4}, Step{3, av::kRemoteControlPreviousTrack, 2},
          // An index another page left beyond this list.
          Step{7, av::kRemoteControlNextTrack, 0}, Step{7, av::kRemoteControlPreviousTrack, 4},
          Step{-3, av::kRemoteControlNextTrack, 0}}) {
        AudioPreviewViewController::setCurrentAudioIndex(s.from);
        audio_->remoteControlReceived(s.command);
        EXPECT_EQ(AudioPreviewViewController::currentAudioIndex(), s.to) << s.from;
        EXPECT_EQ(current(), QStringLiteral("P%1").arg(s.to)) << s.from;
    }
    // Toggle and stop change nothing.
    const int before = AudioPreviewViewController::currentAudioIndex();
    audio_->remoteControlReceived(av::kRemoteControlTogglePlayPause);
    audio_->remoteControlReceived(av::kRemoteControlStop);
    EXPECT_EQ(AudioPreviewViewController::currentAudioIndex(), before);
}

TEST_F(ProgrammePagesTest, ASeekWaitsForTheDurationAndTheEndOfAnotherPlayerChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(openColumn(3));
    audio_->play();
    audioPlayer().setState(av::PlaybackState::Playing);
    // No duration yet: the slider has nowhere to go, and the player keeps its place.
    audio_->volumeChange();
    EXPECT_EQ(audioPlayer().currentPlaybackTime(), 0);
    EXPECT_TRUE(audio_->isPlaying());
    audioPlayer().setDuration(10);
    EXPECT_EQ(audio_->durationTime(), 10);

    // Another player's movie ends: this programme plays on.
    auto other = std::make_shared<av::ScriptedMoviePlayer>();
    other->finish();
    EXPECT_TRUE(audio_->isPlaying());
    // Its own ends: idle, and the next programme does not start.
    audioPlayer().finish();
    EXPECT_FALSE(audio_->isPlaying());
    EXPECT_EQ(current(), QStringLiteral("P0"));
    EXPECT_TRUE(toasts_.isEmpty()) << toasts_.join(',').toStdString();
}

TEST_F(ProgrammePagesTest, TheVideoPageStopsOnlyForItsOwnPlayersEnd) {
    server_.answer("/v2/video", {200, R"({"status":0,"data":"x"})"});
    video_ = std::make_shared<VideoPreviewViewController>(
        foundation::Dict{{QStringLiteral("id"), QStringLiteral("1")},
                         {QStringLiteral("catid"), QStringLiteral("2")},
                         {QStringLiteral("fileurl"), QStringLiteral("http://127.0.0.1:1/v.mp4")}},
        VideoPreviewViewController::OnBack::Release);
    show(video_);
    ASSERT_TRUE(video_->videoController());
    video_->playVideo();
    auto& player = static_cast<av::ScriptedMoviePlayer&>(video_->videoController()->player());
    player.setState(av::PlaybackState::Playing);
    // A "VideoEnd" of another video page's player.
    int otherPlayer = 0;
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kVideoEnd, {}, {},
                                                         &otherPlayer);
    EXPECT_EQ(player.playbackState(), av::PlaybackState::Playing);
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kVideoEnd, {}, {},
                                                         video_->videoController().get());
    EXPECT_EQ(player.playbackState(), av::PlaybackState::Stopped);
}

// A suggestion's page pushed by the video page only pauses its player when it goes back; the page
// the router opened lets its player go.
TEST_F(ProgrammePagesTest, GoingBackFromASuggestionPausesItsPlayerAndFromTheFirstPageLetsItGo) {
    using OnBack = VideoPreviewViewController::OnBack;
    testing_support::RecordingRouter router(/*pushPages=*/true);
    server_.answer("/v2/video",
                   {200, R"({"status":1,"data":{"id":"1","catid":"2","title":"V","fileurl":)"
                         R"("http://127.0.0.1:1/v.mp4","suggests":[{"id":"3","catid":"2",)"
                         R"("title":"S","thumb":""}]}})"});
    video_ = std::make_shared<VideoPreviewViewController>(
        foundation::Dict{{QStringLiteral("id"), QStringLiteral("1")},
                         {QStringLiteral("catid"), QStringLiteral("2")}},
        OnBack::Release);
    const auto stack =
        std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    show(stack);
    stack->pushViewController(video_, false);
    ASSERT_TRUE(waitFor([this] { return video_->actionBar() != nullptr; }));

    video_->showTuiJian(0);
    advance(1);
    const auto suggestion =
        std::dynamic_pointer_cast<VideoPreviewViewController>(stack->topViewController());
    ASSERT_TRUE(suggestion);
    ASSERT_NE(suggestion, video_);
    EXPECT_EQ(suggestion->onBack(), OnBack::Pause);
    ASSERT_TRUE(waitFor([&] { return suggestion->actionBar() != nullptr; }));
    suggestion->playVideo();
    ASSERT_TRUE(suggestion->videoController());
    suggestion->back();
    advance(1);
    EXPECT_EQ(stack->topViewController(), video_);
    EXPECT_TRUE(suggestion->videoController());

    video_->playVideo();
    ASSERT_TRUE(video_->videoController());
    video_->back();
    advance(1);
    EXPECT_FALSE(video_->videoController());
}

// The share card of every programme page closes on any tap but one on its buttons: on its blank
// area, and beside it, also over the page's list, which takes no tap meanwhile; with no card up
// a row is the row's.
TEST_F(ProgrammePagesTest, ATapBesideTheShareCardsButtonsClosesItOnEveryProgrammePage) {
    const std::string episodes =
        R"({"status":1,"data":[{"id":"1","catid":"4","catname":"栏目","title":"E0","fileurl":)"
        R"("http://127.0.0.1:1/e0.mp4"},{"id":"2","catid":"4","title":"E1"}]})";
    server_.answer("/v2/video/list", {200, episodes});
    server_.answer("/v2/video", {200, R"({"status":1,"data":{"id":"1","catid":"2","title":"V",)"
                                      R"("fileurl":"http://127.0.0.1:1/v.mp4","dateline":0}})"});
    // Left of the card; on the audio page over the second row (the list starts at 302, under
    // its 50-point header).
    const struct {
        const char* prefix;
        QPointF beside;
    } cases[] = {{"video", {20, 100}}, {"column", {20, 100}}, {"audio", {20, 302 + 50 + 60 + 30}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::shared_ptr<ui::ViewController> page;
        const QString prefix = QString::fromLatin1(c.prefix);
        if (prefix == "video") {
            page = video_ = std::make_shared<VideoPreviewViewController>(
                foundation::Dict{{QStringLiteral("id"), QStringLiteral("1")},
                                 {QStringLiteral("catid"), QStringLiteral("2")}},
                VideoPreviewViewController::OnBack::Release);
            show(page);
        } else if (prefix == "column") {
            page = std::make_shared<ColumVideoDetailViewController>(QStringLiteral("4"),
                                                                    QStringLiteral("栏目"));
            show(page);
        } else {
            ASSERT_NO_FATAL_FAILURE(openColumn(3));
            page = audio_;
        }
        settle();
        const auto share = viewWithId(page->view(), prefix + ".share");
        ASSERT_TRUE(share);
        for (const bool onCard : {true, false}) {
            SCOPED_TRACE(onCard ? "on the card's blank area" : "beside the card");
            EventGenerator::tap(*share);
            advance(0.5);
            const auto card = PopupPresenter::presentedPopup(*page);
            ASSERT_TRUE(card);
            const QRectF frame = card->view()->convertRectTo(card->view()->bounds(), nullptr);
            EventGenerator::tap(onCard ? QPointF(frame.center().x(), frame.top() + 30) : c.beside);
            advance(0.5);
            EXPECT_FALSE(PopupPresenter::presentedPopup(*page));
        }
        if (prefix == "audio") {
            EXPECT_EQ(current(), QStringLiteral("P0")) << "the row under the tap kept out of it";
            EventGenerator::tap(c.beside);
            advance(0.5);
            EXPECT_EQ(current(), QStringLiteral("P1")) << "with no card up the row takes its tap";
        }
    }
}

// The column page's episode that played to its end shows its last picture, also once the share
// card, which hides the player while it shows, has closed: nothing loads any more.
TEST_F(ProgrammePagesTest, AnEpisodeThatEndedShowsNoLoadingOnceTheShareCardCloses) {
    server_.answer("/v2/video/list",
                   {200, R"({"status":1,"data":[{"id":"1","catid":"4","title":"E0","fileurl":)"
                         R"("http://127.0.0.1:1/e0.mp4"}]})"});
    const auto page = std::make_shared<ColumVideoDetailViewController>(QStringLiteral("4"),
                                                                       QStringLiteral("栏目"));
    show(page);
    settle();
    EventGenerator::tap(*viewWithId(page->view(), QStringLiteral("column.play")));
    ASSERT_FALSE(players_.empty());
    auto& movie = *players_.back();
    movie.setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
    movie.finish();
    advance(1);

    EventGenerator::tap(*viewWithId(page->view(), QStringLiteral("column.share")));
    advance(0.5);
    EventGenerator::tap(QPointF(30, 100));
    advance(1);
    ASSERT_FALSE(PopupPresenter::presentedPopup(*page));
    const auto control = firstView<components::KRVideoPlayerControlView>(page->view());
    ASSERT_TRUE(control);
    ASSERT_TRUE(control->window());
    EXPECT_EQ(control->superview()->alpha(), 1) << "the card gives the player back its view";
    EXPECT_EQ(control->loadingView()->alpha(), 0);
    EXPECT_FALSE(control->shapeView()->isAnimating());
}

// A later page of a programme list that failed is asked for again by the next pull, not passed
// over, and only the page that came is listed.
TEST_F(ProgrammePagesTest, AFailedPageIsAskedForAgainByTheNextPull) {
    for (const bool audio : {true, false}) {
        SCOPED_TRACE(audio ? "audio" : "column");
        const std::string path = audio ? "/v2/radio/list" : "/v2/video/list";
        std::shared_ptr<ColumVideoDetailViewController> column;
        if (audio) {
            ASSERT_NO_FATAL_FAILURE(openColumn(3));
        } else {
            server_.answer(path, {200, programmes(3)});
            column = std::make_shared<ColumVideoDetailViewController>(QStringLiteral("9"),
                                                                      QStringLiteral("栏目"));
            show(column);
        }
        settle();
        const auto pull = [&] {
            if (audio) {
                audio_->loadMoreData();
            } else {
                column->loadMoreData();
            }
            settle();
        };
        const auto listed = [&] {
            return audio ? audio_->programmes().size() : column->episodes().size();
        };
        ASSERT_EQ(listed(), 3);

        server_.answer(path, {500, "down"});
        pull();
        EXPECT_EQ(listed(), 3);
        server_.answer(path, {200, programmes(2)});
        pull();
        const auto asked = server_.last(path).params;
        ASSERT_EQ(asked.count("page"), 1U);
        EXPECT_EQ(asked.find("page")->second, "2");
        EXPECT_EQ(listed(), 5);
    }
}

}  // namespace
