// Frames of the public tip-off list, run by hand: zovelle-tipoff-bench
// The list is the real page against the content server in-process, with 500 tip-offs (one in
// three with three pictures, one in three with one) loaded page by page and their pictures in
// the cache; a frame is the whole screen (375 x 667 at scale 2) composed after the list moved
// 12 points. Budget: no frame over 8 ms. The counters give the slowest and the median frame
// and how many went over the budget, by the clock and by the processor time the frame used: on
// a busy machine a frame the scheduler interrupts is slow by the clock only.

#include "tests/support/BenchmarkMain.h"
#include "tests/support/FrameTimes.h"
#include "tests/support/ListBench.h"

#include "common/Helper.h"
#include "participation/BreakNewsTopViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::FrameTimes;

constexpr int kTipOffs = 500;

class Fixture : public testing_support::ListBench {
  public:
    static Fixture& shared() {
        static Fixture fixture;
        return fixture;
    }

    std::shared_ptr<participation::BreakNewsTopViewController> page;
    bool ready = false;

  private:
    Fixture() {
        addTipOffs();
        page = std::make_shared<participation::BreakNewsTopViewController>();
        ready = show(
            page, [this] { return page->items().size(); }, [this] { page->loadMoreData(); },
            kTipOffs, "tip-offs");
        // Every row once on screen, so that the pictures are in the cache.
        const auto& table = page->tableView();
        for (double y = 0; y <= table->maximumContentOffset().y(); y += 300) {
            table->setContentOffset(QPointF(0, y));
            window->layoutIfNeeded();
            settle(5);
            foundation::RunLoop::main().advance(1);
        }
        table->setContentOffset(QPointF(0, 0));
        window->layoutIfNeeded();
    }

    void addTipOffs() {
        sqlite3* db = nullptr;
        sqlite3_open(server().databasePath().toUtf8().constData(), &db);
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
                "'济南', '13800000002', 1, " +
                std::to_string(i) + ", " + std::to_string(1778000000 - i * 600) + ", '" + imgs +
                "')";
            sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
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
    state.counters["rows"] = static_cast<double>(fixture.page->items().size());
}
BENCHMARK(BM_TipOffListScroll)->Unit(benchmark::kMillisecond)->Iterations(8000);

}  // namespace

int main(int argc, char** argv) {
    return testing_support::benchmarkMain(argc, argv);
}
