// The subscriptions page, its column cell and the subscription order screen against a scripted
// server: tile places per screen width and item count, columns without items or with too many,
// the answer of an older load arriving after a newer one, the offline copy kept for its own user
// only, and a refused reorder or a delete answered after a move.

#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedPageTest.h"

#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "subscriptions/PMangerViewController.h"
#include "subscriptions/PersonalManagerViewController.h"
#include "subscriptions/PersonalTailorTableViewCell.h"
#include "subscriptions/PersonalTailorViewController.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <string>

namespace {

using foundation::Array;
using foundation::Dict;
using foundation::readString;
using nlohmann::json;
using subscriptions::PersonalManagerViewController;
using subscriptions::PersonalTailorTableViewCell;
using subscriptions::PersonalTailorViewController;

// Item i gets id 100 + i, title 标题i and the date of day i + 1, so items(6) carries the ids "100"
// to "105". The cell tests compare against these values.
Array items(int count, const QString& type = QStringLiteral("article")) {
    Array made;
    for (int i = 0; i < count; ++i) {
        made << Dict{{"type", type},
                     {"id", QString::number(100 + i)},
                     {"title", QStringLiteral("标题%1").arg(i)},
                     {"date", QStringLiteral("5月%1日").arg(i + 1)},
                     {"thumb", ""}};
    }
    return made;
}

// --- Column cell ------------------------------------------------------------------------------

struct TilePlace {
    // One expected layout: the tile with zero-based index `tile`, in a cell holding `count` items,
    // on a screen `width` points wide.
    double width;
    int count;
    int tile;
    double pictureY;
    // The heights used in the cases all fit (2 * width - 120) / 7: a width of 320 gives 520 / 7 =
    // 74.2857, 375 gives 90 and 414 gives 101.1429.
    double pictureHeight;
    double titleY;
    double dateY;
};

class ColumnCellPlaces : public testing_support::UITest,
                         public testing::WithParamInterface<TilePlace> {};

TEST_P(ColumnCellPlaces, TilesSitWhereTheWidthAndCountSay) {
    const TilePlace place = GetParam();
    // The width reaches the cell only through the screen, so the screen is configured before the
    // cell is made.
    ui::Screen::configure(QSizeF(place.width, place.width == 320 ? 568 : 667));
    // Built for one item, then filled with the case's count: a reused cell is placed anew.
    auto cell = ui::make<PersonalTailorTableViewCell>(items(1));
    cell->updateData(items(place.count));
    const int k = place.tile;
    // The tolerance is needed because the expected values are sevenths rounded to four decimals.
    EXPECT_NEAR(cell->imageViews[k]->frame().y(), place.pictureY, 0.01);
    EXPECT_NEAR(cell->imageViews[k]->frame().height(), place.pictureHeight, 0.01);
    EXPECT_NEAR(cell->titles[k]->frame().y(), place.titleY, 0.01);
    EXPECT_NEAR(cell->dates[k]->frame().y(), place.dateY, 0.01);
    // Tiles 2 and 3 form the second row. Its buttons start 150 points below those of the first row
    // at each width, while the pictures of the two rows lie 160 apart, as 45 and 205 at width 375.
    EXPECT_DOUBLE_EQ(cell->buttons[k]->frame().y(), k >= 2 ? 195 : 45);
    // The height follows the number of rows alone: one row, even if not full, gives 210, and a
    // third item adds the second row's 160.
    EXPECT_DOUBLE_EQ(cell->frame().height(), place.count <= 2 ? 210 : 370);
}

// The count matters as well as the width: at 320, tile 0 has its title at 140 with three items but
// at 134.2857 with four.
INSTANTIATE_TEST_SUITE_P(Widths, ColumnCellPlaces,
                         testing::Values(TilePlace{375, 4, 0, 45, 90, 140, 175},
                                         TilePlace{375, 4, 3, 205, 90, 300, 335},
                                         TilePlace{320, 3, 0, 50, 74.2857, 140, 175},
                                         TilePlace{320, 3, 2, 210, 74.2857, 300, 335},
                                         TilePlace{320, 4, 0, 50, 74.2857, 134.2857, 174.2857},
                                         TilePlace{320, 4, 3, 210, 74.2857, 294.2857, 334.2857},
                                         TilePlace{414, 2, 1, 42, 101.1429, 148.1429, 181.1429},
                                         TilePlace{414, 4, 2, 205, 101.1429, 311.1429, 346.1429}));

class ColumnCell : public testing_support::UITest {};

TEST_F(ColumnCell, ColumnsWithoutItemsOrWithMoreThanFourShowAtMostFourTiles) {
    // Writes down each tap as "index id", which shows both that the delegate was called and that
    // it was handed the item belonging to that tile.
    struct Listener : subscriptions::PersonalTailorTableViewCellDelegate {
        QStringList taps;
        void showMaterial(int index, const Dict& item) override {
            taps << QStringLiteral("%1 %2").arg(index).arg(readString(item, "id"));
        }
    };
    const auto listener = std::make_shared<Listener>();

    auto empty = ui::make<PersonalTailorTableViewCell>(Array{});
    empty->delegate = listener;
    EXPECT_DOUBLE_EQ(empty->frame().height(), 210);
    // The tile views exist even without items, so indexing up to kTiles is valid here. A tap on a
    // tile that has no item must not reach the delegate.
    for (int k = 0; k < PersonalTailorTableViewCell::kTiles; ++k) {
        EXPECT_TRUE(empty->tipsImageViews[k]->isHidden());
        EXPECT_TRUE(empty->titles[k]->text().isEmpty());
        empty->buttonDidClick(k);
    }
    EXPECT_TRUE(listener->taps.isEmpty());

    // Six items of a radio column: four tiles, all with the radio badge; the later items unseen.
    empty->updateData(items(6, QStringLiteral("radio")));
    // Six items are laid out as four would be: two rows and no third.
    EXPECT_DOUBLE_EQ(empty->frame().height(), 370);
    for (int k = 0; k < PersonalTailorTableViewCell::kTiles; ++k) {
        EXPECT_FALSE(empty->tipsImageViews[k]->isHidden());
        EXPECT_EQ(empty->titles[k]->text(), QStringLiteral("标题%1").arg(k));
    }
    // Tile 3 reports item 3, whose id is 100 + 3. Index 4 has an item in the data but no tile, so
    // that tap must be ignored and the list of taps stays at one entry.
    empty->buttonDidClick(3);
    empty->buttonDidClick(4);
    EXPECT_EQ(listener->taps, QStringList{"3 103"});

    // Back to two: tiles 3 and 4 empty again.
    empty->updateData(items(2));
    // Index 2 is the third tile. It held a radio badge a moment ago, so this fails if updateData
    // fills the new tiles without clearing the ones left over.
    EXPECT_TRUE(empty->tipsImageViews[2]->isHidden());
    EXPECT_TRUE(empty->titles[3]->text().isEmpty());
    EXPECT_DOUBLE_EQ(empty->frame().height(), 210);
}

// --- Pages against a scripted server ------------------------------------------------------------

class SubscriptionPages : public testing_support::ScriptedPageTest {
  protected:
    // Takes the page off the window first, so it is no longer shown when the base fixture tears
    // down.
    void TearDown() override {
        window_->setRootViewController(nullptr);
        ScriptedPageTest::TearDown();
    }

