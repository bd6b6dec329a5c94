// The shake page against a scripted server on the virtual clock: one draw at a time (a shake
// while the halves move, while the draw runs or while a win is shown does nothing), a win that
// opens the prize form, a miss that lets the next shake draw at once, the "begin" values, the
// time-out and a page closed while its draw is on its way.

#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "participation/ShakeStatusViewController.h"
#include "participation/ShakeViewController.h"
#include "participation/WinningResultViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

using participation::ShakeViewController;
using testing_support::ScriptedServer;

const std::string kWin = R"({"status":1,"hash":"h2","data":{"begin":1,"prize":1,"secret":"s3cr3t",)"
                         R"("prizeinfo":{"title":"纪念保温杯","thumb":""}}})";
const std::string kMiss =
    R"({"status":1,"hash":"h2","data":{"begin":1,"prize":0,"info":{"noprizethumb":""}}})";

std::string withBegin(int begin) {
    return R"({"status":1,"data":{"begin":)" + std::to_string(begin) + "}}";
}

class ShakePageTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        foundation::UserDefaults::standard().setObject(
            foundation::Dict{{"id", "1"}, {"hash", "h1"}, {"nickname", "泉城小李"}},
            common::kUserInfoKey);
        page_ = std::make_shared<ShakeViewController>(QStringLiteral("7"));
        stack_ = std::make_shared<ui::NavigationController>(page_);
        show(stack_);
        advance(1);
    }

    /// The draw requests the server has seen.
    [[nodiscard]] int draws() const {
        int count = 0;
        for (const auto& request : server_.received()) count += request.path == "/v2/rock";
        return count;
    }

    /// Lets the halves open (the draw goes out) and waits for its answer.
    void drawAnswered() {
        advance(0.5);
        ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
    }

    [[nodiscard]] QString topPage() const {
        return stack_->topViewController() ? stack_->topViewController()->className() : QString();
    }

    std::shared_ptr<ShakeViewController> page_;
    std::shared_ptr<ui::NavigationController> stack_;
    testing_support::RecordingRouter router_{/*pushPages=*/true};  // pages open on the stack
};

TEST_F(ShakePageTest, AShakeWhileTheDrawRunsOrItsWinIsShownDoesNothing) {
    server_.answer("/v2/rock", {200, kWin, "text/html; charset=utf-8", 300});
    window_->shake();
    EXPECT_TRUE(page_->isShakeing());
    window_->shake();  // the halves move
    advance(0.5);
    EXPECT_EQ(page_->drawCount(), 1);
    window_->shake();  // the draw runs
    ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
    EXPECT_TRUE(page_->isPresent());
    window_->shake();  // the answer waits its second
    advance(1.0);
    EXPECT_EQ(page_->resultLabel()->text(), QStringLiteral("纪念保温杯"));
    window_->shake();  // the win is shown
    advance(0.5);
    EXPECT_DOUBLE_EQ(page_->luckDrawView()->alpha(), 1);
    EXPECT_EQ(page_->luckDrawView()->frame(), QRectF(62.5, 667 - 170, 250, 80));
    EXPECT_EQ(topPage(), "ShakeViewController");
    advance(0.5);

    // The prize form opens on its own, with the draw's secret; shaking is possible again.
    EXPECT_EQ(topPage(), "WinningResultViewController");
    const auto form = std::dynamic_pointer_cast<participation::WinningResultViewController>(
        stack_->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->secret(), QStringLiteral("s3cr3t"));
    EXPECT_FALSE(page_->isShakeing());
    EXPECT_FALSE(page_->isPresent());
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(page_->drawCount(), 1);

    // The draw names the lottery, and the user by the session.
    const auto sent = server_.last("/v2/rock");
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.params.find("rockid")->second, "7");
    EXPECT_EQ(sent.params.find("hash")->second, "h1");
    EXPECT_EQ(sent.params.count("nickname"), 0u);
}

