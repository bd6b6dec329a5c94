// Timings of the article page, run by hand (not by ctest), each in a process of its own so that
// the first article meets a web engine not yet loaded:
//   build/tests/test_news --gtest_also_run_disabled_tests
//   --gtest_filter='ArticleBench.DISABLED_TapToFirstText' build/tests/test_news
//   --gtest_also_run_disabled_tests --gtest_filter='ArticleBench.DISABLED_ScrollALongArticle'
// Against the development server on loopback at 375 x 667, scale 2, on the real clock. A "tap"
// is the search page's row selection, which pushes the article page as a finger's tap does.

#include "tests/support/DevSettings.h"
#include "tests/support/UITest.h"

#include "app/AppDelegate.h"
#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "devserver/DevServer.h"
#include "news/NewsDetailViewController.h"
#include "news/SearchViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebContext.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using news::NewsDetailViewController;

class ArticleBench : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        foundation::RunLoop::main().useRealClock();
        ASSERT_TRUE(serverDir_.isValid());
        server_ = std::make_unique<devserver::DevServer>(serverDir_.path().toStdString());
        const int port = server_->start();
        ASSERT_FALSE(testing_support::useDevelopmentSettings(
            QStringLiteral("http://127.0.0.1:%1/v2/").arg(port)));
        delegate_ = std::make_shared<app::AppDelegate>();
        ui::Application::shared().setDelegate(delegate_);
        stack_ =
            std::make_shared<app::KKNavigationController>(std::make_shared<ui::ViewController>());
        show(stack_);
    }
    void TearDown() override {
        window_->setRootViewController(nullptr);
        stack_.reset();
        waitFor([] { return false; }, 1);
        ui::WebContext::current()->releaseIdleProfiles();
        ui::Application::shared().setDelegate(nullptr);
        delegate_.reset();
        common::AppConfig::reset();
        server_->stop();
        UITest::TearDown();
    }

    /// Draws the screen as the window does for one frame.
    void drawFrame() {
        window_->layoutIfNeeded();
        (void)ui::Compositor::renderScreen(2);
    }

    /// The article page on top of the stack, if one is.
    std::shared_ptr<NewsDetailViewController> topArticle() const {
        return std::dynamic_pointer_cast<NewsDetailViewController>(
            stack_->viewControllers().back());
    }

    QTemporaryDir serverDir_;
    std::unique_ptr<devserver::DevServer> server_;
    std::shared_ptr<app::AppDelegate> delegate_;
    std::shared_ptr<app::KKNavigationController> stack_;
};

struct Times {
    double title = 0;  // the header's title drawn
    double body = 0;   // the body's first picture from the web engine drawn
};

void report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.0f ms, best %.0f ms, worst %.0f ms (%zu runs)\n", what,
                values[values.size() / 2], values.front(), values.back(), values.size());
}

TEST_F(ArticleBench, DISABLED_TapToFirstText) {
    auto search = std::make_shared<news::SearchViewController>(QStringLiteral("济南"));
    stack_->pushViewController(search, false);
    ASSERT_TRUE(waitFor([&] { return search->dataArray().size() >= 10; }, 20));
    waitFor([] { return false; }, 1);  // the list settles

    std::vector<int> articleRows;
    for (int row = 0; row < search->dataArray().size(); ++row) {
        if (search->dataArray()[row].toMap().value("type").toString() == "article")
            articleRows.push_back(row);
    }
    ASSERT_FALSE(articleRows.empty());

    std::vector<Times> runs;
    for (int run = 0; run < 11; ++run) {
        const int row = articleRows[run % articleRows.size()];
        QElapsedTimer clock;
        clock.start();
        search->didSelectRowAtIndexPath(*search->tableView(), {0, row});
        Times times;
        bool titleDrawn = false;
        const bool done = waitFor(
            [&] {
                const auto page = topArticle();
                if (!page) return false;
                if (!titleDrawn && page->titleLabel() && page->titleLabel()->window() != nullptr) {
                    drawFrame();
                    times.title = clock.nsecsElapsed() / 1e6;
                    titleDrawn = true;
                }
                if (titleDrawn && !page->webView()->snapshot().isNull()) {
                    drawFrame();
                    times.body = clock.nsecsElapsed() / 1e6;
                    return true;
                }
                return false;
            },
            20);
        ASSERT_TRUE(done) << "run " << run;
        runs.push_back(times);
        std::printf("run %d (row %d): title %.0f ms, body %.0f ms\n", run, row, times.title,
                    times.body);
        waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 10);
        waitFor([] { return false; }, 0.5);
        stack_->popViewControllerAnimated(false);
        waitFor([] { return false; }, 0.5);
    }
    std::printf("first article after start-up: title %.0f ms, body %.0f ms\n", runs[0].title,
                runs[0].body);
    std::vector<double> titles;
    std::vector<double> bodies;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        titles.push_back(runs[i].title);
        bodies.push_back(runs[i].body);
    }
    report("warm, tap to title drawn", titles);
    report("warm, tap to body drawn", bodies);
}

TEST_F(ArticleBench, DISABLED_ScrollALongArticle) {
    auto page = std::make_shared<NewsDetailViewController>(
        foundation::Dict{
            {"type", "article"}, {"con", "1001"}, {"catid", "0"}, {"title", "口袋公园"}},
        QStringLiteral("0"));
    stack_->pushViewController(page, false);
    ASSERT_TRUE(waitFor([&] { return page->tableView() != nullptr; }, 30));
    waitFor([] { return false; }, 1);

    const auto& scroll = page->webView()->scrollView();
    const double top = -scroll->contentInset().top;
    const double end = scroll->contentSize().height() - scroll->bounds().height();
    std::printf("content %.0f points high (header %d), related list at y %.0f\n",
                scroll->contentSize().height(), page->headerHeight(),
                page->tableView()->frame().y());
    std::vector<double> moves;  // the part of each frame before the drawing
    std::vector<double> draws;  // the view tree's own drawing of each frame
    const auto pass = [&](std::vector<double>* times) {
        for (int direction : {1, -1}) {
            for (double y = direction > 0 ? top : end; direction > 0 ? y <= end : y >= top;
                 y += 20 * direction) {  // 20 pt a frame: a brisk drag at 60 frames a second
                QElapsedTimer frame;
                frame.start();
                scroll->setContentOffset(QPointF(0, y));
                window_->layoutIfNeeded();
                (void)page->webView()->snapshot();  // the engine's new picture, if it repainted
                const double moved = frame.nsecsElapsed() / 1e6;
                (void)ui::Compositor::renderScreen(2);
                if (times) {
                    times->push_back(frame.nsecsElapsed() / 1e6);
                    moves.push_back(moved);
                    draws.push_back(times->back() - moved);
                }
                foundation::RunLoop::main().runUntil([] { return false; }, 0.016);
            }
        }
    };
    pass(nullptr);  // the engine paints the body once
    std::vector<double> times;
    pass(&times);
    std::sort(times.begin(), times.end());
    std::printf("frames: %zu, median %.2f ms, 99th %.2f ms, worst %.2f ms\n", times.size(),
                times[times.size() / 2], times[times.size() * 99 / 100], times.back());
    std::sort(moves.begin(), moves.end());
    std::printf(
        "of which moving, laying out and taking the engine picture: median %.2f ms, worst %.2f "
        "ms\n",
        moves[moves.size() / 2], moves.back());
    std::sort(draws.begin(), draws.end());
    std::printf("the view tree's own drawing: median %.2f ms, 99th %.2f ms, worst %.2f ms\n",
                draws[draws.size() / 2], draws[draws.size() * 99 / 100], draws.back());
}

}  // namespace