    // Replaces the whole stored record, so calling it again with another id switches users without
    // a logout. The hash is derived from the id: "1" gives "h-1".
    static void logIn(const QString& id) {
        foundation::UserDefaults::standard().setObject(
            Dict{{"id", id}, {"hash", QStringLiteral("h-") + id}, {"phone", "13800000001"}},
            common::kUserInfoKey);
    }
    // Builds a successful answer with one column per name. The name serves as both title and id,
    // so names() applied to the page's data gives back the list passed in here.
    static std::string feed(const QStringList& names) {
        json columns = json::array();
        for (const QString& name : names) {
            columns.push_back({{"catname", name.toStdString()},
                               {"catid", name.toStdString()},
                               {"type", "news"},
                               {"items", {{{"type", "article"}, {"id", "1"}, {"title", "t"}}}}});
        }
        return json{{"status", 1}, {"hash", ""}, {"data", columns}}.dump();
    }
    // Keeps the order of the columns, so comparing the result checks the order as well as the
    // content.
    static QStringList names(const Array& columns, const char* key = "catname") {
        QStringList found;
        for (const QVariant& column : columns) found << readString(column.toMap(), key);
        return found;
    }

    testing_support::RecordingRouter router_;
};

TEST_F(SubscriptionPages, AnOlderListAnswerArrivingLastIsNotShown) {
    logIn("1");
    auto page = std::make_shared<PersonalTailorViewController>();
    server_.answer("/v2/article/my", {200, feed({"旧"}), "text/html", 800});
    show(page);  // the load of the header's refresh and that of the appearance: both slow
    // Both slow requests must have reached the server before the script changes. Otherwise one of
    // them could be given the new feed, and no older answer would be left to arrive last.
    ASSERT_TRUE(waitFor([&] { return server_.received().size() >= 2; }));
    server_.answer("/v2/article/my", {200, feed({"新", "也新"})});
    // This third load is answered without delay and so overtakes the two opening ones. Their
    // answers come in during settle() and must be dropped.
    page->getInfo();
    settle();
    EXPECT_EQ(names(page->dataArray()), QStringList({"新", "也新"}));
    EXPECT_TRUE(page->backGroundImage()->isHidden());
    EXPECT_DOUBLE_EQ(page->overView()->alpha(), 0);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 2);
}

