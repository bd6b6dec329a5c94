#include "platform/ui/ImageCache.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"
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

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Room for a gallery of about sixty full-screen photos at scale 2 (4 MB each), so that paging
// back and forth through one never falls back to reading and decoding files.
constexpr qsizetype kMemoryLimitBytes = 256 * 1024 * 1024;
constexpr int kMaxDecodedSide = 4096;
constexpr qint64 kMaxDecodedBytes = 64LL * 1024 * 1024;
// Two pictures decode at once: the page the user is on and the next one.
constexpr int kWorkers = 2;

// The name of a URL's file: the lower-case hex MD5 of the URL.
QString fileNameOf(const QString& url) {
    return QString::fromLatin1(foundation::hexLower(foundation::md5(url.toUtf8())));
}

QString diskPath(const QString& url) {
    return ImageCache::diskDirectory() + u'/' + fileNameOf(url);
}

bool withinLimits(const QSize& size) {
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxDecodedSide &&
           size.height() <= kMaxDecodedSide &&
           static_cast<qint64>(size.width()) * size.height() * 4 <= kMaxDecodedBytes;
}

// A size asked for, or the empty size that stands for the full picture.
QSize normalized(QSize pixels) {
    return pixels.isValid() && !pixels.isEmpty() ? pixels : QSize();
}

std::atomic<int> decodesUnderWay{0};

// Counts a picture on its way for as long as a copy of it lives: the worker's task, then the
// completion posted to the main thread, whether that runs or is dropped with its context.
struct DecodeUnderWay {
    DecodeUnderWay() { ++decodesUnderWay; }
    ~DecodeUnderWay() { --decodesUnderWay; }
    DecodeUnderWay(const DecodeUnderWay&) = delete;
    DecodeUnderWay& operator=(const DecodeUnderWay&) = delete;
};

// A picture counted as on its way for as long as the pointer's copies live.
std::shared_ptr<void> onItsWay() {
    return std::make_shared<DecodeUnderWay>();
}

// The memory cache's key of a picture at a size.
QString keyOf(const QString& url, QSize size) {
    if (size.isEmpty()) return url;
    return QStringLiteral("%1\n%2x%3").arg(url).arg(size.width()).arg(size.height());
}

// Decodes bytes into a drawable picture, refusing pictures whose decoded size is over the limits
// before any pixel memory is taken (their size goes to `refused`). With a `target` size, the
// decoder produces the smallest picture that covers it, the size a view of that size draws it at
// when it fills the view: larger pictures are decoded smaller, smaller ones are scaled up here
// (as far as the limits allow), so that drawing scales nothing. The picture is marked with the
// device pixel ratio that keeps its size in points. Safe on any thread.
QImage decode(const QByteArray& bytes, QSize* refused = nullptr, QSize target = {}) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!withinLimits(size)) {
        if (refused && size.isValid()) *refused = size;
        return {};
    }
    QSize enlarged;
    if (!target.isEmpty()) {
        const QSize cover =
            size.scaled(target, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
        if (cover.width() < size.width() && cover.height() < size.height()) {
            reader.setScaledSize(cover);
        } else if (cover.width() > size.width() && cover.height() > size.height() &&
                   withinLimits(cover)) {
            enlarged = cover;
        }
    }
    QImage image;
    if (!reader.read(&image) || !withinLimits(image.size())) return {};
    if (enlarged.isValid() && image.size() == size)
        image = image.scaled(enlarged, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.size() != size)
        image.setDevicePixelRatio(static_cast<double>(image.width()) / size.width());
    return drawableImage(image);
}

