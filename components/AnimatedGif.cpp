#include "components/AnimatedGif.h"

#include "platform/foundation/HttpClient.h"
#include "platform/ui/ImageCache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThreadPool>

#include <unordered_map>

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

// The GIF each view is to animate now, by ticket: frames that arrive under an older ticket (the
// view was given another GIF, or stopped) are dropped. Main thread only.
std::unordered_map<const ui::ImageView*, quint64>& wantedGifs() {
    static std::unordered_map<const ui::ImageView*, quint64> wanted;
    return wanted;
}

quint64 wantGif(const ui::ImageView* view) {
    static quint64 lastTicket = 0;
    return wantedGifs()[view] = ++lastTicket;
}

// Animates decoded frames in the view, unless it has gone or wants another GIF by now.
void showFrames(const std::weak_ptr<ui::ImageView>& weak, const ui::ImageView* key, quint64 ticket,
                std::vector<QImage> frames, double seconds) {
    auto& wanted = wantedGifs();
    const auto it = wanted.find(key);
    if (it == wanted.end() || it->second != ticket) return;
    wanted.erase(it);
    const auto strong = weak.lock();
    if (!strong || frames.size() < 2) return;
    strong->setAnimationImages(std::move(frames));
    strong->setAnimationDuration(seconds);
    strong->startAnimating();
}

void decodeFile(const std::weak_ptr<ui::ImageView>& weak, const ui::ImageView* key, quint64 ticket,
                const QString& path) {
    QThreadPool::globalInstance()->start([weak, key, ticket, path] {
        QFile file(path);
        double seconds = 0;
        auto frames = std::make_shared<std::vector<QImage>>();
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxGifBytes)
            *frames = gifFrames(file.readAll(), seconds);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, key, ticket, frames, seconds] {
                showFrames(weak, key, ticket, std::move(*frames), seconds);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace

void playGifFile(const std::shared_ptr<ui::ImageView>& view, const QString& path) {
    decodeFile(view, view.get(), wantGif(view.get()), path);
}

void playGif(const std::shared_ptr<ui::ImageView>& view, const QString& url) {
    const ui::ImageView* key = view.get();
    const quint64 ticket = wantGif(key);
    const std::weak_ptr<ui::ImageView> weak = view;
    // The image cache keeps a downloaded GIF's bytes as they came: read them, do not fetch again.
    const QString cached = ui::ImageCache::cachePathForKey(ui::ImageCache::cacheKeyForURL(url));
    if (!cached.isEmpty()) {
        decodeFile(weak, key, ticket, cached);
        return;
    }
    foundation::HttpRequest request;
    request.url = url;
    request.timeout = 20;
    foundation::HttpClient::send(
        request,
        [weak, key, ticket](const foundation::HttpResponse& response) {
            double seconds = 0;
            showFrames(weak, key, ticket, gifFrames(response.body, seconds), seconds);
        },
        [key, ticket](const foundation::HttpError&) {
            showFrames({}, key, ticket, {}, 0);  // only forgets the ticket
        });
}

void stopGif(ui::ImageView& view) {
    wantedGifs().erase(&view);
    view.stopAnimating();
    view.setAnimationImages({});
}

}  // namespace components
