#include "platform/ui/ImageCache.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/View.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QObject>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>

namespace ui {

namespace {

// Room for a gallery of about sixty full-screen photos at scale 2 (4 MB each), so that paging
// back and forth through one never falls back to reading and decoding files.
constexpr qsizetype kMemoryLimitBytes = 256 * 1024 * 1024;
constexpr int kMaxDecodedSide = 4096;
constexpr qint64 kMaxDecodedBytes = 64LL * 1024 * 1024;
// Two pictures decode at once: the page the user is on and the next one.
constexpr int kWorkers = 2;

QString diskPath(const QString& url) {
    const QByteArray key = foundation::hexLower(foundation::md5(url.toUtf8()));
    return ImageCache::diskDirectory() + u'/' + QString::fromLatin1(key);
}

bool withinLimits(const QSize& size) {
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxDecodedSide &&
           size.height() <= kMaxDecodedSide &&
           static_cast<qint64>(size.width()) * size.height() * 4 <= kMaxDecodedBytes;
}

// The formats the painter copies without converting every pixel on every draw.
QImage prepared(const QImage& image) {
    const QImage::Format format = image.format();
    if (image.isNull() || format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        return image;
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// Decodes bytes into a drawable picture, refusing pictures whose decoded size is over the limits
// before any pixel memory is taken (their size goes to `refused`). Safe on any thread.
QImage decode(const QByteArray& bytes, QSize* refused = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!withinLimits(size)) {
        if (refused && size.isValid()) *refused = size;
        return {};
    }
    QImage image;
    if (!reader.read(&image) || !withinLimits(image.size())) return {};
    return prepared(image);
}

void logRefused(const QSize& size) {
    if (!size.isValid()) return;
    foundation::logLine(
        QStringLiteral("image refused: %1 x %2 pixels is too large").arg(size.width()).arg(size.height()));
}

// Writes a file of the disk cache; false when it could not. Safe on any thread.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(ImageCache::diskDirectory());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

}  // namespace

// What a worker hands back to the main thread.
struct ImageCache::Decoded {
    QImage image;
    QSize refused;  // valid when the picture was too large
    bool unwritten = false;  // a download that could not be stored on disk
};

ImageCache::ImageCache()
    : context_(std::make_unique<QObject>()),
      workers_(std::make_unique<QThreadPool>()),
      prefetchers_(std::make_unique<QThreadPool>()) {
    memory_.setMaxCost(kMemoryLimitBytes);
    workers_->setMaxThreadCount(kWorkers);
    // Drawing spreads its larger fills over Qt's own helper threads and waits for them: reading
    // ahead must never keep those from a processor. A picture someone waits for is read at the
    // normal priority, so that a busy machine cannot starve it.
    prefetchers_->setMaxThreadCount(1);
    prefetchers_->setThreadPriority(QThread::IdlePriority);
}

ImageCache::~ImageCache() {
    alive_.reset();  // completions of downloads still under way now do nothing
    for (auto& [url, download] : downloads_) {
        if (download.task) download.task->cancel();
    }
    // Workers post to the context, so they finish before it goes; what they post dies with it.
    stopWorkers();
}

ImageCache& ImageCache::shared() {
    // Never destroyed: it may outlive the application object at exit. Its workers stop with the
    // application object, so none posts to a queue that is going away.
    static ImageCache* const instance = [] {
        auto* cache = new ImageCache();
        qAddPostRoutine([] { shared().stopWorkers(); });
        return cache;
    }();
    return *instance;
}

void ImageCache::stopWorkers() {
    for (auto& [ticket, read] : reads_) read.wanted->store(false);
    for (QThreadPool* pool : {workers_.get(), prefetchers_.get()}) {
        pool->clear();
        pool->waitForDone();
    }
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
    if (DiskRead* read = readOf(url)) {
        read->waiters.push_back(std::move(waiter));
        if (read->prefetch && !read->done) {
            // Read ahead on idle time, now waited for: read it at the normal priority as well;
            // whichever read ends first answers.
            read->prefetch = false;
            for (auto& [ticket, candidate] : reads_) {
                if (&candidate == read) scheduleDiskRead(ticket, candidate, *workers_);
            }
        }
        return;
    }
    if (const QImage image = imageFromMemory(url); !image.isNull()) {
        deliverLater(std::move(waiter), image);
        return;
    }
    if (QFile::exists(diskPath(url))) {
        std::vector<Waiter> waiters;
        waiters.push_back(std::move(waiter));
        startDiskRead(url, std::move(waiters), false);
        return;
    }
    std::vector<Waiter> waiters;
    waiters.push_back(std::move(waiter));
    startDownload(url, std::move(waiters));
}

void ImageCache::prefetch(const QString& url) {
    if (url.isEmpty() || downloads_.count(url) || readOf(url) || memory_.contains(url)) return;
    if (QFile::exists(diskPath(url))) startDiskRead(url, {}, true);
}

void ImageCache::cancel(const void* receiver) {
    std::erase_if(ready_, [receiver](const auto& entry) { return entry.second.first.owner == receiver; });
    bool dropped = false;
    for (auto it = reads_.begin(); it != reads_.end();) {
        DiskRead& read = it->second;
        std::erase_if(read.waiters, [receiver](const Waiter& waiter) { return waiter.owner == receiver; });
        if (read.waiters.empty() && !read.prefetch) {
            read.wanted->store(false);
            it = reads_.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    // Later reads may have been waiting for a dropped one to keep their order.
    if (dropped) deliverDiskReadsLater();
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
    QSize refused;
    const QImage image = decode(file.readAll(), &refused);
    file.close();
    logRefused(refused);
    if (image.isNull()) {
        QFile::remove(path);  // unreadable: fetch it again next time
        return {};
    }
    remember(image, url);
    return image;
}

void ImageCache::remember(const QImage& image, const QString& url) {
    const QImage drawable = prepared(image);
    memory_.insert(url, new QImage(drawable), drawable.sizeInBytes());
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

void ImageCache::startDownload(const QString& url, std::vector<Waiter> waiters) {
    const quint64 downloadId = nextId_++;
    Download& download = downloads_[url];
    download.id = downloadId;
    download.waiters = std::move(waiters);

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
    if (!body) {
        downloadDecoded(url, downloadId, Decoded{});
        return;
    }
    // The download stays listed while a worker decodes and stores it, so that new askers join it
    // and cancelling still drops their completions.
    const auto finished = std::move(it->second.task);  // a finished task is not to be cancelled
    QObject* const context = context_.get();
    workers_->start(
        [this, context, url, downloadId, bytes = *body, path = diskPath(url)] {
            Decoded decoded;
            decoded.image = decode(bytes, &decoded.refused);
            if (!decoded.image.isNull()) decoded.unwritten = !writeFile(path, bytes);
            QMetaObject::invokeMethod(
                context, [this, url, downloadId, decoded] { downloadDecoded(url, downloadId, decoded); },
                Qt::QueuedConnection);
        });
}

void ImageCache::downloadDecoded(const QString& url, quint64 downloadId, const Decoded& decoded) {
    logRefused(decoded.refused);
    if (decoded.unwritten) foundation::logLine(QStringLiteral("image cache: cannot write ") + diskPath(url));
    // Even when everybody has cancelled, the picture is worth keeping.
    if (!decoded.image.isNull()) remember(decoded.image, url);
    const auto it = downloads_.find(url);
    if (it == downloads_.end() || it->second.id != downloadId) return;
    const std::vector<Waiter> waiters = std::move(it->second.waiters);
    downloads_.erase(it);
    for (const Waiter& waiter : waiters) {
        if (const auto receiver = waiter.receiver.lock()) waiter.completion(decoded.image, false, url);
    }
}

ImageCache::DiskRead* ImageCache::readOf(const QString& url) {
    for (auto& [ticket, read] : reads_) {
        if (read.url == url) return &read;
    }
    return nullptr;
}

void ImageCache::startDiskRead(const QString& url, std::vector<Waiter> waiters, bool prefetch) {
    const quint64 ticket = nextId_++;
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    const DiskRead& read =
        reads_.emplace(ticket, DiskRead{url, std::move(waiters), prefetch, false, QImage(), wanted}).first->second;
    scheduleDiskRead(ticket, read, prefetch ? *prefetchers_ : *workers_);
}

void ImageCache::scheduleDiskRead(quint64 ticket, const DiskRead& read, QThreadPool& pool) {
    QObject* const context = context_.get();
    pool.start(
        [this, context, ticket, wanted = read.wanted, path = diskPath(read.url)] {
            if (!wanted->load()) return;
            Decoded decoded;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) decoded.image = decode(file.readAll(), &decoded.refused);
            QMetaObject::invokeMethod(
                context, [this, ticket, decoded] { diskReadEnded(ticket, decoded); }, Qt::QueuedConnection);
        });
}

void ImageCache::diskReadEnded(quint64 ticket, const Decoded& decoded) {
    logRefused(decoded.refused);
    const auto it = reads_.find(ticket);
    if (it == reads_.end() || it->second.done) return;  // nobody wants it any more, or read twice
    DiskRead& read = it->second;
    read.done = true;
    read.image = decoded.image;
    if (!read.image.isNull()) remember(read.image, read.url);
    deliverDiskReads();
}

void ImageCache::deliverDiskReads() {
    // Completions may load or cancel, so look for the next deliverable read afresh each time.
    for (;;) {
        auto it = reads_.begin();
        // Reads nobody waits for hold nobody up.
        while (it != reads_.end() && !it->second.done && it->second.waiters.empty()) ++it;
        if (it == reads_.end() || !it->second.done) return;
        DiskRead read = std::move(reads_.extract(it).mapped());
        if (read.image.isNull()) {
            QFile::remove(diskPath(read.url));  // unreadable: fetch it again
            if (read.waiters.empty()) continue;
            startDownload(read.url, std::move(read.waiters));
            continue;
        }
        for (const Waiter& waiter : read.waiters) {
            if (const auto receiver = waiter.receiver.lock()) waiter.completion(read.image, true, read.url);
        }
    }
}

void ImageCache::deliverDiskReadsLater() {
    QMetaObject::invokeMethod(context_.get(), [this] { deliverDiskReads(); }, Qt::QueuedConnection);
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
