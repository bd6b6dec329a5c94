#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QSaveFile>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace foundation {

namespace {

// What reading the file gave: its parsed values, or why there are none.
struct FileContents {
    bool exists = false;
    QString openError;  // set when the file exists but cannot be read
    std::optional<QVariant> parsed;
};

FileContents readFile(const QString& filePath) {
    FileContents contents;
    QFile file(filePath);
    contents.exists = file.exists();
    if (!contents.exists) return contents;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.openError = file.errorString();
        return contents;
    }
    contents.parsed = parseJson(file.readAll());
    return contents;
}

// A reading of the standard store's file under way on a worker thread.
struct ReadAhead {
    QString filePath;
    std::future<FileContents> contents;
};

std::optional<ReadAhead>& readAhead() {
    static std::optional<ReadAhead> reading;
    return reading;
}

std::unique_ptr<UserDefaults>& standardStore() {
    static std::unique_ptr<UserDefaults> store;
    return store;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

std::atomic<int>& writeCount() {
    static std::atomic<int> count{0};
    return count;
}

// The write after which the process kills itself, for tests of interrupted runs; 0: never.
int killAtWrite() {
    static const int at = [] {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("ZOVELLE_TEST_KILL_AT_DEFAULTS_WRITE", &ok);
        return ok && n > 0 ? n : 0;
    }();
    return at;
}

// Makes a rename in the folder durable: the folder's entry is synced too.
void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Writes the whole store: a new file, synced, renamed over the old one, then the folder's
// entry synced; readable by the owner only. Whether it worked; a failure is logged. Called from
// the writer thread and, by `synchronize`, from the store's own thread, never both at once.
bool writeFile(const QString& filePath, const Dict& values) {
    const QString folder = QFileInfo(filePath).absolutePath();
    QDir().mkpath(folder);
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        logLine(QStringLiteral("defaults: cannot write %1: %2").arg(filePath, file.errorString()));
        return false;
    }
    file.setPermissions(kOwnerOnly);
    file.write(toJson(values));
    // The new file is synced before it replaces the old one, then the folder's entry.
    if (!file.commit()) {
        logLine(QStringLiteral("defaults: cannot write %1: %2").arg(filePath, file.errorString()));
        return false;
    }
    syncFolder(folder);
    QFile::setPermissions(filePath, kOwnerOnly);
    const int written = ++writeCount();
    if (written == killAtWrite()) {
        std::fprintf(stderr, "defaults: killed after write %d\n", written);
        std::fflush(stderr);
        ::kill(::getpid(), SIGKILL);
    }
    return true;
}

}  // namespace

// The thread that writes the file, and what the store hands over to it. The values handed over
// are a copy of the store's map (implicitly shared: the store's next change detaches its own
// map, and the writer only reads its copy). Only the newest values wait: values handed over
// while others wait replace them.
struct UserDefaults::Writer {
    explicit Writer(QString path) : filePath(std::move(path)) {}

    ~Writer() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }

    void post(Dict values) {
        {
            const std::lock_guard lock(mutex);
            waiting = std::move(values);
        }
        wake.notify_one();
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return waiting.has_value() || stopping; });
            if (!waiting) return;  // stopping, with nothing left to write
            Dict values = std::move(*waiting);
            waiting.reset();
            writing = true;
            lock.unlock();
            const bool written = writeFile(filePath, values);
            values = Dict();
            lock.lock();
            writing = false;
            lastWriteOk = written;
            idle.notify_all();
        }
    }

    const QString filePath;
    std::mutex mutex;
    std::condition_variable wake;  ///< values wait, or the writer is to stop
    std::condition_variable idle;  ///< a write has ended
    std::optional<Dict> waiting;   ///< the newest values handed over, not yet taken
    bool writing = false;          ///< values are being written
    bool lastWriteOk = true;       ///< whether the last write that ended worked
    bool stopping = false;
    std::thread thread{[this] { run(); }};  // last: starts once the rest is built
};

UserDefaults::UserDefaults(QString filePath) : filePath_(std::move(filePath)) {
    load();
}

UserDefaults::~UserDefaults() {
    (void)synchronize();
    writer_.reset();
}

int UserDefaults::fileWrites() {
    return writeCount();
}

UserDefaults& UserDefaults::standard() {
    if (!standardStore()) openStandard(Paths::defaultsFile());
    return *standardStore();
}

