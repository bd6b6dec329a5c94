// The lottery's status page (its texts and back action per type, the start time across a New
// Year), the prize form and the verification pages against a scripted server.

#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "participation/NoAuthorizationViewController.h"
#include "participation/ShakeStatusViewController.h"
#include "participation/StartAuthenticationViewController.h"
#include "participation/WinningResultViewController.h"
#include "platform/device/ImagePickerController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace {

using participation::NoAuthorizationViewController;
using participation::ShakeStatusViewController;
using participation::StartAuthenticationViewController;
using participation::WinningResultViewController;
using testing_support::ScriptedServer;

// The texts a view tree shows, depth first, joined by "|".
void collectTexts(const ui::View& view, QStringList& texts) {
    // A hidden view ends the walk for its whole subtree, so a visible label inside a hidden
    // container does not count as shown.
    if (view.isHidden()) return;
    // Empty labels are left out, otherwise the joined text would hold separators with nothing
    // between them.
    if (const auto* label = dynamic_cast<const ui::Label*>(&view);
        label && !label->text().isEmpty())
        texts << label->text();
    if (const auto* text = dynamic_cast<const ui::TextView*>(&view);
        text && !text->text().isEmpty())
        texts << text->text();
    // The title is read through titleLabel() and the walk stops here, so a button adds its title
    // once, even if that label is also among its subviews.
    if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
        if (!button->titleLabel()->text().isEmpty()) texts << button->titleLabel()->text();
        return;
    }
    for (const auto& child : view.subviews()) collectTexts(*child, texts);
}

// The view of an accessibility identifier in a tree, or null.
std::shared_ptr<ui::View> findById(ui::View& view, const QString& id) {
    // Looks only below the given view, never at the view itself, and the first match in
    // depth-first order wins. Hidden views are found too, so a result means that the view exists,
    // not that it can be seen. The check mark test relies on this to ask a hidden picture for its
    // state.
    for (const auto& child : view.subviews()) {
        if (child->accessibilityIdentifier() == id) return child;
        if (auto found = findById(*child, id)) return found;
    }
    return nullptr;
}

// Common ground of the page tests: a signed-in user, a record of all notifications and one
// navigation stack that both showStack() and the router put pages on. The scripted server, the
// toasts and the log checks come from the base class.
class PagesTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        // The session "h1" is what the claims and the verification must send. Answers that carry
        // "h2" let a test tell the old session from the renewed one.
        foundation::UserDefaults::standard().setObject(
            foundation::Dict{{"id", "1"}, {"hash", "h1"}, {"nickname", "泉城小李"}},
            common::kUserInfoKey);
        // The callback takes whatever name arrives and keeps the order, so a test can compare the
        // complete list and notice an extra notification as well as a missing one.
        lifetime_ += foundation::NotificationCenter::defaultCenter().observe(
            QString(), [this](const foundation::Notification& n) { posted_ << n.name; });
    }

    void TearDown() override {
        // The observer holds this fixture and writes to posted_, so it is ended before the base
        // class starts to take things down.
        lifetime_.clear();
        ScriptedPageTest::TearDown();
    }

    /// Shows the pages as one stack, the last on top.
    void showStack(std::vector<std::shared_ptr<ui::ViewController>> pages) {
        // The first page becomes the root, so the list must not be empty. {root, page} gives a
        // stack of two with page on top.
        stack_ = std::make_shared<ui::NavigationController>(pages.front());
        show(stack_);
        // Starts at 1 because the root is already in place. The pushes are not animated, and the
        // second that passes afterwards lets the layout settle.
        for (std::size_t i = 1; i < pages.size(); ++i) stack_->pushViewController(pages[i], false);
        advance(1);
    }

    [[nodiscard]] static QString texts(ui::ViewController& page) {
        QStringList all;
        collectTexts(*page.view(), all);
        return all.join('|');
    }

    // Waits until no request is out, then gives the pages a second to react. A failed ASSERT
    // leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as
    // well.
    void answered() {
        ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
        advance(1);
    }

    std::shared_ptr<ui::NavigationController> stack_;
    QStringList posted_;
    foundation::Lifetime lifetime_;
    testing_support::RecordingRouter router_{/*pushPages=*/true};  // pages open on the stack
};