// Three steps on one page: a good load that leaves a copy, a refusal for the same user, then
// failing loads for a second user.
TEST_F(SubscriptionPages, TheOfflineCopyIsShownOnlyToItsOwnUser) {
    logIn("1");
    server_.answer("/v2/article/my", {200, feed({"甲的栏目"})});
    auto page = std::make_shared<PersonalTailorViewController>();
    show(page);
    settle();
    EXPECT_EQ(names(page->dataArray()), QStringList{"甲的栏目"});

    // The session ran out: the server refuses, and the user's own copy stays, silently.
    server_.answer("/v2/article/my", {200, R"({"status":0,"data":"用户hash不匹配"})"});
    page->getInfo();
    settle();
    EXPECT_EQ(names(page->dataArray()), QStringList{"甲的栏目"});
    // The refusal leaves no trace for the user: no toast and no call to the router, unlike on the
    // add screen, where the same answer opens the login page.
    EXPECT_TRUE(toasts_.isEmpty());
    EXPECT_TRUE(router_.calls.isEmpty());

    // Another user logs in on the device without a logout; with the server refusing, or gone,
    // that user sees the empty state, never the first user's columns.
    logIn("2");
    // The page object is still the one that showed the first user's columns, so the check covers
    // what it holds in memory as well as the stored copy.
    page->getInfo();
    settle();
    EXPECT_TRUE(page->dataArray().isEmpty());
    EXPECT_FALSE(page->backGroundImage()->isHidden());
    // The second user meets both kinds of failure: a refusal inside a 200 answer above, and an
    // HTTP error here. Neither may bring back the other user's columns.
    server_.answer("/v2/article/my", {500, "gone"});
    page->getInfo();
    settle();
    EXPECT_TRUE(page->dataArray().isEmpty());
    EXPECT_FALSE(page->submitButton()->isHidden());
}

