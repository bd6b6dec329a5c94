// Frame and input timings of the view toolkit, run by hand:
//   zovelle-bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// A frame is the whole screen (375 x 667 at scale 2): a navigation bar over a list of 20 rows,
// each a picture and two lines of text. Budget: 4 ms a frame. Layout and hit testing of a
// 1,000-view tree: 1 ms together.
//
// The list is a scroll view holding the rows directly: the table view is not in the toolkit
// yet, and what it adds (cell reuse) changes nothing in drawing the rows on screen.

#include "tests/support/BenchmarkMain.h"
#include "tests/support/Pictures.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <QElapsedTimer>

namespace {

constexpr int kRows = 20;
constexpr double kRowHeight = 90;

class ListPage : public ui::ViewController {
  public:
    explicit ListPage(int rows = kRows) : rows_(rows) {}
    void viewDidLoad() override {
        setTitle(QStringLiteral("新闻"));
        auto list = ui::make<ui::ScrollView>(QRectF(0, 0, 375, 667));
        list->setContentInset({64, 0, 49, 0});
        list->setContentSize(QSizeF(375, rows_ * kRowHeight));
        list->setContentOffset(QPointF(0, -64));  // the first row just under the bar
        list->setBackgroundColor(Qt::white);
        QFont titleFont(QStringLiteral("Noto Sans CJK SC"));
        titleFont.setPixelSize(16);
        QFont detailFont(QStringLiteral("Noto Sans CJK SC"));
        detailFont.setPixelSize(12);
        for (int i = 0; i < rows_; ++i) {
            auto row = ui::make<ui::View>(QRectF(0, i * kRowHeight, 375, kRowHeight));
            row->setBackgroundColor(Qt::white);
            auto image = ui::make<ui::ImageView>(QRectF(10, 15, 80, 60));
            image->setImage(testing_support::photoPicture(i, {160, 120}));  // 2x the 80 x 60 slot
            image->setContentMode(ui::ContentMode::ScaleAspectFill);
            image->setClipsToBounds(true);
            row->addSubview(image);
            auto title = ui::make<ui::Label>(QRectF(100, 14, 265, 22));
            title->setFont(titleFont);
            title->setText(QStringLiteral("第%1条：市区今晚起有小到中雨，明天气温下降").arg(i + 1));
            row->addSubview(title);
            auto detail = ui::make<ui::Label>(QRectF(100, 52, 265, 18));
            detail->setFont(detailFont);
            detail->setTextColor(QColor(0x99, 0x99, 0x99));
            detail->setText(QStringLiteral("新闻频道 · %1分钟前 · 评论 %2").arg(i + 3).arg(i * 17));
            row->addSubview(detail);
            auto line = ui::make<ui::View>(QRectF(10, kRowHeight - 0.5, 365, 0.5));
            line->setBackgroundColor(QColor(0xe5, 0xe5, 0xe5));
            row->addSubview(line);
            list->addSubview(row);
        }
        view()->addSubview(list);
    }

