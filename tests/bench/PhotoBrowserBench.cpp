// Paging through a gallery in the photo browser: each frame moves the pages a tenth of the screen
// (as the paging animation does) and composes the whole screen at scale 2. Budget: no frame over
// 8 ms; the counters report the slowest frame and how many went over.
//
// Two galleries: 50 photos that all fit in the image cache's memory, and 120 photos (about 480 MB
// of pixels) that do not, so that each page change needs a picture from the disk cache. The
// second one runs at the display's 60 frames a second, as the background reads need real time,
// and also counts the frames where a page on screen was still waiting for its photo.

#include "tests/support/Pictures.h"

#include "components/PhotoBrowerCell.h"
#include "components/PhotoBrowerViewController.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

namespace {

constexpr int kFramesPerPage = 10;
constexpr double kBudgetMs = 8;
constexpr double kDisplayFrameMs = 1000.0 / 60;

/// Whether a page view on screen shows no photo yet.
bool waitingForAPhoto(const components::PhotoBrowerViewController& browser) {
    const QRectF screen(browser.scrollView()->contentOffset(),
                        browser.scrollView()->bounds().size());
    return std::any_of(browser.photoCellArray().begin(), browser.photoCellArray().end(),
                       [&](const auto& cell) {
                           return !cell->isHidden() && cell->frame().intersects(screen) &&
                                  cell->imgView()->image().isNull();
                       });
}

/// Pages forward through `photos` pictures, then jumps back to the first and goes again.
/// `fromDisk`: the pictures start on disk only, and frames come at the display's rate.
void pageThroughGallery(benchmark::State& state, int photos, bool fromDisk) {
    ui::Screen::configure(QSizeF(375, 667));
    const double width = ui::Screen::main().width();
    QTemporaryDir dataDir;
    foundation::Paths::setDataDir(dataDir.path());
    ui::ImageCache& cache = ui::ImageCache::shared();
    cache.clearMemory();
    // The photos wait in the image cache, as they do once downloaded; frames measure placing and
    // drawing them, not the network.
    QVariantList gallery;
    for (int i = 0; i < photos; ++i) {
        const QString url = QStringLiteral("http://bench.invalid/photo%1.png").arg(i);
        cache.storeImage(testing_support::photoPicture(i, {750, 1334}), url);  // full-screen
        gallery << foundation::Dict{
            {"img", url},
            {"text", QStringLiteral("第 %1 张：泉水边的游客在拍照留念。").arg(i + 1)}};
    }
    if (fromDisk) cache.clearMemory();
    const QString title = QStringLiteral("图集：趵突泉春日游园");
    auto browser = components::PhotoBrowerViewController::createWithData(
        foundation::Dict{
            {"title", title}, {"gallery", gallery}, {"likenum", "57"}, {"commentnum", "4"}},
        title);

    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(std::make_shared<ui::NavigationController>(browser));
    window->layoutIfNeeded();
    const double scale = ui::Screen::main().scale();
    // Untimed frames first, with the first photos in place: loading fonts, the first drawing of
    // a photo and the first taking of the screen's pixel memory are costs of the process, not of
    // paging.
    QElapsedTimer settle;
    settle.start();
    while (waitingForAPhoto(*browser) && settle.elapsed() < 2000) QCoreApplication::processEvents();
    for (int i = 0; i < 2; ++i) (void)ui::Compositor::renderScreen(scale);

    const int frames = (photos - 1) * kFramesPerPage;
    int frame = 0;
    double slowest = 0;
    int over = 0;
    int waiting = 0;
    QElapsedTimer clock;
    clock.start();
    double nextFrameMs = 0;
    for (auto _ : state) {
        if (fromDisk) {
            state.PauseTiming();
            nextFrameMs += kDisplayFrameMs;
            const double early = nextFrameMs - clock.nsecsElapsed() / 1e6;
            if (early > 0) QThread::usleep(static_cast<unsigned long>(early * 1000));
            state.ResumeTiming();
        }
        QElapsedTimer timer;
        timer.start();
        browser->scrollView()->setContentOffset(QPointF(width * frame / kFramesPerPage, 0));
        QCoreApplication::processEvents();  // cached photos arrive through the event loop
        QImage screen = ui::Compositor::renderScreen(scale);
        benchmark::DoNotOptimize(screen.constBits());
        const double ms = timer.nsecsElapsed() / 1e6;
        slowest = std::max(slowest, ms);
        if (ms > kBudgetMs) ++over;
        if (waitingForAPhoto(*browser)) ++waiting;
        frame = (frame + 1) % (frames + 1);
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["frames_over_8ms"] = over;
    state.counters["pages"] = photos;
    if (fromDisk) state.counters["frames_waiting_for_photo"] = waiting;
    window->setRootViewController(nullptr);
    cache.clearMemory();
}

void BM_PhotoBrowserPaging(benchmark::State& state) {
    pageThroughGallery(state, 50, false);
}
BENCHMARK(BM_PhotoBrowserPaging)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2 * 49 * kFramesPerPage);

void BM_PhotoBrowserPagingFromDisk(benchmark::State& state) {
    pageThroughGallery(state, 120, true);
}
BENCHMARK(BM_PhotoBrowserPagingFromDisk)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(119 * kFramesPerPage + 1);

}  // namespace
