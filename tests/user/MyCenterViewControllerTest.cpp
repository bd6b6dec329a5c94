// The "me" tab: its rows and the header's buttons lead to their routes, the header shows the
// stored user in each state, the unread dot follows the server, pulling the table down
// stretches the header, and the round avatar loads, keeps and drops pictures as it should.

#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/Toast.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "user/MEExpandableHeaderView/MEExpandableHeaderView.h"
#include "user/MyCenterViewController.h"
#include "user/PAImageView.h"

#include <QBuffer>

using foundation::Dict;
using testing_support::EventGenerator;
using testing_support::ScriptedServer;

namespace {

// Encodes a 64 x 64 picture of one colour in memory. One colour means any pixel can stand for the
// whole picture. The bytes are PNG unless a format is named, so the body served for c.gif is PNG
// too: only its path and content type say GIF.
std::string picture(const QColor& colour, const char* format = "PNG") {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// Depth first, the view itself before its children, and the first match wins. The pointer is
// borrowed from the view tree, so it is good only while the page keeps that view.
ui::View* findId(ui::View& root, const QString& id) {
    if (root.accessibilityIdentifier() == id) return &root;
    for (const auto& child : root.subviews()) {
        if (ui::View* found = findId(*child, id)) return found;
    }
    return nullptr;
}

// Runs the page against scripted answers. A test stores a user and sets the server's answers first
// and calls showPage() afterwards, because the page reads the user and sends its requests as it
// appears. TearDown() lets go of the page before the base class takes down the rest.
class MyCenterTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        // The cache is shared by the whole process. A picture left by an earlier test would be
        // shown without a request and upset the request counts.
        ui::ImageCache::shared().clearMemory();
        server_.answer("/img/a.png", {200, picture(Qt::red), "image/png"});
        server_.answer("/img/b.png", {200, picture(Qt::blue), "image/png"});
        server_.answer("/img/c.gif", {200, picture(Qt::green), "image/gif"});
    }

    void TearDown() override {
        // The window holds the page as well, so both references go, and they go before the base
        // class tears down what the page was using.
        window_->setRootViewController(nullptr);
        page_.reset();
        ScriptedPageTest::TearDown();
    }

    // Replaces the whole record, so a key missing from user is gone afterwards.
    void storeUser(const Dict& user) {
        foundation::UserDefaults::standard().setObject(user, QStringLiteral("UserInfo"));
    }

    // Makes a new page on every call and lets go of the previous one. settle() lets the requests
    // sent on appearance end, so callers see their results.
    std::shared_ptr<user::MyCenterViewController> showPage() {
        page_ = std::make_shared<user::MyCenterViewController>();
        show(page_);
        settle();
        return page_;
    }

    // The path goes without a leading slash, while the server's own calls take one:
    // url("img/a.png") is the request counted as "/img/a.png".
    QString url(const char* path) const { return QString::fromStdString(server_.baseURL()) + path; }

    std::shared_ptr<user::MyCenterViewController> page_;
};

// The hash comes back in the query of the unread question, and the empty avatar keeps the
// placeholder in the header.
const Dict kReader{
    {"id", "1"}, {"hash", "h"}, {"nickname", "泉城小李"}, {"role", "0"}, {"avatar", ""}};

