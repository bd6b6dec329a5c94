// Timings of the article page, run by hand (not by ctest), each case in a process of its own so
// that the first article meets a web engine not loaded or readied yet:
//   build/tests/test_news --gtest_also_run_disabled_tests --gtest_filter='ArticleBench.<case>'
// with <case> one of DISABLED_TapToFirstText (no readying: the engine starts with the tap),
// DISABLED_TapToFirstTextAfterIdleStart (the engine readied in idle time as the client does,
// then the tap), DISABLED_TapToFirstTextWhileReadying (the tap as soon as the module has opened,
// before the engine starts) and DISABLED_ScrollALongArticle.
// Against the development server on loopback at 375 x 667, scale 2, on the real clock. A "tap"
// is the search page's row selection, which pushes the article page as a finger's tap does.

#include "tests/news/ArticlePageAccess.h"
#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/UITest.h"

#include "app/AppDelegate.h"
#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "news/NewsDetailViewController.h"
#include "news/SearchViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Idle.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebContext.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using news::NewsDetailViewController;

struct Times {
    double title = 0;  // the header's title drawn
    double body = 0;   // the body's first picture from the web engine drawn
};

// The search page with its first results, and the rows of its articles.
struct SearchRows {
    std::shared_ptr<news::SearchViewController> page;
    std::vector<int> articleRows;
};

class ArticleBench : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        foundation::RunLoop::main().useRealClock();
        const int port = server_.port();
        ASSERT_FALSE(testing_support::useDevelopmentSettings(
            QStringLiteral("http://127.0.0.1:%1/v2/").arg(port)));
        delegate_ = std::make_shared<app::AppDelegate>();
        ui::Application::shared().setDelegate(delegate_);
        // The application's own outer stack, which the pages open theirs on through the router.
        stack_ = delegate_->navigationController();
        stack_->pushViewController(std::make_shared<ui::ViewController>(), false);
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

    void showSearch(SearchRows& rows) {
        rows.page = std::make_shared<news::SearchViewController>(QStringLiteral("济南"));
        stack_->pushViewController(rows.page, false);
        ASSERT_TRUE(waitFor([&] { return rows.page->dataArray().size() >= 10; }, 20));
        waitFor([] { return false; }, 1);  // the list settles
        for (int row = 0; row < rows.page->dataArray().size(); ++row) {
            if (rows.page->dataArray()[row].toMap().value("type").toString() == "article")
                rows.articleRows.push_back(row);
        }
        ASSERT_FALSE(rows.articleRows.empty());
    }

    /// Taps the row and times the article page's title and body drawn.
    void tapRow(const SearchRows& rows, int row, Times& times) {
        QElapsedTimer clock;
        clock.start();
        rows.page->tableView()->delegate()->didSelectRowAtIndexPath(*rows.page->tableView(),
                                                                    {0, row});
        bool titleDrawn = false;
        const bool done = waitFor(
            [&] {
                const auto page = topArticle();
                if (!page) return false;
                if (!titleDrawn && news::ArticlePageAccess::titleLabel(*page) &&
                    news::ArticlePageAccess::titleLabel(*page)->window() != nullptr) {
                    drawFrame();
                    times.title = clock.nsecsElapsed() / 1e6;
                    titleDrawn = true;
                }
                if (titleDrawn && !news::ArticlePageAccess::webView(*page)->snapshot().isNull()) {
                    drawFrame();
                    times.body = clock.nsecsElapsed() / 1e6;
                    return true;
                }
                return false;
            },
            20);
        ASSERT_TRUE(done) << "row " << row;
    }
    void closeArticle() {
        waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 10);
        waitFor([] { return false; }, 0.5);
        stack_->popViewControllerAnimated(false);
        waitFor([] { return false; }, 0.5);
    }

    /// The article page on top of the stack, if one is.
    std::shared_ptr<NewsDetailViewController> topArticle() const {
        return std::dynamic_pointer_cast<NewsDetailViewController>(
            stack_->viewControllers().back());
    }

    testing_support::ContentServer server_;
    std::shared_ptr<app::AppDelegate> delegate_;
    std::shared_ptr<app::KKNavigationController> stack_;
};

void report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.0f ms, best %.0f ms, worst %.0f ms (%zu runs)\n", what,
                values[values.size() / 2], values.front(), values.back(), values.size());
}