// --- The lottery's status page ------------------------------------------------------------------

struct StatusCase {
    // Becomes the end of the test's name, so only letters, digits and underscores will do.
    const char* name;
    ShakeStatusViewController::Status status;
    const char* texts;   ///< what the page shows, "|"-joined
    const char* posted;  ///< what its back action posts
    // Whether the root is on top after the back action. The stack holds just the root and the
    // page, so even a plain pop would count as true.
    bool popsToRoot;
};

class StatusPageTest : public PagesTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusPageTest, ShowsTheTextsOfItsStatusAndGoesBackItsWay) {
    const StatusCase& c = GetParam();
    // Built in the system's time zone, the one the expected text is written for, so the test
    // passes in any zone. The single digits in 08:05:09 check the leading zeros. January 1, 2027
    // is a Friday that ISO counts in week 53 of 2026, so a week-based year would print 2026.
    const QString stamp =
        QString::number(QDateTime(QDate(2027, 1, 1), QTime(8, 5, 9), QTimeZone::systemTimeZone())
                            .toSecsSinceEpoch());
    auto root = std::make_shared<ui::ViewController>();
    auto page = std::make_shared<ShakeStatusViewController>(c.status, stamp);
    showStack({root, page});
    EXPECT_EQ(texts(*page), QString::fromUtf8(c.texts));
    page->back();
    advance(1);
    // The list has been kept since SetUp, so this also proves that showing the page posted
    // nothing.
    EXPECT_EQ(posted_.join('|'), QString::fromUtf8(c.posted));
    EXPECT_EQ(stack_->topViewController() == root, c.popsToRoot);
}

// The texts stand in the order of the view tree, so moving a subview changes the expected string.
// The last two cases show the same words and differ only in what the back action posts. The start
// time appears as two texts, where formattedStartTime() gives one string joined by an underscore.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusPageTest,
    ::testing::Values(
        StatusCase{"Finish", ShakeStatusViewController::Status::Claimed,
                   "您的信息已提交成功！|我们的工作人员会及时联系您，\n或请关注Zovelle客户端"
                   "“活动”栏目，\n通知您具体的领奖时间及地点|返 回",
                   "refreshShakeView", true},
        StatusCase{"NoStart", ShakeStatusViewController::Status::NotStarted,
                   "奖品丰厚！请根据提示时间，积极参与活动！|很抱歉|，活动将于以下时间开始|"
                   "2027年01月01日|08 : 05 : 09",
                   "", false},
        StatusCase{"OverBeforeShaking", ShakeStatusViewController::Status::Over,
                   "奖品丰厚！期待您的下次参与！|非常抱歉，|摇奖时间已过", "", false},
        StatusCase{"OverFoundByAShake", ShakeStatusViewController::Status::OverShaken,
                   "奖品丰厚！期待您的下次参与！|非常抱歉，|摇奖时间已过",
                   "backShakeViewToRootView", false}),
    [](const auto& info) { return std::string(info.param.name); });

class FinishPageTest : public PagesTest, public ::testing::WithParamInterface<QSizeF> {
  protected:
    QSizeF screenSize() const override { return GetParam(); }
};