TEST_F(MyCenterTest, RowsAndHeaderButtonsOpenTheirRoutes) {
    // calls and toasts are the complete lists expected, in order: where a login is needed,
    // "loginGate" must come before the push.
    struct Case {
        const char* name;
        Dict user;
        const char* id;
        QStringList calls;
        QStringList toasts;
    };
    Dict verified = kReader;
    verified.insert("role", "1");
    const Case cases[] = {
        {"scan", kReader, "me.scan", {"showScanView"}, {}},
        {"messages", kReader, "me.messages", {"loginGate", "push MessageViewController"}, {}},
        {"live", kReader, "me.live", {"myLivePreview"}, {}},
        {"tip-offs", kReader, "me.breaknews", {"breakNewsView"}, {}},
        {"favourites",
         kReader,
         "me.favourites",
         {"loginGate", "push MyCollectionViewController"},
         {}},
        {"gear", kReader, "me.settings", {"push SettingViewController"}, {}},
        {"avatar", kReader, "me.account", {"loginGate", "push UserCenterViewController"}, {}},
        {"badge of a reader", kReader, "me.authorization", {"authorizationPreview"}, {}},
        {"badge of a reporter", verified, "me.authorization", {}, {"您已经是认证用户"}},
        {"badge of a guest", Dict{}, "me.login", {"loginPreview"}, {}},
    };
    // A page shown for a logged-in user asks this at once, so the answer has to be there before
    // the loop starts.
    server_.answer("/v2/msg/hasunread", {200, R"({"status":1,"data":{"has":0}})"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the page is made, because the badge's identifier depends on the user: a
        // guest's is found as me.login, a logged-in user's as me.authorization.
        storeUser(c.user);
        const auto page = showPage();
        // Made after the page has appeared and anew for each case, so it records what the tap does
        // and nothing from before.
        testing_support::RecordingRouter router;
        toasts_.clear();
        ui::View* target = findId(*page->view(), QString::fromLatin1(c.id));
        ASSERT_NE(target, nullptr);
        EventGenerator::tap(*target);
        advance(0.5);
        EXPECT_EQ(router.calls, c.calls);
        EXPECT_EQ(toasts_, c.toasts);
    }
}

struct HeaderCase {
    const char* name;
    Dict user;
    QString line;
    QColor lineColour;
    QString badge;
    // Goes with the badge in the cases below: 0 for 来登录吧, 1 for 认证用户, 2 for 普通用户.
    int tag;
    QString background;
};

class HeaderStateTest : public MyCenterTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderStateTest, ShowsTheStoredUser) {
    const HeaderCase& c = GetParam();
    storeUser(c.user);
    // The page returned here is a temporary, but page_ still holds it, so the header stays on
    // screen during the checks.
    const auto header = showPage()->headerView();
    EXPECT_EQ(header->username()->text(), c.line);
    EXPECT_EQ(header->username()->textColor(), c.lineColour);
    EXPECT_EQ(header->authenticationStatus()->text(), c.badge);
    EXPECT_EQ(header->authenButton()->tag(), c.tag);
    EXPECT_EQ(header->backgroundImageView()->imageName(), c.background);
    // None of the cases has an avatar address, so the placeholder is expected in all of them.
    EXPECT_EQ(header->topHeaderView()->shownSource(), user::PAImageView::kPlaceholderImage);
}

