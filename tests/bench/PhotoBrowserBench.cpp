// Paging through a 50-photo gallery in the photo browser: each frame moves the pages a tenth of
// the screen (as the paging animation does) and composes the whole screen at scale 2. Budget: no
// frame over 8 ms; the counters report the slowest frame and how many went over.

#include "components/PhotoBrowerViewController.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int kPhotos = 50;
constexpr int kFramesPerPage = 10;
constexpr double kBudgetMs = 8;

/// A full-screen photo-like picture (750 x 1334 pixels).
QImage photo(int seed) {
    QImage image(750, 1334, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 750, 1334);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 150, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.drawEllipse(QPointF(200 + (seed * 53) % 400, 600), 160, 110);
    return image;
}

void BM_PhotoBrowserPaging(benchmark::State& state) {
    ui::Screen::configure(QSizeF(375, 667));
    const double width = ui::Screen::main().width();
    QTemporaryDir dataDir;
    foundation::Paths::setDataDir(dataDir.path());
    // The photos wait in the image cache's memory, as they do once downloaded; frames measure
    // placing and drawing them, not the network or decoding.
    QVariantList gallery;
    for (int i = 0; i < kPhotos; ++i) {
        const QString url = QStringLiteral("http://bench.invalid/photo%1.png").arg(i);
        ui::ImageCache::shared().storeImage(photo(i), url);
        gallery << foundation::Dict{{"img", url}, {"text", QStringLiteral("第 %1 张：泉水边的游客在拍照留念。").arg(i + 1)}};
    }
    const QString title = QStringLiteral("图集：趵突泉春日游园");
    auto browser = components::PhotoBrowerViewController::createWithData(
        foundation::Dict{{"title", title}, {"gallery", gallery}, {"likenum", "57"}, {"commentnum", "4"}}, title,
        QStringLiteral("list"), QStringLiteral("0"));

    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    window->setRootViewController(std::make_shared<ui::NavigationController>(browser));
    window->layoutIfNeeded();
    const double scale = ui::Screen::main().scale();
    // One untimed frame first: loading fonts and the first smooth image scaling are costs of the
    // process, not of paging.
    (void)ui::Compositor::renderScreen(scale);
    const int frames = (kPhotos - 1) * kFramesPerPage;
    int frame = 0;
    double slowest = 0;
    int over = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        browser->scrollView()->setContentOffset(QPointF(width * frame / kFramesPerPage, 0));
        QCoreApplication::processEvents();  // cached photos arrive through the event loop
        QImage screen = ui::Compositor::renderScreen(scale);
        benchmark::DoNotOptimize(screen.constBits());
        const double ms = timer.nsecsElapsed() / 1e6;
        slowest = std::max(slowest, ms);
        if (ms > kBudgetMs) ++over;
        frame = (frame + 1) % (frames + 1);
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["frames_over_8ms"] = over;
    state.counters["pages"] = kPhotos;
    window->setRootViewController(nullptr);
}
BENCHMARK(BM_PhotoBrowserPaging)->Unit(benchmark::kMillisecond)->Iterations(2 * 49 * kFramesPerPage);

}  // namespace
