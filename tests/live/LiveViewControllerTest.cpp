// The live-event list against the development server: both kinds, pages without repeats, the
// rows, the create button's login check, and deletes in the user's own list (the event that was
// confirmed, also when the list reloaded meanwhile; another's event refused by the server).

#include "tests/user/PersonalPageTest.h"

#include "live/AddLiveViewController.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveMainTableViewCell.h"
#include "live/LiveViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Compositor.h"

#include <set>

namespace {

using testing_support::EventGenerator;

const QString kReader = QStringLiteral("13800000001");
const QString kReporter = QStringLiteral("13800000002");

class LiveViewControllerTest : public testing_support::PersonalPageTest {
  protected:
    void SetUp() override {
        PersonalPageTest::SetUp();
        // The covers are made on the server's first request for one (then cached on this
        // machine); waiting for one here keeps that out of the pages' bounded waits.
        httplib::Client http("127.0.0.1", port_);
        http.set_read_timeout(90, 0);
        const auto cover = http.Get("/liveevents/cover1.jpg");
        ASSERT_TRUE(cover && cover->status == 200);
    }

    std::shared_ptr<live::LiveViewController> open(live::EventList kind = live::EventList::All) {
        page_ = kind == live::EventList::All ? std::make_shared<live::LiveViewController>()
                                             : std::make_shared<live::LiveViewController>(kind);
        showInStack(page_);
        return page_;
    }

    QStringList ids() const {
        QStringList list;
        for (const QVariant& item : page_->items()) list << item.toMap().value("id").toString();
        return list;
    }

    std::shared_ptr<live::LiveMainTableViewCell> row(int index) const {
        return std::dynamic_pointer_cast<live::LiveMainTableViewCell>(
            page_->tableView()->cellForRowAtIndexPath({0, index}));
    }

    /// A new event of the reporter on the server, listed first from now on.
    void addServerEvent(const std::string& title) {
        sql("INSERT INTO live_events (uid, title, litpic, date) VALUES (2, '" + title +
            "', '', '2026-07-01')");
    }

    std::shared_ptr<live::LiveViewController> page_;
};

TEST_F(LiveViewControllerTest, AllEventsComeOverTwoPagesWithoutRepeats) {
    open();
    ASSERT_EQ(page_->items().size(), 10);
    EXPECT_EQ(page_->page(), 1);
    EXPECT_EQ(page_->tipsView()->alpha(), 0);
    const auto first = row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title()->text(), "泉城广场音乐节");
    EXPECT_EQ(first->authorName()->text(), "记者王敏");  // the reporter name before the nickname
    EXPECT_TRUE(first->deleteButton()->isHidden());
    EXPECT_TRUE(first->modifyButton()->isHidden());
    EXPECT_DOUBLE_EQ(*page_->heightForRowAtIndexPath(*page_->tableView(), {0, 0}), 155.125);
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "live-375"));

    // A new event on the server pushes the last row of page 1 onto page 2: it is listed once.
    addServerEvent("新的直播");
    page_->loadMoreData();
    settle();
    EXPECT_EQ(page_->page(), 2);
    const QStringList all = ids();
    EXPECT_EQ(all.size(), 13);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());

    // A row opens its event's page with its cover.
    EventGenerator::tap(rowCentre(*page_->tableView(), 0));
    advance(0.5);
    ASSERT_FALSE(router_.calls.isEmpty());
    EXPECT_EQ(router_.calls.last(), "push LiveDetailViewController");
    const auto opened = std::dynamic_pointer_cast<live::LiveDetailViewController>(router_.lastPage);
    ASSERT_NE(opened, nullptr);
    opened->loadViewIfNeeded();
    EXPECT_EQ(opened->timeline().eventId(), all.front());
    const QString cover = opened->header().imageURL();
    EXPECT_TRUE(cover.startsWith("http://")) << cover.toStdString();

    // A pull asks for page 1 again, which now starts with the new event.
    page_->loadNewData();
    settle();
    EXPECT_EQ(page_->page(), 1);
    EXPECT_EQ(page_->items().front().toMap().value("title"), "新的直播");
}

TEST_F(LiveViewControllerTest, AnEventWithoutAReporterNameShowsItsNickname) {
    sql("UPDATE live_events SET liverolename = ''");
    open();
    ASSERT_FALSE(page_->items().isEmpty());
    EXPECT_EQ(row(0)->authorName()->text(), "记者王敏");  // the reporter's nickname
    sql("DELETE FROM live_events");
    page_->loadNewData();
    settle();
    EXPECT_TRUE(page_->items().isEmpty());
    EXPECT_EQ(page_->tipsView()->alpha(), 1);
}

TEST_F(LiveViewControllerTest, TheCreateButtonChecksTheLoginFirst) {
    router_.checksWithServer = true;
    open();
    page_->addLive();  // logged out: the login page, without a request
    settle();
    EXPECT_EQ(router_.calls, QStringList{"loginPreview"});

    logIn(kReporter);
    router_.calls.clear();
    page_->addLive();
    settle();
    EXPECT_EQ(router_.calls, (QStringList{"loginGate", "authorizationPreview"}));

    // A session the server no longer knows opens the login page.
    auto record = foundation::UserDefaults::standard().objectForKey(common::kUserInfoKey).toMap();
    record["hash"] = "expired";
    foundation::UserDefaults::standard().setObject(record, common::kUserInfoKey);
    router_.calls.clear();
    page_->addLive();
    settle();
    EXPECT_EQ(router_.calls, (QStringList{"loginGate", "loginPreview"}));
    EXPECT_EQ(common::Helper::verificationIsLogin(), "expired");  // the check stores no token
}

