/*
 * Creates the app's pages from a table and checks the class name, title, label text and arguments
 * each one reports, then follows the login, article and news pages through appearing, closing and
 * destruction. Table rows hold factories, so a page comes into being only when the loop reaches
 * its row. The fixture can present a page in a navigation stack over a plain base page, which lets
 * a test see that closing leads back to the base. Defaults, notifications and analytics are shared
 * objects, so the tests that count events clear the record first.
 */
#include "tests/support/RecordingRouter.h"
#include "tests/support/UITest.h"

#include "app/KKNavigationController.h"
#include "components/PhotoBrowerViewController.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveViewController.h"
#include "media/AudioPreviewViewController.h"
#include "media/ColumVideoDetailViewController.h"
#include "media/VideoPreviewViewController.h"
#include "media/WatchTVViewController.h"
#include "news/CityViewController.h"
#include "news/NewsBaseViewController.h"
#include "news/NewsDetailViewController.h"
#include "news/SearchViewController.h"
#include "news/ViewController.h"
#include "participation/BreakNewsTopViewController.h"
#include "participation/BreakNewsViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/Analytics.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"
#include "user/LoginViewController.h"
#include "user/MyCenterViewController.h"
#include "user/UserCenterViewController.h"

#include <functional>

using foundation::Dict;
using testing_support::EventGenerator;

