// Timings of the subscriptions page, run by hand (not by ctest):
//   build/tests/test_subscriptions --gtest_also_run_disabled_tests --gtest_filter='*ScrollBench*'
// 50 subscribed columns of four items at 375 x 667, scale 2, pictures from a loopback server.
// Prints the frame times of scrolling through the whole list once the pictures are in the
// memory cache.

#include "tests/support/DevSettings.h"
#include "tests/support/FrameTimes.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/UserDefaults.h"
#include "subscriptions/PersonalTailorViewController.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

using nlohmann::json;

class SubscriptionsScrollBench : public testing_support::UITest {
  protected:
    QSizeF screenSize() const override { return {375, 667}; }
    testing_support::ScriptedServer server_;
};

TEST_F(SubscriptionsScrollBench, DISABLED_ScrollThroughFiftyColumns) {
    ASSERT_FALSE(
        testing_support::useDevelopmentSettings(QString::fromStdString(server_.baseURL()) + "v2/"));
    foundation::UserDefaults::standard().setObject(foundation::Dict{{"id", "1"}, {"hash", "h-1"}},
                                                   common::kUserInfoKey);
    for (int i = 0; i < 16; ++i)
        server_.answer(
            "/img/p" + std::to_string(i) + ".png",
            {200, testing_support::encoded(testing_support::rowPicture(i, {320, 180}), "PNG"),
             "image/png"});
    json columns = json::array();
    const char* types[] = {"news", "video", "radio"};
    for (int c = 0; c < 50; ++c) {
        json items = json::array();
        const int count = c % 7 == 3 ? 2 : 4;
        for (int i = 0; i < count; ++i) {
            items.push_back(
                {{"type", c % 3 == 1 ? "video" : "article"},
                 {"id", std::to_string(c * 10 + i)},
                 {"title", "第" + std::to_string(c) + "个栏目的第" + std::to_string(i) +
                               "条，标题有两行那么长一些"},
                 {"date", "5月9日"},
                 {"thumb", server_.baseURL() + "img/p" + std::to_string((c + i) % 16) + ".png"}});
        }
        columns.push_back({{"catname", "栏目" + std::to_string(c)},
                           {"catid", std::to_string(c)},
                           {"type", types[c % 3]},
                           {"items", items}});
    }
    server_.answer("/v2/article/my", {200, json{{"status", 1}, {"data", columns}}.dump()});

    auto page = std::make_shared<subscriptions::PersonalTailorViewController>();
    show(page);
    waitFor([&] { return page->dataArray().size() == 50; }, 30);
    advance(1);

    auto& table = *page->tableView();
    testing_support::FrameTimes comingIn;  // the pictures come in
    testing_support::scrollThrough(table, 40, comingIn, [&](double) {
        waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 5);
    });
    advance(2);
    // Back at the top before timing: the jump from the end is no step of a scroll.
    table.setContentOffset(QPointF(0, 0));
    testing_support::FrameTimes::compose();
    testing_support::FrameTimes times;
    testing_support::scrollThrough(table, 40, times, [&](double y) {
        if (times.clock().back() > testing_support::kFrameBudgetMs)
            std::printf("slow frame at %.0f: layout %.2f ms, total %.2f ms\n", y,
                        times.lastLayoutMs(), times.clock().back());
    });
    std::printf("%s\n", qPrintable(times.clockFigures().text()));
    common::AppConfig::reset();
}

}  // namespace