TEST_F(LiveViewControllerTest, MyListDeletesTheConfirmedEventEvenAfterAReload) {
    logIn(kReporter);
    open(live::EventList::Mine);
    ASSERT_GE(page_->items().size(), 2);
    EXPECT_FALSE(row(0)->deleteButton()->isHidden());
    EXPECT_FALSE(row(0)->modifyButton()->isHidden());
    const QString confirmed = ids().at(0);

    const auto alert = askToDelete(row(0));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "确认删除");
    // Meanwhile a new event comes and the list reloads: row 0 is now another event.
    addServerEvent("刚刚发起的直播");
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::kRefreshMainLiveData, QString());
    settle();
    ASSERT_NE(ids().at(0), confirmed);
    const QString newest = ids().at(0);

    alert->dismissWithClickedButtonIndex(1, false);
    settle();
    EXPECT_FALSE(ids().contains(confirmed));
    EXPECT_TRUE(ids().contains(newest));
    EXPECT_TRUE(
        query("SELECT id FROM live_events WHERE id = " + confirmed.toStdString()).isEmpty());
    EXPECT_FALSE(query("SELECT id FROM live_events WHERE id = " + newest.toStdString()).isEmpty());

    // Leaving the list makes every list reload, once.
    int reloads = 0;
    lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
        common::notifications::kRefreshMainLiveData,
        [&reloads](const foundation::Notification& note) {
            EXPECT_EQ(note.object.toString(), "finish");
            ++reloads;
        });
    page_->viewDidDisappear(false);
    page_->viewDidDisappear(false);
    EXPECT_EQ(reloads, 1);
    settle();
}

TEST_F(LiveViewControllerTest, DeletingTheLastOwnEventLoadsTheFirstPageAgain) {
    sql("DELETE FROM live_events WHERE uid = 2 AND id <> (SELECT MAX(id) FROM live_events)");
    logIn(kReporter);
    open(live::EventList::Mine);
    ASSERT_EQ(page_->items().size(), 1);
    const auto alert = askToDelete(row(0));
    ASSERT_TRUE(alert);
    alert->dismissWithClickedButtonIndex(1, false);
    settle();
    EXPECT_TRUE(page_->items().isEmpty());
    EXPECT_EQ(page_->page(), 1);
    EXPECT_EQ(page_->tipsView()->alpha(), 1);  // the empty picture, after page 1 came again
    EXPECT_TRUE(query("SELECT id FROM live_events WHERE uid = 2").isEmpty());
}

TEST_F(LiveViewControllerTest, TheServerRefusesToDeleteAnotherUsersEvent) {
    logIn(kReporter);
    open(live::EventList::Mine);
    const foundation::Dict own = page_->items().at(0).toMap();
    // The reader's session, with a row of the reporter's (as a client that lies about its rows).
    logIn(kReader);
    page_->deleteMyLive(own, 0);
    advance(0.5);
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    alerts.front()->dismissWithClickedButtonIndex(1, false);
    settle();
    EXPECT_TRUE(events_.contains("toast 无权操作")) << events_.join('\n').toStdString();
    EXPECT_EQ(page_->items().at(0).toMap(), own);
    EXPECT_FALSE(
        query("SELECT id FROM live_events WHERE id = " + own.value("id").toString().toStdString())
            .isEmpty());
}

TEST_F(LiveViewControllerTest, ModifyPushesTheEditPageWithTheRow) {
    logIn(kReporter);
    open(live::EventList::Mine);
    const foundation::Dict event = page_->items().at(1).toMap();
    EventGenerator::tap(*row(1)->modifyButton());
    advance(1);
    EXPECT_EQ(router_.calls.last(), "push AddLiveViewController");
    const auto edit = std::dynamic_pointer_cast<live::AddLiveViewController>(router_.lastPage);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->isEditMode());
    EXPECT_EQ(edit->event(), event);
}

// The row's views on the widths the layouts name.
TEST(LiveMainTableViewCellLayout, RowsFollowTheScreenWidth) {
    struct Case {
        double width;
        double cover;
        double row;
    };
    for (const Case& c :
         {Case{320, 130.6667, 132.6667}, Case{375, 153.125, 155.125}, Case{414, 169.05, 171.05}}) {
        const auto layout = live::LiveMainTableViewCell::layoutFor(c.width);
        EXPECT_NEAR(layout.coverHeight, c.cover, 1e-3) << c.width;
        EXPECT_NEAR(layout.rowHeight, c.row, 1e-3) << c.width;
        const double C = layout.coverHeight;
        EXPECT_EQ(layout.cover, QRectF(0, 2, c.width, C));
        EXPECT_EQ(layout.title, QRectF(15, C - 50, c.width - 30, 25));
        EXPECT_EQ(layout.authorName, QRectF(68, C - 22, c.width - 98, 21));
        EXPECT_EQ(layout.detail, QRectF(c.width - 90, C - 22, 80, 21));
        EXPECT_EQ(layout.tipsImage, QRectF(15, C - 33, 40, 40));
        EXPECT_EQ(layout.alphImage, QRectF(0, C / 2 + 2, c.width, C / 2));
        EXPECT_EQ(layout.deleteButton, QRectF(c.width - 50, 10, 40, 40));
        EXPECT_EQ(layout.modifyButton, QRectF(c.width - 90, 10, 40, 40));
    }
}

}  // namespace