TEST_F(SubscriptionPages, LoggedOutShowsTheEmptyStateAndDropsALateAnswer) {
    logIn("1");
    server_.answer("/v2/article/my", {200, feed({"甲的栏目"}), "text/html", 600});
    auto page = std::make_shared<PersonalTailorViewController>();
    show(page);
    // Both opening loads (the header's refresh and the appearance's) reach the server, slow.
    ASSERT_TRUE(waitFor([&] { return server_.received().size() >= 2; }));
    // Changes the stored record while both answers are still on their way. The new record has no
    // id, so those answers belong to a user who is no longer logged in.
    foundation::UserDefaults::standard().setObject(Dict{{"hash", ""}}, common::kUserInfoKey);
    page->getInfo();
    settle();
    // Logged out, the page asks nothing more and shows neither late answer.
    EXPECT_EQ(server_.received().size(), 2U);
    EXPECT_TRUE(page->dataArray().isEmpty());
    EXPECT_FALSE(page->backGroundImage()->isHidden());
    EXPECT_DOUBLE_EQ(page->overView()->alpha(), 0);
}

// Searches depth first, the view itself before its children, and returns the first match or null.
// The pointer owns nothing and is good only while the view tree keeps that view.
ui::View* findById(ui::View& view, const QString& id) {
    if (view.accessibilityIdentifier() == id) return &view;
    for (const auto& child : view.subviews()) {
        if (ui::View* found = findById(*child, id)) return found;
    }
    return nullptr;
}

TEST_F(SubscriptionPages, TheAddScreenShowsCategoriesThenMineAndItsBackButtonPops) {
    logIn("1");
    // The subscribed flag comes once as the string "1" and once as the number 0, so the screen is
    // fed both JSON forms.
    server_.answer("/v2/cate", {200, R"({"status":1,"data":[{"catname":"新闻","cates":[)"
                                     R"({"catid":"8","catname":"济南","subscribed":"1"},)"
                                     R"({"catid":"9","catname":"青岛","subscribed":0}]}]})"});
    server_.answer("/v2/subscribe",
                   {200, R"({"status":1,"data":[{"catid":"8","catname":"济南"}]})"});
    // The pushed screen needs a controller beneath it, or the back button would have nothing to
    // pop to.
    const auto root = std::make_shared<ui::ViewController>();
    const auto stack = std::make_shared<app::KKNavigationController>(root);
    show(stack);
    const auto screen = std::make_shared<subscriptions::PMangerViewController>();
    stack->pushViewController(screen, false);
    window_->layoutIfNeeded();
    settle();
    // The server sends one category, and the screen adds "我的订阅" after it. The first row is
    // selected at the start, so the right side lists that category's two entries.
    EXPECT_EQ(names(screen->dataArray_left()), QStringList({"新闻", "我的订阅"}));
    EXPECT_EQ(names(screen->dataArray_right()), QStringList({"济南", "青岛"}));

    // "我的订阅", then a category answer that no longer has the first category: the
    // subscriptions stay selected and shown.
    screen->didSelectRowAtIndexPath(*screen->tableView_left(), {0, 1});
    EXPECT_EQ(names(screen->dataArray_right()), QStringList{"济南"});
    server_.answer("/v2/cate", {200, R"({"status":1,"data":[]})"});
    screen->getInfo();
    settle();
    // With no categories left, "我的订阅" moves from row 1 to row 0. The selection has to follow the
    // entry and not keep the old number, which would now point past the end.
    EXPECT_EQ(screen->selectIndex(), 0);
    EXPECT_EQ(names(screen->dataArray_right()), QStringList{"济南"});

    // A stale session on a category answer opens the login page.
    server_.answer("/v2/cate", {200, R"({"status":0,"data":"用户hash不匹配"})"});
    screen->getInfo();
    settle();
    EXPECT_TRUE(router_.calls.contains("loginPreview"));

    // Searched from the window down, so it does not matter which view holds the button.
    ui::View* back = findById(*window_, QStringLiteral("back"));
    ASSERT_NE(back, nullptr);
    testing_support::EventGenerator::tap(*back);
    // Gives the pop time to finish before the top of the stack is read.
    advance(0.5);
    EXPECT_EQ(stack->topViewController(), root);
}