// The claimed page shows its check mark beside the text, except on a 320-point screen where the
// text starts in its place; on every screen the text stays on the screen with each of its three
// lines whole.
TEST_P(FinishPageTest, TheCheckMarkShowsWhereThereIsRoomAndTheTextKeepsItsLinesOnTheScreen) {
    // No start time is needed here: the claimed page does not show one.
    auto page = std::make_shared<ShakeStatusViewController>(
        ShakeStatusViewController::Status::Claimed, QString());
    showStack({std::make_shared<ui::ViewController>(), page});
    const auto picture = findById(*page->view(), QStringLiteral("status.picture"));
    ASSERT_TRUE(picture);
    // Both 320-point screens, 480 and 568 high, must hide the mark, so the width alone decides.
    EXPECT_EQ(picture->isHidden(), GetParam().width() == 320);
    const auto text = std::dynamic_pointer_cast<ui::TextView>(
        findById(*page->view(), QStringLiteral("status.text")));
    ASSERT_TRUE(text);
    // The right edge is taken in screen coordinates. In the text view's own coordinates an offset
    // of its parents would go unnoticed.
    EXPECT_LE(text->convertRectTo(text->bounds(), nullptr).right(), GetParam().width());
    constexpr double kUnbounded = 1e6;
    // Without a width limit the text breaks only at its own two line feeds, which gives the height
    // of exactly three lines.
    const double threeLines = text->sizeThatFits({kUnbounded, kUnbounded}).height();
    // Measured again at the real width. If one line had to wrap there would be four, and the
    // heights would differ.
    EXPECT_EQ(text->sizeThatFits({text->bounds().width(), kUnbounded}).height(), threeLines);
    EXPECT_LE(threeLines, text->bounds().height());
    // A lower bound for the font, so that the fit above cannot be reached by shrinking the text
    // until it is hard to read.
    EXPECT_GE(text->font().pixelSize(), 13);
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2),
                                                QStringLiteral("shake-finish-%1x%2")
                                                    .arg(static_cast<int>(GetParam().width()))
                                                    .arg(static_cast<int>(GetParam().height()))));
}

INSTANTIATE_TEST_SUITE_P(Screens, FinishPageTest,
                         ::testing::Values(QSizeF(320, 480), QSizeF(320, 568), QSizeF(375, 667),
                                           QSizeF(414, 736)),
                         [](const auto& info) {
                             // The height is part of the name because two screens share the width
                             // 320, and test names within a suite must be unique.
                             return std::to_string(static_cast<int>(info.param.width())) + "x" +
                                    std::to_string(static_cast<int>(info.param.height()));
                         });

// Guards against a week-based year in place of the calendar year. Where week 1 is the one that
// holds January 1, December 28, 2026 already counts as 2027; by the ISO rule January 2, 2027 still
// counts as 2026. The dates below cover both directions. The text that is no number is compared
// with the result for "0" and not with a fixed date, because moment 0 reads differently in each
// time zone.
TEST(StartTimeTest, IsTheCalendarDateAlsoAroundNewYear) {
    const auto stamp = [](int y, int m, int d, int h, int min, int s) {
        return QString::number(
            QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::systemTimeZone())
                .toSecsSinceEpoch());
    };
    // The last days of December lie in the next year's first week; the year stays theirs.
    EXPECT_EQ(ShakeStatusViewController::formattedStartTime(stamp(2026, 12, 28, 20, 0, 0)),
              QStringLiteral("2026年12月28日_20 : 00 : 00"));
    // A Tuesday that both week rules put into week 1 of 2025, and also the last second of its
    // year.
    EXPECT_EQ(ShakeStatusViewController::formattedStartTime(stamp(2024, 12, 31, 23, 59, 59)),
              QStringLiteral("2024年12月31日_23 : 59 : 59"));
    // The first days of January that still belong to the week before.
    EXPECT_EQ(ShakeStatusViewController::formattedStartTime(stamp(2027, 1, 2, 0, 0, 5)),
              QStringLiteral("2027年01月02日_00 : 00 : 05"));
    // Past 2038 the seconds still count.
    EXPECT_EQ(ShakeStatusViewController::formattedStartTime(stamp(2040, 6, 1, 12, 30, 0)),
              QStringLiteral("2040年06月01日_12 : 30 : 00"));
    // No number: the moment 0.
    EXPECT_EQ(ShakeStatusViewController::formattedStartTime(QStringLiteral("abc")),
              ShakeStatusViewController::formattedStartTime(QStringLiteral("0")));
}

// --- The prize form ------------------------------------------------------------------------------

