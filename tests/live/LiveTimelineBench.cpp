// Timings of the live-event timeline, run by hand (not by ctest):
//   build/tests/test_live --gtest_also_run_disabled_tests
//       --gtest_filter='*LiveTimelineBench.DISABLED_Five*'       # everything (minutes)
//       --gtest_filter='*LiveTimelineBench.DISABLED_Refresh*'    # the auto-refreshes alone
// Events of 500 and of 5,000 entries of every kind (text, one to four pictures, video, voice) at
// 375 x 667, scale 2, pictures from a loopback server. Prints the main-thread cost of opening the
// page, the frame times of flinging through the whole timeline once the pictures are in the
// caches (the event loop runs between the timed frames for the rest of each sixtieth of a second,
// as on the phone, so pictures read and decoded on the workers come in during the passes), the
// memory the process holds after them, each frame over 8 ms played again (to tell the page's own
// slow frames from the machine pausing the thread), and the
// main-thread cost of auto-refreshes that bring 20 new entries while the reader is halfway down
// (and whether the reader's rows stayed put). Each refresh comes as the client receives it: its
// answer asked from the server, compressed as the content server sends it (gzip), read on its own,
// the list before it let go of, the main thread asleep in its event loop until the answer has
// come. The figure is the main thread's processor time from the moment the answer leaves the
// server to its frame drawn, so that whatever the transport does on the main thread (inflating,
// gathering the body) counts. A "summary" line closes each run.

#include "tests/support/DevSettings.h"
#include "tests/support/FrameTimes.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "common/AppConfig.h"
#include "devserver/HttpServer.h"
#include "live/LiveDetailViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Idle.h"
#include "platform/ui/TableView.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include <pthread.h>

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

    /// Opens an event of `count` entries, flings through it (when `flings`) and times
    /// auto-refreshes.
    void run(int count, bool flings = true);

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
// by a frame. With `onlyWhileBusy`, the rest of the frame is waited for only while something is
// on its way to the page (`ui::busyWith`: a request, a picture being decoded, an animation, a
// task due); otherwise the calls already posted run and the next frame comes at once, which is
// all the phone's event loop would do in that rest. A pass over the whole timeline then takes
// its frames' time instead of a sixtieth of a second each.
void betweenFrames(double frameStartedSeconds, bool onlyWhileBusy = false) {
    constexpr double kFrameSeconds = 1.0 / 60;
    if (onlyWhileBusy && !ui::busyWith()) {
        QCoreApplication::processEvents();
    } else {
        const double rest =
            kFrameSeconds - (testing_support::monotonicSeconds() - frameStartedSeconds);
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(std::max(0.0, rest) * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    }
    foundation::RunLoop::main().advance(kFrameSeconds);
}

// How far a fling moves in a frame, in points.
constexpr double kFlingStep = 40;

// A fling from the top over `stretch` points at most, to the end of the timeline as it stands
// (`kFlingStep` a frame), the event loop run between the frames (see `betweenFrames`, given
// `onlyWhileBusy`); `afterFrame` runs after each, untimed.
void fling(ui::TableView& table, double stretch, testing_support::FrameTimes& times,
           bool onlyWhileBusy, const std::function<void()>& afterFrame = {}) {
    for (double y = 0; y < std::min(stretch, table.contentSize().height() - table.frame().height());
         y += kFlingStep) {
        times.frame([&] { table.setContentOffset(QPointF(0, y)); });
        if (afterFrame) afterFrame();
        betweenFrames(times.records().back().startSeconds, onlyWhileBusy);
    }
}

// A frame of a fling from the top that took over the budget, and the same frame played again.
struct PlayedAgain {
    testing_support::FrameRecord first;
    std::vector<double> againMs;  ///< each replay by the clock

    /// Whether every replay took over the budget too: the frame's own work does.
    [[nodiscard]] bool overAgain() const {
        return std::all_of(againMs.begin(), againMs.end(),
                           [](double ms) { return ms > testing_support::kFrameBudgetMs; });
    }
};

// Plays each frame of `times` (a fling from the top) that took over the budget again, `replays`
// times: the table put back where the frame before it left it, laid out, composed and the rest
// of its sixtieth waited out, untimed, then the frame's own step timed. Every text and picture
// is in the caches by then, as it was for the frame itself. A frame whose own work runs over the
// budget runs over it again; one slowed from outside this thread does not: on a virtual machine
// whose processor the host takes away for a few milliseconds, the thread's processor time counts
// that pause too, with no page faulted in and no switch the thread could see.
std::vector<PlayedAgain> playAgain(ui::TableView& table, const testing_support::FrameTimes& times,
                                   int replays) {
    std::vector<PlayedAgain> played;
    for (const testing_support::FrameRecord& record : times.records()) {
        if (record.clockMs <= testing_support::kFrameBudgetMs &&
            record.cpuMs <= testing_support::kFrameBudgetMs) {
            continue;
        }
        const double y = kFlingStep * record.index;
        PlayedAgain again{record, {}};
        for (int i = 0; i < replays; ++i) {
            table.setContentOffset(QPointF(0, std::max(0.0, y - kFlingStep)));
            testing_support::FrameTimes::compose();
            betweenFrames(testing_support::monotonicSeconds());
            testing_support::FrameTimes replay;
            again.againMs.push_back(replay.frame([&] { table.setContentOffset(QPointF(0, y)); }));
        }
        played.push_back(std::move(again));
    }
    return played;
}

// Runs the event loop until `done`, which is looked at whenever the loop has run what came and is
// about to wait, or until `seconds` have passed. The main thread sleeps meanwhile, as the
// client's does while an answer is read and decoded on other threads, instead of polling, whose
// turns would count against the refresh for as long as those threads take.
bool waitAsleep(const std::function<bool()>& done, double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    const QMetaObject::Connection check = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (done()) loop.quit();
        });
    if (!done()) loop.exec();
    QObject::disconnect(check);
    return done();
}