// A subscription changed just before the page was popped: the toast still shows, but the gone
// page asks the server for nothing more.
TEST_F(SubscriptionPages, APoppedManagerPageSendsNothingMore) {
    logIn("1");
    server_.answer("/v2/cate", {200, R"({"status":1,"data":[{"catname":"新闻","cates":[)"
                                     R"({"catid":"9","catname":"青岛","subscribed":0}]}]})"});
    server_.answer("/v2/subscribe", {200, R"({"status":1,"data":[]})"});
    const auto root = std::make_shared<ui::ViewController>();
    const auto stack = std::make_shared<app::KKNavigationController>(root);
    show(stack);
    // Counts the matching requests received so far. The server's record is not emptied between the
    // cases, so the checks compare with a count taken earlier and not with zero.
    const auto count = [&](const std::string& method, const std::string& path) {
        int n = 0;
        for (const auto& request : server_.received())
            n += request.method == method && request.path == path;
        return n;
    };
    // One page and the way to change a subscription on it. The cast in each subscribe function is
    // valid only because it is paired with a screen of that very type.
    struct Case {
        const char* page;
        std::shared_ptr<ui::ViewController> screen;
        std::function<void(ui::ViewController&)> subscribe;
        QStringList toasts;
    };
    Case cases[] = {
        {"manager",
         std::make_shared<PersonalManagerViewController>(),
         [](ui::ViewController& page) {
             auto& manager = static_cast<PersonalManagerViewController&>(page);
             manager.didSelectRowAtIndexPath(*manager.tableView_totil(), {0, 0});
         },
         {}},
        {"add screen",
         std::make_shared<subscriptions::PMangerViewController>(),
         [](ui::ViewController& page) {
             static_cast<subscriptions::PMangerViewController&>(page).addCat(0);
         },
         {"订阅成功"}},
    };
    // Taken by reference, because resetting c.screen must release the array's own pointer and not
    // that of a copy.
    for (Case& c : cases) {
        SCOPED_TRACE(c.page);
        toasts_.clear();
        // A weak pointer observes the page without keeping it alive.
        std::weak_ptr<ui::ViewController> gone = c.screen;
        stack->pushViewController(c.screen, false);
        window_->layoutIfNeeded();
        settle();
        // The delay of 300 ms keeps the change unanswered while the page is popped. It is set
        // after the page's own loads have settled, so those are not affected.
        server_.answer("/v2/subscribe", {200, R"({"status":1,"data":""})", "text/html", 300});
        const int puts = count("PUT", "/v2/subscribe");
        c.subscribe(*c.screen);
        stack->popViewControllerAnimated(false);
        // After the pop this is the last pointer the test itself holds to the page.
        c.screen.reset();
        // Taken after the pop, so the loads the page made while open are not counted against it.
        const int categories = count("GET", "/v2/cate");
        const int subscriptions = count("GET", "/v2/subscribe");
        // First the change must reach the server, then settle() lets its delayed answer come back.
        // Without this wait the checks below could pass before anything had happened.
        ASSERT_TRUE(waitFor([&] { return count("PUT", "/v2/subscribe") > puts; }));
        settle();
        EXPECT_EQ(count("GET", "/v2/cate"), categories);
        EXPECT_EQ(count("GET", "/v2/subscribe"), subscriptions);
        // The manager page is expected to stay silent, while the add screen still reports 订阅成功
        // although it has been popped.
        EXPECT_EQ(toasts_, c.toasts);
        // Once the answer is in, neither the request nor its callback may still own the page.
        EXPECT_TRUE(gone.expired());
        // Puts the plain list answer back for the next case, whose page would otherwise open with
        // the delayed answer meant for a change.
        server_.answer("/v2/subscribe", {200, R"({"status":1,"data":[]})"});
    }
}

