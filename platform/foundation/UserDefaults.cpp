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

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace foundation {

namespace {

std::unique_ptr<UserDefaults>& standardStore() {
    static std::unique_ptr<UserDefaults> store;
    return store;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

int& writeCount() {
    static int count = 0;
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

}  // namespace

UserDefaults::UserDefaults(QString filePath) : filePath_(std::move(filePath)) {
    load();
}

UserDefaults::~UserDefaults() {
    if (dirty_) (void)save();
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

void UserDefaults::load() {
    QFile file(filePath_);
    if (!file.exists()) return;
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("defaults: cannot read %1: %2").arg(filePath_, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const auto parsed = parseJson(bytes);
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
        (void)save();
        return;
    }
    // Queued behind whatever this turn has already posted, so the writes of the turn come first.
    flushPosted_ = true;
    QMetaObject::invokeMethod(
        application,
        [this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.expired()) return;
            flushPosted_ = false;
            if (dirty_) (void)save();
        },
        Qt::QueuedConnection);
}

bool UserDefaults::synchronize() {
    return !dirty_ || save();
}

bool UserDefaults::save() {
    const QString folder = QFileInfo(filePath_).absolutePath();
    QDir().mkpath(folder);
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        logLine(QStringLiteral("defaults: cannot write %1: %2").arg(filePath_, file.errorString()));
        return false;
    }
    file.setPermissions(kOwnerOnly);
    file.write(toJson(values_));
    // The new file is synced before it replaces the old one, then the folder's entry.
    if (!file.commit()) {
        logLine(QStringLiteral("defaults: cannot write %1: %2").arg(filePath_, file.errorString()));
        return false;
    }
    syncFolder(folder);
    QFile::setPermissions(filePath_, kOwnerOnly);
    dirty_ = false;
    if (++writeCount() == killAtWrite()) {
        std::fprintf(stderr, "defaults: killed after write %d\n", writeCount());
        std::fflush(stderr);
        ::kill(::getpid(), SIGKILL);
    }
    return true;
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