TEST_F(PagesTest, ThePrizeFormAsksForEachFieldThenSendsTheClaimUnderTheSession) {
    // The shape of a winning answer as the form receives it. The title inside "prizeinfo" is the
    // one the form must show.
    const foundation::Dict answer{
        {"status", 1},
        {"data", foundation::Dict{{"prize", 1},
                                  {"secret", "s3"},
                                  {"prizeinfo", foundation::Dict{{"title", "纪念保温杯"}}}}}};
    auto root = std::make_shared<ui::ViewController>();
    auto form = std::make_shared<WinningResultViewController>(QStringLiteral("s3"), answer);
    showStack({root, form});
    EXPECT_TRUE(texts(*form).contains(QStringLiteral("纪念保温杯")));

    // Each submit() stops at the first empty field: name, then phone, then address. One more field
    // is filled before each call, so three calls give three different toasts in that order.
    form->submit();
    form->realname()->setText(QStringLiteral("李明"));
    form->submit();
    form->phone()->setText(QStringLiteral("abc"));  // not checked: any text passes
    form->submit();
    EXPECT_EQ(toasts_,
              (QStringList{QStringLiteral("请填写真实姓名"), QStringLiteral("请填写联系电话"),
                           QStringLiteral("请填写邮寄地址")}));
    // All three attempts end before the network.
    EXPECT_TRUE(server_.received().empty());

    // A refusal keeps the texts; a success shows the claimed page.
    form->address()->setText(QStringLiteral("历下区泺源大街 1 号"));
    server_.answer("/v2/rock/save", {200, R"({"status":0,"data":"奖品已领取"})"});
    form->submit();
    ASSERT_NO_FATAL_FAILURE(answered());
    // The person sees a fixed text here, not the server's "data". The three earlier toasts are
    // still in the list, hence last().
    EXPECT_EQ(toasts_.last(), QStringLiteral("信息提交失败，请重新提交"));
    EXPECT_EQ(form->realname()->text(), QStringLiteral("李明"));
    // Replaces the answer scripted for the same path, so the unchanged form can be sent again and
    // now succeeds.
    server_.answer("/v2/rock/save", {200, R"({"status":1,"hash":"h2","data":"提交成功"})"});
    form->submit();
    ASSERT_NO_FATAL_FAILURE(answered());
    EXPECT_EQ(stack_->topViewController()->className(), "ShakeStatusViewController");

    const auto sent = server_.last("/v2/rock/save");
    // Still the old session: "h2" arrives only with the answer to this very request.
    EXPECT_EQ(sent.params.find("hash")->second, "h1");
    EXPECT_EQ(sent.params.find("secret")->second, "s3");
    EXPECT_EQ(sent.params.find("name")->second, "李明");
    EXPECT_EQ(sent.params.find("addr")->second, "历下区泺源大街 1 号");
    // The hash of the answer must end up in the stored user, where the next request finds it. If
    // the entry were gone, the empty dictionary would make the comparison fail instead of crashing
    // the test.
    EXPECT_EQ(foundation::readString(foundation::UserDefaults::standard()
                                         .dictionaryForKey(common::kUserInfoKey)
                                         .value_or(foundation::Dict{}),
                                     "hash"),
              "h2");
}

