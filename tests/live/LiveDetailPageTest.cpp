// The live-event page against a scripted server: the header and both tabs after the full load,
// who may post, the owner's buttons, the auto-refresh timer (a reader's only, never with a
// period of 0, stopped while the page is away and for good once it is popped), the
// new-message tip and the reader's place when entries arrive above it.

#include "tests/support/Sanitizers.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/Toast.h"
#include "components/PhotoBrowerViewController.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveEntryCells.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>

using foundation::Dict;
using live::LiveDetailViewController;
using testing_support::ScriptedServer;

namespace {

// The body is percent-encoded with a plus for the space, so id 12 must show as "第 12". No other
// percent sign in it is followed by a digit, so arg() fills in just the last one.
QJsonObject textEntry(int id, const QString& uid = QStringLiteral("9")) {
    return {{"id", QString::number(id)},
            {"type", "1"},
            {"body", QStringLiteral("%E7%AC%AC+%1").arg(id)},
            {"date", "12-14 20:00"},
            {"uid", uid},
            {"nickname", "reporter"},
            {"liverolename", ""}};
}

/// Entries newest first, ids from `newest` down to `oldest`.
QJsonArray entries(int newest, int oldest, const QString& uid = QStringLiteral("9")) {
    // The entry in section s has the id newest minus s: in entries(40, 1), section 10 holds id 30.
    // The tests below count on this when they look for an entry by its section.
    QJsonArray list;
    for (int id = newest; id >= oldest; --id) list.append(textEntry(id, uid));
    return list;
}

// Success is the only outcome this file needs, so the status is fixed at 1.
std::string envelope(const QJsonValue& data) {
    return QJsonDocument(QJsonObject{{"status", 1}, {"hash", ""}, {"data", data}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

class LiveDetailPageTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        ui::ImageCache::shared().clearMemory();
        live::LiveEventHeader::setNetworkStateForTesting(QString());
    }

    // The window lets go of the navigation controller before the fixture does, so the page and its
    // timer are gone by the time the base class takes down the rest.
    void TearDown() override {
        window_->setRootViewController(nullptr);
        navigation_.reset();
        ScriptedPageTest::TearDown();
    }

    // The tests that need a user call this before open(), so that the first load already sees the
    // rights. An empty Dict stands for a reader who is not logged in.
    void storeUser(const Dict& user) {
        foundation::UserDefaults::standard().setObject(user, QStringLiteral("UserInfo"));
    }

    // The period is in seconds. The uid is that of the event's owner, which is separate from the
    // uid each entry carries; the tests of the row buttons set the two apart.
    void answerDetail(const QJsonArray& details, int refreshtime, const QString& uid = "9",
                      const QJsonArray& comments = {}) {
        server_.answer("/v2/live/detail", {200, envelope(QJsonObject{{"title", "夜跑直播"},
                                                                     {"uid", uid},
                                                                     {"nickname", "owner"},
                                                                     {"liverolename", "记者王"},
                                                                     {"refreshtime", refreshtime},
                                                                     {"videos", QJsonArray{}},
                                                                     {"details", details},
                                                                     {"comments", comments}})});
    }
    // This is what each timer tick receives: the whole list and not just the news. A test may call
    // it again between ticks to let entries arrive or change.
    void answerTimeline(const QJsonArray& details) {
        server_.answer("/v2/live/detailList", {200, envelope(QJsonObject{{"details", details}})});
    }

    /// Pushes the page over a root page, as the router does, and waits for its first load.
    std::shared_ptr<LiveDetailViewController> open() {
        navigation_ = std::make_shared<ui::NavigationController>(ui::make<ui::ViewController>());
        show(navigation_);
        // The opener passes a title and a nickname that differ from those in the detail answer, so
        // a test can see which source the header took.
        auto page = std::make_shared<LiveDetailViewController>(
            "31", "", Dict{{"title", "夜跑"}, {"nickname", "小李"}});
        navigation_->pushViewController(page, false);
        settle();
        return page;
    }

    /// Advances the virtual clock by whole seconds, letting each answer land.
    void runFor(int seconds) {
        // One second at a time, so that each tick's request is answered before the next tick is
        // due. A failed assertion in here leaves just this helper, and the calling test runs on.
        for (int i = 0; i < seconds; ++i) {
            advance(1);
            ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
        }
        window_->layoutIfNeeded();
    }

    std::shared_ptr<ui::NavigationController> navigation_;
};

// Three entries make three sections, with id 12 first. The header takes its reporter line from the
// answer's liverolename and not from the nickname.
TEST_F(LiveDetailPageTest, FullLoadFillsHeaderTimelineAndComments) {
    answerDetail(
        entries(12, 10), 5, "9",
        QJsonArray{QJsonObject{{"comment", "%E5%A5%BD"}, {"nickname", "甲"}, {"date", "1"}}});
    const auto page = open();
    EXPECT_EQ(page->header().titleLabel()->text(),
              QStringLiteral("夜跑"));  // the opener's title stays
    EXPECT_EQ(page->header().participate()->text(), QStringLiteral("直播员：记者王"));
    EXPECT_EQ(page->timeline().table()->numberOfSections(), 3);
    EXPECT_EQ(page->timeline().emptyTips()->alpha(), 0);
    const auto cell = std::dynamic_pointer_cast<live::LiveDetailTexTableViewCell>(
        page->timeline().table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->content->text(), QStringLiteral("第 12"));
    // The query the page asked with.
    const auto detail = server_.last("/v2/live/detail");
    EXPECT_EQ(detail.params.find("id")->second, "31");
    EXPECT_EQ(detail.params.find("multiimg")->second, "1");

    // Both lists were filled by the one load, so switching the tab shows the comment without a
    // further answer being set up.
    page->selectTab(1);
    EXPECT_TRUE(page->timeline().table()->isHidden());
    EXPECT_EQ(page->comments().table()->numberOfSections(), 1);
    EXPECT_EQ(page->comments().emptyTips()->alpha(), 0);
}

// A user without an id may never post, even with role 2. Role 2 may post to any event, role 1 to
// an event whose uid is the user's own id, and role 0 to none, not even its own. The role counts
// as a string or as a number.
TEST_F(LiveDetailPageTest, PostingRights) {
    struct Case {
        const char* name;
        Dict user;
        bool mayPost;
    };
    const Dict event{{"uid", "9"}};
    const std::vector<Case> cases = {
        {"logged out", Dict{}, false},
        {"ordinary user", Dict{{"id", "9"}, {"role", "0"}}, false},
        {"reporter, someone else's event", Dict{{"id", "8"}, {"role", "1"}}, false},
        {"reporter, own event", Dict{{"id", "9"}, {"role", "1"}}, true},
        {"role 2, any event", Dict{{"id", "8"}, {"role", 2}}, true},
        {"role 2 without id", Dict{{"role", "2"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LiveDetailViewController::mayPostEntries(c.user, event), c.mayPost) << c.name;
    }
    // No event yet: only role 2 may.
    EXPECT_FALSE(LiveDetailViewController::mayPostEntries(Dict{{"id", "9"}, {"role", "1"}}, {}));
}

// The user has role 0 and the event belongs to uid 7, so the right to the row buttons can come
// only from the entry's own uid. Sections 0 and 1 are by user 9, section 2 is by user 7.
TEST_F(LiveDetailPageTest, OwnerButtonsActOnTheEntryTheRowShowed) {
    storeUser(Dict{{"id", "9"}, {"role", "0"}, {"hash", "h"}});
    QJsonArray list = entries(3, 2);
    list.append(textEntry(1, "7"));
    answerDetail(list, 0, "7");
    const auto page = open();
    std::vector<std::pair<live::LiveTimeline::EntryAction, QString>> asked;
    // Takes the place of any handler set before, so the tap ends here as a record and goes no
    // further. It has to be set after open(), when the page exists.
    page->timeline().onEntryAction = [&](live::LiveTimeline::EntryAction action, const Dict& entry,
                                         int) {
        asked.emplace_back(action, entry.value("id").toString());
    };
    const auto own = std::dynamic_pointer_cast<live::LiveEntryCell>(
        page->timeline().table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->deleteButton->isHidden());
    EXPECT_FALSE(own->modifyButton->isHidden());
    // The entry has no description at all, yet the button reads "修改描述": a text entry always has
    // its body to change.
    EXPECT_EQ(own->modifyButton->currentTitle(), QStringLiteral("修改描述"));
    const auto other = std::dynamic_pointer_cast<live::LiveEntryCell>(
        page->timeline().table()->cellForRowAtIndexPath({2, 0}));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->deleteButton->isHidden());
    EXPECT_TRUE(other->modifyButton->isHidden());

    // A tap on delete names the entry the row showed.
    own->deleteButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, live::LiveTimeline::EntryAction::Delete);
    EXPECT_EQ(asked[0].second, QStringLiteral("3"));
}

// A tap on a picture opens the photo browser over the page, zooming out of that picture.
TEST_F(LiveDetailPageTest, PictureTapZoomsTheBrowserOutOfThePicture) {
    QJsonObject picture = textEntry(5);
    picture.insert("type", "2");
    picture.insert("description", "");
    picture.insert(
        "body", QJsonArray{QJsonObject{{"url", QString::fromStdString(server_.baseURL()) + "p.jpg"},
                                       {"width", 400},
                                       {"height", 300}}});
    QJsonObject pair = picture;
    pair.insert("id", "4");
    // The same picture twice. One picture gets the single-image cell and two get the grid, and
    // since the addresses are equal, the page number is what tells which tile was tapped.
    pair.insert("body", QJsonArray{picture.value("body").toArray().at(0),
                                   picture.value("body").toArray().at(0)});
    answerDetail(QJsonArray{picture, pair}, 0);
    const auto page = open();
    for (const int section : {0, 1}) {
        SCOPED_TRACE(section);
        const auto cell = std::dynamic_pointer_cast<live::LiveEntryCell>(
            page->timeline().table()->cellForRowAtIndexPath({section, 0}));
        ASSERT_TRUE(cell);
        // Both stay null when the cell is of neither kind, and the assertion after the branches
        // catches that.
        std::shared_ptr<ui::ImageView> tapped;
        std::shared_ptr<ui::Button> button;
        if (const auto one = std::dynamic_pointer_cast<live::LiveDetailImageTableViewCell>(cell)) {
            tapped = one->mainImageView;
            button = one->showImageButton;
        } else if (const auto grid = std::dynamic_pointer_cast<live::LivePictureGridCell>(cell)) {
            tapped = grid->tiles[1];
            button = grid->tileButtons[1];
        }
        ASSERT_TRUE(tapped && button);
        // Measured in window coordinates before the tap, to be compared with where the zoom
        // begins.
        const QRectF from = tapped->convertRectTo(tapped->bounds(), nullptr);
        button->sendActionsForControlEvents(ui::Control::TouchUpInside);
        // Layout alone, without moving the clock, so that the presented values below are those of
        // the animation's first moment.
        window_->layoutIfNeeded();
        const auto browser = std::dynamic_pointer_cast<components::PhotoBrowerViewController>(
            page->presentedViewController());
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->currentPage(), section == 0 ? 0 : 1);
        ASSERT_NE(browser->zoomView(), nullptr);
        // The zoom starts on the picture itself: no slide from the bottom of the screen.
        const auto shown = ui::Animation::presented(*browser->zoomView());
        EXPECT_EQ(shown.center, from.center());
        EXPECT_EQ(shown.bounds.size(), from.size());
        // The browser's own view is already centred on the window, so what moves is the picture
        // and not the whole page.
        EXPECT_EQ(ui::Animation::presented(*browser->view()).center, window_->bounds().center());
        advance(1);
        EXPECT_EQ(browser->zoomView(), nullptr);
        // The browser must be closed before the next round, which expects the page to present a
        // new one for its own picture.
        browser->back();
        advance(1);
        EXPECT_EQ(page->presentedViewController(), nullptr);
    }
}

// No user is stored, so the page runs for a reader and its timer is on. The period is 5 seconds
// and the number of detailList requests serves as the tick count: 2 after ten seconds, 3 after one
// more period in view, and still 3 once the page has gone.
TEST_F(LiveDetailPageTest, ReaderTimerTicksOnlyWhileThePageIsShownAndNeverAfterItWasPopped) {
    answerDetail(entries(5, 1), 5);
    answerTimeline(entries(5, 1));
    // Outlives the block below, in which the strong pointer ends. After the pop nothing in the
    // test holds the page, so an unexpired pointer means that something else, such as the timer,
    // keeps it alive.
    std::weak_ptr<LiveDetailViewController> weak;
    {
        const auto page = open();
        weak = page;
        EXPECT_TRUE(page->timeline().isAutoRefreshing());
        EXPECT_EQ(page->timeline().autoRefreshPeriod(), 5);
        runFor(10);
        EXPECT_EQ(server_.count("/v2/live/detailList"), 2);
        // With five entries loaded, the tick asks for six.
        EXPECT_EQ(server_.last("/v2/live/detailList").params.find("perpage")->second, "6");

        // A tick on the comment tab asks nothing.
        page->selectTab(1);
        runFor(5);
        EXPECT_EQ(server_.count("/v2/live/detailList"), 2);
        page->selectTab(0);

        // Covered by a page pushed over it: no ticks; back on screen: ticking again.
        navigation_->pushViewController(ui::make<ui::ViewController>(), false);
        window_->layoutIfNeeded();
        EXPECT_FALSE(page->timeline().isAutoRefreshing());
        // Two periods pass while the page is covered, so a timer left running would have raised
        // the count to 4.
        runFor(10);
        EXPECT_EQ(server_.count("/v2/live/detailList"), 2);
        navigation_->popViewControllerAnimated(false);
        window_->layoutIfNeeded();
        EXPECT_TRUE(page->timeline().isAutoRefreshing());
        runFor(5);
        EXPECT_EQ(server_.count("/v2/live/detailList"), 3);

        navigation_->popViewControllerAnimated(false);
        window_->layoutIfNeeded();
    }
    settle();
    EXPECT_TRUE(weak.expired()) << "the popped page is still alive";
    // Four periods long, enough for a timer that outlived its page to show itself.
    runFor(20);
    EXPECT_EQ(server_.count("/v2/live/detailList"), 3);
}

/// The process's resident memory in MiB, after the allocator has given back what it can.
double residentMiB() {
    foundation::releaseFreeMemory();
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages, and a page is taken as 4096 bytes:
    // 25600 pages make 100 MiB. Where the file cannot be opened both readings are 0, so their
    // difference is 0 as well.
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

TEST_F(LiveDetailPageTest, HalfAnHourOfAutoRefreshAsksOncePerPeriodAndKeepsMemoryFlat) {
    answerDetail(entries(40, 1), 10);
    answerTimeline(entries(40, 1));
    const auto page = open();
    runFor(60);  // the first refreshes make what every later one reuses
    // The first minute has its own requests, so the later check counts from here.
    const int asked = server_.count("/v2/live/detailList");
    const double before = residentMiB();

    runFor(30 * 60);

    // The period is 10 seconds and 1800 seconds pass, which makes 180 ticks with one request each.
    EXPECT_EQ(server_.count("/v2/live/detailList"), asked + 180);
    const double after = residentMiB();
    // The request count is checked in every build, the memory limit just where the build's memory
    // figures mean something. They are printed either way.
    if (testing_support::kMemoryFiguresHold) {
        EXPECT_LT(after - before, 10.0) << before << " MiB before, " << after << " MiB after";
    }
    std::cout << "30 minutes of auto-refresh: " << before << " MiB -> " << after << " MiB\n";
}

// The event belongs to uid 9 in each case. The first two cases have a usable period of 5, so it is
// the user that keeps the timer off. In the last two the reader is logged out and would get a
// timer, so it is the period.
TEST_F(LiveDetailPageTest, NoTimerForTheOwnerRoleTwoOrAZeroPeriod) {
    struct Case {
        const char* name;
        Dict user;
        int refreshtime;
    };
    const std::vector<Case> cases = {
        {"owner", Dict{{"id", "9"}, {"role", "1"}, {"hash", "h"}}, 5},
        {"role 2", Dict{{"id", "4"}, {"role", "2"}, {"hash", "h"}}, 5},
        {"period 0", Dict{}, 0},
        {"negative period", Dict{}, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also overwrites the user of the case before, which the two logged-out cases depend on.
        storeUser(c.user);
        answerDetail(entries(2, 1), c.refreshtime);
        const auto page = open();
        EXPECT_FALSE(page->timeline().isAutoRefreshing());
        // The server's count runs on through the cases, so each one compares with its own start.
        const int before = server_.count("/v2/live/detailList");
        runFor(10);
        EXPECT_EQ(server_.count("/v2/live/detailList"), before);
        // Takes the page down as TearDown does, so that no timer of this case can add requests to
        // the next.
        window_->setRootViewController(nullptr);
        navigation_.reset();
    }
}

TEST_F(LiveDetailPageTest, NewEntriesShowTheTipAndKeepTheReadersPlace) {
    answerDetail(entries(40, 1), 5);
    answerTimeline(entries(40, 1));
    const auto page = open();
    auto& table = *page->timeline().table();
    // The reader has scrolled down to entry 30.
    const double y = table.rectForRowAtIndexPath({10, 0}).y();
    table.setContentOffset({0, y});
    window_->layoutIfNeeded();
    // Guards the setup: the reader must be further down than the tip's threshold, or the check
    // that the tip appears would prove nothing.
    ASSERT_GT(y, live::LiveTimeline::kTipOffset);

    answerTimeline(entries(43, 1));
    // One period, hence one tick, which brings the entries 41 to 43. Entry 30 moves from section
    // 10 to section 13, and the scroll offset has to grow by the height of the three new rows to
    // keep it in place.
    runFor(5);
    EXPECT_EQ(page->timeline().entries().size(), 43);
    EXPECT_FALSE(page->timeline().newMessageTip()->isHidden());
    // Entry 30 is where it was on the screen.
    EXPECT_NEAR(table.rectForRowAtIndexPath({13, 0}).y() - table.contentOffset().y(), 0, 0.5);

    // At the top the reader sees the new entries come in; there is no tip.
    page->timeline().scrollToFirstEntry();
    // Lets the scroll finish. Arriving at the top hides the tip.
    advance(1);
    window_->layoutIfNeeded();
    EXPECT_TRUE(page->timeline().newMessageTip()->isHidden());
    answerTimeline(entries(44, 1));
    runFor(5);
    EXPECT_TRUE(page->timeline().newMessageTip()->isHidden());
    // At the top the offset is not adjusted, so the new entry 44 comes into view instead of being
    // pushed out above.
    EXPECT_EQ(table.contentOffset().y(), 0);
}

// A tick adds the rows of its new entries above the others, newest first, and shows an older
// entry that changed meanwhile (an edited text) as it is now.
TEST_F(LiveDetailPageTest, TicksAddTheNewRowsAboveAndShowChangedEntries) {
    answerDetail(entries(5, 1), 5);
    answerTimeline(entries(5, 1));
    const auto page = open();
    auto& table = *page->timeline().table();
    // Asks the table for the cell on each call, since a tick may have changed which cell shows a
    // section. A missing cell gives a text that matches none of the expected ones.
    const auto textOf = [&](int section) {
        const auto cell = std::dynamic_pointer_cast<live::LiveEntryCell>(
            table.cellForRowAtIndexPath({section, 0}));
        return cell ? cell->content->text() : QStringLiteral("no cell");
    };

    answerTimeline(entries(7, 1));
    runFor(5);
    ASSERT_EQ(page->timeline().entries().size(), 7);
    EXPECT_EQ((QStringList{textOf(0), textOf(1), textOf(2)}),
              (QStringList{"第 7", "第 6", "第 5"}));

    QJsonArray edited = entries(7, 1);
    QJsonObject entry = textEntry(4);
    entry["body"] = QStringLiteral("%E6%94%B9%E8%BF%87");
    // Index 3 of a list that starts at 7 is id 4. The list keeps its length and its ids, so the
    // text is the one thing by which the page can notice the change.
    edited[3] = entry;
    answerTimeline(edited);
    runFor(5);
    EXPECT_EQ(textOf(3), "改过");
    // The rows around the edited one must keep their texts.
    EXPECT_EQ((QStringList{textOf(0), textOf(2)}), (QStringList{"第 7", "第 5"}));
}

TEST_F(LiveDetailPageTest, EmptyTimelineTellsTheOwnerToPost) {
    storeUser(Dict{{"id", "9"}, {"role", "1"}, {"hash", "h"}});
    // The period is 5, so it is the owner's rights and not the period that keep the timer off.
    answerDetail({}, 5);
    const auto page = open();
    EXPECT_EQ(page->timeline().emptyTips()->alpha(), 1);
    EXPECT_FALSE(page->timeline().isAutoRefreshing());
    // The owner's timeline ends above the add-entry bar.
    const double W = 375;
    // With W at 375 the first bracket is 210.9375 + 40 = 250.9375 and the bar takes about 41.95,
    // which leaves a height of about 374.12.
    EXPECT_NEAR(page->timeline().table()->frame().height(), 667 - (W * 9 / 16 + 40) - W / 742 * 83,
                1e-6);
}

}  // namespace
