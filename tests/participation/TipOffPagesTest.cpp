// The tip-off pages against a scripted server: the list's paging after a failed or empty page,
// a deletion confirmed before a reload, the do-not-remind box, the form's checks, its photo row
// reached after typing on the smallest screen, its upload of camera-sized photos, and a failed
// send that says so and is retried under the same id.

#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "participation/AlertView.h"
#include "participation/BreakNewsTopViewController.h"
#include "participation/BreakNewsViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/NavigationController.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace foundation;
using participation::BreakNewsTopViewController;
using participation::BreakNewsViewController;
using testing_support::ScriptedServer;

namespace {

// Builds the server's list answer for the given ids, one row each and in the order given, so a
// test can script a page by its ids alone: page({27, 26}) gives two rows titled 爆料27 and 爆料26. An
// empty vector gives "data":[], a successful answer with no rows, which is how the tests script an
// empty page.
std::string page(const std::vector<int>& ids) {
    std::string rows;
    for (int id : ids) {
        // The comma goes before a row rather than after it, so the array has no trailing comma and
        // stays valid JSON.
        if (!rows.empty()) rows += ",";
        rows += R"({"id":")" + std::to_string(id) + R"(","title":"爆料)" + std::to_string(id) +
                R"(","date":"2026-12-01","click":"3","imgs":[],"status":0})";
    }
    return R"({"status":1,"hash":"h1","data":[)" + rows + "]}";
}

// Reduces the list's items to their ids in row order, so that a single comparison checks which
// tip-offs are there, how many, and in what order.
QStringList ids(const Array& items) {
    QStringList list;
    for (const QVariant& item : items) list << readString(item.toMap(), "id");
    return list;
}

// Nanoseconds the calling thread has waited for a processor while ready to run (the kernel's
// run-queue wait; 0 where the kernel does not tell).
qint64 runQueueWaitNs() {
    // "thread-self" resolves to the thread that opens the file, so this has to be called on the
    // thread being measured. The value is a running total; callers take the difference of two
    // readings.
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    // The second of the space-separated fields is the wait. With fewer fields the result is 0, and
    // subtracting it then leaves a measured time as it was.
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

// Puts each test in the same state: a signed-in user with session hash h1, no stored choice for
// the alert, and two observers that turn notifications into values a test can compare. shown_
// counts the requests to show the alert, and gestureValues_ keeps the posted gesture values in
// order.
class TipOffPagesTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        UserDefaults::standard().setObject(Dict{{"id", "1"}, {"hash", "h1"}}, "UserInfo");
        // Overwrites what an earlier test may have stored. With the do-not-remind choice in place
        // a successful send shows a toast instead of the alert, and tests that wait for shown_
        // would run into their time limit.
        UserDefaults::standard().setObject(QString(), participation::kAlertStatusKey);
        // The observers capture this, so their subscriptions are kept as members next to the
        // values they change.
        alerts_ = NotificationCenter::defaultCenter().observe(
            common::notifications::kShowBreakNewsAlert, [this](const Notification&) { ++shown_; });
        gestures_ = NotificationCenter::defaultCenter().observe(
            common::notifications::kIsGesture,
            [this](const Notification& n) { gestureValues_ << n.object.toString(); });
    }
    void TearDown() override {
        // Closing a tip-off alert posts a gesture notification, so alerts left up are closed
        // first, while the observers and the page set-up of the base class are still there.
        closeAlerts();
        ScriptedPageTest::TearDown();
    }

    // Waits until the server has seen a request for the path whose raw query contains the given
    // text. It searches all requests received so far and matches a part of the query, so an
    // earlier request counts too, and "page=2" would also match "page=20".
    bool received(const std::string& path, const std::string& query) {
        return waitFor([&] {
            // The copy gives begin() and end() the same container.
            const auto all = server_.received();
            return std::any_of(all.begin(), all.end(), [&](const auto& r) {
                return r.path == path && r.rawQuery.find(query) != std::string::npos;
            });
        });
    }

    QStringList gestureValues_;
    int shown_ = 0;
    Subscription alerts_;
    Subscription gestures_;
};

