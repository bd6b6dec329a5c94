/*
 * Keeps a generated identifier in a file so that later runs return the same one, and reports a
 * fixed system version.
 */
#include "platform/device/DeviceInfo.h"

#include "platform/foundation/Paths.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

namespace device {

namespace {

bool isUuidText(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(text).hasMatch();
}

}  // namespace

QString DeviceInfo::vendorIdentifier() {
    const QString path = foundation::Paths::dataDir() + QStringLiteral("/vendor-id");
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(existing.readAll()).trimmed();
        // Text of another form, lower-case letters included, is replaced by a new identifier.
        if (isUuidText(text)) return text;
    }
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Nothing replaces the old file until `commit`. If saving fails, the identifier is still
    // returned, but the next call makes another.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(made.toLatin1());
        file.commit();
    }
    return made;
}

QString DeviceInfo::systemVersion() {
    return QStringLiteral("10.0");
}

}  // namespace device
