// Timings of the live-event timeline, run by hand (not by ctest):
//   build/tests/test_live --gtest_also_run_disabled_tests --gtest_filter='*LiveTimelineBench*'
// 500 entries of every kind (text, one to four pictures, video, voice) at 375 x 667, scale 2,
// pictures from a loopback server. Prints the frame times of flinging through the timeline once
// the pictures are in the memory cache, and the main-thread cost of an auto-refresh that brings
// 20 new entries while the reader is halfway down (and whether the reader's rows stayed put).

#include "tests/support/DevSettings.h"
#include "tests/support/FrameTimes.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "common/AppConfig.h"
#include "live/LiveDetailViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/ui/Compositor.h"

#include <QElapsedTimer>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using nlohmann::json;

class LiveTimelineBench : public testing_support::UITest {
  protected:
    QSizeF screenSize() const override { return {375, 667}; }

    json entry(int id) {
        const std::string text = "第" + std::to_string(id) + "条：现场观众陆续入场，气氛热烈";
        const auto picture = [&](int i) {
            return json{{"url", server_.baseURL() + "img/p" + std::to_string(i % 12) + ".jpg"},
                        {"width", 400},
                        {"height", 300}};
        };
        json e{{"id", std::to_string(id)}, {"date", "2026-06-13 09:00"}, {"uid", "2"},
               {"nickname", "记者"},       {"liverolename", ""},         {"description", ""}};
        switch (id % 7) {
            case 0:
                e["type"] = "1";
                e["body"] = text;
                break;
            case 1:
                e["type"] = "2";
                e["body"] = json::array({picture(id)});
                break;
            case 2:
                e["type"] = "2";
                e["body"] = json::array({picture(id), picture(id + 1)});
                e["description"] = "两张";
                break;
            case 3:
                e["type"] = "2";
                e["body"] = json::array({picture(id), picture(id + 1), picture(id + 2)});
                break;
            case 4:
                e["type"] = "2";
                e["body"] = json::array({picture(id), picture(id + 1), picture(id + 2),
                                         picture(id + 3), picture(id + 4)});
                e["description"] = "更多现场图片，更多现场图片";
                break;
            case 5:
                e["type"] = "3";
                e["body"] = "http://127.0.0.1:1/v.mp4";
                e["poster"] = server_.baseURL() + "img/p" + std::to_string(id % 12) + ".jpg";
                break;
            default:
                e["type"] = "4";
                e["body"] = "http://127.0.0.1:1/a.mp3";
                e["duration"] = "12";
                e["description"] = "现场采访";
                break;
        }
        return e;
    }

    json entries(int newest, int oldest) {
        json list = json::array();
        for (int id = newest; id >= oldest; --id) list.push_back(entry(id));
        return list;
    }

    testing_support::ScriptedServer server_;
};

TEST_F(LiveTimelineBench, DISABLED_FlingAndAutoRefreshOfFiveHundredEntries) {
    ASSERT_FALSE(
        testing_support::useDevelopmentSettings(QString::fromStdString(server_.baseURL()) + "v2/"));
    for (int i = 0; i < 12; ++i)
        server_.answer(
            "/img/p" + std::to_string(i) + ".jpg",
            {200, testing_support::encoded(testing_support::rowPicture(i, {400, 300}), "JPG"),
             "image/jpeg"});
    server_.answer("/v2/live/detail", {200, json{{"status", 1},
                                                 {"data",
                                                  {{"title", "直播"},
                                                   {"uid", "2"},
                                                   {"refreshtime", 10},
                                                   {"videos", json::array()},
                                                   {"details", entries(500, 1)},
                                                   {"comments", json::array()}}}}
                                                .dump()});
    const auto page = std::make_shared<live::LiveDetailViewController>("1", "", foundation::Dict());
    show(page);
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 500; }, 30));
    window_->layoutIfNeeded();

    const auto& table = page->detailTable();
    const double end = table->contentSize().height() - table->frame().height();
    testing_support::FrameTimes comingIn;  // the pictures come in
    testing_support::scrollThrough(*table, 40, comingIn, [&](double) {
        waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 5);
    });
    advance(2);
    // The first pass over cached pictures draws every text and picture once.
    testing_support::FrameTimes warm;
    testing_support::scrollThrough(*table, 40, warm);
    testing_support::FrameTimes times;
    testing_support::scrollThrough(*table, 40, times);
    std::printf("first pass over cached pictures: %td frames over 8 ms\n",
                warm.clockFigures().over);
    std::printf("fling: %s\n", qPrintable(times.clockFigures().text()));

    // Auto-refresh: 20 new entries over the reader, who is halfway down.
    table->setContentOffset(QPointF(0, end / 2));
    window_->layoutIfNeeded();
    (void)ui::Compositor::renderScreen(2);
    const auto shown = table->indexPathsForVisibleRows();
    const int firstShown = shown.front().section;
    const double before =
        table->rectForRowAtIndexPath(shown.front()).y() - table->contentOffset().y();
    const QVariant answer = foundation::parseJson(QByteArray::fromStdString(entries(520, 1).dump()))
                                .value_or(QVariant());
    std::vector<double> ticks;
    for (int i = 0; i < 5; ++i) {
        page->replaceTimeline(answer.toList().mid(20));  // back to the 500
        table->setContentOffset(QPointF(0, end / 2));
        window_->layoutIfNeeded();
        QElapsedTimer tick;
        tick.start();
        page->replaceTimeline(answer.toList());
        window_->layoutIfNeeded();
        (void)ui::Compositor::renderScreen(2);
        ticks.push_back(tick.nsecsElapsed() / 1e6);
    }
    const double after =
        table->rectForRowAtIndexPath({firstShown + 20, 0}).y() - table->contentOffset().y();
    std::sort(ticks.begin(), ticks.end());
    std::printf(
        "auto-refresh of 20 entries: median %.2f ms, worst %.2f ms; first row shown "
        "moved %.2f pt\n",
        ticks[ticks.size() / 2], ticks.back(), after - before);
    common::AppConfig::reset();
}

}  // namespace