TEST_F(ShakePageTest, AMissLetsTheNextShakeDrawAtOnceAndItsPanelTapOpensNothing) {
    server_.answer("/v2/rock", {200, kMiss});
    window_->shake();
    ASSERT_NO_FATAL_FAILURE(drawAnswered());
    advance(1.0);
    EXPECT_FALSE(page_->isShakeing());
    EXPECT_EQ(page_->resultLabel()->text(), QStringLiteral("很遗憾，您未摇中任何奖项，请继续摇"));
    advance(1.0);
    page_->gotoResultView();
    EXPECT_EQ(topPage(), "ShakeViewController");

    window_->shake();
    EXPECT_TRUE(page_->isShakeing());
    ASSERT_NO_FATAL_FAILURE(drawAnswered());
    EXPECT_EQ(draws(), 2);
}

struct BeginCase {
    const char* name;
    int begin;
    const char* toast;       ///< the toast shown, "" for none
    const char* top;         ///< the page on top afterwards
    bool shakingAfterwards;  ///< whether a shake still does nothing
};

class ShakeBeginTest : public ShakePageTest, public ::testing::WithParamInterface<BeginCase> {};

TEST_P(ShakeBeginTest, TheAnswerIsPresentedByItsBegin) {
    const BeginCase& c = GetParam();
    server_.answer("/v2/rock", {200, withBegin(c.begin)});
    window_->shake();
    ASSERT_NO_FATAL_FAILURE(drawAnswered());
    advance(1.0);
    EXPECT_EQ(toasts_.join('|'), QString::fromUtf8(c.toast));
    EXPECT_EQ(topPage(), QString::fromUtf8(c.top));
    EXPECT_EQ(page_->isShakeing(), c.shakingAfterwards);
    EXPECT_FALSE(page_->isPresent());
    EXPECT_DOUBLE_EQ(page_->luckDrawView()->alpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Begins, ShakeBeginTest,
    ::testing::Values(BeginCase{"NotStarted", 0, "活动尚未开始", "ShakeViewController", false},
                      BeginCase{"Over", 2, "", "ShakeStatusViewController", true},
                      // A value the page does not know is taken as not started, not a lock-up.
                      BeginCase{"Unknown", 7, "活动尚未开始", "ShakeViewController", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShakePageTest, ARefusalOrAFailedDrawLetsTheUserShakeAgain) {
    server_.answer("/v2/rock", {200, R"({"status":0,"data":"用户hash不匹配"})"});
    window_->shake();
    ASSERT_NO_FATAL_FAILURE(drawAnswered());
    EXPECT_FALSE(page_->isShakeing());
    EXPECT_TRUE(toasts_.isEmpty());

    // An answer later than the draw's 3 s is a time-out.
    server_.answer("/v2/rock", {200, kWin, "text/html; charset=utf-8", 5000});
    advance(1);
    window_->shake();
    advance(0.5);
    advance(3.1);
    EXPECT_FALSE(page_->isShakeing());
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("当前网络不稳定，请重新摇")});
}

TEST_F(ShakePageTest, ClosingCancelsTheDrawAndTellsTheHeadlineOnceGone) {
    int announced = 0;
    auto& center = foundation::NotificationCenter::defaultCenter();
    const auto observer = center.observe(common::notifications::kAddLuckDraw,
                                         [&](const foundation::Notification&) { ++announced; });
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    root->presentViewController(stack_, false);
    advance(1);
    server_.answer("/v2/rock", {200, withBegin(2), "text/html; charset=utf-8", 200});
    window_->shake();
    advance(0.5);
    EXPECT_EQ(page_->drawCount(), 1);
    page_->back();
    EXPECT_EQ(announced, 0);
    advance(1);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The answer that was on its way reaches nothing: no status page, no toast.
    (void)waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 1);
    advance(2);
    EXPECT_EQ(topPage(), "ShakeViewController");
    EXPECT_TRUE(toasts_.isEmpty());
}

}  // namespace
