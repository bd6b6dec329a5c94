#pragma once
// The image download cache: images by URL, from memory (least recently used, about 256 MB of
// pixels), from disk (the downloaded bytes in the caches folder's "images/", one file per URL
// named by the lower-case hex MD5 of the URL) or from the network. Downloads are shared by
// everyone who waits for the same URL; completions run later on the main thread and never for
// a receiver that has gone away. Reading files and decoding happen on worker threads, so the main
// thread never waits for either; pictures are kept in the pixel formats drawing takes without a
// conversion. Decoding refuses pictures above 4096 x 4096 pixels or 64 MB.
// A picture is decoded at the size it is shown when the asker gives one (the smallest size that
// covers it, scaled up on the worker when the picture is smaller): a list of thumbnails keeps
// thumbnails in memory, not the photos they come from, and drawing them scales nothing. The
// memory cache keeps each picture once per size asked for; the full picture only where it is
// asked for. Pictures that must be drawn at another size are scaled on the same workers
// (`scaleLater`), never on the main thread.
// One shared instance serves the application; main thread only.

#include <QCache>
#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;
class QThreadPool;

namespace foundation {
class HttpTask;
}

namespace ui {

class View;

class ImageCache {
  public:
    /// The image (null on failure), whether it came from memory or disk, and the URL asked for.
    using Completion = std::function<void(const QImage& image, bool fromCache, const QString& url)>;

    ImageCache();
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    /// The application's cache.
    static ImageCache& shared();

    /// Loads the image of a URL for a receiver: from memory or disk with `fromCache` true, else
    /// downloaded (GET) and stored. The completion always runs from the event loop, never inside
    /// this call, and only while the receiver lives. Disk reads run in the background and their
    /// completions come in the order they were asked for. `pixels`: the size the picture is
    /// shown at, in pixels (empty: the full picture). A picture decoded smaller keeps the size
    /// of the full one in points (its device pixel ratio says how much smaller it is), so that
    /// whatever lays out by the picture's size places it as the full one.
    void loadImage(const QString& url, std::weak_ptr<void> receiver, Completion completion,
                   QSize pixels = {});
    /// Reads the image of a URL from disk into memory in the background, when it is on disk and
    /// neither in memory nor on its way; never downloads.
    void prefetch(const QString& url, QSize pixels = {});
    /// Puts the image of a URL in the cache ahead of its showing, with nobody waiting for it:
    /// read from disk as `prefetch` does, else downloaded and stored. Cancelling receivers never
    /// stops such a download.
    void preload(const QString& url);
    /// Scales a picture to `pixels` (smoothly, to exactly that size) on a worker; `done` runs
    /// later on the main thread with the copy, while the receiver lives.
    void scaleLater(const QImage& image, QSize pixels, std::weak_ptr<void> receiver,
                    std::function<void(const QImage&)> done);
    /// Decodes downloaded bytes on a worker as the cache decodes its own (within its limits; at
    /// the size that covers `pixels` when given); `done` runs later on the main thread with the
    /// picture, null when the bytes are no picture, while the receiver lives.
    void decodeLater(const QByteArray& bytes, QSize pixels, std::weak_ptr<void> receiver,
                     std::function<void(const QImage&)> done);
    /// How many pictures someone waits for are on their way, until their completion has run or
    /// been dropped: `decodeLater`'s, and the cache's own being decoded from a download or read
    /// from disk, or found in memory and not yet handed over. A picture about to be shown keeps
    /// the client busy.
    [[nodiscard]] static int decodesOnTheirWay();
    /// Drops every pending completion of the receiver (the address its weak pointer holds), and
    /// each download that nobody else waits for.
    void cancel(const void* receiver);

    /// The image of a URL if it is in memory at that size (empty: full); never touches the disk.
    [[nodiscard]] QImage imageFromMemory(const QString& url, QSize pixels = {});
    /// The image of a URL from memory, else from disk; null when neither has it.
    [[nodiscard]] QImage cachedImage(const QString& url, QSize pixels = {});
    /// Puts an image in memory and on disk (as PNG) under a URL.
    void storeImage(const QImage& image, const QString& url);
    void clearMemory();
    /// Deletes every file of the disk cache.
    void clearDisk();

