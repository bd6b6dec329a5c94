// The favourites list against the development server: rows with their kind labels and pages,
// opening each kind, removing by the swipe button (also the only one, and a refused removal),
// the swipe-back switched off while a row is open, and the list asked for on every appearance.

#include "tests/user/PersonalPageTest.h"

#include "platform/ui/Compositor.h"
#include "platform/ui/NavigationController.h"
#include "user/MyCollectionViewController.h"
#include "user/SWTableViewCell.h"

namespace {

using testing_support::EventGenerator;
using user::SWCellState;
using user::SWTableViewCell;

// open() logs in, then shows the page in a navigation stack, whose swipe-back the tests watch.
// ids() and cell() read the page, serverFavourites() reads the database, and swipeOpen() plays a
// real drag, after which a test can tap the button it uncovered. events_ and router_ collect what
// the page announces and opens, so tests clear them just before the step they check.
class MyCollectionViewControllerTest : public testing_support::PersonalPageTest {
  protected:
    std::shared_ptr<user::MyCollectionViewController> open(
        const QString& phone = QStringLiteral("13800000001")) {
        logIn(phone);
        page_ = std::make_shared<user::MyCollectionViewController>();
        showInStack(page_);
        return page_;
    }

    // Null when the table gives no cell for the row or one of another class.
    std::shared_ptr<SWTableViewCell> cell(int row) const {
        return std::dynamic_pointer_cast<SWTableViewCell>(
            page_->tableView()->cellForRowAtIndexPath({0, row}));
    }

    // Article ids in the order of the rows, to be compared with the order before a removal.
    QStringList ids() const {
        QStringList list;
        for (const QVariant& item : page_->items())
            list << item.toMap().value("articleid").toString();
        return list;
    }

    /// Drags a row's content to the left until its button shows, and lifts the finger at rest.
    void swipeOpen(int row) {
        // Static, so each swipe in the process gets a new touch number and is not taken for the
        // continuation of an earlier one.
        static int touch = 5000;
        const QPointF centre = rowCentre(*page_->tableView(), row);
        // From 100 points right of the centre to 20 left of it makes 120 points, more than the
        // button's 90. Even on a 320 point screen the start, at 260, is still inside.
        const QPointF from = centre + QPointF(100, 0);
        const QPointF to = centre + QPointF(-20, 0);
        // Touch times come from the run loop's clock, so the speed of the drag is worked out from
        // the time that advance() lets pass.
        const auto now = [] { return foundation::RunLoop::main().now(); };
        ui::Window* window = EventGenerator::windowAt(from);
        // A failed ASSERT leaves only this helper and not the test that called it, so most callers
        // check the cell's state afterwards.
        ASSERT_NE(window, nullptr);
        ++touch;
        window->touchDown(touch, window->convertPointFrom(from, nullptr), now());
        // Twelve moves of 10 points, 0.04 seconds apart. At i = 12 the finger is exactly at its
        // end point, so lifting it there adds no movement.
        for (int i = 1; i <= 12; ++i) {
            advance(0.04);
            window->touchMove(
                touch, window->convertPointFrom(from + (to - from) * (i / 12.0), nullptr), now());
        }
        advance(0.3);  // the finger rests: no release velocity
        window->touchUp(touch, window->convertPointFrom(to, nullptr), now());
        // Lets the row finish sliding, and the layout after it puts the button in its final place
        // before a test taps or measures it.
        advance(1);
        window_->layoutIfNeeded();
    }

    // Newest first, and of those created at the same moment the one inserted last comes first.
    QStringList serverFavourites(int user = 1) {
        return query("SELECT articleid FROM favourites WHERE userid = " + std::to_string(user) +
                     " ORDER BY created DESC, rowid DESC");
    }

