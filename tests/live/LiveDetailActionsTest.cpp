// The live-event page's entry actions against a scripted server and scripted players: voice
// entries play one at a time and stop with the end of any movie, the delete confirmation removes
// the entry the row showed (reloading an emptied timeline), the edit texts, the report alert,
// the share card's targets and the favourite toggle, and the video preview.

#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/Toast.h"
#include "components/PopupPresenter.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveEntryCells.h"
#include "live/VideoProviewViewController.h"
#include "platform/av/ScriptedMoviePlayer.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using foundation::Dict;
using live::LiveDetailViewController;
using testing_support::ScriptedServer;

namespace {

// Builds one timeline entry in the shape the scripted server sends, with the id, uid and duration
// as strings. The uid "9" equals the id of the user stored in SetUp, so the rows carry that user's
// delete button. The body goes in as given, without percent-encoding, and the duration is there
// for each type, not just for voices.
QJsonObject entry(int id, const QString& type, const QString& body,
                  const QString& description = {}) {
    return {{"id", QString::number(id)},  {"type", type},          {"body", body},
            {"description", description}, {"date", "12-14 20:00"}, {"uid", "9"},
            {"nickname", "reporter"},     {"liverolename", ""},    {"duration", "3"}};
}

// Puts the id into the address, so a test can tell from the player's URL which entry was loaded:
// voice(3) gives voice3.mp3.
QJsonObject voice(int id) {
    return entry(id, "4", QStringLiteral("http://127.0.0.1:1/voice%1.mp3").arg(id));
}

// Wraps data the way the page's requests expect it. Status 1 is success; a test of a refusal
// passes 0 and a plain string as data, and that string is what the page shows as a toast.
std::string envelope(const QJsonValue& data, int status = 1) {
    return QJsonDocument(QJsonObject{{"status", status}, {"hash", ""}, {"data", data}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// Searches depth first and tests each child before going into that child's own subviews. The view
// passed in is not tested itself, and a tree without a text field gives null.
std::shared_ptr<ui::TextField> findField(const ui::View& view) {
    for (const auto& child : view.subviews()) {
        if (auto field = std::dynamic_pointer_cast<ui::TextField>(child)) return field;
        if (auto field = findField(*child)) return field;
    }
    return nullptr;
}

class LiveDetailActionsTest : public testing_support::ScriptedPageTest {
  protected:
    // The stored user has id 9 and role 1, and the event answered by answerDetail has uid 9, so
    // the tests that open a page run as the reporter who owns the event. The player factory has to
    // be in place before a page makes its first player.
    void SetUp() override {
        ScriptedPageTest::SetUp();
        router_.checksWithServer = true;
        // With this factory the players the page makes are scripted ones, which is what lets
        // voicePlayer() cast them back and set their load state by hand.
        av::MoviePlayerBackend::setFactory(
            [] { return std::make_shared<av::ScriptedMoviePlayer>(); });
        ui::ImageCache::shared().clearMemory();
        kits::ShareKit::shared().reset();
        button_ = ui::make<ui::Button>();
        foundation::UserDefaults::standard().setObject(
            Dict{{"id", "9"}, {"role", "1"}, {"hash", "h"}}, QStringLiteral("UserInfo"));
    }

    // The alerts and the page go first, while the scripted players and the share kit they may use
    // are still set up. The base class comes last because window_ is still needed here.
    void TearDown() override {
        closeAlerts();
        window_->setRootViewController(nullptr);
        navigation_.reset();
        // The factory is static state that outlives the fixture, so it is cleared rather than left
        // to the next test.
        av::MoviePlayerBackend::setFactory({});
        kits::ShareKit::shared().reset();
        ScriptedPageTest::TearDown();
    }

    // Must be called before open(), whose first load asks for this path. The refresh period of 0
    // keeps the auto-refresh timer off, so the requests a test counts come from its own actions.
    void answerDetail(const QJsonArray& details, const QString& favorited = "0") {
        // The answer is kept by path and not by method. A DELETE to the same path would get this
        // event too, so the delete tests replace the answer once the page has loaded.
        server_.answer("/v2/live/detail",
                       {200, envelope(QJsonObject{{"title", "夜跑直播"},
                                                  {"description", "夜跑直播：图文直播"},
                                                  {"shareurl", "http://share/1"},
                                                  {"shareicon", "http://share/1.jpg"},
                                                  {"favorited", favorited},
                                                  {"uid", "9"},
                                                  {"refreshtime", 0},
                                                  {"videos", QJsonArray{}},
                                                  {"details", details},
                                                  {"comments", QJsonArray{}}})});
    }

    // Pushes the page over an empty root and waits for its first load, so the rows are there on
    // return. The opener's title and cover differ from the loaded event's title and share icon,
    // which lets a test see which of them the page uses.
    std::shared_ptr<LiveDetailViewController> open() {
        navigation_ = std::make_shared<ui::NavigationController>(ui::make<ui::ViewController>());
        show(navigation_);
        auto page = std::make_shared<LiveDetailViewController>("31", "http://cover/31.jpg",
                                                               Dict{{"title", "夜跑"}});
        navigation_->pushViewController(page, false);
        settle();
        return page;
    }

    // Each entry is a section of its own with a single row, so the section number is the entry's
    // index in the list. The result is null when that row is not a voice entry, and callers check
    // it or rely on the list they answered.
    static std::shared_ptr<live::LiveDetailAudioTableViewCell> audioRow(
        LiveDetailViewController& page, int section) {
        return std::dynamic_pointer_cast<live::LiveDetailAudioTableViewCell>(
            page.timeline().table()->cellForRowAtIndexPath({section, 0}));
    }

    // The tests call this after the first tap on a play button. Casting a null player gives null,
    // so a missing player shows up as a failed assertion.
    static std::shared_ptr<av::ScriptedMoviePlayer> voicePlayer(LiveDetailViewController& page) {
        return std::dynamic_pointer_cast<av::ScriptedMoviePlayer>(page.timeline().voicePlayer());
    }

    /// The one alert on screen, closed with `button`.
    static QString closeAlert(int button) {
        // Exactly one alert has to be up. With none or with several the marker text comes back, so
        // a comparison with the expected wording fails instead of the wrong alert being closed.
        const auto alerts = ui::AlertView::visibleAlerts();
        if (alerts.size() != 1) return QStringLiteral("<no alert>");
        // Title and message are joined, so the caller need not know which of the two carries the
        // wording. The text is read before the alert is dismissed.
        const QString text = alerts[0]->title() + alerts[0]->message();
        alerts[0]->dismissWithClickedButtonIndex(button, false);
        return text;
    }

    // The event's path serves both the load (GET) and the removal (DELETE), so counting by path
    // alone would mix the two.
    int requests(const std::string& method, const std::string& path) const {
        int count = 0;
        for (const auto& received : server_.received())
            count += received.method == method && received.path == path ? 1 : 0;
        return count;
    }

    testing_support::RecordingRouter router_;
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<ui::Button> button_;  ///< stands for the tapped card button
};

// Sections 0 and 1 are the voices 3 and 2; section 2 is a text. The test drives the row buttons
// and reads the outcome from the one player the timeline holds and from the animation of each row.
TEST_F(LiveDetailActionsTest, VoiceEntriesPlayOneAtATimeAndStopWithAnyMovieEnd) {
    answerDetail({voice(3), voice(2), entry(1, "1", "text")});
    const auto page = open();
    const auto first = audioRow(*page, 0);
    const auto second = audioRow(*page, 1);
    ASSERT_TRUE(first && second);

    first->playButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    const auto player = voicePlayer(*page);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->contentURL(), QUrl("http://127.0.0.1:1/voice3.mp3"));
    EXPECT_EQ(player->playCount(), 1);
    EXPECT_TRUE(first->playGifView->isAnimating());
    // The scripted player does not load by itself. Setting both flags marks the voice as loaded,
    // and from then on section 0 counts as playing.
    player->setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
    EXPECT_TRUE(page->timeline().isVoicePlaying(0));

    // A second entry stops the first.
    second->playButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    EXPECT_FALSE(first->playGifView->isAnimating());
    EXPECT_TRUE(second->playGifView->isAnimating());
    // This is the pointer taken after the first tap: the timeline keeps its player and gives it
    // the new address, voice2 in place of voice3.
    EXPECT_EQ(player->contentURL(), QUrl("http://127.0.0.1:1/voice2.mp3"));
    EXPECT_EQ(page->timeline().voiceSection(), 1);

    // A tap on the entry that sounds stops it; the next one plays it from the start.
    player->setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
    // The load state was set again just before because this tap has to find a loaded voice.
    // Without the playthrough flag the same tap would start the voice over, as the step further
    // down shows.
    second->playButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    EXPECT_EQ(player->playbackState(), av::PlaybackState::Stopped);
    EXPECT_FALSE(second->playGifView->isAnimating());
    second->playButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    EXPECT_EQ(player->playbackState(), av::PlaybackState::Playing);
    EXPECT_TRUE(second->playGifView->isAnimating());

    // While it is still loading, a tap starts it over rather than stopping it.
    player->setLoadState(av::LoadState::kPlayable);
    // The count is compared with its value just before the tap, because the earlier taps have
    // already added to it.
    const int plays = player->playCount();
    second->playButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    EXPECT_EQ(player->playCount(), plays + 1);
    EXPECT_TRUE(second->playGifView->isAnimating());

    // The end of another player's movie (the header's stream) stops the voice entry too.
    av::ScriptedMoviePlayer stream;
    // The page was never given this player, so the voice can learn of its end only through
    // something both share, the playback-finished notification. The timeline therefore stops its
    // voice whichever player the notification came from.
    stream.play();
    stream.finish();
    EXPECT_EQ(player->playbackState(), av::PlaybackState::Stopped);
    EXPECT_FALSE(second->playGifView->isAnimating());
}

// The address has a scheme other than a web one. The tap must leave the play count at 0 and the
// row's animation still.
TEST_F(LiveDetailActionsTest, AVoiceEntryThatIsNoWebAddressIsNotPlayed) {
    answerDetail({entry(2, "4", "file:///etc/passwd")});
    const auto page = open();
    const auto row = audioRow(*page, 0);
    ASSERT_TRUE(row);
    row->playButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    const auto player = voicePlayer(*page);
    // The player exists after the tap even though nothing plays, so its play count can be read. A
    // timeline that made its player only for accepted addresses would fail here.
    ASSERT_TRUE(player);
    EXPECT_EQ(player->playCount(), 0);
    EXPECT_FALSE(row->playGifView->isAnimating());
}

// The rows show the entries 3, 2 and 1. Deleting section 2 has to send id 1, the id of the entry
// in that row and not its index. Alert button 0 cancels and button 1 confirms.
TEST_F(LiveDetailActionsTest, DeleteAsksThenRemovesTheEntryTheRowShowed) {
    answerDetail({entry(3, "1", "c"), voice(2), entry(1, "1", "a")});
    const auto page = open();
    // A voice entry plays while an entry is deleted: it stops.
    audioRow(*page, 1)->playButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    voicePlayer(*page)->setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);

    const auto row = std::dynamic_pointer_cast<live::LiveEntryCell>(
        page->timeline().table()->cellForRowAtIndexPath({2, 0}));
    ASSERT_TRUE(row);
    row->deleteButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    EXPECT_EQ(closeAlert(0), QStringLiteral("确认删除"));
    settle();
    // The settle before this gives a wrongly sent request time to arrive, so a count of 0 means
    // that cancelling really sent nothing.
    EXPECT_EQ(requests("DELETE", "/v2/live/detail"), 0);

    row->deleteButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    // Set after the page has loaded, because the load and the removal share this path.
    server_.answer("/v2/live/detail", {200, envelope("删除成功")});
    EXPECT_EQ(closeAlert(1), QStringLiteral("确认删除"));
    settle();
    ASSERT_EQ(requests("DELETE", "/v2/live/detail"), 1);
    EXPECT_EQ(server_.last("/v2/live/detail").params.find("id")->second, "1");
    EXPECT_EQ(server_.last("/v2/live/detail").params.find("multiimg")->second, "1");
    ASSERT_EQ(page->timeline().entries().size(), 2);
    // Entries 3 and 2 are left in their old order, so index 1 now holds id 2.
    EXPECT_EQ(page->timeline().entries().at(1).toMap().value("id").toString(), "2");
    EXPECT_EQ(page->timeline().table()->numberOfSections(), 2);
    EXPECT_EQ(voicePlayer(*page)->playbackState(), av::PlaybackState::Stopped);

    // A refusal shows the server's word and keeps the entry.
    server_.answer("/v2/live/detail", {200, envelope("无权操作", 0)});
    std::dynamic_pointer_cast<live::LiveEntryCell>(
        page->timeline().table()->cellForRowAtIndexPath({0, 0}))
        ->deleteButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    closeAlert(1);
    settle();
    EXPECT_TRUE(toasts_.contains(QStringLiteral("无权操作")));
    EXPECT_EQ(page->timeline().entries().size(), 2);
}

// When the removal empties the list, the page asks detailList for the timeline again. The event's
// refresh period is 0, so the one GET counted at the end cannot be a timer tick.
TEST_F(LiveDetailActionsTest, DeletingTheLastEntryReloadsTheTimeline) {
    answerDetail({entry(1, "1", "only")});
    server_.answer("/v2/live/detailList", {200, envelope(QJsonObject{{"details", QJsonArray{}}})});
    const auto page = open();
    server_.answer("/v2/live/detail", {200, envelope("删除成功")});
    std::dynamic_pointer_cast<live::LiveEntryCell>(
        page->timeline().table()->cellForRowAtIndexPath({0, 0}))
        ->deleteButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    closeAlert(1);
    // The removal and the reload follow one another: the first settle lets the DELETE finish, the
    // second lets the request that it sets off be answered.
    settle();
    settle();
    EXPECT_TRUE(page->timeline().entries().isEmpty());
    EXPECT_EQ(requests("GET", "/v2/live/detailList"), 1);
}

// Needs no page, since editTextFor is static. In these cases the title depends on the description
// alone: "修改描述" when there is one, "添加描述" when it is empty or absent. The text is the body for
// type 1 and the description for the others, both percent-decoded, so "a%20b" becomes "a b". The
// voice case gives its type as a number to show that this works as well as a string.
TEST_F(LiveDetailActionsTest, EditTakesATextEntrysBodyAndAnyOtherEntrysCaption) {
    struct Case {
        const char* name;
        Dict entry;
        QString title;
        QString text;
    };
    const std::vector<Case> cases = {
        {"text", Dict{{"type", "1"}, {"body", "%E7%8E%B0%E5%9C%BA"}, {"description", ""}},
         "添加描述", "现场"},
        {"picture with caption", Dict{{"type", "2"}, {"body", "[]"}, {"description", "a%20b"}},
         "修改描述", "a b"},
        {"video without caption", Dict{{"type", "3"}, {"body", "http://v"}}, "添加描述", ""},
        {"voice with caption", Dict{{"type", 4}, {"body", "http://a"}, {"description", "x"}},
         "修改描述", "x"},
    };
    for (const Case& c : cases) {
        const auto edit = live::LiveTimeline::editTextFor(c.entry);
        EXPECT_EQ(edit.title, c.title) << c.name;
        EXPECT_EQ(edit.text, c.text) << c.name;
    }
}

TEST_F(LiveDetailActionsTest, ReportNeedsAReasonAndSendsNothing) {
    answerDetail({});
    const auto page = open();
    // Taken after the load, so that the comparison at the end covers just what the reports sent.
    const auto sentBefore = server_.received().size();

    page->header().report();
    EXPECT_EQ(closeAlert(1), QStringLiteral("举报"));
    // The last toast is what counts here. QList::value gives an empty string for an index out of
    // range, so a missing toast fails the check and does not crash.
    EXPECT_EQ(toasts_.value(toasts_.size() - 1), QStringLiteral("举报原因不能为空"));

    page->header().report();
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), QStringLiteral("举报"));
    const auto field = findField(*alerts[0]);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholder(), QStringLiteral("请说明举报原因"));
    field->setText(QStringLiteral("虚假信息"));
    // Drops the complaint about the empty reason, so the list can be compared as a whole further
    // down.
    toasts_.clear();
    closeAlert(1);
    // The success toast comes with a delay: it must not be there after 0.4 seconds and must be
    // there after 0.6.
    advance(0.4);
    EXPECT_TRUE(toasts_.isEmpty());
    advance(0.2);
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("举报成功，我们会尽快核实，及时处理")});
    EXPECT_EQ(server_.received().size(), sentBefore);
}