class OrderScreen : public SubscriptionPages {
  protected:
    // Opens the screen on its second tab with the subscriptions 甲, 乙 and 丙, ids a, b and c, in
    // that order. The tab is chosen after the loads have settled, so the rows are there to be
    // moved. Both tests log in before calling this.
    std::shared_ptr<PersonalManagerViewController> openManaging() {
        server_.answer("/v2/cate", {200, R"({"status":1,"data":[]})"});
        server_.answer("/v2/subscribe",
                       {200, R"({"status":1,"data":[{"catid":"a","catname":"甲","type":"news"},)"
                             R"({"catid":"b","catname":"乙","type":"news"},)"
                             R"({"catid":"c","catname":"丙","type":"news"}]})"});
        auto screen = std::make_shared<PersonalManagerViewController>();
        show(screen);
        settle();
        screen->selectTab(1);
        return screen;
    }
};

TEST_F(OrderScreen, ARefusedOrLostReorderGoesBackToTheServersOrder) {
    logIn("1");
    const auto screen = openManaging();
    ASSERT_EQ(names(screen->dataArray_my()), QStringList({"甲", "乙", "丙"}));
    auto& table = *screen->tableView_totil();

    server_.answer("/v2/subscribe/batch", {200, R"({"status":0,"data":"排序失败"})"});
    // Taking out row 0 and putting it back at row 2 turns 甲 乙 丙 into 乙 丙 甲.
    screen->moveRowAtIndexPath(table, {0, 0}, {0, 2});
    // Checked before settle(): the list shows the move at once, without waiting for the server.
    EXPECT_EQ(names(screen->dataArray_my()), QStringList({"乙", "丙", "甲"}));
    settle();
    const auto sent = server_.last("/v2/subscribe/batch");
    QStringList order;
    // The parameter catid[] is repeated once per subscription, and the sequence of its values is
    // the order being requested.
    for (auto [it, end] = sent.params.equal_range("catid[]"); it != end; ++it)
        order << QString::fromStdString(it->second);
    EXPECT_EQ(order, QStringList({"b", "c", "a"}));
    // The refusal undoes the move made on the screen, and the server's own message becomes the
    // toast.
    EXPECT_EQ(names(screen->dataArray_my()), QStringList({"甲", "乙", "丙"}));
    EXPECT_EQ(toasts_, QStringList{"排序失败"});

    // An accepted move stays; a later lost one goes back to it.
    server_.answer("/v2/subscribe/batch", {200, R"({"status":1,"data":""})"});
    // Row 2 goes to the top, which gives 丙 甲 乙. The server accepts it, so this becomes the order
    // to fall back to.
    screen->moveRowAtIndexPath(table, {0, 2}, {0, 0});
    settle();
    server_.answer("/v2/subscribe/batch", {503, "busy"});
    // Would give 甲 丙 乙, but the 503 takes it back to 丙 甲 乙, the last accepted order, and not to
    // the 甲 乙 丙 first loaded.
    screen->moveRowAtIndexPath(table, {0, 0}, {0, 1});
    settle();
    EXPECT_EQ(names(screen->dataArray_my()), QStringList({"丙", "甲", "乙"}));
}

TEST_F(OrderScreen, ADeleteAnsweredAfterAMoveRemovesItsOwnSubscription) {
    logIn("1");
    const auto screen = openManaging();
    auto& table = *screen->tableView_totil();
    // The delete is answered after 500 ms and the reorder without delay, so the move is made and
    // answered while the delete is still open.
    server_.answer("/v2/subscribe", {200, R"({"status":1,"data":""})", "text/html", 500});
    server_.answer("/v2/subscribe/batch", {200, R"({"status":1,"data":""})"});
    screen->commitEditingStyle(table, ui::TableViewCell::EditingStyle::Delete, {0, 0});  // 甲
    screen->moveRowAtIndexPath(table, {0, 2}, {0, 0});  // 丙 甲 乙 while the delete is out
    settle();
    // The delete was asked for row 0, where 丙 now stands. Removing by row number would leave 甲 乙;
    // the entry has to be found again by what it is.
    EXPECT_EQ(names(screen->dataArray_my()), QStringList({"丙", "乙"}));
    // The table must agree with the data after the removal, with two rows left.
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
}

}  // namespace