// After a first page of three rows, the second page is asked for three times: it fails, then comes
// empty, then brings two rows. The page number may advance only on rows received, so all three
// requests have to say page=2. Had it moved on each time, they would say 2, 3 and 4.
TEST_F(TipOffPagesTest, APageThatFailsOrComesEmptyIsAskedForAgainNotPassedOver) {
    server_.answer("/v2/clue/list", {200, page({30, 29, 28})});
    auto list = std::make_shared<BreakNewsTopViewController>();
    show(list);
    ASSERT_TRUE(waitFor([&] { return list->items().size() == 3; }));

    server_.answer("/v2/clue/list", {500, "down"});
    list->loadMoreData();
    // Both waits come before the next answer is scripted: the request has arrived and its failure
    // has been dealt with, so the new answer cannot be taken for this request.
    ASSERT_TRUE(received("/v2/clue/list", "page=2"));
    ASSERT_TRUE(waitFor([&] { return !list->isLoading(); }));
    server_.answer("/v2/clue/list", {200, page({})});
    list->loadMoreData();
    // An empty page leaves the item count at 3, so there is nothing to see in the list. The wait
    // goes by the request count instead: the first page, the failed one and this one.
    ASSERT_TRUE(waitFor([&] { return server_.received().size() == 3 && !list->isLoading(); }));
    server_.answer("/v2/clue/list", {200, page({27, 26})});
    list->loadMoreData();
    ASSERT_TRUE(waitFor([&] { return list->items().size() == 5; }));
    std::vector<std::string> pages;
    for (const auto& r : server_.received()) pages.push_back(r.rawQuery);
    ASSERT_EQ(pages.size(), 4u);
    // Index 0 is the first page, loaded when the list was shown; 1 to 3 are the failed, the empty
    // and the successful request.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_NE(pages[i].find("page=2"), std::string::npos) << pages[i];
    EXPECT_EQ(ids(list->items()), QStringList({"30", "29", "28", "27", "26"}));
}

// Runs the button through its three outcomes: without a hash the login opens and the server is not
// asked; with a hash the server is asked, and its answer decides between the form and the login.
// The router records the calls, so their order is checked as well.
TEST_F(TipOffPagesTest, TheReportButtonOpensTheFormOnlyForAConfirmedSession) {
    testing_support::RecordingRouter router;
    router.checksWithServer = true;
    const struct {
        const char* hash;
        const char* checkhash;  // nullptr: not asked
        QStringList calls;
    } cases[] = {
        {"", nullptr, {"loginPreview"}},
        {"h1", R"({"status":1,"hash":"h2","data":{}})", {"loginGate", "presentModally 0"}},
        {"h1", R"({"status":0,"data":"用户hash不匹配"})", {"loginGate", "loginPreview"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls.join(' ').toStdString());
        UserDefaults::standard().setObject(Dict{{"id", "1"}, {"hash", c.hash}}, "UserInfo");
        // The server's count runs on over the cases, so each case compares with the count before
        // it: one more where an answer is scripted, the same where it is not.
        const int asked = server_.count("/v2/user/checkhash");
        if (c.checkhash) server_.answer("/v2/user/checkhash", {200, c.checkhash});
        // One router serves all cases, and what the previous case recorded must not count towards
        // this one.
        router.calls.clear();
        auto list = std::make_shared<BreakNewsTopViewController>();
        list->baoliao();
        EXPECT_TRUE(waitFor([&] { return router.calls.size() == c.calls.size(); }));
        EXPECT_EQ(router.calls, c.calls);
        EXPECT_EQ(server_.count("/v2/user/checkhash"), asked + (c.checkhash ? 1 : 0));
        // The second case shows the difference: the server answers with h2, yet the stored hash
        // has to stay h1.
        EXPECT_EQ(UserDefaults::standard().dictionaryForKey("UserInfo")->value("hash"), c.hash)
            << "the check's hash is not stored";
    }
}

// The row is chosen before the reload and the deletion confirmed after it. Row 1 holds tip-off 2
// at first and tip-off 3 once 4 has come in front, so a deletion that looked the row up again
// would send id=3 and leave 4, 2, 1 instead of 4, 3, 1.
TEST_F(TipOffPagesTest, ADeletionConfirmedBeforeAReloadDeletesTheTipOffAskedAbout) {
    server_.answer("/v2/clue/my", {200, page({3, 2, 1})});
    auto list =
        std::make_shared<BreakNewsTopViewController>(BreakNewsTopViewController::Kind::Mine);
    show(list);
    ASSERT_TRUE(waitFor([&] { return list->items().size() == 3; }));
    list->deleteMyBreak(1);  // tip-off 2
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), QStringLiteral("确认删除"));
    // A reload puts a new tip-off in front while the confirmation is up.
    server_.answer("/v2/clue/my", {200, page({4, 3, 2, 1})});
    list->loadNewData();
    ASSERT_TRUE(waitFor([&] { return list->items().size() == 4; }));
    server_.answer("/v2/clue", {200, R"({"status":1,"hash":"h1","data":""})"});
    // Index 1 confirms the deletion; index 0, used further down, is "取消".
    ui::AlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(1, false);
    // The count falls from 4 to 3 once the deletion has been answered, so the request and the
    // remaining rows can be read after this wait.
    ASSERT_TRUE(waitFor([&] { return list->items().size() == 3; }));
    EXPECT_NE(server_.last("/v2/clue").rawQuery.find("id=2"), std::string::npos);
    EXPECT_EQ(ids(list->items()), QStringList({"4", "3", "1"}));

    // "取消" sends nothing. Each confirmation is tagged with its row.
    list->deleteMyBreak(0);
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts().front()->tag(), 0);
    ui::AlertView::visibleAlerts().front()->dismissWithClickedButtonIndex(0, false);
    advance(1);
    EXPECT_EQ(ids(list->items()), QStringList({"4", "3", "1"}));
}

