// Frames of the favourites list, run by hand: zovelle-favourites-bench
// The list is the real page against the content server in-process, with 1,000 favourites loaded
// page by page; a frame is the whole screen (375 x 667 at scale 2) composed after the change.
//  - BM_SwipeCellFollowsFinger: a finger drags a row's content left and back in 3-point moves
//    (each move is one frame: the touch handled, the row laid out, the screen composed), then
//    lifts and the row settles. Budget: no frame over 8 ms.
//  - BM_FavouritesScroll: the list scrolls 1,000 rows in 12-point steps, one frame a step.
//    Budget: median frame at most 3 ms.
// The counters give the slowest and the median frame and how many went over the budget, by the
// clock and by the processor time the frame used: on a busy machine a frame the scheduler
// interrupts is slow by the clock only.

#include "tests/support/BenchmarkMain.h"
#include "tests/support/FrameTimes.h"
#include "tests/support/ListBench.h"

#include "common/Helper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "user/MyCollectionViewController.h"
#include "user/SWTableViewCell.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::FrameTimes;

constexpr int kFavourites = 1000;
constexpr double kSwipeBudgetMs = testing_support::kFrameBudgetMs;
constexpr double kScrollBudgetMs = 3;

double now() {
    return foundation::RunLoop::main().now();
}

// The content server with 1,000 favourites of user 1, and the page showing all of them.
class Fixture : public testing_support::ListBench {
  public:
    static Fixture& shared() {
        static Fixture fixture;
        return fixture;
    }

    std::shared_ptr<user::MyCollectionViewController> page;
    bool ready = false;

  private:
    Fixture() {
        addFavourites();
        logIn(server().port());
        page = std::make_shared<user::MyCollectionViewController>();
        ready = show(
            page, [this] { return page->items().size(); }, [this] { page->loadMoreData(); },
            kFavourites, "favourites");
        foundation::RunLoop::main().advance(2);
        window->layoutIfNeeded();
    }

    void addFavourites() {
        sqlite3* db = nullptr;
        sqlite3_open(server().databasePath().toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "DELETE FROM favourites WHERE userid = 1; BEGIN", nullptr, nullptr,
                     nullptr);
        const char* kinds[] = {"article", "videoarticle", "live", "gallery"};
        for (int i = 0; i < kFavourites; ++i) {
            const std::string insert =
                "INSERT INTO favourites (userid, articleid, type, catid, title, url, created) "
                "VALUES (1, " +
                std::to_string(5000 + i) + ", '" + kinds[i % 4] + "', '0', '第" +
                std::to_string(i + 1) + "条收藏：泉城广场周末将举办非遗文化展演活动', '', " +
                std::to_string(1778000000 - i * 600) + ")";
            sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    static void logIn(int port) {
        httplib::Client http("127.0.0.1", port);
        const auto answer = http.Post(
            "/v2/user/login",
            httplib::Params{{"phone", "13800000001"}, {"password", "zovelle123"}, {"pushkey", ""}});
        if (!answer) return;
        const QVariantMap record = QJsonDocument::fromJson(QByteArray::fromStdString(answer->body))
                                       .object()
                                       .value("data")
                                       .toObject()
                                       .toVariantMap();
        foundation::UserDefaults::standard().setObject(record, common::kUserInfoKey);
    }
};

void BM_SwipeCellFollowsFinger(benchmark::State& state) {
    Fixture& fixture = Fixture::shared();
    if (!fixture.ready) {
        state.SkipWithError("the favourites did not load");
        return;
    }
    ui::Window& window = *fixture.window;
    const auto& table = fixture.page->tableView();
    table->setContentOffset(QPointF(0, 0));
    window.layoutIfNeeded();
    const auto cell =
        std::dynamic_pointer_cast<user::SWTableViewCell>(table->cellForRowAtIndexPath({0, 1}));
    const QPointF start = cell->convertPointTo(cell->bounds().center() + QPointF(120, 0), &window);
    FrameTimes::compose();  // the first composition of the rows' fonts and pictures
    FrameTimes frames;
    int step = 0;
    int touch = 1;
    constexpr int kSteps = 50;  // 150 points left, then back
    window.touchDown(touch, start, now());
    for (auto _ : state) {
        const int phase = step % (2 * kSteps);
        const double dx = phase < kSteps ? -3.0 * (phase + 1) : -3.0 * (2 * kSteps - phase - 1);
        frames.frame([&] { window.touchMove(touch, start + QPointF(dx, 0), now()); });
        if (++step % (2 * kSteps) == 0) {
            state.PauseTiming();
            window.touchUp(touch, start, now());
            foundation::RunLoop::main().advance(1);
            window.touchDown(++touch, start, now());
            state.ResumeTiming();
        }
    }
    window.touchUp(touch, start, now());
    foundation::RunLoop::main().advance(1);
    const auto clock = frames.clockFigures(kSwipeBudgetMs);
    const auto cpu = frames.cpuFigures(kSwipeBudgetMs);
    state.counters["slowest_ms"] = clock.worst;
    state.counters["median_ms"] = clock.median;
    state.counters["frames_over_8ms"] = static_cast<double>(clock.over);
    state.counters["slowest_cpu_ms"] = cpu.worst;
    state.counters["cpu_over_8ms"] = static_cast<double>(cpu.over);
}
BENCHMARK(BM_SwipeCellFollowsFinger)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_FavouritesScroll(benchmark::State& state) {
    Fixture& fixture = Fixture::shared();
    if (!fixture.ready) {
        state.SkipWithError("the favourites did not load");
        return;
    }
    const auto& table = fixture.page->tableView();
    const double end = table->maximumContentOffset().y();
    double y = 0;
    FrameTimes frames;
    for (auto _ : state) {
        y += 12;
        if (y > end) y = 0;
        frames.frame([&] { table->setContentOffset(QPointF(0, y)); });
    }
    const auto clock = frames.clockFigures(kScrollBudgetMs);
    state.counters["median_ms"] = clock.median;
    state.counters["median_cpu_ms"] = frames.cpuFigures(kScrollBudgetMs).median;
    state.counters["slowest_ms"] = clock.worst;
    state.counters["frames_over_3ms"] = static_cast<double>(clock.over);
    state.counters["rows"] = static_cast<double>(fixture.page->items().size());
}
BENCHMARK(BM_FavouritesScroll)->Unit(benchmark::kMillisecond)->Iterations(8400);

// Diagnostics: the same screen without moving, and the move without composing.
void BM_FavouritesStill(benchmark::State& state) {
    Fixture::shared();
    FrameTimes frames;
    for (auto _ : state) benchmark::DoNotOptimize(frames.frame({}));
}
BENCHMARK(BM_FavouritesStill)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_FavouritesMoveOnly(benchmark::State& state) {
    Fixture& fixture = Fixture::shared();
    const auto& table = fixture.page->tableView();
    const double end = table->maximumContentOffset().y();
    double y = 0;
    for (auto _ : state) {
        y += 12;
        if (y > end) y = 0;
        table->setContentOffset(QPointF(0, y));
        fixture.window->layoutIfNeeded();
    }
}
BENCHMARK(BM_FavouritesMoveOnly)->Unit(benchmark::kMillisecond)->Iterations(8400);

}  // namespace

int main(int argc, char** argv) {
    return testing_support::benchmarkMain(argc, argv);
}