void UserDefaults::openStandard(const QString& filePath) {
    standardStore() = std::make_unique<UserDefaults>(filePath);
}

void UserDefaults::readStandardAhead(const QString& filePath) {
    readAhead() = ReadAhead{filePath, std::async(std::launch::async, readFile, filePath)};
}

void UserDefaults::load() {
    std::optional<ReadAhead>& ahead = readAhead();
    FileContents contents;
    if (ahead && ahead->filePath == filePath_) {
        contents = ahead->contents.get();
        ahead.reset();
    } else {
        contents = readFile(filePath_);
    }
    if (!contents.exists) return;
    if (!contents.openError.isEmpty()) {
        logLine(QStringLiteral("defaults: cannot read %1: %2").arg(filePath_, contents.openError));
        return;
    }
    const std::optional<QVariant>& parsed = contents.parsed;
    if (parsed && isDict(*parsed)) {
        values_ = parsed->toMap();
        return;
    }
    const QString aside =
        filePath_ + QStringLiteral(".corrupt-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QFile::remove(aside);
    const bool moved = QFile::rename(filePath_, aside);
    logLine(QStringLiteral("defaults: %1 does not parse; %2, starting empty")
                .arg(filePath_, moved ? QStringLiteral("kept as ") + aside
                                      : QStringLiteral("could not keep it aside")));
}

void UserDefaults::changed() {
    dirty_ = true;
    if (flushPosted_) return;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        // No run loop to end a turn: written at once.
        (void)synchronize();
        return;
    }
    // Queued behind whatever this turn has already posted, so the writes of the turn come first.
    flushPosted_ = true;
    QMetaObject::invokeMethod(
        application,
        [this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.expired()) return;
            flushPosted_ = false;
            handOver();
        },
        Qt::QueuedConnection);
}

void UserDefaults::handOver() {
    if (!dirty_) return;
    if (!writer_) writer_ = std::make_unique<Writer>(filePath_);
    writer_->post(values_);
    dirty_ = false;
}

bool UserDefaults::synchronize() {
    bool onDisk = !dirty_;
    if (writer_) {
        std::unique_lock lock(writer_->mutex);
        // What still waits is older than the values here, which are written below instead.
        if (writer_->waiting) {
            writer_->waiting.reset();
            onDisk = false;
        }
        writer_->idle.wait(lock, [this] { return !writer_->writing; });
        if (!writer_->lastWriteOk) onDisk = false;
    }
    if (onDisk) return true;
    // The writer is idle and nothing waits for it: this thread is the only one writing.
    const bool written = writeFile(filePath_, values_);
    dirty_ = !written;
    if (writer_) {
        const std::lock_guard lock(writer_->mutex);
        writer_->lastWriteOk = written;
    }
    return written;
}

bool UserDefaults::hasPendingChanges() const {
    if (dirty_) return true;
    if (!writer_) return false;
    const std::lock_guard lock(writer_->mutex);
    return writer_->waiting.has_value() || writer_->writing || !writer_->lastWriteOk;
}

void UserDefaults::registerDefaults(const Dict& defaults) {
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        registered_.insert(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    const auto it = values_.find(key);
    if (it != values_.end()) return *it;
    return registered_.value(key);
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
    if (!value.isValid() || value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    // Kept as reading the file back would give it (string lists become arrays, and so on).
    values_.insert(key, QJsonValue::fromVariant(value).toVariant());
    changed();
}

void UserDefaults::removeObjectForKey(const QString& key) {
    if (values_.remove(key) > 0) changed();
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (isDict(value) || isArray(value)) return {};
    return stringValue(value);
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    return integerValue(objectForKey(key));
}
double UserDefaults::doubleForKey(const QString& key) const {
    return doubleValue(objectForKey(key));
}
bool UserDefaults::boolForKey(const QString& key) const {
    return boolValue(objectForKey(key));
}

std::optional<Dict> UserDefaults::dictionaryForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (!isDict(value)) return std::nullopt;
    return value.toMap();
}

std::optional<Array> UserDefaults::arrayForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (!isArray(value)) return std::nullopt;
    return value.toList();
}

Dict UserDefaults::dictionaryRepresentation() const {
    Dict all = registered_;
    for (auto it = values_.begin(); it != values_.end(); ++it) all.insert(it.key(), it.value());
    return all;
}

}  // namespace foundation