// An answer of the content server to a client that takes gzip: its JSON compressed as the server
// compresses it. `leaving` runs on the server's thread as it goes out.
testing_support::ScriptedServer::Answer gzipped(const std::string& body,
                                                std::function<void()> leaving = {}) {
    testing_support::ScriptedServer::Answer answer{200, devserver::gzipFast(body)};
    answer.headers = {{"Content-Encoding", "gzip"}};
    answer.leaving = std::move(leaving);
    return answer;
}

void LiveTimelineBench::run(int count, bool flings) {
    ASSERT_FALSE(
        testing_support::useDevelopmentSettings(QString::fromStdString(server_.baseURL()) + "v2/"));
    for (int i = 0; i < 12; ++i)
        server_.answer(
            "/img/p" + std::to_string(i) + ".jpg",
            {200, testing_support::encoded(testing_support::rowPicture(i, {400, 300}), "JPG"),
             "image/jpeg"});
    // No timer: the auto-refresh is timed below, apart from the frames.
    server_.answer("/v2/live/detail", gzipped(json{{"status", 1},
                                                   {"data",
                                                    {{"title", "直播"},
                                                     {"uid", "2"},
                                                     {"refreshtime", 0},
                                                     {"videos", json::array()},
                                                     {"details", entries(count, 1)},
                                                     {"comments", json::array()}}}}
                                                  .dump()));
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
    testing_support::FrameTimes times;
    std::vector<PlayedAgain> slow;
    if (flings) {
        constexpr double kWhole = 1e12;
        // Every picture at every size it is shown at comes within the first 120,000 points.
        testing_support::FrameTimes comingIn;
        fling(*table, 120000, comingIn, false,
              [&] { waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 5); });
        advance(2);
        // The first pass over cached pictures draws every text and picture once; it is there for
        // that, so its frames come back to back unless something is on its way. The timed pass
        // waits out each frame's sixtieth: frames back to back find the processor's caches warm
        // and take about a third less.
        testing_support::FrameTimes warm;
        fling(*table, kWhole, warm, true);
        fling(*table, kWhole, times, false);
        std::printf(
            "timeline %.0f points high; the flings after the pictures came cover it whole\n",
            table->contentSize().height() - table->frame().height());
        std::printf("first pass over cached pictures (frames back to back): %s\n",
                    qPrintable(warm.clockFigures().text()));
        std::printf("fling: %s\n", qPrintable(times.clockFigures().text()));
        std::printf("fling, CPU: %s\n", qPrintable(times.cpuFigures().text()));
        for (const auto& record : times.worstByCpu(3))
            std::printf("  %s\n", qPrintable(record.text()));
        slow = playAgain(*table, times, 3);
        std::printf("fling frames over %g ms played again:\n", testing_support::kFrameBudgetMs);
        for (const PlayedAgain& again : slow) {
            QString replays;
            for (const double ms : again.againMs) replays += QString::asprintf(" %.2f", ms);
            std::printf("  frame %d (%.2f ms, CPU %.2f ms), again:%s ms\n", again.first.index,
                        again.first.clockMs, again.first.cpuMs, qPrintable(replays));
        }
        if (slow.empty()) std::printf("  none\n");
        const Resident memory = resident();
        std::printf("resident memory after the flings: %.0f MB (peak %.0f MB)\n", memory.now,
                    memory.peak);
    } else {
        // Every row measured, as after the flings.
        table->scrollToRowAtIndexPath({count - 1, 0}, ui::TableView::ScrollPosition::None, false);
        table->setContentOffset(QPointF(0, 0));
    }
    const double end = table->contentSize().height() - table->frame().height();

    // Auto-refreshes of 20 new entries each over the reader, who is halfway down. Each answer is
    // read on its own, as the client reads it, and holds the whole timeline.
    constexpr int kRefreshes = 7;
    std::vector<std::string> answers;
    for (int i = 1; i <= kRefreshes; ++i)
        answers.push_back(
            json{{"status", 1}, {"data", {{"details", entries(count + 20 * i, 1)}}}}.dump());
    auto& timeline = page->timeline();
    // The main thread's processor clock, read by the server as each answer leaves it.
    clockid_t mainThreadClock{};
    ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &mainThreadClock), 0);
    std::atomic<double> leftAt{-1};
    std::vector<double> ticks;
    std::vector<double> wholeTicks;
    std::vector<double> moved;
    for (int i = 0; i < kRefreshes; ++i) {
        const qsizetype length = timeline.entries().size();
        table->setContentOffset(QPointF(0, end / 2));
        testing_support::FrameTimes::compose();
        betweenFrames(testing_support::monotonicSeconds());
        const auto shown = table->indexPathsForVisibleRows();
        const int firstShown = shown.front().section;
        const double before =
            table->rectForRowAtIndexPath(shown.front()).y() - table->contentOffset().y();
        leftAt = -1;
        server_.answer("/v2/live/detailList", gzipped(answers[static_cast<std::size_t>(i)], [&] {
                           leftAt = testing_support::threadCpuMs(mainThreadClock);
                       }));
        const double tickStart = testing_support::threadCpuMs();
        timeline.tick();
        ASSERT_TRUE(waitAsleep([&] { return timeline.entries().size() == length + 20; }, 60));
        testing_support::FrameTimes::compose();
        const double done = testing_support::threadCpuMs();
        ASSERT_GE(leftAt.load(), tickStart);
        // The first two warm the caches of a refresh at this length.
        if (i >= 2) {
            ticks.push_back(done - leftAt);
            wholeTicks.push_back(done - tickStart);
            moved.push_back(table->rectForRowAtIndexPath({firstShown + 20, 0}).y() -
                            table->contentOffset().y() - before);
        }
        betweenFrames(testing_support::monotonicSeconds());
    }
    std::sort(ticks.begin(), ticks.end());
    std::sort(wholeTicks.begin(), wholeTicks.end());
    std::printf(
        "auto-refresh of 20 entries (gzip), main-thread CPU from its answer leaving the server to "
        "its frame: median %.2f ms, "
        "worst %.2f ms (from the tick, the request and the transport included: median %.2f ms); "
        "the first row shown moved %.2f pt at most\n",
        ticks[ticks.size() / 2], ticks.back(), wholeTicks[wholeTicks.size() / 2],
        *std::max_element(moved.begin(), moved.end(),
                          [](double a, double b) { return std::abs(a) < std::abs(b); }));
    std::printf("summary %d entries: refresh %.2f ms (median, answer sent to frame)", count,
                ticks[ticks.size() / 2]);
    if (flings) {
        std::printf(
            "; whole-timeline fling frames over 8 ms: %td of %zu, worst %.2f ms (clock), "
            "worst %.2f ms (CPU); over 8 ms again in every replay: %td",
            times.clockFigures().over, times.clockFigures().frames, times.clockFigures().worst,
            times.cpuFigures().worst,
            std::count_if(slow.begin(), slow.end(), [](const auto& a) { return a.overAgain(); }));
    }
    std::printf("\n");
    common::AppConfig::reset();
}

TEST_F(LiveTimelineBench, DISABLED_FiveHundredEntries) {
    run(500);
}

TEST_F(LiveTimelineBench, DISABLED_FiveThousandEntries) {
    run(5000);
}

// The auto-refreshes alone, without the flings (which take minutes at 5,000 entries).
TEST_F(LiveTimelineBench, DISABLED_RefreshFiveHundredEntries) {
    run(500, false);
}

TEST_F(LiveTimelineBench, DISABLED_RefreshFiveThousandEntries) {
    run(5000, false);
}

}  // namespace
