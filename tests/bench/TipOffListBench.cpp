// Frames of the public tip-off list, run by hand: zovelle-tipoff-bench
// The list is the real page against the content server in-process, with 500 tip-offs (one in
// three with three pictures, one in three with one) loaded page by page and their pictures in
// the cache; a frame is the whole screen (375 x 667 at scale 2) composed after the list moved
// 12 points. Budget: no frame over 8 ms. The counters give the slowest and the median frame
// and how many went over the budget, by the clock and by the processor time the frame used: on
// a busy machine a frame the scheduler interrupts is slow by the clock only.

#include "tests/support/BenchmarkMain.h"
#include "tests/support/ContentServer.h"
#include "tests/support/FrameTimes.h"

#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "participation/BreakNewsTopViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::FrameTimes;

constexpr int kTipOffs = 500;

class Fixture {
  public:
    static Fixture& shared() {
        static Fixture fixture;
        return fixture;
    }

    std::shared_ptr<participation::BreakNewsTopViewController> page;
    std::shared_ptr<ui::Window> window;
    bool ready = false;

  private:
    Fixture() {
        ui::Screen::configure(QSizeF(375, 667));
        foundation::Paths::setDataDir(dataDir_.path());
        foundation::UserDefaults::openStandard(foundation::Paths::defaultsFile());
        const int port = server_.port();
        common::AppConfig::set(QStringLiteral("apiBaseURL"),
                               QStringLiteral("http://127.0.0.1:%1/v2/").arg(port));
        addTipOffs();

        page = std::make_shared<participation::BreakNewsTopViewController>();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        window->setRootViewController(std::make_shared<app::KKNavigationController>(page));
        const auto idle = [] { return foundation::HttpClient::pendingCount() == 0; };
        foundation::RunLoop::main().runUntil(idle, 30);
        while (page->dataArray().size() < kTipOffs) {
            const auto before = page->dataArray().size();
            page->loadMoreData();
            foundation::RunLoop::main().runUntil(idle, 30);
            if (page->dataArray().size() == before) break;
        }
        // Every row once on screen, so that the pictures are in the cache.
        const auto& table = page->tableView();
        for (double y = 0; y <= table->maximumContentOffset().y(); y += 300) {
            table->setContentOffset(QPointF(0, y));
            window->layoutIfNeeded();
            foundation::RunLoop::main().runUntil(idle, 5);
            foundation::RunLoop::main().advance(1);
        }
        table->setContentOffset(QPointF(0, 0));
        window->layoutIfNeeded();
        ready = page->dataArray().size() >= kTipOffs;
        if (!ready)
            std::fprintf(stderr, "only %lld tip-offs loaded\n",
                         static_cast<long long>(page->dataArray().size()));
    }

    void addTipOffs() {
        sqlite3* db = nullptr;
        sqlite3_open(server_.databasePath().toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "DELETE FROM clues; BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kTipOffs; ++i) {
            const char* imgs =
                i % 3 == 0 ? "[]"
                : i % 3 == 1
                    ? R"(["{base}/img/gallery1.png"])"
                    : R"(["{base}/img/gallery1.png","{base}/img/gallery2.png","{base}/img/gallery3.png"])";
            const std::string insert =
                "INSERT INTO clues (user_id, title, body, nickname, location, phone, status, "
                "click, created, imgs) VALUES (2, '第" +
                std::to_string(i + 1) +
                "条爆料：经十路与舜耕路路口信号灯故障', 'x', '李女士', "
                "'济南', '13800000002', 0, " +
                std::to_string(i) + ", " + std::to_string(1778000000 - i * 600) + ", '" + imgs +
                "')";
            sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    QTemporaryDir dataDir_;
    testing_support::ContentServer server_;
};

void BM_TipOffListScroll(benchmark::State& state) {
    Fixture& fixture = Fixture::shared();
    if (!fixture.ready) {
        state.SkipWithError("the tip-offs did not load");
        return;
    }
    const auto& table = fixture.page->tableView();
    const double end = table->maximumContentOffset().y();
    double y = 0;
    FrameTimes::compose();
    FrameTimes frames;
    for (auto _ : state) {
        y += 12;
        if (y > end) y = 0;
        frames.frame([&] { table->setContentOffset(QPointF(0, y)); });
    }
    const auto clock = frames.clockFigures();
    const auto cpu = frames.cpuFigures();
    state.counters["median_ms"] = clock.median;
    state.counters["slowest_ms"] = clock.worst;
    state.counters["frames_over_8ms"] = static_cast<double>(clock.over);
    state.counters["slowest_cpu_ms"] = cpu.worst;
    state.counters["cpu_over_8ms"] = static_cast<double>(cpu.over);
    state.counters["rows"] = static_cast<double>(fixture.page->dataArray().size());
}
BENCHMARK(BM_TipOffListScroll)->Unit(benchmark::kMillisecond)->Iterations(8000);

}  // namespace

int main(int argc, char** argv) {
    return testing_support::benchmarkMain(argc, argv);
}
