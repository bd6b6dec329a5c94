// The timeline of the live-event page on its own, through its interface and a recording host:
// a failed load-more keeps the entries and asks the same length again, a tick adds the entries
// that came above (the sounding voice entry moves down with its row), and an entry's edit goes
// through the host's input bar and comes back saved.

#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "live/LiveEntryCells.h"
#include "live/LiveLoadMode.h"
#include "live/LiveTimeline.h"
#include "platform/av/ScriptedMoviePlayer.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/ViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using foundation::Dict;
using foundation::readString;
using live::LiveTimeline;
using testing_support::ScriptedServer;

namespace {

// One timeline entry as the server would send it. Type 4 is a voice entry whose body is an audio
// address; otherwise the body is percent-encoded text, so id 5 gives "%E7%AC%AC+5", which reads "第
// 5" once decoded. `arg` fills in only `%1`, since the other percent signs are not followed by a
// digit.
QJsonObject entry(int id, const QString& type = QStringLiteral("1")) {
    const QString body = type == QStringLiteral("4")
                             ? QStringLiteral("http://127.0.0.1:1/voice%1.mp3").arg(id)
                             : QStringLiteral("%E7%AC%AC+%1").arg(id);
    return {{"id", QString::number(id)}, {"type", type},    {"body", body},
            {"description", ""},         {"date", "12-14"}, {"uid", "9"},
            {"nickname", "reporter"},    {"duration", "3"}};
}

// Ids run downwards, newest first, so an entry's index is `newest - id`: in `entries(5, 1)` id 4
// sits at index 1.
QJsonArray entries(int newest, int oldest, int voiceId = -1) {
    QJsonArray list;
    for (int id = newest; id >= oldest; --id)
        list.append(entry(id, id == voiceId ? QStringLiteral("4") : QStringLiteral("1")));
    return list;
}

// Wraps `data` in the server's reply format; the tests use status 1 for success and 0 for a
// refusal that still arrives as HTTP 200.
std::string envelope(const QJsonValue& data, int status = 1) {
    return QJsonDocument(QJsonObject{{"status", status}, {"hash", ""}, {"data", data}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// Stands in for the page around the timeline and keeps what it is asked to do. Each edit is stored
// as "title|text", so one string comparison checks both.
struct RecordingHost : live::LiveTimelineHost {
    void present(const std::shared_ptr<ui::ViewController>& page, bool) override {
        presented.push_back(page);
    }
    void editEntryText(const QString& title, const QString& text) override {
        edits << title + "|" + text;
    }
    std::vector<std::shared_ptr<ui::ViewController>> presented;
    QStringList edits;
};

class LiveTimelineTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        // The factory is shared by the whole process, so it is set before the timeline exists and
        // cleared again in `TearDown`, lest later tests get scripted players.
        av::MoviePlayerBackend::setFactory(
            [] { return std::make_shared<av::ScriptedMoviePlayer>(); });
        host_ = std::make_shared<RecordingHost>();
        page_ = ui::make<ui::ViewController>();
        show(page_);
        timeline_ = std::make_shared<LiveTimeline>(host_, QStringLiteral("31"));
        timeline_->build(QRectF(0, 251, 375, 416), 187.5, 261);
        page_->view()->addSubview(timeline_->table());
    }

    void TearDown() override {
        timeline_.reset();
        window_->setRootViewController(nullptr);
        av::MoviePlayerBackend::setFactory({});
        ScriptedPageTest::TearDown();
    }

    // Hands the event straight to the timeline, with no list request, so request counts start at
    // zero. The round trip through JSON text gives the values the types that `parseJson` produces,
    // and the layout pass afterwards creates the cells the tests look up.
    void showEvent(const QJsonArray& details) {
        const QVariant event =
            foundation::parseJson(
                QJsonDocument(QJsonObject{{"uid", "9"}, {"refreshtime", 0}, {"details", details}})
                    .toJson())
                .value_or(QVariant());
        timeline_->showEvent(event.toMap(), false, nullptr);
        window_->layoutIfNeeded();
    }

    void answerTimeline(const ScriptedServer::Answer& answer) {
        server_.answer("/v2/live/detailList", answer);
    }
    void answerTimeline(const QJsonArray& details) {
        answerTimeline({200, envelope(QJsonObject{{"details", details}})});
    }

    // The `perpage` of the latest list request, as text. At least one such request must have
    // reached the server.
    [[nodiscard]] std::string askedLength() const {
        return server_.last("/v2/live/detailList").params.find("perpage")->second;
    }

    std::shared_ptr<RecordingHost> host_;
    std::shared_ptr<ui::ViewController> page_;
    std::shared_ptr<LiveTimeline> timeline_;
};

// Covers both ways to fail: an HTTP error, and a 200 whose envelope carries status 0. The length
// asked must stay 20 throughout, which shows that a failure does not count as a page loaded.
TEST_F(LiveTimelineTest, AFailedLoadMoreKeepsTheEntriesAndTheNextAsksTheSameLength) {
    showEvent(entries(5, 1));
    for (const ScriptedServer::Answer& failure :
         {ScriptedServer::Answer{500, "down"},
          ScriptedServer::Answer{200, envelope(QStringLiteral("忙"), 0)}}) {
        answerTimeline(failure);
        timeline_->table()->refreshFooter()->beginRefreshing();
        settle();
        EXPECT_EQ(askedLength(), "20");
        EXPECT_EQ(timeline_->entries().size(), 5);
        EXPECT_EQ(timeline_->table()->numberOfSections(), 5);
        // The footer must stop on failure too, or the second round would start with it still
        // refreshing.
        EXPECT_FALSE(timeline_->table()->refreshFooter()->isRefreshing());
    }
    // Ids 5 down to -2 make eight entries, the five held and three older ones, each in its own
    // section.
    answerTimeline(entries(5, -2));
    timeline_->loadMore();
    settle();
    EXPECT_EQ(askedLength(), "20");
    EXPECT_EQ(timeline_->entries().size(), 8);
    EXPECT_EQ(timeline_->table()->numberOfSections(), 8);
}

TEST_F(LiveTimelineTest, ATickAddsTheEntriesAboveAndTheSoundingVoiceEntryMovesWithItsRow) {
    showEvent(entries(5, 1, /*voiceId=*/4));
    // Looks the cell up afresh at each call, because a row's section changes when entries come in
    // above it. Gives null when the row is not a voice cell.
    const auto row = [&](int section) {
        return std::dynamic_pointer_cast<live::LiveDetailAudioTableViewCell>(
            timeline_->table()->cellForRowAtIndexPath({section, 0}));
    };
    ASSERT_TRUE(row(1));
    row(1)->playButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    const auto player =
        std::dynamic_pointer_cast<av::ScriptedMoviePlayer>(timeline_->voicePlayer());
    ASSERT_TRUE(player);
    player->setLoadState(av::LoadState::kPlayable | av::LoadState::kPlaythroughOK);
    ASSERT_TRUE(timeline_->isVoicePlaying(1));

    answerTimeline(entries(7, 1, 4));
    timeline_->tick();
    settle();
    window_->layoutIfNeeded();
    EXPECT_EQ(askedLength(), "6");
    EXPECT_EQ(timeline_->entries().size(), 7);
    EXPECT_EQ(timeline_->table()->numberOfSections(), 7);
    // Entry 4 was at section 1 under 5; with 7 and 6 added above, it is at section 3, and playback
    // must follow the entry, not the old index.
    EXPECT_EQ(timeline_->voiceSection(), 3);
    EXPECT_TRUE(timeline_->isVoicePlaying(3));
    ASSERT_TRUE(row(3));
    EXPECT_TRUE(row(3)->playGifView->isAnimating());

    // Nothing new changes nothing; a hidden timeline asks nothing.
    timeline_->tick();
    settle();
    EXPECT_EQ(timeline_->voiceSection(), 3);
    EXPECT_EQ(timeline_->table()->numberOfSections(), 7);
    // Counted before hiding, so that a request sent by the hidden timeline's tick would show as a
    // difference after `settle`.
    const auto asked = server_.count("/v2/live/detailList");
    timeline_->setShowing(false);
    timeline_->tick();
    settle();
    EXPECT_EQ(server_.count("/v2/live/detailList"), asked);
}

TEST_F(LiveTimelineTest, AnEditGoesThroughTheHostsInputAndComesBackSaved) {
    showEvent(entries(2, 1));
    timeline_->editEntry(
        foundation::parseJson(QJsonDocument(entry(1)).toJson()).value_or(QVariant()).toMap());
    // The host gets the decoded text, while the entry itself keeps its body encoded, as the check
    // after the save shows.
    EXPECT_EQ(host_->edits, QStringList{QStringLiteral("添加描述|第 1")});

    server_.answer("/v2/live/editdetail", {200, envelope(QStringLiteral("ok"))});
    QJsonArray edited = entries(2, 1);
    QJsonObject changed = entry(1);
    changed["body"] = QStringLiteral("%E6%94%B9");
    edited[1] = changed;
    answerTimeline(edited);
    timeline_->saveEdit(QStringLiteral("改"));
    // Saving takes two requests, the edit and then the reload of the list, hence settling twice.
    settle();
    settle();
    EXPECT_EQ(askedLength(), "2");
    EXPECT_EQ(readString(timeline_->entries().value(1).toMap(), "body"), "%E6%94%B9");
    EXPECT_EQ(toasts_.value(toasts_.size() - 1), QStringLiteral("修改成功"));
}

// Two reloads overlap and the older one answers last. The newer list of three entries must stand,
// and the overtaken reload must not announce the edit as saved.
TEST_F(LiveTimelineTest, AnEditsReloadThatAnswersAfterANewerRefreshChangesNothing) {
    showEvent(entries(2, 1));
    timeline_->editEntry(
        foundation::parseJson(QJsonDocument(entry(1)).toJson()).value_or(QVariant()).toMap());
    server_.answer("/v2/live/editdetail", {200, envelope(QStringLiteral("ok"))});
    ScriptedServer::Answer late{200, envelope(QJsonObject{{"details", entries(2, 1)}})};
    late.delayMs = 300;
    answerTimeline(late);
    timeline_->saveEdit(QStringLiteral("改"));
    // The delayed answer must be taken by the edit's reload before the script is replaced below;
    // otherwise both requests could get the newer list and nothing would overlap.
    ASSERT_TRUE(waitFor([&] { return server_.count("/v2/live/detailList") == 1; }));

    answerTimeline(entries(3, 1));
    timeline_->refresh(live::LoadMode::Pull);
    ASSERT_TRUE(waitFor([&] { return timeline_->entries().size() == 3; }));
    // Waits 1.5 s, well past the 300 ms delay, for a change that must not come: the late answer
    // would bring the size back to 2.
    EXPECT_FALSE(waitFor([&] { return timeline_->entries().size() != 3; }, 1.5))
        << "the older answer came after the newer one and replaced it";
    EXPECT_FALSE(toasts_.contains(QStringLiteral("修改成功")));
}

}  // namespace
