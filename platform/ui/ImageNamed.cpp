#include "platform/ui/ImageNamed.h"

#include "platform/foundation/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#ifndef ZOVELLE_RESOURCE_DIR
#define ZOVELLE_RESOURCE_DIR "resources"
#endif

namespace ui {

namespace {

// A GIF with more frames than this is cut short.
constexpr int kMaxGifFrames = 1000;

// Of a launch list, only the first bytes are read, and of those the first names; longer names
// than this are no picture's name.
constexpr qint64 kMaxLaunchListBytes = 64 * 1024;
constexpr int kMaxLaunchNames = 256;
constexpr int kMaxLaunchNameLength = 200;
// Worker threads decoding the launch list, beside the main thread building the first screen.
constexpr int kLaunchWorkers = 3;

// Pictures decoded ahead, shared by the main thread and the workers under `mutex`. The first
// worker starts the others and reads the launch list, so that the main thread only starts it.
struct Ahead {
    std::mutex mutex;
    std::condition_variable changed;   // the list was read, or a picture was put into `done`
    QString directory;                 // the resource directory the pictures are read from
    bool listing = false;              // the first worker is reading the list
    bool stopped = false;              // nothing more is to be started
    QStringList listed;                // the names of the list's first frame, once read
    QStringList listedLater;           // the names it holds for the seconds after
    std::deque<QString> queue;         // names no worker has started, in the list's order
    std::deque<QString> later;         // the same for the seconds after the first frame
    bool laterReleased = false;        // the first frame is shown: `later` may be decoded
    QSet<QString> running;             // names a worker is decoding
    QHash<QString, QImage> done;       // decoded and not yet asked for (null: no such picture)
    std::vector<std::thread> helpers;  // the workers the first one started
    std::function<void(const QString&)> hook;
};

// The launch under way (main thread).
struct Launch {
    QString listFile;
    QStringList decoded;             // names decoded since, in order, while `recording`
    QSet<QString> seen;              // the same names, to keep each once
    qsizetype firstFrameNames = -1;  // how many of `decoded` the first frame took; -1: not shown
    bool recording = false;
    QString writeError;  // set by the writer thread, read after it is joined
};

struct Store {
    QString directory = QStringLiteral(ZOVELLE_RESOURCE_DIR);
    QHash<QString, QImage> images;
    QHash<QString, std::vector<QImage>> gifs;
    QSet<QString> missing;  // names looked up in vain (and logged)
    Ahead ahead;
    std::thread leader;  // the first worker
    std::thread writer;
    Launch launch;

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();