// Follows the two things the alert changes outside itself. Showing it posts "0" and closing it
// posts "1" for the gesture; each tap on the box is stored at once, so the value can be read while
// the alert is still up.
TEST_F(TipOffPagesTest, TheBoxWritesAlertStatusAtOnceAndClosingGivesTheGestureBack) {
    auto list = std::make_shared<BreakNewsTopViewController>();
    server_.answer("/v2/clue/list", {200, page({})});
    show(list);
    // Posting the notification brings the alert up without sending a tip-off first.
    NotificationCenter::defaultCenter().post(common::notifications::kShowBreakNewsAlert, {});
    const auto visible = ui::AlertView::visibleAlerts();
    ASSERT_EQ(visible.size(), 1u);
    // visibleAlerts() hands out the general alert type; the check box belongs to the participation
    // one, hence the cast and the null check before it is used.
    auto* alert = dynamic_cast<participation::AlertView*>(visible.front().get());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(gestureValues_, QStringList{"0"});
    EXPECT_FALSE(alert->checkBox()->isSelected());
    alert->checkBox()->sendActionsForControlEvents(ui::Control::TouchUpInside);
    EXPECT_EQ(UserDefaults::standard().stringForKey("AlertStatus"), "show");
    alert->checkBox()->sendActionsForControlEvents(ui::Control::TouchUpInside);
    EXPECT_EQ(UserDefaults::standard().stringForKey("AlertStatus"), "");
    // The third tap leaves the box ticked, so the last check can show that closing the alert keeps
    // the stored choice.
    alert->checkBox()->sendActionsForControlEvents(ui::Control::TouchUpInside);
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(gestureValues_, QStringList({"0", "1"}));
    EXPECT_EQ(UserDefaults::standard().stringForKey("AlertStatus"), "show");
}

