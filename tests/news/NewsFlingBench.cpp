// Timings of the headline list, run by hand (not by ctest):
//   ZOVELLE_FLING_PASSES=3 build/tests/test_news --gtest_also_run_disabled_tests
//       --gtest_filter='*NewsFlingBench*'
// 500 rows (articles, galleries, a video strip, large pictures) at 375 x 667, scale 2, pictures
// from a loopback server. Prints the time to draw the first rows after the answer, then for each
// pass of flinging through the whole list once the pictures are in the memory cache (one pass
// unless ZOVELLE_FLING_PASSES says more) the frame times by the clock and by the main thread's
// processor time, with the worst frames (ZOVELLE_FLING_WORST of them, default 5): when each
// started, the pages it faulted in and the text pictures it made. A bare loop of as many frames
// that copy a prepared screenful shows what the machine itself adds. Ends with the text caches'
// sizes and memory.

#include "tests/support/DevSettings.h"
#include "tests/support/FrameTimes.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "common/AppConfig.h"
#include "news/NewsBaseViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextCaches.h"
#include "platform/ui/TextLayout.h"

#include <QElapsedTimer>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

constexpr double kStep = 40;  // points a frame: a fast fling at 60 frames a second

// The figures of a series by the clock and by the main thread's processor time (what the frames
// cost when other programs share the processors), then its worst frames by processor time (five,
// or as many as ZOVELLE_FLING_WORST says), each at its place in the list when the frames of a pass
// are given.
void report(const std::string& name, const testing_support::FrameTimes& times,
            std::size_t framesPerPass = 0) {
    std::printf("%s: clock %s; main-thread CPU %s\n", name.c_str(),
                qPrintable(times.clockFigures().text()), qPrintable(times.cpuFigures().text()));
    const int shown = qEnvironmentVariableIsSet("ZOVELLE_FLING_WORST")
                          ? qEnvironmentVariableIntValue("ZOVELLE_FLING_WORST")
                          : 5;
    for (const testing_support::FrameRecord& frame :
         times.worstByCpu(static_cast<std::size_t>(std::max(0, shown)))) {
        if (framesPerPass > 0) {
            std::printf(
                "  %s, at %.0f pt\n", qPrintable(frame.text()),
                static_cast<double>(static_cast<std::size_t>(frame.index) % framesPerPass) * kStep);
        } else {
            std::printf("  %s\n", qPrintable(frame.text()));
        }
    }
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
        server_.answer(
            "/img/p" + std::to_string(i) + ".png",
            {200, testing_support::encoded(testing_support::rowPicture(i, {220, 160}), "PNG"),
             "image/png"});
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

    auto list = std::make_shared<news::NewsBaseViewController>(news::ChannelKind::Headline, "0");
    show(list);
    waitFor([&] { return list->dataArray().size() == 501; }, 30);
    QElapsedTimer first;
    first.start();
    list->tableView()->reloadData();
    window_->layoutIfNeeded();
    (void)ui::Compositor::renderScreen(2);
    const double firstRows = first.nsecsElapsed() / 1e6;

    const auto& table = list->tableView();
    testing_support::FrameTimes comingIn;  // the pictures come in
    testing_support::scrollThrough(*table, kStep, comingIn, [&](double) {
        waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 5);
    });
    advance(2);
    const quint64 made = ui::textLayoutsMade();
    const quint64 picturesMade = ui::textPicturesMade();
    const quint64 buffers = ui::textPictureBuffersAllocated();
    testing_support::FrameTimes all;
    const int passes = std::max(1, qEnvironmentVariableIntValue("ZOVELLE_FLING_PASSES"));
    std::printf("first rows after the answer: %.2f ms\n", firstRows);
    for (int p = 0; p < passes; ++p) {
        testing_support::FrameTimes times;
        testing_support::scrollThrough(*table, kStep, times);
        report("pass " + std::to_string(p + 1), times, times.records().size());
        all.append(times);
    }
    const std::size_t framesPerPass = all.records().size() / static_cast<std::size_t>(passes);
    const quint64 madeAgain = ui::textLayoutsMade() - made;
    if (passes > 1) report("all passes", all, framesPerPass);
    // The bare loop beside it: as many frames, each a screenful of prepared pixels copied, so
    // that what the machine itself adds to a frame (other programs, the host) shows next to the
    // list's figures.
    const QImage prepared = ui::Compositor::renderScreen(2).copy();
    QImage screen(prepared.size(), QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::black);  // its pages faulted in before the first frame, as the list's were
    testing_support::FrameTimes bare;
    for (std::size_t i = 0; i < all.records().size(); ++i) {
        bare.time([&] {
            screen.fill(Qt::black);
            QPainter painter(&screen);
            painter.drawImage(QPoint(0, 0), prepared);
            painter.end();
        });
    }
    report("bare loop", bare);
    const ui::KeptTextUsage kept = ui::keptTextUsage();
    const ui::TextCacheSizes sizes = ui::textCacheSizes();
    std::printf(
        "kept text at the end: %d pictures, %.1f MB, spare buffers %.1f MB; caches hold %zu "
        "layouts, %.1f MB of pictures; while flinging: %llu layouts made, %llu text pictures "
        "made, %llu picture buffers taken from the system\n",
        kept.pictures, kept.bytes / 1048576.0, kept.spareBytes / 1048576.0, sizes.layouts,
        sizes.pictureBytes / 1048576.0, static_cast<unsigned long long>(madeAgain),
        static_cast<unsigned long long>(ui::textPicturesMade() - picturesMade),
        static_cast<unsigned long long>(ui::textPictureBuffersAllocated() - buffers));
    common::AppConfig::reset();
}

}  // namespace