    // Drops the names no worker has started and waits for the decodes and the writing under way.
    void stopWork();
};

Store& store() {
    static Store instance;
    return instance;
}

// Names are plain file names below images/; anything that could leave that folder is refused.
bool isSafeName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(u'/') && !name.contains(u'\\') &&
           !name.split(u'/').contains(QStringLiteral(".."));
}

// A file a name may be read from: its name, its scale and the image format its ending names.
struct Candidate {
    QString fileName;
    qreal scale;
    const char* format;
};

std::vector<Candidate> candidatesFor(const QString& name) {
    const QString lower = name.toLower();
    if (lower.endsWith(QStringLiteral(".png"))) {
        const QString base = name.left(name.size() - 4);
        return {{base + QStringLiteral("@2x.png"), 2, "png"},
                {name, 1, "png"},
                {base + QStringLiteral("@3x.png"), 3, "png"}};
    }
    if (lower.endsWith(QStringLiteral(".jpg"))) return {{name, 1, "jpeg"}};
    if (lower.endsWith(QStringLiteral(".gif"))) return {{name, 1, "gif"}};
    return {{name + QStringLiteral("@2x.png"), 2, "png"},
            {name + QStringLiteral(".png"), 1, "png"},
            {name + QStringLiteral("@3x.png"), 3, "png"},
            {name + QStringLiteral(".jpg"), 1, "jpeg"},
            {name + QStringLiteral(".gif"), 1, "gif"}};
}

QString imagePath(const QString& directory, const QString& fileName) {
    return directory + QStringLiteral("/images/") + fileName;
}

// The drawable picture of a name read from the images folder of `directory`, with the device
// pixel ratio of its file; null when no file of that name exists or none decodes. Safe on any
// thread.
QImage decodeNamed(const QString& directory, const QString& name) {
    if (!isSafeName(name)) return {};
    for (const Candidate& candidate : candidatesFor(name)) {
        const QString path = imagePath(directory, candidate.fileName);
        if (!QFileInfo(path).isFile()) continue;
        // Read as the file's ending says: a reader left to find the format asks every image
        // plugin installed, loading each (and the libraries behind it) on the way.
        QImageReader reader(path, candidate.format);
        reader.setAutoDetectImageFormat(false);
        QImage read;
        if (!reader.read(&read)) continue;
        QImage image = drawableImage(std::move(read));
        image.setDevicePixelRatio(candidate.scale);
        return image;
    }
    return {};
}

// Remembers a failed look-up under its key and logs the name the first time.
void noteMissing(const QString& key, const QString& name) {
    if (store().missing.contains(key)) return;
    store().missing.insert(key);
    foundation::logLine(QLatin1String(kImageNotFoundLog) + name);
}

// A worker: once the list is read, decodes the names of the queue, first come first, until it
// is empty.
void decodeAhead(Ahead* ahead) {
    for (;;) {
        QString name;
        QString directory;
        std::function<void(const QString&)> hook;
        {
            std::unique_lock lock(ahead->mutex);
            // The names for the seconds after the first frame wait for it to be shown.
            ahead->changed.wait(lock, [ahead] {
                return !ahead->listing && (!ahead->queue.empty() || ahead->later.empty() ||
                                           ahead->laterReleased || ahead->stopped);
            });
            if (ahead->queue.empty() && ahead->laterReleased && !ahead->stopped) {
                ahead->queue.swap(ahead->later);
            }
            if (ahead->queue.empty()) return;
            name = std::move(ahead->queue.front());
            ahead->queue.pop_front();
            ahead->running.insert(name);
            directory = ahead->directory;
            hook = ahead->hook;
        }
        QImage image = decodeNamed(directory, name);
        if (hook) hook(name);
        {
            const std::lock_guard lock(ahead->mutex);
            ahead->running.remove(name);
            ahead->done.insert(name, std::move(image));
        }
        ahead->changed.notify_all();
    }
}

// The picture of a name decoded ahead, waiting for it while a worker decodes it; nothing when
// no worker has it (a name still queued is taken off the queue, for the caller to decode).
std::optional<QImage> takeDecodedAhead(Ahead& ahead, const QString& name) {
    std::unique_lock lock(ahead.mutex);
    if (!ahead.listing && ahead.done.isEmpty() && ahead.running.isEmpty() && ahead.queue.empty() &&
        ahead.later.empty())
        return {};
    ahead.changed.wait(lock, [&] { return !ahead.listing; });
    for (std::deque<QString>* waiting : {&ahead.queue, &ahead.later}) {
        if (const auto queued = std::find(waiting->begin(), waiting->end(), name);
            queued != waiting->end()) {
            waiting->erase(queued);
            return {};
        }
    }
    ahead.changed.wait(lock, [&] { return !ahead.running.contains(name); });
    const auto found = ahead.done.find(name);
    if (found == ahead.done.end()) return {};
    QImage image = std::move(found.value());
    ahead.done.erase(found);
    return image;
}

// A name of a launch list that may be looked up: safe, printable, of a sensible length.
bool isListableName(const QString& name) {
    if (name.size() > kMaxLaunchNameLength || !isSafeName(name)) return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ReplacementCharacter;
    });
}

// A launch list: the names the first frame decoded, then (after an empty line) those decoded in
// the seconds after it.
struct LaunchList {
    QStringList firstFrame;
    QStringList later;
};

// The names of a launch list file, in order, each once; those that are no usable name (a garbled
// or binary file) are skipped. Empty when there is no file.
LaunchList readLaunchList(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.read(kMaxLaunchListBytes);
    LaunchList list;
    QStringList* part = &list.firstFrame;
    QSet<QString> seen;
    for (const QByteArray& line : bytes.split('\n')) {
        if (list.firstFrame.size() + list.later.size() >= kMaxLaunchNames) break;
        if (line.isEmpty()) {
            part = &list.later;
            continue;
        }
        const QString name = QString::fromUtf8(line);
        if (!isListableName(name) || seen.contains(name)) continue;
        seen.insert(name);
        part->append(name);
    }
    return list;
}