    std::shared_ptr<user::MyCollectionViewController> page_;
};

TEST_F(MyCollectionViewControllerTest, RowsShowTheirKindAndComeInPages) {
    open();
    ASSERT_EQ(page_->items().size(), 10);
    const struct {
        int row;
        const char* title;
        const char* kind;
    } rows[] = {
        {0, "地铁三号线延长线开始铺轨", "新闻"},
        {1, "大明湖荷花初开", "图集"},
        {2, "春季马拉松赛道直击", "直播"},
        {3, "马拉松赛事报名人数创新高", "视频"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const auto shown = cell(r.row);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title()->text(), QString::fromUtf8(r.title));
        EXPECT_EQ(shown->tipsLabel()->text(), QString::fromUtf8(r.kind));
        EXPECT_TRUE(shown->column()->isHidden());
        EXPECT_TRUE(shown->tipsImage()->isHidden());
        EXPECT_EQ(shown->rightUtilityButtons().size(), 1U);
    }
    EXPECT_EQ(cell(0)->date()->text(), "2026-05-08");
    // Besides the gallery types, an empty type gets this label too.
    for (const char* other : {"gallery", "photo", ""}) {
        EXPECT_EQ(user::MyCollectionViewController::kindLabel(QString::fromUtf8(other)), "图集")
            << other;
    }
    page_->loadMoreData();
    settle();
    // 10 on the first page and 3 on the second.
    EXPECT_EQ(page_->items().size(), 13);
}

TEST_F(MyCollectionViewControllerTest, AFavouriteOpensThePageOfItsKind) {
    open();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port_);
    const struct {
        int row;
        QString opened;
    } cases[] = {
        {0,
         "newsDetail item catid=0 con=1011 title=地铁三号线延长线开始铺轨 type=article url= "
         "video="},
        {3,
         "newsDetail item catid=4 con=1021 title=马拉松赛事报名人数创新高 type=article url= "
         "video=video"},
        {2, "liveDetailPreview 1 " + base + "/liveevents/cover1.jpg"},
        {1, "picturePreview"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Cleared for each case, so the single call expected below is the one made by this tap.
        router_.calls.clear();
        EventGenerator::tap(rowCentre(*page_->tableView(), c.row));
        settle();
        ASSERT_EQ(router_.calls.size(), 1) << router_.calls.join('\n').toStdString();
        // Only the beginning is compared, as a call may carry more data after it.
        EXPECT_TRUE(router_.calls.front().startsWith(c.opened))
            << router_.calls.front().toStdString();
        EXPECT_FALSE(page_->tableView()->indexPathForSelectedRow());
    }
    // Reads the calls left by the last case, which is the gallery in row 1. That case has to stay
    // last in the list.
    EXPECT_TRUE(router_.calls.front().contains("status=1"))
        << "the gallery's whole answer goes to the browser";
}

TEST_F(MyCollectionViewControllerTest, TheSwipeButtonRemovesThatFavouriteOnly) {
    open();
    const QStringList before = ids();
    swipeOpen(1);
    const auto open = cell(1);
    ASSERT_EQ(open->cellState(), SWCellState::Right);
    EXPECT_TRUE(events_.contains("IsGesture 0"));
    EXPECT_FALSE(stack_->canDragBack()) << "no swipe-back while a row is open";
    EXPECT_TRUE(
        testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "favourites-swiped-375"));

    events_.clear();
    EventGenerator::tap(*open->rightUtilityButtons().front());
    settle();
    QStringList expected = before;
    expected.removeAt(1);
    // The page takes out just this row, so the ids must equal the old ones without the second.
    EXPECT_EQ(ids(), expected) << "the other rows keep their order, and the list is not reloaded";
    EXPECT_FALSE(serverFavourites().contains(before[1]));
    // One fewer than the 13 the account starts with.
    EXPECT_EQ(serverFavourites().size(), 12);
    EXPECT_TRUE(stack_->canDragBack());
    // This is the row that was at 2 before and has moved up. It must not take over the open state
    // of the removed one.
    EXPECT_EQ(cell(1)->cellState(), SWCellState::Center);
}

