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
// worker reads the launch list and starts the others, so that the main thread only starts it.
struct Ahead {
    std::mutex mutex;
    std::condition_variable changed;   // the list was read, or a picture was put into `done`
    QString directory;                 // the resource directory the pictures are read from
    bool listing = false;              // the first worker is reading the list
    bool stopped = false;              // nothing more is to be started
    QStringList listed;                // the names of the list, once read
    std::deque<QString> queue;         // names no worker has started, in the list's order
    QSet<QString> running;             // names a worker is decoding
    QHash<QString, QImage> done;       // decoded and not yet asked for (null: no such picture)
    std::vector<std::thread> helpers;  // the workers the first one started
    std::function<void(const QString&)> hook;
};

// The launch under way (main thread).
struct Launch {
    QString listFile;
    QStringList decoded;  // names decoded since, in order, while `recording`
    QSet<QString> seen;   // the same names, to keep each once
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

struct Candidate {
    QString fileName;
    qreal scale;
};

std::vector<Candidate> candidatesFor(const QString& name) {
    const QString lower = name.toLower();
    if (lower.endsWith(QStringLiteral(".png"))) {
        const QString base = name.left(name.size() - 4);
        return {{base + QStringLiteral("@2x.png"), 2},
                {name, 1},
                {base + QStringLiteral("@3x.png"), 3}};
    }
    if (lower.endsWith(QStringLiteral(".jpg")) || lower.endsWith(QStringLiteral(".gif"))) {
        return {{name, 1}};
    }
    return {{name + QStringLiteral("@2x.png"), 2},
            {name + QStringLiteral(".png"), 1},
            {name + QStringLiteral("@3x.png"), 3},
            {name + QStringLiteral(".jpg"), 1},
            {name + QStringLiteral(".gif"), 1}};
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
        QImageReader reader(path);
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
    foundation::logLine(QStringLiteral("image not found: ") + name);
}

// A worker: decodes the names of the queue, first come first, until it is empty.
void decodeAhead(Ahead* ahead) {
    for (;;) {
        QString name;
        QString directory;
        std::function<void(const QString&)> hook;
        {
            const std::lock_guard lock(ahead->mutex);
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
    if (!ahead.listing && ahead.done.isEmpty() && ahead.running.isEmpty() && ahead.queue.empty())
        return {};
    ahead.changed.wait(lock, [&] { return !ahead.listing; });
    if (const auto queued = std::find(ahead.queue.begin(), ahead.queue.end(), name);
        queued != ahead.queue.end()) {
        ahead.queue.erase(queued);
        return {};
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

// The names of a launch list file, in order, each once; those that are no usable name (a garbled
// or binary file) are skipped. Empty when there is no file.
QStringList readLaunchList(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.read(kMaxLaunchListBytes);
    QStringList names;
    QSet<QString> seen;
    for (const QByteArray& line : bytes.split('\n')) {
        if (names.size() >= kMaxLaunchNames) break;
        const QString name = QString::fromUtf8(line);
        if (!isListableName(name) || seen.contains(name)) continue;
        seen.insert(name);
        names.append(name);
    }
    return names;
}

// The first worker: reads the launch list, queues the names not already known (kept or missing),
// starts the other workers and decodes with them.
void leadLaunch(Ahead* ahead, const QString& listFile, const QSet<QString>& known) {
    const QStringList names = readLaunchList(listFile);
    qsizetype queued = 0;
    {
        const std::lock_guard lock(ahead->mutex);
        ahead->listed = names;
        ahead->listing = false;
        if (!ahead->stopped) {
            for (const QString& name : names) {
                if (!known.contains(name) && !ahead->done.contains(name))
                    ahead->queue.push_back(name);
            }
        }
        queued = static_cast<qsizetype>(ahead->queue.size());
    }
    ahead->changed.notify_all();
    const auto helpers = std::min<qsizetype>(kLaunchWorkers, queued) - 1;
    for (qsizetype i = 0; i < helpers; ++i) {
        try {
            std::thread helper(decodeAhead, ahead);
            const std::lock_guard lock(ahead->mutex);
            ahead->helpers.push_back(std::move(helper));
        } catch (const std::system_error&) {
            break;  // fewer workers decode the list
        }
    }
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
    }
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

void LaunchImages::firstFrameShown() {
    Launch& launch = store().launch;
    if (!launch.recording) return;
    launch.recording = false;
    Ahead& ahead = store().ahead;
    {
        std::unique_lock lock(ahead.mutex);
        ahead.changed.wait(lock, [&] { return !ahead.listing; });
        if (launch.decoded == ahead.listed) return;
    }
    QByteArray bytes;
    for (const QString& name : std::as_const(launch.decoded)) bytes += name.toUtf8() + '\n';
    Store& s = store();
    if (s.writer.joinable()) s.writer.join();
    try {
        s.writer = std::thread([&launch, file = launch.listFile, bytes] {
            launch.writeError = writeLaunchList(file, bytes);
        });
    } catch (const std::system_error&) {
        launch.writeError = writeLaunchList(launch.listFile, bytes);
    }
}

void LaunchImages::setDecodedAheadHook(std::function<void(const QString& name)> hook) {
    Ahead& ahead = store().ahead;
    const std::lock_guard lock(ahead.mutex);
    ahead.hook = std::move(hook);
}

}  // namespace ui