// The text of a launch list.
QByteArray launchListBytes(const QStringList& firstFrame, const QStringList& later) {
    QByteArray bytes;
    for (const QString& name : firstFrame) bytes += name.toUtf8() + '\n';
    if (later.isEmpty()) return bytes;
    bytes += '\n';
    for (const QString& name : later) bytes += name.toUtf8() + '\n';
    return bytes;
}

// The first worker: starts the others (they wait for the list meanwhile), reads the launch list,
// queues the names not already known (kept or missing) and decodes with them.
void leadLaunch(Ahead* ahead, const QString& listFile, const QSet<QString>& known) {
    for (int i = 1; i < kLaunchWorkers; ++i) {
        try {
            std::thread helper(decodeAhead, ahead);
            const std::lock_guard lock(ahead->mutex);
            ahead->helpers.push_back(std::move(helper));
        } catch (const std::system_error&) {
            break;  // fewer workers decode the list
        }
    }
    const LaunchList list = readLaunchList(listFile);
    {
        const std::lock_guard lock(ahead->mutex);
        ahead->listed = list.firstFrame;
        ahead->listedLater = list.later;
        ahead->listing = false;
        if (!ahead->stopped) {
            for (const auto& [names, queue] : {std::pair{&list.firstFrame, &ahead->queue},
                                               std::pair{&list.later, &ahead->later}}) {
                for (const QString& name : *names) {
                    if (!known.contains(name) && !ahead->done.contains(name))
                        queue->push_back(name);
                }
            }
        }
    }
    ahead->changed.notify_all();
    decodeAhead(ahead);
}

// Writes a launch list, replacing the file at once; an error message when that failed.
QString writeLaunchList(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

Store::~Store() {
    stopWork();
}

void Store::stopWork() {
    {
        const std::lock_guard lock(ahead.mutex);
        ahead.stopped = true;
        ahead.queue.clear();
        ahead.later.clear();
    }
    ahead.changed.notify_all();
    // The first worker adds the others before it ends.
    if (leader.joinable()) leader.join();
    for (std::thread& helper : ahead.helpers) helper.join();
    ahead.helpers.clear();
    if (writer.joinable()) {
        writer.join();
        if (!launch.writeError.isEmpty()) {
            foundation::logLine(QStringLiteral("launch list not written to %1: %2")
                                    .arg(launch.listFile, launch.writeError));
            launch.writeError.clear();
        }
    }
}

}  // namespace

void setResourceDirectory(const QString& dir) {
    Store& s = store();
    s.stopWork();
    {
        const std::lock_guard lock(s.ahead.mutex);
        s.ahead.done.clear();
    }
    s.directory = dir;
    s.images.clear();
    s.gifs.clear();
    s.missing.clear();
}

QString resourceDirectory() {
    return store().directory;
}