namespace {

/// The first view of the tree (depth first) that matches.
ui::View* findView(ui::View& root, const std::function<bool(const ui::View&)>& match) {
    // A view is tested before its children and siblings go in order, so an outer match wins over a
    // deeper one. Null means that nothing in the tree matched. The pointer is borrowed from the
    // tree and must not outlive it.
    if (match(root)) return &root;
    for (const auto& child : root.subviews()) {
        if (ui::View* found = findView(*child, match)) return found;
    }
    return nullptr;
}

// Compares the whole displayed text, so a label that merely contains the words does not match.
ui::View* findText(ui::View& root, const QString& text) {
    return findView(root, [&](const ui::View& v) { return v.displayedText() == text; });
}

// The reference form of dynamic_cast throws std::bad_cast on a mismatch, so a row whose check
// names the wrong class fails there and never reads members of an unrelated type.
template <typename T>
T& as(ui::ViewController& page) {
    return dynamic_cast<T&>(page);
}

// One row of the page table: how to make the page and what it must report afterwards.
struct PageCase {
    const char* name;
    // Runs inside the test's loop, after the fixture is set up, and returns a fresh page for each
    // call.
    std::function<std::shared_ptr<ui::ViewController>()> make;
    QString className;
    QString title;
    QString text;  ///< what the page's label says (empty: a built page, tested on its own)
    // Extra checks for this page alone. It may be empty, as in the rows that end in {}, and has to
    // be tested before the call because an empty std::function throws when called.
    std::function<void(ui::ViewController&)> check;
};

// The title doubles as the label that the timing test expects on its analytics event.
const Dict kArticle{{"type", "article"}, {"con", "123"}, {"catid", "7"}, {"title", "标题"}};
// Two pictures make 1 the last valid page index, which the gallery row relies on.
const Dict kGallery{{"title", "图集"},
                    {"gallery", QVariantList{Dict{{"img", "a"}}, Dict{{"img", "b"}}}}};

std::vector<PageCase> pageCases() {
    return {
        {"video",
         [] {
             return std::make_shared<media::VideoPreviewViewController>(
                 Dict{{"id", "5"}, {"catid", "2"}},
                 media::VideoPreviewViewController::OnBack::Release);
         },
         "VideoPreviewViewController", "", "",
         [](ui::ViewController& p) {
             EXPECT_EQ(as<media::VideoPreviewViewController>(p).data(),
                       (Dict{{"id", "5"}, {"catid", "2"}}));
             EXPECT_EQ(as<media::VideoPreviewViewController>(p).onBack(),
                       media::VideoPreviewViewController::OnBack::Release);
         }},
        {"column video",
         [] { return std::make_shared<media::ColumVideoDetailViewController>("9", "节目"); },
         "ColumVideoDetailViewController", "节目", "",
         [](ui::ViewController& p) {
             EXPECT_EQ(as<media::ColumVideoDetailViewController>(p).catid(), "9");
         }},
        {"audio",
         [] {
             // The second argument decides what isColumn() answers: Item gives false here. The
             // column row below passes Column and a record without an id.
             return std::make_shared<media::AudioPreviewViewController>(
                 Dict{{"id", "3"}, {"catid", "4"}}, common::Router::ContentPage::Item);
         },
         "AudioPreviewViewController", "", "",
         [](ui::ViewController& p) {
             EXPECT_FALSE(as<media::AudioPreviewViewController>(p).isColumn());
         }},
        {"audio column",
         [] {
             return std::make_shared<media::AudioPreviewViewController>(
                 Dict{{"catid", "4"}}, common::Router::ContentPage::Column);
         },
         "AudioPreviewViewController",
         "",
         "",
         {}},
        {"login", [] { return std::make_shared<user::LoginViewController>(); },
         "LoginViewController", "", "登录",
         [](ui::ViewController& p) {
             // Made without a callback, the login page reports no hand-back; the next row passes
             // one, and even an empty lambda counts.
             EXPECT_FALSE(as<user::LoginViewController>(p).hasLoginHandBack());
         }},
        {"login for a web page", [] { return std::make_shared<user::LoginViewController>([] {}); },
         "LoginViewController", "", "登录",
         [](ui::ViewController& p) {
             EXPECT_TRUE(as<user::LoginViewController>(p).hasLoginHandBack());
         }},
        {"me tab",
         [] { return std::make_shared<user::MyCenterViewController>(); },
         "MyCenterViewController",
         "我的",
         "未登录游客",
         {}},
        {"account",
         [] { return std::make_shared<user::UserCenterViewController>(); },
         "UserCenterViewController",
         "",
         "完成",
         {}},
        {"live tab", [] { return std::make_shared<live::LiveViewController>(); },
         "LiveViewController", "直播", "",
         [](ui::ViewController& p) {
             // Without an argument the page lists all events and carries the tab title; with Mine,
             // in the next row, the title is empty.
             EXPECT_EQ(as<live::LiveViewController>(p).kind(), live::EventList::All);
         }},
        {"my live",
         [] { return std::make_shared<live::LiveViewController>(live::EventList::Mine); },
         "LiveViewController", "", "",
         [](ui::ViewController& p) {
             EXPECT_EQ(as<live::LiveViewController>(p).kind(), live::EventList::Mine);
         }},
        {"live event",
         [] {
             return std::make_shared<live::LiveDetailViewController>("88", "http://x/c.jpg",
                                                                     Dict{{"title", "晚会"}});
         },
         "LiveDetailViewController", "", "晚会",
         [](ui::ViewController& p) {
             // The opener's row fills the header before the event arrives.
             const auto& page = as<live::LiveDetailViewController>(p);
             EXPECT_EQ(page.header().titleLabel()->text(), "晚会");
         }},
        {"tip-off tab",
         [] { return std::make_shared<participation::BreakNewsTopViewController>(); },
         "BreakNewsTopViewController",
         "爆料",
         "",
         {}},
        {"my tip-offs",
         [] {
             // The same class serves the tab and the user's own list; Kind::Mine sets isMine() and
             // leaves out the tab title.
             return std::make_shared<participation::BreakNewsTopViewController>(
                 participation::BreakNewsTopViewController::Kind::Mine);
         },
         "BreakNewsTopViewController", "", "",
         [](ui::ViewController& p) {
             EXPECT_TRUE(as<participation::BreakNewsTopViewController>(p).isMine());
         }},
        {"tip-off form",
         [] { return std::make_shared<participation::BreakNewsViewController>(); },
         "BreakNewsViewController",
         "",
         "",
         {}},
        {"gallery",
         [] {
             auto browser = components::PhotoBrowerViewController::createWithData(kGallery, "图集");
             // Set before the test loads the view, so the check for 1 below also shows that
             // building the view does not send the browser back to the first picture.
             browser->setCurrentPage(1);
             return browser;
         },
         "PhotoBrowerViewController", "", "图集",
         [](ui::ViewController& p) {
             const auto& browser = as<components::PhotoBrowerViewController>(p);
             EXPECT_EQ(browser.record(), kGallery);
             EXPECT_EQ(browser.photoArray().size(), 2);
             EXPECT_TRUE(browser.isList());
             EXPECT_EQ(browser.currentPage(), 1);
         }},
    };
}

class PageStubsTest : public testing_support::UITest {
  protected:
    /// Shows a plain page and presents `page` over it inside a stack, then lets it settle.
    template <typename Stack = app::KKNavigationController>
    std::shared_ptr<ui::NavigationController> presentInStack(
        const std::shared_ptr<ui::ViewController>& page) {
        // Kept in a member so that a test can ask the base page, after the close, whether it is
        // visible again and presents nothing.
        base_ = std::make_shared<ui::ViewController>();
        show(base_);
        auto stack = std::make_shared<Stack>(page);
        base_->presentViewController(stack, true);
        // Runs the clock past the animated presentation and then forces a layout, so that a later
        // tap finds its target at the final position.
        advance(0.31);
        window_->layoutIfNeeded();
        return stack;
    }