// Each case is given a form of its own and leaves a different first obstacle, which shows the
// order of the checks: name, phone, city, text. An empty message means the form may be sent.
TEST_F(TipOffPagesTest, FormChecksItsFieldsInOrder) {
    struct Case {
        const char* name;
        const char* phone;
        bool city;
        const char* text;
        const char* message;
    };
    // The cases also mark how far each check goes. A single space passes as a name and as a text.
    // Phones of 10 and 12 characters are refused, while the eleven letters "abcdefghijk" pass and
    // the form goes on to complain about the city, so it is the length that counts here.
    const Case cases[] = {
        {"", "", false, "", "请输入您的真实姓名以方便我们联系"},
        {" ", "", true, "x", "请输入手机号以方便我们联系"},
        {"王", "1380000000", true, "x", "手机号码不正确，请重新输入"},
        {"王", "138000000012", true, "x", "手机号码不正确，请重新输入"},
        {"王", "abcdefghijk", false, "x", "请选择地点以方便我们联系"},
        {"王", "13800000001", true, "", "请输入爆料内容以方便我们核实"},
        {"王", "13800000001", true, " ", ""},
    };
    for (const Case& c : cases) {
        auto form = std::make_shared<BreakNewsViewController>();
        show(form);
        form->name()->setText(QString::fromUtf8(c.name));
        form->phone()->setText(QString::fromUtf8(c.phone));
        // "选择城市" is the label's text while no city is chosen, and the form takes it as a missing
        // place.
        form->loctionName()->setText(c.city ? QStringLiteral("青岛") : QStringLiteral("选择城市"));
        form->contentText()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(form->validationMessage(), QString::fromUtf8(c.message)) << c.phone << c.text;
    }
}

// A send whose answer never comes says so and keeps the form; sending again carries the same
// request id (the server keeps one tip-off per id), and changed content a new one.
TEST_F(TipOffPagesTest, AFailedSendSaysSoAndItsRetryCarriesTheSameRequestId) {
    auto form = std::make_shared<BreakNewsViewController>();
    show(form);
    form->name()->setText("王先生");
    form->phone()->setText("13800000001");
    form->loctionName()->setText("济南");
    form->contentText()->setText("路口信号灯故障");
    // Reads the id from the last request sent to the server. A request without the field gives an
    // empty string, which the length check after the loop turns into a failure; comparing two
    // empty ids would not notice it.
    const auto requestId = [&] {
        const auto params = server_.last("/v2/clue").params;
        const auto found = params.find("requestid");
        return found == params.end() ? std::string() : found->second;
    };
    // Two ways for a send to fail: an HTTP error status, and a status of 200 whose body is not the
    // JSON the page expects. Both have to end in the same toast.
    const struct {
        const char* what;
        ScriptedServer::Answer answer;
    } failures[] = {
        {"HTTP 500", {500, "Internal Server Error"}},
        {"not an envelope", {200, "<html>服务暂时不可用</html>"}},
    };
    std::string first;
    for (const auto& failure : failures) {
        toasts_.clear();
        server_.answer("/v2/clue", failure.answer);
        // Comparing with the count before the tap shows that one publish() sends one request: the
        // retry is the user's and not the form's own.
        const int before = server_.count("/v2/clue");
        form->publish();
        ASSERT_TRUE(waitFor([&] { return !form->isUploading(); }, 30)) << failure.what;
        EXPECT_EQ(server_.count("/v2/clue"), before + 1) << failure.what;
        EXPECT_EQ(toasts_, QStringList{"爆料提交失败，请重新提交"}) << failure.what;
        EXPECT_EQ(form->contentText()->text(), "路口信号灯故障") << failure.what;
        // The first failure sets the id that the second send, with unchanged content, has to
        // repeat.
        if (first.empty()) first = requestId();
        EXPECT_EQ(requestId(), first) << failure.what;
    }
    EXPECT_GE(first.size(), 16u);

    // The content changed: another tip-off, with an id of its own, which this time is stored.
    server_.answer("/v2/clue", {200, R"({"status":1,"hash":"h2","data":"爆料成功"})"});
    form->contentText()->setText("路口信号灯故障，已有交警疏导");
    form->publish();
    // A count of exactly 1 also shows that neither of the failed sends asked for the alert.
    ASSERT_TRUE(waitFor([&] { return shown_ == 1; }, 30));
    EXPECT_NE(requestId(), first);
    EXPECT_FALSE(requestId().empty());
}

