// Timings of the headline list, run by hand (not by ctest):
//   build/tests/test_news --gtest_also_run_disabled_tests --gtest_filter='*NewsFlingBench*'
// 500 rows (articles, galleries, a video strip, large pictures) at 375 x 667, scale 2, pictures
// from a loopback server. Prints the time to draw the first rows after the answer, and the frame
// times of flinging through the whole list once the pictures are in the memory cache.

#include "tests/support/DevSettings.h"
#include "tests/support/FrameTimes.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "common/AppConfig.h"
#include "news/NewsBaseViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextCaches.h"
#include "platform/ui/TextLayout.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using nlohmann::json;

std::string png(int seed) {
    QImage image(220, 160, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 150, 200));
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(60 + seed % 100, 80), 40, 30);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class NewsFlingBench : public testing_support::UITest {
  protected:
    QSizeF screenSize() const override { return {375, 667}; }
    testing_support::ScriptedServer server_;
};

TEST_F(NewsFlingBench, DISABLED_FlingThroughFiveHundredRows) {
    ASSERT_FALSE(
        testing_support::useDevelopmentSettings(QString::fromStdString(server_.baseURL()) + "v2/"));
    for (int i = 0; i < 12; ++i)
        server_.answer("/img/p" + std::to_string(i) + ".png", {200, png(i), "image/png"});
    const auto picture = [&](int i) {
        return server_.baseURL() + "img/p" + std::to_string(i % 12) + ".png";
    };
    json rows = json::array();
    for (int i = 0; i < 500; ++i) {
        const std::string id = std::to_string(i);
        if (i % 10 == 4) {
            rows.push_back({{"type", "gallery"},
                            {"id", id},
                            {"title", "图集 " + id},
                            {"gallery", {picture(i), picture(i + 1), picture(i + 2)}}});
        } else if (i % 25 == 7) {
            json videos = json::array();
            for (int v = 0; v < 6; ++v)
                videos.push_back({{"id", std::to_string(v)},
                                  {"thumb", picture(v)},
                                  {"title", "视频"},
                                  {"duration", "01:00"}});
            rows.push_back({{"type", "video"}, {"id", id}, {"videos", videos}});
        } else if (i % 25 == 13) {
            rows.push_back({{"type", "photo"},
                            {"id", id},
                            {"title", "影像 " + id},
                            {"thumb", picture(i)},
                            {"date", "5月9日"},
                            {"likenum", "3"}});
        } else {
            rows.push_back({{"type", "article"},
                            {"id", id},
                            {"title", "第" + id + "条新闻的标题有两行那么长一些"},
                            {"thumb", picture(i)},
                            {"date", i % 2 ? "5月9日" : "3小时前"},
                            {"catname", "头条"},
                            {"likenum", "12"},
                            {"video", ""}});
        }
    }
    server_.answer("/v2/article/list", {200, json{{"status", 1}, {"data", rows}}.dump()});
    server_.answer("/v2/slide", {200, R"({"status":1,"data":[]})"});
    server_.answer("/v2/rock", {200, R"({"status":0,"zovstatus":"0","data":{}})"});

    auto list = std::make_shared<news::NewsBaseViewController>("headline", "0");
    show(list);
    waitFor([&] { return list->dataArray().size() == 501; }, 30);
    QElapsedTimer first;
    first.start();
    list->tableView()->reloadData();
    window_->layoutIfNeeded();
    (void)ui::Compositor::renderScreen(2);
    const double firstRows = first.nsecsElapsed() / 1e6;

    auto& table = *list->tableView();
    testing_support::FrameTimes comingIn;  // the pictures come in
    testing_support::scrollThrough(table, 40, comingIn, [&](double) {
        waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 5);
    });
    advance(2);
    testing_support::FrameTimes times;
    const quint64 made = ui::textLayoutsMade();
    testing_support::scrollThrough(table, 40, times);
    const quint64 madeAgain = ui::textLayoutsMade() - made;
    const testing_support::FrameFigures fling = times.clockFigures();
    const ui::KeptTextUsage kept = ui::keptTextUsage();
    const ui::TextCacheSizes sizes = ui::textCacheSizes();
    std::printf(
        "first rows after the answer: %.2f ms\n%s (worst %.2fx of a 16.7 ms frame)\nkept text: "
        "%d pictures, %.1f MB; caches hold %zu layouts, %.1f MB of pictures; layouts made while "
        "flinging: %llu\n",
        firstRows, qPrintable(fling.text()), fling.worst / 16.7, kept.pictures,
        kept.bytes / 1048576.0, sizes.layouts, sizes.pictureBytes / 1048576.0,
        static_cast<unsigned long long>(madeAgain));
    common::AppConfig::reset();
}

}  // namespace