    /// Taps the bar button with the title and lets the transition finish.
    void tapBarButton(const QString& title) {
        ui::View* button = findText(*window_, title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        EventGenerator::tap(*button);
        advance(0.31);
    }

    std::shared_ptr<ui::ViewController> base_;
};

TEST_F(PageStubsTest, EveryPageNamesItselfAndKeepsItsArguments) {
    for (const PageCase& c : pageCases()) {
        // All rows share the same assertions, so the row's name is attached to each failure to
        // tell which page it was.
        SCOPED_TRACE(c.name);
        const auto page = c.make();
        // Loads the view without putting the page on screen, so the rows test what a page sets up
        // on loading and not what it does on appearing. Holding the pointer keeps the tree alive
        // while findText walks it.
        const auto view = page->view();
        EXPECT_EQ(page->className(), c.className);
        EXPECT_EQ(page->title(), c.title);
        if (!c.text.isEmpty()) {
            EXPECT_NE(findText(*view, c.text), nullptr) << c.text.toStdString();
        }
        if (c.check) c.check(*page);
    }
}

TEST_F(PageStubsTest, LoginPageMarksLoginRestartWhileOnScreenAndCloses) {
    auto& defaults = foundation::UserDefaults::standard();
    const auto login = std::make_shared<user::LoginViewController>();
    presentInStack(login);
    // The key is written when the page comes on screen and must no longer hold 1 after the close
    // below.
    EXPECT_EQ(defaults.objectForKey("LoginRestart"), QVariant("1"));

    // Delivery is immediate: the restart counter is read straight after the post, with no time
    // advanced in between.
    foundation::NotificationCenter::defaultCenter().post("ChangeLoginMotion");
    EXPECT_EQ(login->backgroundRestarts(), 1);

    // The close button dismisses the whole presented stack and not just the top page, so the base
    // page ends up with nothing presented.
    EventGenerator::tap(*login->closeButton());
    advance(0.31);
    EXPECT_EQ(base_->presentedViewController(), nullptr);
    EXPECT_EQ(defaults.objectForKey("LoginRestart"), QVariant(""));
    EXPECT_TRUE(base_->isVisible());
}

TEST_F(PageStubsTest, ArticlePageTimesItsLifeLabelledWithTheTitle) {
    auto& analytics = kits::Analytics::shared();
    analytics.clearRecord();
    auto page = std::make_shared<news::NewsDetailViewController>(kArticle);
    // A page without an article serves as the counterexample: it lives just as long but must leave
    // no event.
    auto plain = std::make_shared<news::NewsDetailViewController>();
    advance(2.5);
    // Dropped first, while the other page is still alive, so an empty record can be blamed on this
    // page alone.
    plain.reset();
    EXPECT_TRUE(analytics.recordedEvents().empty());
    // This is the sole reference, so the destructor runs here and records the event. The 2.5
    // seconds are the time advanced since construction.
    page.reset();
    ASSERT_EQ(analytics.recordedEvents().size(), 1u);
    EXPECT_EQ(analytics.recordedEvents()[0].name, "MobClick_Web_Duration");
    EXPECT_EQ(analytics.recordedEvents()[0].label, "标题");
    EXPECT_DOUBLE_EQ(analytics.recordedEvents()[0].seconds, 2.5);
}

TEST_F(PageStubsTest, NewsTabKnowsWhenItIsOnScreenAndTakesStatusBarTouches) {
    const auto news = std::make_shared<news::ViewController>();
    show(news);
    EXPECT_TRUE(news->isViewApear());
    // True puts a status button into the given view, and false, a few lines down, takes it away
    // again and leaves statusButton() empty. The flag passed here was just checked to be true.
    news->addStatusView(news->view().get(), news->isViewApear());
    ASSERT_TRUE(news->statusButton());
    EXPECT_EQ(news->statusButton()->superview(), news->view().get());
    news->addStatusView(news->view().get(), false);
    EXPECT_FALSE(news->statusButton());

    // Covering the page without animation clears the flag at once, and dismissing the cover sets
    // it again, so no time has to be advanced.
    news->presentViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_FALSE(news->isViewApear());
    news->dismissViewController(false);
    EXPECT_TRUE(news->isViewApear());
}

}  // namespace