// The same fixture on a small screen, with helpers that find a view by its identifier and tell
// whether a finger would reach it, which a frame alone does not show when the keyboard lies over
// the view.
class SmallScreenFormTest : public TipOffPagesTest {
  protected:
    QSizeF screenSize() const override { return {320, 568}; }

    // The view of an accessibility identifier in a tree, or null.
    static std::shared_ptr<ui::View> findById(ui::View& view, const QString& id) {
        // Searches depth first through the views below the given one; the given view itself is not
        // compared. The first match wins.
        for (const auto& child : view.subviews()) {
            if (child->accessibilityIdentifier() == id) return child;
            if (auto found = findById(*child, id)) return found;
        }
        return nullptr;
    }

    // Whether a finger at the centre of a view touches that view (or a view inside it).
    static bool reaches(const ui::View& view) {
        // The centre is converted to screen coordinates, the window at that point is looked up,
        // and the point is converted back into that window. Going by the window matters because
        // the keyboard has one of its own: where it covers the view, the touch ends there.
        const QPointF point = view.convertPointTo(view.bounds().center(), nullptr);
        ui::Window* window = ui::Window::windowAt(point);
        ui::View* touched =
            window ? window->hitTest(window->convertPointFrom(point, nullptr)) : nullptr;
        // The hit test gives the innermost view, such as a label inside a button, so the walk goes
        // up through the superviews. Without a window or a touched view the loop does not run and
        // the answer is false.
        for (; touched != nullptr; touched = touched->superview()) {
            if (touched == &view) return true;
        }
        return false;
    }
};

// On a 320 x 568 screen the keyboard for the text covers the photo row. A person puts it away
// with the "完成" over it or with a tap beside the rows; the row is then where it was, in reach.
TEST_F(SmallScreenFormTest, PhotoRowIsReachedAfterTypingTheText) {
    ui::KeyboardManager::shared().setEnabled(true);
    ui::KeyboardManager::shared().setEnableAutoToolbar(true);
    auto form = std::make_shared<BreakNewsViewController>();
    show(std::make_shared<ui::NavigationController>(form));
    advance(1);
    const auto album = findById(*form->view(), QStringLiteral("album"));
    ASSERT_TRUE(album);
    // Taken in screen coordinates before any typing, as the place the row has to return to after
    // each way of closing the keyboard.
    const QRectF albumFrame = album->convertRectTo(album->bounds(), nullptr);
    ASSERT_TRUE(reaches(*album));

    // Both ways run on the same form, the second starting from where the first ended. The text
    // therefore holds the typed words twice at the end, which shows that closing the keyboard
    // loses nothing.
    for (const char* way : {"done", "beside"}) {
        SCOPED_TRACE(way);
        testing_support::EventGenerator::tap(*form->contentText());
        ASSERT_TRUE(ui::Keyboard::shared().typeText(QStringLiteral("井盖缺失")));
        advance(1);
        ASSERT_TRUE(ui::Keyboard::shared().isVisible());
        EXPECT_FALSE(reaches(*album)) << "the keyboard covers the photo row";
        if (std::string(way) == "done") {
            // The key is taken by its position in the toolbar; the identifier check stops the test
            // if another view comes first, rather than tapping the wrong one.
            const auto done = ui::KeyboardManager::shared().toolbar()->subviews().front();
            ASSERT_EQ(done->accessibilityIdentifier(), QStringLiteral("key-done"));
            // The tap aims at the key's centre, so any pending layout of the keyboard window is
            // settled first.
            ui::Keyboard::shared().window()->layoutIfNeeded();
            testing_support::EventGenerator::tap(*done);
        } else {
            // The grey margin left of the rows, above the keyboard.
            testing_support::EventGenerator::tap(QPointF(10, 200));
        }
        advance(1);
        EXPECT_FALSE(ui::Keyboard::shared().isVisible());
        EXPECT_EQ(album->convertRectTo(album->bounds(), nullptr), albumFrame);
        EXPECT_TRUE(reaches(*album));
    }
    EXPECT_EQ(form->contentText()->text(), QStringLiteral("井盖缺失井盖缺失"));
}