  private:
    int rows_;
};

void BM_ComposeScreen(benchmark::State& state) {
    ui::Screen::configure(QSizeF(375, 667));
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(
        std::make_shared<ui::NavigationController>(std::make_shared<ListPage>()));
    window->layoutIfNeeded();
    const double scale = ui::Screen::main().scale();
    for (auto _ : state) {
        QImage frame = ui::Compositor::renderScreen(scale);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    window->setRootViewController(nullptr);
}
BENCHMARK(BM_ComposeScreen)->Unit(benchmark::kMillisecond);

/// The same screen over a list of 50 rows and over one of 5,000 rows, where all but the first
/// few rows are off screen: frames of the two alternate, and the counters give the median of
/// each and their ratio (goal: at most 1.10).
void BM_ComposeOffscreenRows(benchmark::State& state) {
    ui::Screen::configure(QSizeF(375, 667));
    auto small = std::make_shared<ui::Window>();
    small->setRootViewController(
        std::make_shared<ui::NavigationController>(std::make_shared<ListPage>(50)));
    auto large = std::make_shared<ui::Window>();
    large->setRootViewController(
        std::make_shared<ui::NavigationController>(std::make_shared<ListPage>(5000)));
    const double scale = ui::Screen::main().scale();
    std::vector<double> smallMs;
    std::vector<double> largeMs;
    const auto frame = [scale](ui::Window& shown, ui::Window& other, std::vector<double>& times) {
        other.setHidden(true);
        shown.makeKeyAndVisible();
        shown.layoutIfNeeded();
        QElapsedTimer timer;
        timer.start();
        QImage image = ui::Compositor::renderScreen(scale);
        benchmark::DoNotOptimize(image.constBits());
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    };
    frame(*small, *large, smallMs);  // untimed: fonts and the first taking of memory
    frame(*large, *small, largeMs);
    smallMs.clear();
    largeMs.clear();
    for (auto _ : state) {
        frame(*small, *large, smallMs);
        frame(*large, *small, largeMs);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["rows50_ms"] = median(smallMs);
    state.counters["rows5000_ms"] = median(largeMs);
    state.counters["ratio"] = median(smallMs) > 0 ? median(largeMs) / median(smallMs) : 0;
    small->setRootViewController(nullptr);
    large->setRootViewController(nullptr);
}
BENCHMARK(BM_ComposeOffscreenRows)->Unit(benchmark::kMillisecond)->Iterations(200);

/// A view that lays its subviews out in rows of equal cells.
class Grid : public ui::View {
  public:
    using View::View;
    void layoutSubviews() override {
        const auto& children = subviews();
        const int count = static_cast<int>(children.size());
        if (count == 0) return;
        const int columns = 3;
        const int rows = (count + columns - 1) / columns;
        const QSizeF cell(bounds().width() / columns, bounds().height() / rows);
        for (int i = 0; i < count; ++i) {
            children[i]->setFrame(
                QRectF(QPointF((i % columns) * cell.width(), (i / columns) * cell.height()), cell));
        }
    }
};

/// 10 panels of 10 groups of 9 leaves: 1,010 views under the window.
struct Tree {
    Tree() {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        auto root = ui::make<Grid>(window->bounds());
        window->addSubview(root);
        all.push_back(root.get());
        for (int p = 0; p < 10; ++p) {
            auto panel = ui::make<Grid>();
            root->addSubview(panel);
            all.push_back(panel.get());
            for (int g = 0; g < 10; ++g) {
                auto group = ui::make<Grid>();
                panel->addSubview(group);
                all.push_back(group.get());
                for (int l = 0; l < 9; ++l) {
                    auto leaf = ui::make<ui::View>();
                    group->addSubview(leaf);
                    all.push_back(leaf.get());
                }
            }
        }
        window->layoutIfNeeded();
    }
    void relayout() {
        for (ui::View* view : all) view->setNeedsLayout();
        window->layoutIfNeeded();
    }
    std::shared_ptr<ui::Window> window;
    std::vector<ui::View*> all;
};

void BM_LayoutTree(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) tree.relayout();
    state.counters["views"] = static_cast<double>(tree.all.size());
}
BENCHMARK(BM_LayoutTree)->Unit(benchmark::kMicrosecond);

void BM_HitTestTree(benchmark::State& state) {
    Tree tree;
    // Views do not clip, so a point outside every view visits the whole tree: the worst case.
    const QPointF points[] = {{5, 5}, {370, 660}, {187, 333}, {400, 700}};
    for (auto _ : state) {
        for (const QPointF& p : points) benchmark::DoNotOptimize(tree.window->hitTest(p));
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_HitTestTree)->Unit(benchmark::kMicrosecond);

void BM_LayoutAndHitTestTree(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        tree.relayout();
        benchmark::DoNotOptimize(tree.window->hitTest(QPointF(400, 700)));
    }
}
BENCHMARK(BM_LayoutAndHitTestTree)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return testing_support::benchmarkMain(argc, argv);
}