// One claim at a time: a second tap while the first claim is out sends nothing, so one answer
// decides what the person sees. A lost answer leaves the form ready to send again.
TEST_F(PagesTest, ThePrizeFormSendsOneClaimAtATime) {
    const foundation::Dict answer{
        {"status", 1},
        {"data", foundation::Dict{{"prize", 1},
                                  {"secret", "s4"},
                                  {"prizeinfo", foundation::Dict{{"title", "纪念保温杯"}}}}}};
    auto root = std::make_shared<ui::ViewController>();
    auto form = std::make_shared<WinningResultViewController>(QStringLiteral("s4"), answer);
    showStack({root, form});
    // All three fields are filled first, so that a tap goes straight to sending and the toasts
    // counted below cannot come from the field checks.
    form->realname()->setText(QStringLiteral("李明"));
    form->phone()->setText(QStringLiteral("13800000001"));
    form->address()->setText(QStringLiteral("历下区泺源大街 1 号"));
    const auto button = findById(*form->view(), QStringLiteral("prize.submit"));
    ASSERT_TRUE(button);

    // A server error without JSON counts as a lost answer and leads to the network toast.
    server_.answer("/v2/rock/save", {500, "down"});
    testing_support::EventGenerator::tap(*button);
    ASSERT_NO_FATAL_FAILURE(answered());
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("网络无法连接，请连接后重试")});

    // The second try is slow; the person taps twice more while it is out.
    server_.answer("/v2/rock/save",
                   {200, R"({"status":1,"hash":"h2","data":"提交成功"})", "text/html", 1500});
    testing_support::EventGenerator::tap(*button);
    testing_support::EventGenerator::tap(*button);
    // Called directly after two taps on the button, so the block has to work in submit() itself; a
    // disabled button alone would not be enough.
    form->submit();
    ASSERT_NO_FATAL_FAILURE(answered());
    // The failed first claim plus one of the three later attempts.
    EXPECT_EQ(server_.count("/v2/rock/save"), 2);
    // Still the toast of the lost answer: neither the ignored attempts nor the success adds
    // another.
    EXPECT_EQ(toasts_.size(), 1);
    // Root, form and one status page. A second answer taken into account would have put a fourth
    // page on the stack.
    ASSERT_EQ(stack_->viewControllers().size(), 3U);
    EXPECT_EQ(stack_->topViewController()->className(), "ShakeStatusViewController");
}

// --- Verification -------------------------------------------------------------------------------

struct VerificationCase {
    const char* name;
    std::optional<NoAuthorizationViewController::Status> status;  ///< none: made without one
    const char* picture;
    bool offersTheForm;
};

class VerificationStatusTest : public PagesTest,
                               public ::testing::WithParamInterface<VerificationCase> {};