// With the keyboard up for the text on a 320 x 568 screen, the rows move up clear of it while
// the bar stays: its title, close and "提交" are where they were, and the buttons answer a finger.
TEST_F(SmallScreenFormTest, TheBarStaysWhileTheTextRisesOverTheKeyboard) {
    ui::KeyboardManager::shared().setEnabled(true);
    ui::KeyboardManager::shared().setEnableAutoToolbar(true);
    auto form = std::make_shared<BreakNewsViewController>();
    auto stack = std::make_shared<ui::NavigationController>(form);
    show(stack);
    advance(1);
    const auto onScreen = [](const ui::View& view) {
        return view.convertRectTo(view.bounds(), nullptr);
    };
    const auto& item = form->navigationItem();
    // The lines below take the first left and right item without checking, so the test stops here
    // if one is missing.
    ASSERT_TRUE(item.titleView && !item.leftItems.empty() && !item.rightItems.empty());
    const std::vector<std::shared_ptr<ui::View>> barViews = {item.titleView, item.leftItems[0],
                                                             item.rightItems[0]};
    std::vector<QRectF> barFrames;
    for (const auto& view : barViews) barFrames.push_back(onScreen(*view));
    const QRectF textBefore = onScreen(*form->contentText());

    testing_support::EventGenerator::tap(*form->contentText());
    ASSERT_TRUE(ui::Keyboard::shared().typeText(QStringLiteral("路灯不亮")));
    advance(1);
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    // The toolbar sits on top of the keyboard, so the space left for the rows ends at the
    // toolbar's upper edge, not at the keyboard's.
    const double keyboardTop =
        ui::Keyboard::shared().frame().top() - ui::KeyboardManager::kToolbarHeight;
    const QRectF text = onScreen(*form->contentText());
    // Together the three checks put the text between the bar, which ends at 64, and the toolbar,
    // and show that it got there by moving up.
    EXPECT_LT(text.top(), textBefore.top()) << "the rows move up";
    EXPECT_LE(text.bottom(), keyboardTop);
    EXPECT_GE(text.top(), onScreen(stack->navigationBar()).bottom()) << "and not under the bar";
    EXPECT_EQ(onScreen(stack->navigationBar()), QRectF(0, 0, 320, 64));
    for (std::size_t k = 0; k < barViews.size(); ++k) {
        EXPECT_EQ(onScreen(*barViews[k]), barFrames[k]) << k;
        // Index 0 is the title, which has to keep its place but need not answer a touch.
        if (k > 0) {
            EXPECT_TRUE(reaches(*barViews[k])) << k;  // the buttons
        }
    }

    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2),
                                                QStringLiteral("tipoff-form-keyboard-320")));

    // "提交" answers while the keyboard is up: the form checks its fields.
    testing_support::EventGenerator::tap(*item.rightItems[0]);
    // The text is filled in but the name is empty, and the name is the first field checked, so its
    // message is the one that proves the tap arrived.
    EXPECT_EQ(toasts_.last(), QStringLiteral("请输入您的真实姓名以方便我们联系"));
    ui::Keyboard::shared().window()->layoutIfNeeded();
    form->contentText()->resignFirstResponder();
    advance(1);
    // Once the keyboard is gone the rows have to be back exactly where they were, not merely near
    // it.
    EXPECT_EQ(onScreen(*form->contentText()), textBefore);
}

