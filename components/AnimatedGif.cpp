#include "components/AnimatedGif.h"

#include "platform/foundation/HttpClient.h"
#include "platform/ui/ImageCache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThreadPool>

namespace components {

namespace {

// Animated pictures keep at most this many frames, each no larger than a row.
constexpr int kMaxGifFrames = 60;
constexpr int kMaxGifBytes = 4 * 1024 * 1024;
constexpr int kMaxGifSide = 2000;

}  // namespace

std::vector<QImage> gifFrames(const QByteArray& bytes, double& seconds) {
    std::vector<QImage> frames;
    seconds = 0;
    if (bytes.size() > kMaxGifBytes) return frames;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    while (static_cast<int>(frames.size()) < kMaxGifFrames && reader.canRead()) {
        const QImage frame = reader.read();
        if (frame.isNull() || frame.width() > kMaxGifSide || frame.height() > kMaxGifSide) break;
        frames.push_back(frame);
        seconds += std::max(20, reader.nextImageDelay()) / 1000.0;
    }
    return frames;
}

namespace {

// Animates decoded frames in the view, unless it has gone or shows another address by now.
void showFrames(const std::weak_ptr<ui::ImageView>& weak, const std::function<bool()>& stillShown,
                std::vector<QImage> frames, double seconds) {
    const auto strong = weak.lock();
    if (!strong || (stillShown && !stillShown()) || frames.size() < 2) return;
    strong->setAnimationImages(std::move(frames));
    strong->setAnimationDuration(seconds);
    strong->startAnimating();
}

}  // namespace

void playGifFile(const std::shared_ptr<ui::ImageView>& view, const QString& path,
                 std::function<bool()> stillShown) {
    const std::weak_ptr<ui::ImageView> weak = view;
    QThreadPool::globalInstance()->start([weak, path, stillShown = std::move(stillShown)] {
        QFile file(path);
        double seconds = 0;
        auto frames = std::make_shared<std::vector<QImage>>();
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxGifBytes)
            *frames = gifFrames(file.readAll(), seconds);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, stillShown, frames, seconds] {
                showFrames(weak, stillShown, std::move(*frames), seconds);
            },
            Qt::QueuedConnection);
    });
}

void playGif(const std::shared_ptr<ui::ImageView>& view, const QString& url,
             std::function<bool()> stillShown) {
    // The image cache keeps a downloaded GIF's bytes as they came: read them, do not fetch again.
    const QString cached = ui::ImageCache::cachePathForKey(ui::ImageCache::cacheKeyForURL(url));
    if (!cached.isEmpty()) {
        playGifFile(view, cached, std::move(stillShown));
        return;
    }
    const std::weak_ptr<ui::ImageView> weak = view;
    foundation::HttpRequest request;
    request.url = url;
    request.timeout = 20;
    foundation::HttpClient::send(
        request,
        [weak, stillShown = std::move(stillShown)](const foundation::HttpResponse& response) {
            if (weak.expired() || (stillShown && !stillShown())) return;
            double seconds = 0;
            showFrames(weak, stillShown, gifFrames(response.body, seconds), seconds);
        },
        [](const foundation::HttpError&) {});
}

void stopGif(ui::ImageView& view) {
    view.stopAnimating();
    view.setAnimationImages({});
}

}  // namespace components
