#include "components/AnimatedGif.h"

#include "common/Guard.h"
#include "platform/foundation/HttpClient.h"
#include "platform/ui/ImageCache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QThreadPool>

#include <functional>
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

// One GIF a view is to animate: its ticket, and the animation, which runs only while the view
// lives.
struct WantedGif {
    const ui::ImageView* key = nullptr;
    quint64 ticket = 0;
    std::function<void(std::vector<QImage>, double)> animate;
};

WantedGif wantGif(const std::shared_ptr<ui::ImageView>& view) {
    static quint64 lastTicket = 0;
    const quint64 ticket = wantedGifs()[view.get()] = ++lastTicket;
    return {view.get(), ticket,
            common::guard(view.get(),
                          [](ui::ImageView& shown, std::vector<QImage> frames, double seconds) {
                              shown.setAnimationImages(std::move(frames));
                              shown.setAnimationDuration(seconds);
                              shown.startAnimating();
                          })};
}

// Animates decoded frames in the view, unless it has gone or wants another GIF by now.
void showFrames(const WantedGif& gif, std::vector<QImage> frames, double seconds) {
    auto& wanted = wantedGifs();
    const auto it = wanted.find(gif.key);
    if (it == wanted.end() || it->second != gif.ticket) return;
    wanted.erase(it);
    if (frames.size() >= 2) gif.animate(std::move(frames), seconds);
}

void decodeFile(WantedGif gif, const QString& path) {
    QThreadPool::globalInstance()->start([gif = std::move(gif), path] {
        QFile file(path);
        double seconds = 0;
        auto frames = std::make_shared<std::vector<QImage>>();
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxGifBytes)
            *frames = gifFrames(file.readAll(), seconds);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [gif, frames, seconds] { showFrames(gif, std::move(*frames), seconds); },
            Qt::QueuedConnection);
    });
}

}  // namespace

void playGifFile(const std::shared_ptr<ui::ImageView>& view, const QString& path) {
    decodeFile(wantGif(view), path);
}

void playGif(const std::shared_ptr<ui::ImageView>& view, const QString& url) {
    auto gif = wantGif(view);
    // The image cache keeps a downloaded GIF's bytes as they came: read them, do not fetch again.
    const QString cached = ui::ImageCache::cachePathForKey(ui::ImageCache::cacheKeyForURL(url));
    if (!cached.isEmpty()) {
        decodeFile(std::move(gif), cached);
        return;
    }
    foundation::HttpRequest request;
    request.url = url;
    request.timeout = 20;
    foundation::HttpClient::send(
        request,
        [gif](const foundation::HttpResponse& response) {
            double seconds = 0;
            showFrames(gif, gifFrames(response.body, seconds), seconds);
        },
        [gif](const foundation::HttpError&) {
            showFrames(gif, {}, 0);  // only forgets the ticket
        });
}

void stopGif(ui::ImageView& view) {
    wantedGifs().erase(&view);
    view.stopAnimating();
    view.setAnimationImages({});
}

}  // namespace components