TEST_P(VerificationStatusTest, ShowsThePictureOfItsStatusAndTheWayToTheFormOnlyWhenNotVerified) {
    const VerificationCase& c = GetParam();
    // Without a status the default constructor is used, and the first case expects the same page
    // from it as from NotVerified.
    auto page = c.status ? std::make_shared<NoAuthorizationViewController>(*c.status)
                         : std::make_shared<NoAuthorizationViewController>();
    showStack({page});
    const auto picture = findById(*page->view(), QStringLiteral("authorization.picture"));
    ASSERT_TRUE(picture);
    // The cast is not checked at run time, so this identifier has to stay on an image view.
    EXPECT_EQ(std::static_pointer_cast<ui::ImageView>(picture)->imageName(),
              QString::fromUtf8(c.picture));
    // The button must not exist at all for the other statuses: findById() would find a hidden one
    // too and fail the check.
    EXPECT_EQ(findById(*page->view(), QStringLiteral("authorization.go")) != nullptr,
              c.offersTheForm);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, VerificationStatusTest,
    ::testing::Values(
        VerificationCase{"Default", std::nullopt, "authentication_sorry", true},
        VerificationCase{"NotVerified", NoAuthorizationViewController::Status::NotVerified,
                         "authentication_sorry", true},
        VerificationCase{"Submitted", NoAuthorizationViewController::Status::Submitted,
                         "authentication_submit_information", false},
        VerificationCase{"UnderReview", NoAuthorizationViewController::Status::UnderReview,
                         "authentication_Auditing", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagesTest, TheFormChecksItsFieldsAndAnUploadAnsweredAsJsonStillCounts) {
    auto status = std::make_shared<NoAuthorizationViewController>();
    showStack({status});
    // Opens the form through the router, which pushes it onto the stack, so the form is then the
    // top page.
    status->authorization();
    advance(1);
    const auto form =
        std::dynamic_pointer_cast<StartAuthenticationViewController>(stack_->topViewController());
    ASSERT_TRUE(form);

    // As in the prize form, each submit() stops at the first thing missing; here the photo comes
    // last, after name and card number.
    form->submit();
    form->realname()->setText(QStringLiteral("李明"));
    form->submit();
    form->cardNumber()->setText(QStringLiteral("370102199001011234"));
    form->submit();
    EXPECT_EQ(toasts_, (QStringList{QStringLiteral("请填写您的真实姓名"),
                                    QStringLiteral("请填写您的身份证号"),
                                    QStringLiteral("请拍摄验证照片")}));

    // Two photos: the second replaces the first.
    device::ImagePickerController picker(device::ImagePickerController::SourceType::Camera);
    // The two pictures differ in size, so the size alone tells later which one was kept and sent.
    QImage first(40, 30, QImage::Format_RGB32);
    first.fill(Qt::red);
    QImage second(64, 48, QImage::Format_RGB32);
    second.fill(Qt::blue);
    // The picker's callback is called by hand; no camera or picker page takes part.
    form->didFinishPickingMedia(picker, {device::PickedMedia::Type::Image, first, {}});
    form->didFinishPickingMedia(picker, {device::PickedMedia::Type::Image, second, {}});
    ASSERT_EQ(form->imageArray().size(), 1u);
    EXPECT_EQ(form->imageArray().front().size(), QSize(64, 48));

    // Drops the three field toasts, so the list can be compared as a whole after the upload.
    toasts_.clear();
    server_.answer(
        "/v2/identity",
        {200, R"({"status":1,"hash":"h2","data":"提交成功，请等待审核"})", "application/json"});
    form->submit();
    // Checked before any waiting: the progress display has to be up as soon as submit() returns.
    EXPECT_TRUE(common::Helper::isHUDShown());
    ASSERT_NO_FATAL_FAILURE(answered());
    EXPECT_FALSE(common::Helper::isHUDShown());
    const auto now =
        std::dynamic_pointer_cast<NoAuthorizationViewController>(stack_->topViewController());
    ASSERT_TRUE(now);
    EXPECT_EQ(now->status(), NoAuthorizationViewController::Status::Submitted);
    // Status page, form and the new status page. The form stays underneath, and the refusal
    // further down goes back to it.
    EXPECT_EQ(stack_->viewControllers().size(), 3u);
    // Unlike the prize form's refusal, the text shown is the server's own "data".
    EXPECT_EQ(toasts_, QStringList{QStringLiteral("提交成功，请等待审核")});

    const auto sent = server_.last("/v2/identity");
    EXPECT_EQ(sent.params.find("hash")->second, "h1");
    int photos = 0;
    QStringList fields;
    // The session travels as a plain parameter, while name, card number and photo are parts of the
    // multipart body. Every part that is not the photo is collected, so an unexpected one would
    // make the comparison fail.
    for (const auto& [key, part] : sent.files) {
        if (key != "filedata") {
            fields << QString::fromStdString(key + "=" + part.content);
            continue;
        }
        ++photos;
        EXPECT_EQ(part.content_type, "image/jpg");
        // Decoding the part proves that it holds a whole picture, and 64 x 48 that it is the
        // second one. JPEG loses detail, so the pixels are not compared.
        EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(part.content)).size(), QSize(64, 48));
    }
    // Sorted so that the order of the parts in the body does not matter.
    fields.sort();
    EXPECT_EQ(fields, (QStringList{QStringLiteral("idcode=370102199001011234"),
                                   QStringLiteral("name=李明")}));
    EXPECT_EQ(photos, 1);
    // Neither the number nor the name reaches the log.
    EXPECT_FALSE(logged(QStringLiteral("370102199001011234")));
    EXPECT_FALSE(logged(QStringLiteral("李明")));

    // A refusal shows the server's text as it comes, an empty one too, and keeps the form.
    stack_->popViewControllerAnimated(false);
    advance(1);
    // Must be the same form object, because the next submit() uses the name, number and photo it
    // still holds.
    ASSERT_EQ(stack_->topViewController(), form);
    toasts_.clear();
    server_.answer("/v2/identity", {200, R"({"status":0,"data":""})", "application/json"});
    // Nothing is filled in again. Had the success cleared the form, this call would end in a field
    // toast and send nothing.
    form->submit();
    ASSERT_NO_FATAL_FAILURE(answered());
    EXPECT_FALSE(common::Helper::isHUDShown());
    // A list with one empty string, not an empty list: the toast was requested exactly once.
    EXPECT_EQ(toasts_, QStringList{QString()});
    EXPECT_EQ(stack_->topViewController(), form);
}

}  // namespace