TEST_F(MyCollectionViewControllerTest, ARefusedRemovalSaysSoAndLeavesTheRowOpen) {
    open();
    swipeOpen(0);
    ASSERT_EQ(cell(0)->cellState(), SWCellState::Right);
    QVariantMap record = foundation::UserDefaults::standard()
                             .dictionaryForKey(common::kUserInfoKey)
                             .value_or(QVariantMap());
    // With a hash the server does not accept, the removal is refused while the page and its rows
    // are otherwise in order.
    record["hash"] = "stale";
    foundation::UserDefaults::standard().setObject(record, common::kUserInfoKey);
    events_.clear();
    EventGenerator::tap(*cell(0)->rightUtilityButtons().front());
    settle();
    EXPECT_EQ(events_, QStringList{"toast 用户hash不匹配"});
    EXPECT_EQ(page_->items().size(), 10);
    EXPECT_EQ(cell(0)->cellState(), SWCellState::Right);
    // All 13 are still stored, so the refusal changed nothing on the server either.
    EXPECT_EQ(serverFavourites().size(), 13);
}

TEST_F(MyCollectionViewControllerTest, RemovingTheOnlyFavouriteBringsUpThePicture) {
    // Inserted before the page opens. The assertion of one item below also confirms that this
    // account has no other favourites.
    sql("INSERT INTO favourites (userid, articleid, type, catid, title, url, created) "
        "VALUES (2, 1010, 'article', '0', '全市中小学开展防溺水安全教育', '', 1778000000)");
    open(QStringLiteral("13800000002"));
    ASSERT_EQ(page_->items().size(), 1);
    EXPECT_EQ(page_->tipsView()->alpha(), 0);
    swipeOpen(0);
    EventGenerator::tap(*cell(0)->rightUtilityButtons().front());
    settle();
    EXPECT_TRUE(page_->items().isEmpty());
    EXPECT_TRUE(serverFavourites(2).isEmpty());
    EXPECT_EQ(page_->tipsView()->displayedImageName(), "zov_none_mysc");
    EXPECT_EQ(page_->tipsView()->alpha(), 1);
}

TEST_F(MyCollectionViewControllerTest, EveryAppearanceAsksAgainAndLeavingTurnsSwipeBackOn) {
    open();
    // A favourite removed elsewhere (the article page) is gone when the list shows again.
    auto other = std::make_shared<ui::ViewController>();
    // Covers the page and uncovers it again, so that the list goes through a real disappearance
    // and appearance.
    stack_->pushViewController(other, false);
    settle();
    // Written straight to the database: the page can learn of it only by asking again.
    sql("DELETE FROM favourites WHERE userid = 1 AND articleid = 1011");
    stack_->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(ids().contains("1011"));
    // 12 favourites are left, so the first page is still full.
    EXPECT_EQ(page_->items().size(), 10);

    swipeOpen(0);
    // Swipe-back must be off first, or switching it on again would show nothing.
    ASSERT_FALSE(stack_->canDragBack());
    events_.clear();
    // Called directly, with the row still open: leaving the page has to announce the change by
    // itself, once.
    page_->viewWillDisappear(false);
    EXPECT_EQ(events_, QStringList{"IsGesture 1"});
}

class FavouritesAtScreenSize : public MyCollectionViewControllerTest,
                               public ::testing::WithParamInterface<QSizeF> {
  protected:
    QSizeF screenSize() const override { return GetParam(); }
};

TEST_P(FavouritesAtScreenSize, ASwipedRowShowsItsButtonAtTheRightEdge) {
    open();
    swipeOpen(1);
    const auto open = cell(1);
    ASSERT_EQ(open->cellState(), SWCellState::Right);
    const auto& button = open->rightUtilityButtons().front();
    const QRectF frame = button->convertRectTo(button->bounds(), nullptr);
    // Exact equality holds only once the row has stopped moving, which swipeOpen() waits for. On a
    // 320 point screen the button then covers 230 to 320.
    EXPECT_EQ(frame.right(), GetParam().width());
    EXPECT_EQ(frame.width(), 90);
    const int width = static_cast<int>(GetParam().width());
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2),
                                                QStringLiteral("favourites-swiped-%1").arg(width)));
}

INSTANTIATE_TEST_SUITE_P(Screens, FavouritesAtScreenSize,
                         ::testing::Values(QSizeF(320, 568), QSizeF(375, 667), QSizeF(414, 736)));

}  // namespace
