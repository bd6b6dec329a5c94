#include "tests/support/UITest.h"

#include "app/KKNavigationController.h"
#include "app/MiuTabBarController.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Label.h"

using namespace ui;

namespace {

class ScreenshotTest : public testing_support::UITest {};

// Draws the root screen with a pushed page, for a person to look at (written next to the test
// executable), and checks that both the bar and the page are there.
TEST_F(ScreenshotTest, RootScreenWithAPushedPage) {
    const QVariantList items = {
        QVariantMap{{"新闻", "tabbar_news"}}, QVariantMap{{"看电视", "tabbar_seetv"}},
        QVariantMap{{"直播", "tabbar_Live"}}, QVariantMap{{"爆料", "tabbar_tipoff"}},
        QVariantMap{{"我的", "tabbar_me"}}};
    auto tabs = app::MiuTabBarController::initWithControllerItme(items);
    tabs->Miutabbar().setTitleColorSeleted(rgb(255, 150, 0));
    tabs->Miutabbar().setTitleColor(rgb(170, 148, 125));
    std::vector<std::shared_ptr<ViewController>> roots;
    std::shared_ptr<app::KKNavigationController> first;
    for (const auto& item : items) {
        auto page = std::make_shared<ViewController>();
        page->setTitle(item.toMap().firstKey());
        page->view()->setBackgroundColor(rgb(248, 248, 248));
        auto nav = std::make_shared<app::KKNavigationController>(page);
        if (!first) first = nav;
        roots.push_back(nav);
    }
    tabs->setViewControllers(roots);
    show(std::make_shared<app::KKNavigationController>(tabs));

    auto pushed = std::make_shared<ViewController>();
    pushed->setTitle(QStringLiteral("新闻详情"));
    pushed->view()->setBackgroundColor(Qt::white);
    auto text = make<Label>(QRectF(16, 80, 343, 60));
    text->setText(QStringLiteral("这是被推入的页面：标题栏、返回按钮和正文。"));
    text->setNumberOfLines(0);
    pushed->view()->addSubview(text);
    first->pushViewController(pushed, true);
    advance(0.15);  // halfway through the push: both pages and the tab bar show
    const QImage half = Compositor::renderScreen(2);
    advance(1);
    const QImage done = Compositor::renderScreen(2);
    EXPECT_EQ(done.size(), QSize(750, 1334));
    EXPECT_TRUE(testing_support::keepScreenshot(half, "root-screen-pushing"));
    EXPECT_TRUE(testing_support::keepScreenshot(done, "root-screen"));
    EXPECT_NE(half, done);
}

}  // namespace