void logRefused(const QSize& size) {
    if (!size.isValid()) return;
    foundation::logLine(QStringLiteral("image refused: %1 x %2 pixels is too large")
                            .arg(size.width())
                            .arg(size.height()));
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
    std::vector<std::pair<QSize, QImage>> sizes;  // a download's pictures, one per size waited for
    QSize refused;                                // valid when the picture was too large
    bool unwritten = false;                       // a download that could not be stored on disk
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

QString ImageCache::cacheKeyForURL(const QString& url) {
    return url.isEmpty() ? QString() : fileNameOf(url);
}

QString ImageCache::cachePathForKey(const QString& key) {
    // Keys are file names of the cache's own making: hex digits, never a path.
    const bool hex = std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
    if (key.isEmpty() || !hex) return {};
    const QString path = diskDirectory() + u'/' + key;
    return QFile::exists(path) ? path : QString();
}

void ImageCache::loadImage(const QString& url, std::weak_ptr<void> receiver, Completion completion,
                           QSize pixels) {
    const std::shared_ptr<void> owner = receiver.lock();
    if (!owner || !completion) return;
    const QSize size = normalized(pixels);
    Waiter waiter{nextId_++, url, size, owner.get(), std::move(receiver), std::move(completion)};
    if (const auto it = downloads_.find(url); it != downloads_.end()) {
        it->second.waiters.push_back(std::move(waiter));
        return;
    }
    if (DiskRead* read = readOf(url, size)) {
        read->waiters.push_back(std::move(waiter));
        if (!read->awaited) read->awaited = onItsWay();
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
    if (const QImage image = imageFromMemory(url, size); !image.isNull()) {
        deliverLater(std::move(waiter), image);
        return;
    }
    if (QFile::exists(diskPath(url))) {
        std::vector<Waiter> waiters;
        waiters.push_back(std::move(waiter));
        startDiskRead(url, size, std::move(waiters), false);
        return;
    }
    std::vector<Waiter> waiters;
    waiters.push_back(std::move(waiter));
    startDownload(url, std::move(waiters));
}

void ImageCache::prefetch(const QString& url, QSize pixels) {
    const QSize size = normalized(pixels);
    if (url.isEmpty() || downloads_.count(url) || readOf(url, size) ||
        memory_.contains(keyOf(url, size)))
        return;
    if (QFile::exists(diskPath(url))) startDiskRead(url, size, {}, true);
}

void ImageCache::preload(const QString& url) {
    if (url.isEmpty() || downloads_.count(url) || readOf(url, {}) ||
        memory_.contains(keyOf(url, {})))
        return;
    if (QFile::exists(diskPath(url))) {
        startDiskRead(url, {}, {}, true);
        return;
    }
    startDownload(url, {});
    if (const auto it = downloads_.find(url); it != downloads_.end()) it->second.preloaded = true;
}

void ImageCache::scaleLater(const QImage& image, QSize pixels, std::weak_ptr<void> receiver,
                            std::function<void(const QImage&)> done) {
    if (image.isNull() || pixels.isEmpty() || !done) return;
    QObject* const context = context_.get();
    workers_->start([context, image, pixels, receiver = std::move(receiver),
                     done = std::move(done)]() mutable {
        if (receiver.expired()) return;
        QImage copy =
            drawableImage(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QMetaObject::invokeMethod(
            context,
            [copy = std::move(copy), receiver = std::move(receiver), done = std::move(done)] {
                if (const auto alive = receiver.lock()) done(copy);
            },
            Qt::QueuedConnection);
    });
}

int ImageCache::decodesOnTheirWay() {
    return decodesUnderWay.load();
}

void ImageCache::decodeLater(const QByteArray& bytes, QSize pixels, std::weak_ptr<void> receiver,
                             std::function<void(const QImage&)> done) {
    if (!done) return;
    QObject* const context = context_.get();
    workers_->start([context, bytes, pixels, receiver = std::move(receiver), done = std::move(done),
                     underWay = std::make_shared<DecodeUnderWay>()]() mutable {
        if (receiver.expired()) return;
        QSize refused;
        QImage image = decode(bytes, &refused, pixels);
        QMetaObject::invokeMethod(
            context,
            [image = std::move(image), refused, receiver = std::move(receiver),
             done = std::move(done), underWay = std::move(underWay)] {
                logRefused(refused);
                if (const auto alive = receiver.lock()) done(image);
            },
            Qt::QueuedConnection);
    });
}

void ImageCache::cancel(const void* receiver) {
    std::erase_if(ready_,
                  [receiver](const auto& entry) { return entry.second.waiter.owner == receiver; });
    bool dropped = false;
    for (auto it = reads_.begin(); it != reads_.end();) {
        DiskRead& read = it->second;
        std::erase_if(read.waiters,
                      [receiver](const Waiter& waiter) { return waiter.owner == receiver; });
        if (read.waiters.empty()) read.awaited.reset();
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
        if (it->second.waiters.empty() && !it->second.preloaded) {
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

QImage ImageCache::imageFromMemory(const QString& url, QSize pixels) {
    const QImage* image = memory_.object(keyOf(url, normalized(pixels)));
    return image ? *image : QImage();
}

QImage ImageCache::cachedImage(const QString& url, QSize pixels) {
    const QSize size = normalized(pixels);
    const QImage image = imageFromMemory(url, size);
    return image.isNull() ? imageFromDisk(url, size) : image;
}

void ImageCache::storeImage(const QImage& image, const QString& url) {
    if (image.isNull()) return;
    // Smaller copies of what was stored under the URL before are out of date.
    const QString sized = url + u'\n';
    for (const QString& key : memory_.keys()) {
        if (key.startsWith(sized)) memory_.remove(key);
    }
    remember(image, url, {});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.save(&buffer, "PNG")) writeFile(diskPath(url), bytes);
}

void ImageCache::clearMemory() {
    memory_.clear();
}

void ImageCache::clearDisk() {
    QDir(diskDirectory()).removeRecursively();
    QDir().mkpath(diskDirectory());
}

QImage ImageCache::imageFromDisk(const QString& url, QSize size) {
    const QString path = diskPath(url);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QSize refused;
    const QImage image = decode(file.readAll(), &refused, size);
    file.close();
    logRefused(refused);
    if (image.isNull()) {
        QFile::remove(path);  // unreadable: fetch it again next time
        return {};
    }
    remember(image, url, size);
    return image;
}

void ImageCache::remember(const QImage& image, const QString& url, QSize size) {
    const QImage drawable = drawableImage(image);
    memory_.insert(keyOf(url, size), new QImage(drawable), drawable.sizeInBytes());
}

void ImageCache::deliverLater(Waiter waiter, const QImage& image) {
    const quint64 id = waiter.id;
    ready_.emplace(id, Ready{std::move(waiter), image, onItsWay()});
    QMetaObject::invokeMethod(
        context_.get(),
        [this, id] {
            auto node = ready_.extract(id);
            if (node.empty()) return;
            const Ready& ready = node.mapped();
            if (const auto receiver = ready.waiter.receiver.lock())
                ready.waiter.completion(ready.image, true, ready.waiter.url);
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
    if (const auto it = downloads_.find(url);
        it != downloads_.end() && it->second.id == downloadId) {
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
    // One picture per size waited for now; whoever joins while they decode with another size
    // reads the stored file.
    std::vector<QSize> sizes;
    for (const Waiter& waiter : it->second.waiters) {
        if (std::find(sizes.begin(), sizes.end(), waiter.size) == sizes.end())
            sizes.push_back(waiter.size);
    }
    if (sizes.empty()) sizes.push_back(QSize());
    QObject* const context = context_.get();
    std::shared_ptr<void> awaited = it->second.waiters.empty() ? nullptr : onItsWay();
    workers_->start([this, context, url, downloadId, sizes, bytes = *body, path = diskPath(url),
                     awaited = std::move(awaited)]() mutable {
        Decoded decoded;
        for (const QSize& size : sizes) {
            QImage image = decode(bytes, &decoded.refused, size);
            if (image.isNull()) break;  // the bytes are no picture at any size
            decoded.sizes.emplace_back(size, std::move(image));
        }
        if (!decoded.sizes.empty()) decoded.unwritten = !writeFile(path, bytes);
        QMetaObject::invokeMethod(
            context,
            [this, url, downloadId, decoded, awaited = std::move(awaited)] {
                downloadDecoded(url, downloadId, decoded);
            },
            Qt::QueuedConnection);
    });
}

void ImageCache::downloadDecoded(const QString& url, quint64 downloadId, const Decoded& decoded) {
    logRefused(decoded.refused);
    if (decoded.unwritten)
        foundation::logLine(QStringLiteral("image cache: cannot write ") + diskPath(url));
    // Even when everybody has cancelled, the picture is worth keeping.
    for (const auto& [size, image] : decoded.sizes) remember(image, url, size);
    const auto it = downloads_.find(url);
    if (it == downloads_.end() || it->second.id != downloadId) return;
    std::vector<Waiter> waiters = std::move(it->second.waiters);
    downloads_.erase(it);
    std::vector<std::pair<QSize, std::vector<Waiter>>> later;  // sizes nobody waited for before
    for (Waiter& waiter : waiters) {
        const auto found =
            std::find_if(decoded.sizes.begin(), decoded.sizes.end(),
                         [&](const auto& entry) { return entry.first == waiter.size; });
        if (found == decoded.sizes.end() && !decoded.sizes.empty() && !decoded.unwritten) {
            auto group = std::find_if(later.begin(), later.end(),
                                      [&](const auto& g) { return g.first == waiter.size; });
            if (group == later.end()) group = later.insert(later.end(), {waiter.size, {}});
            group->second.push_back(std::move(waiter));
            continue;
        }
        const QImage image = found == decoded.sizes.end() ? QImage() : found->second;
        if (const auto receiver = waiter.receiver.lock()) waiter.completion(image, false, url);
    }
    for (auto& [size, group] : later) startDiskRead(url, size, std::move(group), false);
}

ImageCache::DiskRead* ImageCache::readOf(const QString& url, QSize size) {
    for (auto& [ticket, read] : reads_) {
        if (read.url == url && read.size == size) return &read;
    }
    return nullptr;
}

void ImageCache::startDiskRead(const QString& url, QSize size, std::vector<Waiter> waiters,
                               bool prefetch) {
    const quint64 ticket = nextId_++;
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    DiskRead& read = reads_
                         .emplace(ticket, DiskRead{url, size, std::move(waiters), prefetch, false,
                                                   QImage(), wanted, nullptr})
                         .first->second;
    if (!read.waiters.empty()) read.awaited = onItsWay();
    scheduleDiskRead(ticket, read, prefetch ? *prefetchers_ : *workers_);
}

void ImageCache::scheduleDiskRead(quint64 ticket, const DiskRead& read, QThreadPool& pool) {
    QObject* const context = context_.get();
    pool.start(
        [this, context, ticket, wanted = read.wanted, size = read.size, path = diskPath(read.url)] {
            if (!wanted->load()) return;
            Decoded decoded;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                decoded.image = decode(file.readAll(), &decoded.refused, size);
            QMetaObject::invokeMethod(
                context, [this, ticket, decoded] { diskReadEnded(ticket, decoded); },
                Qt::QueuedConnection);
        });
}

void ImageCache::diskReadEnded(quint64 ticket, const Decoded& decoded) {
    logRefused(decoded.refused);
    const auto it = reads_.find(ticket);
    if (it == reads_.end() || it->second.done) return;  // nobody wants it any more, or read twice
    DiskRead& read = it->second;
    read.done = true;
    read.image = decoded.image;
    if (!read.image.isNull()) remember(read.image, read.url, read.size);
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
            if (const auto receiver = waiter.receiver.lock())
                waiter.completion(read.image, true, read.url);
        }
    }
}

void ImageCache::deliverDiskReadsLater() {
    QMetaObject::invokeMethod(
        context_.get(), [this] { deliverDiskReads(); }, Qt::QueuedConnection);
}

QSize pixelsShown(const View& view) {
    const QSizeF shown = view.bounds().size() * Screen::main().scale();
    return {static_cast<int>(std::ceil(shown.width())),
            static_cast<int>(std::ceil(shown.height()))};
}

void loadInto(const std::shared_ptr<View>& view, const QString& url, const QImage& placeholder,
              std::function<void(const QImage&)> apply,
              std::function<void(const QImage&, bool, const QString&)> completion, LoadSize size) {
    if (!view) return;
    if (apply) apply(placeholder);
    ImageCache& cache = ImageCache::shared();
    cache.cancel(view.get());
    const QSize pixels = size == LoadSize::View ? pixelsShown(*view) : QSize();
    cache.loadImage(
        url, view,
        [apply = std::move(apply), completion = std::move(completion)](
            const QImage& image, bool fromCache, const QString& loaded) {
            if (!image.isNull() && apply) apply(image);
            if (completion) completion(image, fromCache, loaded);
        },
        pixels);
}

}  // namespace ui
