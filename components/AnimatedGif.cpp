#include "components/AnimatedGif.h"

#include "platform/foundation/HttpClient.h"

#include <QBuffer>
#include <QImageReader>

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

void playGif(const std::shared_ptr<ui::ImageView>& view, const QString& url,
             std::function<bool()> stillShown) {
    const std::weak_ptr<ui::ImageView> weak = view;
    foundation::HttpRequest request;
    request.url = url;
    request.timeout = 20;
    foundation::HttpClient::send(
        request,
        [weak, stillShown = std::move(stillShown)](const foundation::HttpResponse& response) {
            const auto strong = weak.lock();
            if (!strong || (stillShown && !stillShown())) return;
            double seconds = 0;
            std::vector<QImage> frames = gifFrames(response.body, seconds);
            if (frames.size() < 2) return;
            strong->setAnimationImages(std::move(frames));
            strong->setAnimationDuration(seconds);
            strong->startAnimating();
        },
        [](const foundation::HttpError&) {});
}

void stopGif(ui::ImageView& view) {
    view.stopAnimating();
    view.setAnimationImages({});
}

}  // namespace components