TEST_F(LiveDetailActionsTest, ShareTargetsSendTheEventsDetail) {
    const Dict detail{{"title", "T"},
                      {"description", "D"},
                      {"shareurl", "http://s"},
                      {"shareicon", "http://i.jpg"}};
    struct Case {
        int tag;
        int platform;
        QString text;
    };
    for (const Case& c : std::vector<Case>{{0, 1, "Thttp://s"},
                                           {1, 23, "D"},
                                           {2, 22, "D"},
                                           {3, 24, "D"},
                                           {4, 0, ""},
                                           {5, 0, ""}}) {
        const auto share = LiveDetailViewController::shareFor(c.tag, detail);
        EXPECT_EQ(share.platform, c.platform) << c.tag;
        EXPECT_EQ(share.text, c.text) << c.tag;
        // Without a platform nothing is shared, so the other fields are left unchecked.
        if (c.platform == 0) continue;
        EXPECT_EQ(share.images, QStringList{"http://i.jpg"}) << c.tag;
        EXPECT_EQ(share.url, "http://s") << c.tag;
        EXPECT_EQ(share.title, "T") << c.tag;
    }
}

TEST_F(LiveDetailActionsTest, ShareCardMakesThePageInertUntilItClosesAndReportsTheOutcome) {
    answerDetail({entry(1, "1", "a")});
    const auto page = open();
    auto& center = foundation::NotificationCenter::defaultCenter();
    // Counted before the first card opens, so the comparison after three rounds shows whether
    // opening and closing a card leaves an observer behind or takes one away.
    const int observers = center.observerCount(av::kPlaybackDidFinishNotification);
    for (int round = 0; round < 3; ++round) {
        page->share();
        advance(1);
        ASSERT_TRUE(components::PopupPresenter::presentedPopup(*page));
        EXPECT_FALSE(page->timeline().table()->isUserInteractionEnabled());
        EXPECT_FALSE(page->comments().table()->isUserInteractionEnabled());
        // Rounds 0 and 1 press tag 4, which just closes the card. Round 2 presses tag 1, a share
        // target, so exactly one success toast is expected from the three rounds.
        page->actionBar().ButtonClick(round == 2 ? 1 : 4, *button_);
        advance(1);
        EXPECT_FALSE(components::PopupPresenter::presentedPopup(*page));
        EXPECT_TRUE(page->timeline().table()->isUserInteractionEnabled());
        EXPECT_TRUE(page->comments().table()->isUserInteractionEnabled());
    }
    EXPECT_EQ(toasts_.count(QStringLiteral("分享成功")), 1);
    EXPECT_EQ(center.observerCount(av::kPlaybackDidFinishNotification), observers);

    // A tap on the card keeps it; a tap beside it closes it.
    page->share();
    advance(1);
    const auto card = components::PopupPresenter::presentedPopup(*page);
    ASSERT_TRUE(card);
    // The card's bounds are converted to window coordinates, because the taps are given in those.
    // A point 30 below the top edge is on the card; one 40 below the bottom edge is beside it.
    const QRectF frame = card->view()->convertRectTo(card->view()->bounds(), nullptr);
    testing_support::EventGenerator::tap(QPointF(frame.center().x(), frame.top() + 30));
    advance(1);
    EXPECT_TRUE(components::PopupPresenter::presentedPopup(*page));
    testing_support::EventGenerator::tap(QPointF(frame.center().x(), frame.bottom() + 40));
    advance(1);
    EXPECT_FALSE(components::PopupPresenter::presentedPopup(*page));
    EXPECT_TRUE(page->timeline().table()->isUserInteractionEnabled());
    // Holds until the share kit is reset in TearDown. Tag 0 is a share target, so pressing it
    // reaches the kit and brings back this outcome.
    kits::ShareKit::shared().setShareOutcome(kits::ShareKit::ShareState::Fail);
    page->share();
    advance(1);
    page->actionBar().ButtonClick(0, *button_);
    advance(1);
    EXPECT_EQ(toasts_.count(QStringLiteral("分享失败")), 1);
}

