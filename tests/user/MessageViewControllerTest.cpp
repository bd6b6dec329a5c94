// The message list against the development server: its pages, marking read, deleting with the
// confirmation (the message that was confirmed, also when the list reloaded meanwhile), refusals
// and the empty picture.

#include "tests/user/PersonalPageTest.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Compositor.h"
#include "user/MessageTableViewCell.h"
#include "user/MessageViewController.h"

namespace {

using testing_support::EventGenerator;

// The tests take these as the texts of rows 0 and 1 after open(), and also look them up in the
// messages table. They must match the server's data exactly, and kSecond must occur once there,
// because one test expects a single result row for it.
const QString kFirst = QStringLiteral("您的爆料已被采纳，感谢参与。");
const QString kSecond = QStringLiteral("您关注的栏目有新的节目更新。");

// open() logs in before it makes the page, then puts the page in a navigation stack. texts() and
// row() read what the page holds and shows, while serverMessages() reads the database, so a test
// can tell a change on screen from one that reached the server.
class MessageViewControllerTest : public testing_support::PersonalPageTest {
  protected:
    std::shared_ptr<user::MessageViewController> open(
        const QString& phone = QStringLiteral("13800000001")) {
        logIn(phone);
        page_ = std::make_shared<user::MessageViewController>();
        showInStack(page_);
        return page_;
    }

    QStringList texts() const {
        QStringList list;
        for (const QVariant& item : page_->items()) list << item.toMap().value("msg").toString();
        return list;
    }

    // Null when the table gives no cell or one of another class, so tests assert on it where a
    // null would otherwise crash them.
    std::shared_ptr<user::MessageTableViewCell> row(int index) const {
        return std::dynamic_pointer_cast<user::MessageTableViewCell>(
            page_->tableView()->cellForRowAtIndexPath({0, index}));
    }

    // Bound to user 1, the account open() logs in by default. Messages of the same date come with
    // the higher id first.
    QStringList serverMessages() {
        return query("SELECT msg FROM messages WHERE user_id = 1 ORDER BY date DESC, id DESC");
    }

    std::shared_ptr<user::MessageViewController> page_;
};

TEST_F(MessageViewControllerTest, PagesComeInOrderAndUnreadMessagesStandOut) {
    open();
    // A full page is ten messages. The second one below brings only five, which makes 15.
    ASSERT_EQ(page_->items().size(), 10);
    EXPECT_EQ(page_->page(), 1);
    EXPECT_EQ(texts().front(), kFirst);
    EXPECT_EQ(row(0)->title()->text(), kFirst);
    EXPECT_EQ(row(0)->title()->textColor(), ui::rgb(80, 72, 75));
    EXPECT_EQ(row(2)->title()->textColor(), ui::rgb(170, 170, 170));  // read
    EXPECT_EQ(row(0)->date()->text(), "05-08 10:12");
    EXPECT_EQ(page_->tipsView()->alpha(), 0);
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "messages-375"));

    page_->loadMoreData();
    settle();
    EXPECT_EQ(page_->items().size(), 15);
    // An empty page changes nothing, and the next one asks for the page after it.
    page_->loadMoreData();
    settle();
    EXPECT_EQ(page_->items().size(), 15);
    // The page number moves on even though page 3 brought nothing: 1 after opening, 2 after the
    // first loadMoreData(), 3 after the second.
    EXPECT_EQ(page_->page(), 3);
    page_->loadMoreData();
    // Checked before settle(), since the number goes up when the request is made and not when its
    // answer arrives. The settle() after it lets that request end within the test.
    EXPECT_EQ(page_->page(), 4);
    settle();
}

TEST_F(MessageViewControllerTest, ATapMarksTheMessageReadAndShowsTheFirstPageAgain) {
    open();
    page_->loadMoreData();
    settle();
    // Two pages must be loaded first, or the fall back to ten rows after the tap would not show.
    ASSERT_EQ(page_->items().size(), 15);
    EventGenerator::tap(testing_support::PersonalPageTest::rowCentre(*page_->tableView(), 1));
    settle();
    // Read from the database, so the grey text checked below cannot pass for a mark that never
    // reached the server.
    EXPECT_EQ(query("SELECT isread FROM messages WHERE msg = '" + kSecond.toStdString() + "'"),
              QStringList{"1"});
    EXPECT_EQ(page_->items().size(), 10) << "only the first page after a mark-read";
    EXPECT_EQ(row(1)->title()->textColor(), ui::rgb(170, 170, 170));
    // A message read already is asked to be marked again, and the first page comes again.
    page_->loadMoreData();
    settle();
    EventGenerator::tap(testing_support::PersonalPageTest::rowCentre(*page_->tableView(), 1));
    settle();
    EXPECT_EQ(page_->items().size(), 10);
}