    /// The folder of the disk cache.
    [[nodiscard]] static QString diskDirectory();
    /// The key a URL's picture is kept under (its file's name); empty for an empty URL.
    [[nodiscard]] static QString cacheKeyForURL(const QString& url);
    /// The path of the disk cache's file for a key, holding the bytes as they were downloaded;
    /// empty when the cache has no such file.
    [[nodiscard]] static QString cachePathForKey(const QString& key);

  private:
    struct Waiter {
        quint64 id = 0;
        QString url;
        QSize size;  // empty: the full picture
        const void* owner = nullptr;
        std::weak_ptr<void> receiver;
        Completion completion;
    };
    struct Download {
        quint64 id = 0;
        std::shared_ptr<foundation::HttpTask> task;
        std::vector<Waiter> waiters;
        bool preloaded = false;  // goes on with no waiters
    };

    struct DiskRead {
        QString url;
        QSize size;
        std::vector<Waiter> waiters;
        bool prefetch = false;  // kept without waiters, for memory
        bool done = false;
        QImage image;
        std::shared_ptr<std::atomic<bool>> wanted;  // false once nobody needs it: not decoded
        std::shared_ptr<void> awaited;              // while someone waits: a picture on its way
    };
    struct Ready {
        Waiter waiter;
        QImage image;
        std::shared_ptr<void> awaited;  // a picture on its way until delivered
    };
    struct Decoded;

    [[nodiscard]] QImage imageFromDisk(const QString& url, QSize size);
    void remember(const QImage& image, const QString& url, QSize size);
    void deliverLater(Waiter waiter, const QImage& image);
    void startDownload(const QString& url, std::vector<Waiter> waiters);
    void downloadEnded(const QString& url, quint64 downloadId, const QByteArray* body);
    void downloadDecoded(const QString& url, quint64 downloadId, const Decoded& decoded);
    [[nodiscard]] DiskRead* readOf(const QString& url, QSize size);
    void startDiskRead(const QString& url, QSize size, std::vector<Waiter> waiters, bool prefetch);
    void scheduleDiskRead(quint64 ticket, const DiskRead& read, QThreadPool& pool);
    /// Lets the reads under way end and drops the queued ones.
    void stopWorkers();
    void diskReadEnded(quint64 ticket, const Decoded& decoded);
    void deliverDiskReads();
    void deliverDiskReadsLater();

    QCache<QString, QImage> memory_;  // by URL and size
    std::map<QString, Download> downloads_;
    std::map<quint64, Ready> ready_;     // memory hits to deliver
    std::map<quint64, DiskRead> reads_;  // by ticket, i.e. in the order they were asked for
    quint64 nextId_ = 1;
    std::unique_ptr<QObject> context_;  // queued deliveries die with it
    // Reading and decoding, drained before the rest goes: pictures someone waits for at the
    // normal priority, pictures read ahead only on time nobody else wants.
    std::unique_ptr<QThreadPool> workers_;
    std::unique_ptr<QThreadPool> prefetchers_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

/// The pixels a view covers on screen (its size at the screen's scale, rounded up): the size
/// `loadInto` decodes its pictures at, and the size to find them by in memory.
[[nodiscard]] QSize pixelsShown(const View& view);

/// The size `loadInto` decodes a picture at.
enum class LoadSize {
    View,  ///< the view's size at the screen's scale (the full picture while the view has no size)
    Full,  ///< every pixel of the picture, for views that zoom into it
};

/// Shows `placeholder` through `apply` at once, cancels the view's earlier loads, then loads the
/// URL for the view: `apply` gets the image on success, and `completion` (if any) runs either way.
void loadInto(const std::shared_ptr<View>& view, const QString& url, const QImage& placeholder,
              std::function<void(const QImage&)> apply,
              std::function<void(const QImage&, bool, const QString&)> completion = {},
              LoadSize size = LoadSize::View);

}  // namespace ui