QImage drawableImage(const QImage& image) {
    const QImage::Format format = image.format();
    if (image.isNull() || format == QImage::Format_RGB32 ||
        format == QImage::Format_ARGB32_Premultiplied) {
        return image;
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QImage drawableImage(QImage&& image) {
    const QImage::Format format = image.format();
    if (!image.isNull() && format != QImage::Format_RGB32 &&
        format != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
    }
    return std::move(image);
}

QImage namedImage(const QString& name) {
    if (name.isEmpty()) return {};  // no picture asked for: nothing is missing
    Store& s = store();
    if (const auto it = s.images.constFind(name); it != s.images.constEnd()) return it.value();
    if (s.missing.contains(name)) return {};
    std::optional<QImage> ahead = takeDecodedAhead(s.ahead, name);
    QImage image = ahead ? std::move(*ahead) : decodeNamed(s.directory, name);
    if (image.isNull()) {
        noteMissing(name, name);
        return {};
    }
    s.images.insert(name, image);
    if (s.launch.recording && !s.launch.seen.contains(name)) {
        s.launch.seen.insert(name);
        s.launch.decoded.append(name);
    }
    return image;
}

std::vector<QImage> namedGifFrames(const QString& name) {
    Store& s = store();
    if (const auto it = s.gifs.constFind(name); it != s.gifs.constEnd()) return it.value();
    const QString key = QStringLiteral("gif:") + name;
    if (s.missing.contains(key)) return {};
    std::vector<QImage> frames;
    if (isSafeName(name)) {
        const QString fileName = name.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive)
                                     ? name
                                     : name + QStringLiteral(".gif");
        QImageReader reader(imagePath(s.directory, fileName), "gif");
        while (static_cast<int>(frames.size()) < kMaxGifFrames) {
            QImage frame;
            if (!reader.read(&frame)) break;
            frames.push_back(drawableImage(std::move(frame)));
        }
    }
    if (frames.empty()) {
        noteMissing(key, name);
        return {};
    }
    s.gifs.insert(name, frames);
    return frames;
}

LaunchImages::LaunchImages(const QString& listFile) {
    Store& s = store();
    s.stopWork();
    s.launch = Launch{};
    s.launch.listFile = listFile;
    s.launch.recording = true;
    QSet<QString> known = s.missing;
    for (auto it = s.images.keyBegin(); it != s.images.keyEnd(); ++it) known.insert(*it);
    {
        const std::lock_guard lock(s.ahead.mutex);
        s.ahead.directory = s.directory;
        s.ahead.listed.clear();
        s.ahead.listedLater.clear();
        s.ahead.laterReleased = false;
        s.ahead.stopped = false;
        s.ahead.listing = true;
    }
    try {
        s.leader = std::thread(leadLaunch, &s.ahead, listFile, std::move(known));
    } catch (const std::system_error&) {
        // Nothing is decoded ahead; `namedImage` decodes every picture when asked.
        const std::lock_guard lock(s.ahead.mutex);
        s.ahead.listing = false;
    }
}

LaunchImages::~LaunchImages() {
    Store& s = store();
    s.stopWork();
    s.launch.recording = false;
}

namespace {

// Writes the launch list on a worker thread when it differs from the one read at the start.
void writeLaunchListIfChanged(const QStringList& firstFrame, const QStringList& later) {
    Store& s = store();
    Launch& launch = s.launch;
    {
        Ahead& ahead = s.ahead;
        const std::lock_guard lock(ahead.mutex);
        if (firstFrame == ahead.listed && later == ahead.listedLater) return;
    }
    const QByteArray bytes = launchListBytes(firstFrame, later);
    if (s.writer.joinable()) s.writer.join();
    try {
        s.writer = std::thread([&launch, file = launch.listFile, bytes] {
            launch.writeError = writeLaunchList(file, bytes);
        });
    } catch (const std::system_error&) {
        launch.writeError = writeLaunchList(launch.listFile, bytes);
    }
}

}  // namespace

void LaunchImages::firstFrameShown() {
    Launch& launch = store().launch;
    if (!launch.recording || launch.firstFrameNames >= 0) return;
    launch.firstFrameNames = launch.decoded.size();
    Ahead& ahead = store().ahead;
    QStringList later;
    {
        std::unique_lock lock(ahead.mutex);
        ahead.changed.wait(lock, [&] { return !ahead.listing; });
        ahead.laterReleased = true;
        later = ahead.listedLater;
    }
    ahead.changed.notify_all();
    // The seconds after keep the previous start's names until `launchSettled` knows this one's.
    writeLaunchListIfChanged(launch.decoded, later);
}

void LaunchImages::launchSettled() {
    Launch& launch = store().launch;
    if (!launch.recording || launch.firstFrameNames < 0) return;
    launch.recording = false;
    writeLaunchListIfChanged(launch.decoded.mid(0, launch.firstFrameNames),
                             launch.decoded.mid(launch.firstFrameNames));
}

void LaunchImages::setDecodedAheadHook(std::function<void(const QString& name)> hook) {
    Ahead& ahead = store().ahead;
    const std::lock_guard lock(ahead.mutex);
    ahead.hook = std::move(hook);
}

}  // namespace ui