TEST_F(MessageViewControllerTest, DeletingAsksFirstAndRemovesThatMessage) {
    open();
    auto alert = askToDelete(row(1));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "确认删除");
    EXPECT_TRUE(alert->title().isEmpty());
    EXPECT_EQ(alert->buttonTitles(), (std::vector<QString>{"取消", "删除"}));
    // The tag equals the index of the row asked about, here 1.
    EXPECT_EQ(alert->tag(), 1);
    // The index counts in the order of buttonTitles(): 0 is 取消 and 1 is 删除.
    alert->dismissWithClickedButtonIndex(0, false);
    // Time passes before the check, so a deletion sent by mistake would have reached the server by
    // then.
    settle();
    EXPECT_TRUE(serverMessages().contains(kSecond)) << "取消 sends nothing";

    alert = askToDelete(row(1));
    ASSERT_TRUE(alert);
    alert->dismissWithClickedButtonIndex(1, false);
    settle();
    EXPECT_FALSE(serverMessages().contains(kSecond));
    EXPECT_FALSE(texts().contains(kSecond));
    EXPECT_EQ(texts().front(), kFirst);
    EXPECT_EQ(page_->items().size(), 10);  // the first page again, one from the second moved up
}

TEST_F(MessageViewControllerTest, TheConfirmedMessageIsDeletedEvenWhenTheListReloadedMeanwhile) {
    open();
    const auto alert = askToDelete(row(1));  // kSecond
    ASSERT_TRUE(alert);
    // A new message arrives and the list reloads while the confirmation is up: kSecond moves
    // down to row 2, and row 1 is now kFirst.
    sql("INSERT INTO messages (user_id, msg, date, isread) VALUES (1, '新消息', '05-09 08:00', 0)");
    page_->loadNewData();
    settle();
    // Asserted because the rest proves nothing unless the rows really moved: kSecond has to be at
    // 2 and another message at 1.
    ASSERT_EQ(texts().mid(0, 3), (QStringList{"新消息", kFirst, kSecond}));
    alert->dismissWithClickedButtonIndex(1, false);
    settle();
    const QStringList left = serverMessages();
    EXPECT_FALSE(left.contains(kSecond));
    // kFirst now stands in row 1, where the confirmation was asked for. A deletion that went by
    // the row number would have removed it.
    EXPECT_TRUE(left.contains(kFirst));
    EXPECT_TRUE(left.contains("新消息"));
    EXPECT_EQ(texts().mid(0, 2), (QStringList{"新消息", kFirst}));
}

TEST_F(MessageViewControllerTest, RefusalsShowTheirTextAndChangeNothing) {
    open();
    // The message went on the server meanwhile: its deletion is refused.
    const auto alert = askToDelete(row(1));
    ASSERT_TRUE(alert);
    // Deleted behind the page's back: the list still shows the row, and the open confirmation
    // still refers to it.
    sql("DELETE FROM messages WHERE msg = '" + kSecond.toStdString() + "'");
    events_.clear();
    alert->dismissWithClickedButtonIndex(1, false);
    settle();
    EXPECT_EQ(events_, QStringList{"toast 消息不存在"});
    // A refused deletion does not reload the list, so the row stays although the server no longer
    // has it. value(1) gives an empty string for a short list, which fails the comparison instead
    // of crashing.
    EXPECT_EQ(texts().value(1), kSecond);

    // A session that ended: the list keeps its rows.
    QVariantMap record = foundation::UserDefaults::standard()
                             .dictionaryForKey(common::kUserInfoKey)
                             .value_or(QVariantMap());
    // Only the hash is replaced and the rest of the record stays, so the refusal can come from
    // nothing else.
    record["hash"] = "stale";
    foundation::UserDefaults::standard().setObject(record, common::kUserInfoKey);
    events_.clear();
    page_->loadNewData();
    settle();
    EXPECT_EQ(events_, QStringList{"toast 用户hash不匹配"});
    // The refused reload must not empty the list before its answer is known to be good.
    EXPECT_EQ(page_->items().size(), 10);
}

TEST_F(MessageViewControllerTest, AnEmptyListFadesInItsPicture) {
    open(QStringLiteral("13800000004"));
    EXPECT_TRUE(page_->items().isEmpty());
    EXPECT_EQ(page_->tipsView()->displayedImageName(), "zov_none_myxx");
    // With rows in the list the same view has alpha 0, as the first test checks.
    EXPECT_EQ(page_->tipsView()->alpha(), 1);
    EXPECT_TRUE(
        testing_support::keepScreenshot(ui::Compositor::renderScreen(2), "messages-empty-375"));
}

class MessagesAtScreenSize : public MessageViewControllerTest,
                             public ::testing::WithParamInterface<QSizeF> {
  protected:
    QSizeF screenSize() const override { return GetParam(); }
};

TEST_P(MessagesAtScreenSize, RowsKeepTheirDeleteButtonInside) {
    open();
    const auto cell = row(0);
    ASSERT_TRUE(cell);
    // Converted out of the cell, so that the button's right edge can be compared with the width of
    // the screen.
    const QRectF button =
        cell->deleteButton()->convertRectTo(cell->deleteButton()->bounds(), nullptr);
    EXPECT_LE(button.right(), GetParam().width());
    EXPECT_TRUE(testing_support::keepScreenshot(
        ui::Compositor::renderScreen(2),
        QStringLiteral("messages-%1").arg(static_cast<int>(GetParam().width()))));
}

INSTANTIATE_TEST_SUITE_P(Screens, MessagesAtScreenSize,
                         ::testing::Values(QSizeF(320, 568), QSizeF(375, 667), QSizeF(414, 736)));

}  // namespace