TEST_F(ArticleBench, DISABLED_TapToFirstText) {
    SearchRows search;
    ASSERT_NO_FATAL_FAILURE(showSearch(search));
    std::vector<Times> runs;
    for (int run = 0; run < 11; ++run) {
        const int row = search.articleRows[run % search.articleRows.size()];
        Times times;
        ASSERT_NO_FATAL_FAILURE(tapRow(search, row, times));
        runs.push_back(times);
        std::printf("run %d (row %d): title %.0f ms, body %.0f ms\n", run, row, times.title,
                    times.body);
        closeArticle();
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

// As the client does once its first list has come: the engine is readied in idle time while
// frames go on at 60 a second; the longest frame interval shows what the readying held the main
// thread. Then the reader taps an article a moment later.
TEST_F(ArticleBench, DISABLED_TapToFirstTextAfterIdleStart) {
    SearchRows search;
    ASSERT_NO_FATAL_FAILURE(showSearch(search));
    ui::WebContext::current()->prepareEngineWhenIdle(ui::isIdle);
    QElapsedTimer clock;
    clock.start();
    double longest = 0;
    while (!ui::WebContext::current()->enginePrepared() && clock.elapsed() < 60000) {
        QElapsedTimer frame;
        frame.start();
        drawFrame();
        foundation::RunLoop::main().runUntil([] { return false; }, 0.016);
        longest = std::max(longest, frame.nsecsElapsed() / 1e6);
    }
    ASSERT_TRUE(ui::WebContext::current()->enginePrepared());
    std::printf(
        "engine readied %.0f ms after the list came; longest frame interval meanwhile "
        "%.0f ms (16 ms without a stall)\n",
        clock.nsecsElapsed() / 1e6, longest);
    waitFor([] { return false; }, 0.3);  // the reader looks at the list
    Times times;
    ASSERT_NO_FATAL_FAILURE(tapRow(search, search.articleRows[0], times));
    std::printf("first article after start-up, engine readied: title %.0f ms, body %.0f ms\n",
                times.title, times.body);
}

// The reader taps as soon as the module has opened, before the engine has started: the tap
// pays for the engine's start but not for mapping its libraries.
TEST_F(ArticleBench, DISABLED_TapToFirstTextWhileReadying) {
    SearchRows search;
    ASSERT_NO_FATAL_FAILURE(showSearch(search));
    ui::WebContext::current()->prepareEngineWhenIdle(ui::isIdle);
    ASSERT_TRUE(waitFor([&] { return logged(QStringLiteral("module opened ahead")); }, 60));
    Times times;
    ASSERT_NO_FATAL_FAILURE(tapRow(search, search.articleRows[0], times));
    std::printf("first article, tapped while the engine is readied: title %.0f ms, body %.0f ms\n",
                times.title, times.body);
}

TEST_F(ArticleBench, DISABLED_ScrollALongArticle) {
    auto page = std::make_shared<NewsDetailViewController>(foundation::Dict{
        {"type", "article"}, {"con", "1001"}, {"catid", "0"}, {"title", "口袋公园"}});
    stack_->pushViewController(page, false);
    ASSERT_TRUE(waitFor([&] { return news::ArticlePageAccess::tableView(*page) != nullptr; }, 30));
    waitFor([] { return false; }, 1);

    const auto& scroll = news::ArticlePageAccess::webView(*page)->scrollView();
    const double top = -scroll->contentInset().top;
    const double end = scroll->contentSize().height() - scroll->bounds().height();
    std::printf("content %.0f points high (header %d), related list at y %.0f\n",
                scroll->contentSize().height(), news::ArticlePageAccess::headerHeight(*page),
                news::ArticlePageAccess::tableView(*page)->frame().y());
    std::vector<double> moves;    // the part of each frame before the drawing
    std::vector<double> draws;    // the view tree's own drawing of each frame
    std::vector<double> drawCpu;  // the same on the processor (what the load cannot stretch)
    const auto threadMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    const auto pass = [&](std::vector<double>* times) {
        for (int direction : {1, -1}) {
            for (double y = direction > 0 ? top : end; direction > 0 ? y <= end : y >= top;
                 y += 20 * direction) {  // 20 pt a frame: a brisk drag at 60 frames a second
                QElapsedTimer frame;
                frame.start();
                scroll->setContentOffset(QPointF(0, y));
                window_->layoutIfNeeded();
                const double moved = frame.nsecsElapsed() / 1e6;
                const double cpuBefore = threadMs();
                (void)ui::Compositor::renderScreen(2);
                if (times) {
                    times->push_back(frame.nsecsElapsed() / 1e6);
                    moves.push_back(moved);
                    draws.push_back(times->back() - moved);
                    drawCpu.push_back(threadMs() - cpuBefore);
                }
                foundation::RunLoop::main().runUntil([] { return false; }, 0.016);
            }
        }
    };
    pass(nullptr);  // the engine paints the body once
    std::vector<double> times;
    pass(&times);
    const auto summary = [](const char* what, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        std::printf("%s: median %.2f ms, 99th %.2f ms, worst %.2f ms, over 8 ms: %zu of %zu\n",
                    what, values[values.size() / 2], values[values.size() * 99 / 100],
                    values.back(),
                    static_cast<std::size_t>(std::count_if(values.begin(), values.end(),
                                                           [](double v) { return v > 8; })),
                    values.size());
    };
    summary("whole frames", times);
    summary("moving and laying out", moves);
    summary("the view tree's own drawing", draws);
    summary("the view tree's own drawing, processor time", drawCpu);
}

}  // namespace
