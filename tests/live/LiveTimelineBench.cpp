// Timings of the live-event timeline, run by hand (not by ctest):
//   build/tests/test_live --gtest_also_run_disabled_tests --gtest_filter='*LiveTimelineBench*'
// Events of 500 and of 5,000 entries of every kind (text, one to four pictures, video, voice) at
// 375 x 667, scale 2, pictures from a loopback server. Prints the main-thread cost of opening the
// page, the frame times of flinging through the timeline once the pictures are in the caches
// (the event loop runs between the frames, as on the phone, so pictures read and decoded on the
// workers come in during the passes), the memory the process holds after them, and the
// main-thread cost of an auto-refresh that brings 20 new entries while the reader is halfway
// down (and whether the reader's rows stayed put).

#include "tests/support/DevSettings.h"
#include "tests/support/FrameTimes.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "common/AppConfig.h"
#include "live/LiveDetailViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/TableView.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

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

    /// Opens an event of `count` entries, flings through it and times an auto-refresh.
    void run(int count);

    testing_support::ScriptedServer server_;
};

// The resident memory of the process now and at its peak, in MB.
struct Resident {
    double now = 0;
    double peak = 0;
};

Resident resident() {
    Resident r;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2) continue;
        if (fields[0] == "VmRSS:") r.now = fields[1].toDouble() / 1024;
        if (fields[0] == "VmHWM:") r.peak = fields[1].toDouble() / 1024;
    }
    return r;
}

// What happens between two frames on the phone: the event loop runs for the rest of the frame's
// 1/60 s (pictures read and decoded on workers arrive then), and the animations' clock moves on
// by a frame.
void betweenFrames(double frameStartedSeconds) {
    constexpr double kFrameSeconds = 1.0 / 60;
    const double rest = kFrameSeconds - (testing_support::monotonicSeconds() - frameStartedSeconds);
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::max(0.0, rest) * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    foundation::RunLoop::main().advance(kFrameSeconds);
}

// A fling from the top over `stretch` points at most (40 points a frame), the event loop run
// between the frames; `afterFrame` runs after each, untimed.
void fling(ui::TableView& table, double stretch, testing_support::FrameTimes& times,
           const std::function<void()>& afterFrame = {}) {
    const double end = std::min(stretch, table.contentSize().height() - table.frame().height());
    for (double y = 0; y < end; y += 40) {
        times.frame([&] { table.setContentOffset(QPointF(0, y)); });
        if (afterFrame) afterFrame();
        betweenFrames(times.records().back().startSeconds);
    }
}

void LiveTimelineBench::run(int count) {
    ASSERT_FALSE(
        testing_support::useDevelopmentSettings(QString::fromStdString(server_.baseURL()) + "v2/"));
    for (int i = 0; i < 12; ++i)
        server_.answer(
            "/img/p" + std::to_string(i) + ".jpg",
            {200, testing_support::encoded(testing_support::rowPicture(i, {400, 300}), "JPG"),
             "image/jpeg"});
    // No timer: the auto-refresh is timed below, apart from the frames.
    server_.answer("/v2/live/detail", {200, json{{"status", 1},
                                                 {"data",
                                                  {{"title", "直播"},
                                                   {"uid", "2"},
                                                   {"refreshtime", 0},
                                                   {"videos", json::array()},
                                                   {"details", entries(count, 1)},
                                                   {"comments", json::array()}}}}
                                                .dump()});
    std::printf("%d entries\n", count);

    // Opening: the page shown until its first frame with the answer's rows.
    const auto page = std::make_shared<live::LiveDetailViewController>("1", "", foundation::Dict());
    double longestTurn = 0;
    double lastCpu = testing_support::threadCpuMs();
    const double openStart = lastCpu;
    show(page);
    ASSERT_TRUE(waitFor(
        [&] {
            const double cpu = testing_support::threadCpuMs();
            longestTurn = std::max(longestTurn, cpu - lastCpu);
            lastCpu = cpu;
            return page->timeline().entries().size() == count;
        },
        60));
    testing_support::FrameTimes first;
    first.frame({});
    std::printf(
        "opening: %.1f ms of main-thread CPU to the first frame with the rows (longest turn "
        "%.1f ms, first frame %.1f ms)\n",
        testing_support::threadCpuMs() - openStart, longestTurn, first.clock().back());

    const auto& table = page->timeline().table();
    const double end = table->contentSize().height() - table->frame().height();
    const double stretch = std::min(end, 120000.0);
    std::printf("timeline %.0f points high; the flings cover the first %.0f\n", end, stretch);
    testing_support::FrameTimes comingIn;  // the pictures come in
    fling(*table, stretch, comingIn,
          [&] { waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 5); });
    advance(2);
    // The first pass over cached pictures draws every text and picture once.
    testing_support::FrameTimes warm;
    fling(*table, stretch, warm);
    testing_support::FrameTimes times;
    fling(*table, stretch, times);
    std::printf("first pass over cached pictures: %s\n", qPrintable(warm.clockFigures().text()));
    std::printf("fling: %s\n", qPrintable(times.clockFigures().text()));
    std::printf("fling, CPU: %s\n", qPrintable(times.cpuFigures().text()));
    for (const auto& record : times.worstByCpu(3)) std::printf("  %s\n", qPrintable(record.text()));
    const Resident memory = resident();
    std::printf("resident memory after the flings: %.0f MB (peak %.0f MB)\n", memory.now,
                memory.peak);

    // Auto-refresh: 20 new entries over the reader, who is halfway down the stretch.
    const QByteArray body = QByteArray::fromStdString(entries(count + 20, 1).dump());
    const double parseStart = testing_support::threadCpuMs();
    const QVariant answer = foundation::parseJson(body).value_or(QVariant());
    std::printf("reading the %d entries of a tick's answer (JSON): %.1f ms of CPU\n", count + 20,
                testing_support::threadCpuMs() - parseStart);
    std::vector<double> ticks;
    std::vector<double> moved;
    for (int i = 0; i < 5; ++i) {
        page->timeline().showEntries(answer.toList().mid(20));  // back to the old list
        table->setContentOffset(QPointF(0, stretch / 2));
        testing_support::FrameTimes::compose();
        betweenFrames(testing_support::monotonicSeconds());
        const auto shown = table->indexPathsForVisibleRows();
        const int firstShown = shown.front().section;
        const double before =
            table->rectForRowAtIndexPath(shown.front()).y() - table->contentOffset().y();
        QElapsedTimer tick;
        tick.start();
        page->timeline().showEntries(answer.toList());
        testing_support::FrameTimes::compose();
        ticks.push_back(static_cast<double>(tick.nsecsElapsed()) / 1e6);
        moved.push_back(table->rectForRowAtIndexPath({firstShown + 20, 0}).y() -
                        table->contentOffset().y() - before);
        betweenFrames(testing_support::monotonicSeconds());
    }
    std::sort(ticks.begin(), ticks.end());
    std::printf(
        "auto-refresh of 20 entries, to its frame: median %.2f ms, worst %.2f ms; the first row "
        "shown moved %.2f pt at most\n",
        ticks[ticks.size() / 2], ticks.back(),
        *std::max_element(moved.begin(), moved.end(),
                          [](double a, double b) { return std::abs(a) < std::abs(b); }));
    common::AppConfig::reset();
}

TEST_F(LiveTimelineBench, DISABLED_FiveHundredEntries) {
    run(500);
}

TEST_F(LiveTimelineBench, DISABLED_FiveThousandEntries) {
    run(5000);
}

}  // namespace