// The event loads as no favourite, so the three presses of tag 5 ask for an add, a removal and,
// after that removal, an add again. The card is fetched anew each time, since each press closes
// the one before.
TEST_F(LiveDetailActionsTest, CollectAddsThenRemovesTheFavourite) {
    answerDetail({entry(1, "1", "a")});
    const auto page = open();
    server_.answer("/v2/user/checkhash", {200, envelope("ok")});
    server_.answer("/v2/favorite", {200, envelope("ok")});

    page->share();
    advance(1);
    auto popup = std::dynamic_pointer_cast<components::SamplePopupViewController>(
        components::PopupPresenter::presentedPopup(*page));
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->isCollect());
    page->actionBar().ButtonClick(5, *button_);
    // The count rises when the request reaches the server, before the page has handled the answer.
    // The settle after it is needed for the toast and the new state. The count runs on through the
    // test, hence 1, 2 and 3.
    ASSERT_TRUE(waitFor([&] { return server_.count("/v2/favorite") == 1; }));
    settle();
    auto sent = server_.last("/v2/favorite");
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.params.find("articleid")->second, "31");
    EXPECT_EQ(sent.params.find("type")->second, "live");
    // The title is the loaded event's and not the opener's "夜跑", while the thumb is the cover the
    // page was opened with and not the event's share icon.
    EXPECT_EQ(sent.params.find("title")->second, "夜跑直播");
    EXPECT_EQ(sent.params.find("thumb")->second, "http://cover/31.jpg");
    EXPECT_EQ(toasts_.value(toasts_.size() - 1), QStringLiteral("收藏成功"));

    page->share();
    advance(1);
    popup = std::dynamic_pointer_cast<components::SamplePopupViewController>(
        components::PopupPresenter::presentedPopup(*page));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isCollect());
    page->actionBar().ButtonClick(5, *button_);
    ASSERT_TRUE(waitFor([&] { return server_.count("/v2/favorite") == 2; }));
    settle();
    sent = server_.last("/v2/favorite");
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.params.find("type")->second, "live");
    EXPECT_EQ(toasts_.value(toasts_.size() - 1), QStringLiteral("取消收藏"));

    // A refusal keeps the state and shows the server's word.
    server_.answer("/v2/favorite", {200, envelope("请先登录", 0)});
    page->share();
    advance(1);
    popup = std::dynamic_pointer_cast<components::SamplePopupViewController>(
        components::PopupPresenter::presentedPopup(*page));
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->isCollect());
    page->actionBar().ButtonClick(5, *button_);
    ASSERT_TRUE(waitFor([&] { return server_.count("/v2/favorite") == 3; }));
    settle();
    EXPECT_EQ(toasts_.value(toasts_.size() - 1), QStringLiteral("请先登录"));
    // A POST shows that the page still knew of the earlier removal and asked to add, not to remove
    // once more.
    EXPECT_EQ(server_.last("/v2/favorite").method, "POST");
}

// A type 3 entry gets the video cell. Its button presents the preview over the page, so the test
// looks for it as the presented controller and not on the navigation stack.
TEST_F(LiveDetailActionsTest, AVideoEntryOpensThePreview) {
    answerDetail({entry(1, "3", "http://127.0.0.1:1/clip.mp4")});
    const auto page = open();
    const auto row = std::dynamic_pointer_cast<live::LiveDetailVideoTableViewCell>(
        page->timeline().table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(row);
    row->showVideoButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<live::VideoProviewViewController>(
        page->presentedViewController()));
}

}  // namespace