// The role is given as a string in some cases and as a number in another, and the header has to
// read both. Role 1 alone gives the verified badge: role 2 reads as an ordinary user, the same as
// 0.
INSTANTIATE_TEST_SUITE_P(
    States, HeaderStateTest,
    ::testing::Values(
        HeaderCase{"reader", kReader, "泉城小李", Qt::white, "普通用户", 2,
                   "main_touxiangbeijing_denglu"},
        HeaderCase{"reporter", Dict{{"id", "2"}, {"nickname", "记者王敏"}, {"role", 1}}, "记者王敏",
                   Qt::white, "认证用户", 1, "main_touxiangbeijing_denglu"},
        HeaderCase{"may post everywhere", Dict{{"id", "3"}, {"nickname", "小张"}, {"role", "2"}},
                   "小张", Qt::white, "普通用户", 2, "main_touxiangbeijing_denglu"},
        // The header tells logged in from logged out by the nickname.
        HeaderCase{"no nickname", Dict{{"id", "3"}, {"nickname", ""}, {"role", "2"}}, "未登录游客",
                   QColor(247, 239, 228), "来登录吧", 0, "main_touxiangbeijing_weidenglu"},
        HeaderCase{"logged out", Dict{{"nickname", ""}, {"hash", ""}}, "未登录游客",
                   QColor(247, 239, 228), "来登录吧", 0, "main_touxiangbeijing_weidenglu"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "may post
        // everywhere" becomes may_post_everywhere.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(MyCenterTest, TheNameAloneFollowsRefreshMyNameAndEverythingFollowsRefreshMyView) {
    storeUser(kReader);
    const auto header = showPage()->headerView();
    // Name and role change together, so that after the first notification the new name beside the
    // old badge shows which part was refreshed.
    Dict renamed = kReader;
    renamed.insert("nickname", "新名字");
    renamed.insert("role", "1");
    storeUser(renamed);
    foundation::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshMyName"));
    EXPECT_EQ(header->username()->text(), "新名字");
    // The stored role is already 1 here. The badge stays as it was because RefreshMyName touches
    // only the name.
    EXPECT_EQ(header->authenticationStatus()->text(), "普通用户");
    foundation::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshMyView"));
    EXPECT_EQ(header->authenticationStatus()->text(), "认证用户");
}

TEST_F(MyCenterTest, TheUnreadDotFollowsTheServerOnEveryAppearance) {
    // Logged out: no question, no dot.
    storeUser(Dict{{"nickname", ""}, {"hash", ""}});
    auto page = showPage();
    // Without a login the request is not even sent, so no answer has to be set for it up to here.
    EXPECT_EQ(server_.count("/v2/msg/hasunread"), 0);
    EXPECT_TRUE(page->tipsView()->isHidden());

    storeUser(kReader);
    // Calls viewWillAppear() directly in place of leaving the page and coming back. The answer is
    // set first, because the request goes out during that call.
    const auto appearAgain = [&](const std::string& answer) {
        server_.answer("/v2/msg/hasunread", {200, answer});
        page->viewWillAppear(false);
        settle();
    };
    appearAgain(R"({"status":1,"hash":"h2","data":{"has":3}})");
    EXPECT_FALSE(page->tipsView()->isHidden());
    // The hash sent is the one in the stored record.
    EXPECT_EQ(server_.last("/v2/msg/hasunread").rawQuery, "hash=h");
    // The dot lies in the messages row, at the icon's corner.
    const auto messages = page->tableView()->cellForRowAtIndexPath(ui::IndexPath{1, 0});
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->accessibilityIdentifier(), "me.messages");
    EXPECT_TRUE(page->tipsView()->isDescendantOf(messages.get()));
    // In the coordinates of the view that holds it, the dot covers 41 to 51 across and 13 to 23
    // down.
    EXPECT_EQ(page->tipsView()->frame(), QRectF(41, 13, 10, 10));

    // The order of the answers matters: the dot must be showing before the refusal, or keeping it
    // could not be told from never showing it.
    appearAgain(R"({"status":0,"data":"用户hash不匹配"})");
    EXPECT_FALSE(page->tipsView()->isHidden()) << "a refusal keeps the dot";
    // The refusal's text is not shown either, unlike a refusal in the message list.
    EXPECT_TRUE(toasts_.isEmpty());
    appearAgain(R"({"status":1,"data":{"has":0}})");
    EXPECT_TRUE(page->tipsView()->isHidden());
}

// At 320 points the header would be exactly 180 high. A wider screen shows that its height is
// scaled.
class WideScreenTest : public MyCenterTest {
  protected:
    QSizeF screenSize() const override { return {414, 736}; }
};

TEST_F(WideScreenTest, PullingTheTableDownStretchesTheHeaderAndKeepsTheGear) {
    storeUser(kReader);
    server_.answer("/v2/msg/hasunread", {200, R"({"status":1,"data":{"has":0}})"});
    const auto page = showPage();
    const auto& header = page->headerView();
    // The header keeps the proportion 320 to 180, so at 414 points it is 232.875 high.
    const double oH = 414.0 * 180 / 320;
    EXPECT_DOUBLE_EQ(header->originalHeight(), oH);
    // Measured in the header's coordinates, so the pull's effect inside the header can be told
    // from the movement of the whole table.
    const QRectF avatarAtRest =
        header->topHeaderView()->convertRectTo(header->topHeaderView()->bounds(), header.get());
    // The gear ends at 364 + 30 = 394, which leaves 20 points to the right edge.
    EXPECT_EQ(header->settingButton()->frame(), QRectF(364, 28, 30, 30));

    page->tableView()->setContentOffset(QPointF(0, -100));
    const QRectF picture = header->backgroundImageView()->frame();
    EXPECT_NEAR(picture.top(), -100, 1e-6) << "the picture's top stays at the table's top";
    // 232.875 + 100 = 332.875: the picture grows by the full pull, and its lower edge stays where
    // it was.
    EXPECT_NEAR(picture.height(), oH + 100, 1e-6);
    const QRectF avatar =
        header->topHeaderView()->convertRectTo(header->topHeaderView()->bounds(), header.get());
    EXPECT_NEAR(avatar.top() - avatarAtRest.top(), -50, 1e-6)
        << "in the header, the content moves up by half the pull: 50 points lower on screen";
    // 28 - 100 = -72 in the header. The table has moved down by 100, so on screen the gear is
    // still at 28.
    EXPECT_EQ(header->settingButton()->frame(), QRectF(364, -72, 30, 30));

    // Scrolling up leaves everything as it was last.
    page->tableView()->setContentOffset(QPointF(0, 40));
    // The offset jumped from -100 to 40 without stopping at 0, so the picture still has its pulled
    // height of 332.875. Only the offset 0 set next brings it back to rest.
    EXPECT_NEAR(header->backgroundImageView()->frame().height(), oH + 100, 1e-6);
    page->tableView()->setContentOffset(QPointF(0, 0));
    EXPECT_NEAR(header->backgroundImageView()->frame().height(), oH, 1e-6);
    EXPECT_EQ(header->settingButton()->frame(), QRectF(364, 28, 30, 30));

    // A finger pulling the list down, though its rows fit, stretches the header the same way;
    // let go, the list bounces back.
    EventGenerator::swipe(QPointF(200, 300), QPointF(200, 420), 0.3, 10, /*lift=*/false);
    // The finger moves 120 points, but a table pulled past its edge need not follow all the way,
    // so only a lower bound of 30 is asked for.
    EXPECT_LT(page->tableView()->contentOffset().y(), -30);
    EXPECT_GT(header->backgroundImageView()->frame().height(), oH + 30);
    // A movement of no length that leaves lift at its default: it only ends the touch that the
    // swipe before left down.
    EventGenerator::swipe(QPointF(200, 420), QPointF(200, 420), 0.05, 1);
    advance(2.0);  // the bounce back
    EXPECT_NEAR(page->tableView()->contentOffset().y(), 0, 0.01);
    EXPECT_NEAR(header->backgroundImageView()->frame().height(), oH, 0.01);
}

TEST_F(MyCenterTest, TheAvatarLoadsOnceKeepsWhatItMayAndShowsOnlyTheLastURL) {
    const auto first = std::make_shared<user::PAImageView>(QRectF(0, 0, 70, 70));
    const auto second = std::make_shared<user::PAImageView>(QRectF(0, 0, 70, 70));
    // Gives all requests for a path since the test began, so a second download shows as 2.
    const auto lastRequests = [&](const std::string& path) { return server_.count(path); };

    first->setImageURL(QString());
    EXPECT_EQ(first->shownSource(), user::PAImageView::kPlaceholderImage);
    // An empty address is settled on the spot, without asking the server.
    EXPECT_TRUE(server_.received().empty());

    // A picture downloaded once is shown from the store afterwards, by any avatar view.
    first->setImageURL(url("img/a.png"));
    settle();
    EXPECT_EQ(first->shownSource(), url("img/a.png"));
    EXPECT_DOUBLE_EQ(first->progress(), 1.0);
    // PNG keeps colours exactly, so the pixel can be compared for equality.
    EXPECT_EQ(first->containerImageView()->image().pixelColor(5, 5), QColor(Qt::red));
    second->setImageURL(url("img/a.png"));
    settle();
    // Still one in total after two views asked: the second was served from the store.
    EXPECT_EQ(lastRequests("/img/a.png"), 1);
    EXPECT_EQ(second->shownSource(), url("img/a.png"));

    // Pictures of other extensions are fetched every time.
    first->setImageURL(url("img/c.gif"));
    settle();
    second->setImageURL(url("img/c.gif"));
    settle();
    EXPECT_EQ(lastRequests("/img/c.gif"), 2);
    EXPECT_EQ(second->shownSource(), url("img/c.gif"));

    // A download that ends after another URL was set is kept but not shown.
    server_.answer("/img/b.png", {200, picture(Qt::blue), "image/png", 300});
    // The two calls follow each other with no time between, so the download of b.png is still
    // under way when the empty address replaces it.
    first->setImageURL(url("img/b.png"));
    first->setImageURL(QString());
    settle();
    EXPECT_EQ(first->shownSource(), user::PAImageView::kPlaceholderImage);
    second->setImageURL(url("img/b.png"));
    // No settle() before this check: the picture kept from the overruled download is shown at
    // once, and the count below stays at 1.
    EXPECT_EQ(second->shownSource(), url("img/b.png"));
    EXPECT_EQ(lastRequests("/img/b.png"), 1);
}

// name ends up both in the test's name and in the names of its screenshots.
struct ScreenCase {
    const char* name;
    QSizeF size;
};

class MeScreenshotTest : public MyCenterTest, public ::testing::WithParamInterface<ScreenCase> {
  protected:
    QSizeF screenSize() const override { return GetParam().size; }
};

TEST_P(MeScreenshotTest, Screenshot) {
    Dict user = kReader;
    user.insert("avatar", url("img/a.png"));
    // Takes the place of the red picture set in SetUp(), and must do so before showPage(), because
    // the page loads the avatar as it appears.
    server_.answer("/img/a.png", {200, picture(QColor(250, 200, 150), "JPEG"), "image/jpeg"});
    storeUser(user);
    server_.answer("/v2/msg/hasunread", {200, R"({"status":1,"data":{"has":1}})"});
    const auto page = showPage();
    advance(1);
    EXPECT_FALSE(page->tipsView()->isHidden());
    EXPECT_TRUE(testing_support::keepScreenshot(ui::Compositor::renderScreen(2),
                                                QStringLiteral("me-tab-%1").arg(GetParam().name)));
    page->tableView()->setContentOffset(QPointF(0, -80));
    // The offset was set from code, so the layout is brought up to date before the screen is
    // drawn.
    window_->layoutIfNeeded();
    EXPECT_TRUE(testing_support::keepScreenshot(
        ui::Compositor::renderScreen(2), QStringLiteral("me-tab-pulled-%1").arg(GetParam().name)));
}

// The tests are named w320, w375 and w414.
INSTANTIATE_TEST_SUITE_P(Screens, MeScreenshotTest,
                         ::testing::Values(ScreenCase{"320", {320, 568}},
                                           ScreenCase{"375", {375, 667}},
                                           ScreenCase{"414", {414, 736}}),
                         [](const auto& info) { return std::string("w") + info.param.name; });

}  // namespace
