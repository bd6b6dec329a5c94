#include "platform/ui/ImageCache.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/View.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QObject>
#include <QSaveFile>

namespace ui {

namespace {

// Room for a gallery of about sixty full-screen photos at scale 2 (4 MB each), so that paging
// back and forth through one never falls back to reading and decoding files.
constexpr qsizetype kMemoryLimitBytes = 256 * 1024 * 1024;
constexpr int kMaxDecodedSide = 4096;
constexpr qint64 kMaxDecodedBytes = 64LL * 1024 * 1024;

QString diskPath(const QString& url) {
    const QByteArray key = foundation::hexLower(foundation::md5(url.toUtf8()));
    return ImageCache::diskDirectory() + u'/' + QString::fromLatin1(key);
}

bool withinLimits(const QSize& size) {
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxDecodedSide &&
           size.height() <= kMaxDecodedSide &&
           static_cast<qint64>(size.width()) * size.height() * 4 <= kMaxDecodedBytes;
}

// Decodes downloaded bytes, refusing pictures whose decoded size is over the limits before any
// pixel memory is taken.
QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!withinLimits(size)) {
        if (size.isValid()) {
            foundation::logLine(QStringLiteral("image refused: %1 x %2 pixels is too large")
                                    .arg(size.width())
                                    .arg(size.height()));
        }
        return {};
    }
    QImage image;
    if (!reader.read(&image) || !withinLimits(image.size())) return {};
    return image;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(ImageCache::diskDirectory());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(bytes);
    if (!file.commit()) foundation::logLine(QStringLiteral("image cache: cannot write ") + path);
}

}  // namespace

ImageCache::ImageCache() : context_(std::make_unique<QObject>()) {
    memory_.setMaxCost(kMemoryLimitBytes);
}

ImageCache::~ImageCache() {
    alive_.reset();  // completions of downloads still under way now do nothing
    for (auto& [url, download] : downloads_) {
        if (download.task) download.task->cancel();
    }
}

ImageCache& ImageCache::shared() {
    // Never destroyed: it may outlive the application object at exit.
    static ImageCache* const instance = new ImageCache();
    return *instance;
}

QString ImageCache::diskDirectory() {
    return foundation::Paths::cachesDir() + QStringLiteral("/images");
}

void ImageCache::loadImage(const QString& url, std::weak_ptr<void> receiver, Completion completion) {
    const std::shared_ptr<void> owner = receiver.lock();
    if (!owner || !completion) return;
    Waiter waiter{nextId_++, url, owner.get(), std::move(receiver), std::move(completion)};
    if (const auto it = downloads_.find(url); it != downloads_.end()) {
        it->second.waiters.push_back(std::move(waiter));
        return;
    }
    QImage image = imageFromMemory(url);
    if (image.isNull()) image = imageFromDisk(url);
    if (!image.isNull()) {
        deliverLater(std::move(waiter), image);
        return;
    }
    startDownload(url, std::move(waiter));
}

void ImageCache::cancel(const void* receiver) {
    std::erase_if(ready_, [receiver](const auto& entry) { return entry.second.first.owner == receiver; });
    std::vector<std::shared_ptr<foundation::HttpTask>> abandoned;
    for (auto it = downloads_.begin(); it != downloads_.end();) {
        std::erase_if(it->second.waiters,
                      [receiver](const Waiter& waiter) { return waiter.owner == receiver; });
        if (it->second.waiters.empty()) {
            abandoned.push_back(std::move(it->second.task));
            it = downloads_.erase(it);
        } else {
            ++it;
        }
    }
    // Cancelling runs the task's failure completion at once; its download is already forgotten.
    for (const auto& task : abandoned) {
        if (task) task->cancel();
    }
}

QImage ImageCache::imageFromMemory(const QString& url) {
    const QImage* image = memory_.object(url);
    return image ? *image : QImage();
}

QImage ImageCache::cachedImage(const QString& url) {
    const QImage image = imageFromMemory(url);
    return image.isNull() ? imageFromDisk(url) : image;
}

void ImageCache::storeImage(const QImage& image, const QString& url) {
    if (image.isNull()) return;
    remember(image, url);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.save(&buffer, "PNG")) writeFile(diskPath(url), bytes);
}

void ImageCache::clearMemory() { memory_.clear(); }

void ImageCache::clearDisk() {
    QDir(diskDirectory()).removeRecursively();
    QDir().mkpath(diskDirectory());
}

QImage ImageCache::imageFromDisk(const QString& url) {
    const QString path = diskPath(url);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QImage image = decode(file.readAll());
    file.close();
    if (image.isNull()) {
        QFile::remove(path);  // unreadable: fetch it again next time
        return {};
    }
    remember(image, url);
    return image;
}

void ImageCache::remember(const QImage& image, const QString& url) {
    memory_.insert(url, new QImage(image), image.sizeInBytes());
}

void ImageCache::deliverLater(Waiter waiter, const QImage& image) {
    const quint64 id = waiter.id;
    ready_.emplace(id, std::make_pair(std::move(waiter), image));
    QMetaObject::invokeMethod(
        context_.get(),
        [this, id] {
            auto node = ready_.extract(id);
            if (node.empty()) return;
            const auto& [ready, image] = node.mapped();
            if (const auto receiver = ready.receiver.lock()) ready.completion(image, true, ready.url);
        },
        Qt::QueuedConnection);
}

void ImageCache::startDownload(const QString& url, Waiter waiter) {
    const quint64 downloadId = nextId_++;
    Download& download = downloads_[url];
    download.id = downloadId;
    download.waiters.push_back(std::move(waiter));

    foundation::HttpRequest request;
    request.method = foundation::HttpMethod::Get;
    request.url = url;
    const std::weak_ptr<int> alive = alive_;
    auto task = foundation::HttpClient::send(
        request,
        [this, alive, url, downloadId](const foundation::HttpResponse& response) {
            if (!alive.expired()) downloadEnded(url, downloadId, &response.body);
        },
        [this, alive, url, downloadId](const foundation::HttpError&) {
            if (!alive.expired()) downloadEnded(url, downloadId, nullptr);
        });
    if (const auto it = downloads_.find(url); it != downloads_.end() && it->second.id == downloadId) {
        it->second.task = std::move(task);
    }
}

void ImageCache::downloadEnded(const QString& url, quint64 downloadId, const QByteArray* body) {
    const auto it = downloads_.find(url);
    if (it == downloads_.end() || it->second.id != downloadId) return;
    const std::vector<Waiter> waiters = std::move(it->second.waiters);
    downloads_.erase(it);

    QImage image;
    if (body) {
        image = decode(*body);
        if (!image.isNull()) {
            writeFile(diskPath(url), *body);
            remember(image, url);
        }
    }
    for (const Waiter& waiter : waiters) {
        if (const auto receiver = waiter.receiver.lock()) waiter.completion(image, false, url);
    }
}

void loadInto(const std::shared_ptr<View>& view, const QString& url, const QImage& placeholder,
              std::function<void(const QImage&)> apply,
              std::function<void(const QImage&, bool, const QString&)> completion) {
    if (!view) return;
    if (apply) apply(placeholder);
    ImageCache& cache = ImageCache::shared();
    cache.cancel(view.get());
    cache.loadImage(url, view,
                    [apply = std::move(apply), completion = std::move(completion)](
                        const QImage& image, bool fromCache, const QString& loaded) {
                        if (!image.isNull() && apply) apply(image);
                        if (completion) completion(image, fromCache, loaded);
                    });
}

}  // namespace ui
