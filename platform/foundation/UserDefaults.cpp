#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QSaveFile>

namespace foundation {

namespace {

std::unique_ptr<UserDefaults>& standardStore() {
    static std::unique_ptr<UserDefaults> store;
    return store;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

UserDefaults::UserDefaults(QString filePath) : filePath_(std::move(filePath)) { load(); }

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
    const QString aside = filePath_ + QStringLiteral(".corrupt-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QFile::remove(aside);
    const bool moved = QFile::rename(filePath_, aside);
    logLine(QStringLiteral("defaults: %1 does not parse; %2, starting empty")
                .arg(filePath_, moved ? QStringLiteral("kept as ") + aside
                                      : QStringLiteral("could not keep it aside")));
}

void UserDefaults::save() const {
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        logLine(QStringLiteral("defaults: cannot write %1: %2").arg(filePath_, file.errorString()));
        return;
    }
    file.setPermissions(kOwnerOnly);
    file.write(toJson(values_));
    if (!file.commit()) {
        logLine(QStringLiteral("defaults: cannot write %1: %2").arg(filePath_, file.errorString()));
        return;
    }
    QFile::setPermissions(filePath_, kOwnerOnly);
}

void UserDefaults::registerDefaults(const Dict& defaults) {
    for (auto it = defaults.begin(); it != defaults.end(); ++it) registered_.insert(it.key(), it.value());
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
    save();
}

void UserDefaults::removeObjectForKey(const QString& key) {
    if (values_.remove(key) > 0) save();
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant value = objectForKey(key);
    if (isDict(value) || isArray(value)) return {};
    return stringValue(value);
}

qint64 UserDefaults::integerForKey(const QString& key) const { return integerValue(objectForKey(key)); }
double UserDefaults::doubleForKey(const QString& key) const { return doubleValue(objectForKey(key)); }
bool UserDefaults::boolForKey(const QString& key) const { return boolValue(objectForKey(key)); }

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