// Follows photos from the form to the multipart request. Each photo has a single colour of its
// own, so the test can tell from the received images which were sent and in what order.
TEST_F(TipOffPagesTest, UploadOfCameraPhotosSendsTheKeptOnesInOrder) {
    server_.answer("/v2/clue", {200, R"({"status":1,"hash":"h2","data":"爆料成功"})"});
    auto form = std::make_shared<BreakNewsViewController>();
    show(form);
    const auto add = [&](const QColor& colour) {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(colour);
        form->addPhoto(photo);
    };
    for (const QColor& colour : {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200)})
        add(colour);
    advance(1);
    // The second photo goes and another comes: the first, third and fourth are sent, in order.
    form->unitView()->unitList()[1]->deleteButton()->sendActionsForControlEvents(
        ui::Control::TouchUpInside);
    advance(1);
    ASSERT_EQ(form->imagesArray().size(), 2u);
    add(QColor(200, 200, 40));
    advance(1);
    ASSERT_EQ(form->imagesArray().size(), 3u);
    form->name()->setText("王先生");
    form->phone()->setText("13800000001");
    form->loctionName()->setText("济南");
    // "&" and "+" have a meaning of their own in URL-encoded forms; the body has to arrive with
    // both unchanged.
    form->contentText()->setText("路口信号灯故障 & 拥堵+");
    form->publish();
    ASSERT_TRUE(waitFor([&] { return shown_ == 1; }, 30));

    const auto request = server_.last("/v2/clue");
    EXPECT_EQ(request.method, "POST");
    EXPECT_NE(request.rawQuery.find("hash=h1"), std::string::npos);
    std::vector<QColor> sent;
    std::map<std::string, std::string> fields;
    // The request's files hold all parts of the multipart body, text fields included. The photos
    // share the name "filedata[]", so they are collected in order of arrival, and everything else
    // is kept by name.
    for (const auto& [name, part] : request.files) {
        if (name != "filedata[]") {
            fields[name] = part.content;
            continue;
        }
        EXPECT_EQ(part.content_type, "image/jpg");
        const QImage image = QImage::fromData(QByteArray::fromStdString(part.content));
        ASSERT_FALSE(image.isNull());
        // The photos have to arrive in their full size, not scaled down.
        EXPECT_EQ(image.size(), QSize(4000, 3000));
        sent.push_back(image.pixelColor(2000, 1500));
    }
    ASSERT_EQ(sent.size(), 3u);
    // JPEG does not keep colours exactly, hence limits instead of equal values. Low green tells
    // the red photo from the yellow one, and the deleted green photo, with a blue of 40, would
    // fail the check on the second image.
    EXPECT_GT(sent[0].red(), 150);
    EXPECT_LT(sent[0].green(), 100);
    EXPECT_GT(sent[1].blue(), 150);
    EXPECT_GT(sent[2].green(), 150);
    EXPECT_GT(sent[2].red(), 150);
    // A field that was not sent reads as an empty string, so the comparison fails with the
    // expected text in its message.
    auto field = [&](const std::string& key) { return fields[key]; };
    EXPECT_EQ(field("body"), "路口信号灯故障 & 拥堵+");
    EXPECT_EQ(field("location"), "济南");
    EXPECT_EQ(field("nickname"), "王先生");
    EXPECT_EQ(field("phone"), "13800000001");
    // A successful send replaces the stored h1 with the hash of its answer, unlike the session
    // check behind the report button, which leaves the stored one alone.
    EXPECT_EQ(readString(UserDefaults::standard().objectForKey("UserInfo").toMap(), "hash"), "h2");

    // With the box ticked the answer's text is shown instead of the alert.
    UserDefaults::standard().setObject(participation::kAlertStatusShow, "AlertStatus");
    auto again = std::make_shared<BreakNewsViewController>();
    show(again);
    again->name()->setText("王");
    again->phone()->setText("13800000001");
    again->loctionName()->setText("济南");
    again->contentText()->setText("x");
    again->publish();
    ASSERT_TRUE(waitFor([&] { return toasts_.contains("爆料成功"); }, 30));
    // Still 1 from the first send: the second one was announced by the toast alone.
    EXPECT_EQ(shown_, 1);
}

// The main thread while the tip-off form takes and sends camera-sized photos, run by hand:
//   build/tests/test_participation --gtest_also_run_disabled_tests
//   --gtest_filter='*CameraPhotosAddedAndSentBench*'
// Three 4000 x 3000 photos are added, then sent against a scripted server, five rounds. Printed
// per round: the longest a photo's adding kept the main thread, and the longest the main thread
// was kept from its events between the tap on "提交" and the answer (goal: under 50 ms each). On
// a busy machine a gap between two ticks also holds the time the thread waited for a processor,
// ready to run: that is not the page's doing and is taken off.
TEST_F(TipOffPagesTest, DISABLED_CameraPhotosAddedAndSentBench) {
    // The answer returns the same hash h1, so the rounds all send with the same session.
    server_.answer("/v2/clue", {200, R"({"status":1,"hash":"h1","data":"爆料成功"})"});
    constexpr int kRounds = 5;
    std::vector<double> adds;
    std::vector<double> blocks;
    for (int round = 0; round < kRounds; ++round) {
        auto form = std::make_shared<BreakNewsViewController>();
        show(form);
        double slowestAdd = 0;
        for (const QColor& colour :
             {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200)}) {
            QImage photo(4000, 3000, QImage::Format_RGB32);
            photo.fill(colour);
            // The wait is read before and after the call, and the difference is taken off the
            // elapsed time: 60 ms on the clock with 15 ms spent waiting for a processor count as
            // 45 ms.
            const qint64 waitedBefore = runQueueWaitNs();
            QElapsedTimer timer;
            timer.start();
            form->addPhoto(photo);
            slowestAdd = std::max(slowestAdd,
                                  (timer.nsecsElapsed() - (runQueueWaitNs() - waitedBefore)) / 1e6);
        }
        advance(1);
        form->name()->setText("王先生");
        form->phone()->setText("13800000001");
        form->loctionName()->setText("济南");
        form->contentText()->setText("路口信号灯故障");

        QElapsedTimer clock;
        double longest = 0;
        qint64 last = 0;
        qint64 lastWaited = 0;
        // Declared after the values its handler refers to, so it is destroyed before them, also
        // when a failed ASSERT leaves the test in mid-round.
        QTimer probe;
        probe.setInterval(1);
        // The timer can fire only when the main thread gets back to its events, so the gap between
        // two ticks shows how long the thread was held. An undisturbed gap is about the 1 ms
        // interval, which is part of the figure.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 waited = runQueueWaitNs();
            longest = std::max(longest, ((now - last) - (waited - lastWaited)) / 1e6);
            last = now;
            lastWaited = waited;
        });
        clock.start();
        probe.start();
        const qint64 waitedBefore = runQueueWaitNs();
        QElapsedTimer tap;
        tap.start();
        // shown_ runs on over the rounds, so the wait below looks for a rise above this value.
        const int before = shown_;
        form->publish();
        // publish() runs before the event loop can deliver a tick, so its own time is measured
        // directly here.
        const double publishMs = (tap.nsecsElapsed() - (runQueueWaitNs() - waitedBefore)) / 1e6;
        // The probe's starting point moves to the end of publish(). Otherwise the first tick would
        // measure from the start of the clock and count publish() a second time.
        last = clock.nsecsElapsed();
        lastWaited = runQueueWaitNs();
        ASSERT_TRUE(waitFor([&] { return shown_ > before; }, 30));
        probe.stop();
        // Each round ends with an alert up; it is closed so that the next form does not start
        // beneath it.
        closeAlerts();
        adds.push_back(slowestAdd);
        // The round's block is the longer of the call itself and the longest gap after it, not
        // their sum, because the thread gets back to its events between the two.
        blocks.push_back(std::max(longest, publishMs));
        std::printf(
            "round %d: adding a photo %.1f ms at most; longest main-thread block from the "
            "tap to the answer %.1f ms\n",
            round + 1, adds.back(), blocks.back());
    }
    // Sorting makes back() the worst round and index kRounds / 2 the median: with five rounds that
    // is index 2, with two rounds on either side.
    std::sort(adds.begin(), adds.end());
    std::sort(blocks.begin(), blocks.end());
    std::printf(
        "[ tip-off upload, %d rounds: photo add median %.1f ms, worst %.1f ms; main-thread "
        "block median %.1f ms, worst %.1f ms (goal under 50 ms) ]\n",
        kRounds, adds[kRounds / 2], adds.back(), blocks[kRounds / 2], blocks.back());
    // The worst round has to meet the goal, not the median, so a single slow round fails the
    // bench.
    EXPECT_LT(adds.back(), 50.0);
    EXPECT_LT(blocks.back(), 50.0);
}

}  // namespace
