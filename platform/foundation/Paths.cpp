/*
 * Derives every folder and file path from one process-wide root at the moment of the call, so a
 * new data folder shows in the next answer.
 */
#include "platform/foundation/Paths.h"

#include <QDir>
#include <QFile>

namespace foundation {

namespace {

// Until `setDataDir` runs, paths point below the system's temporary folder.
QString& root() {
    static QString dir = QDir::tempPath() + QStringLiteral("/zovelle-data");
    return dir;
}

}  // namespace

void Paths::setDataDir(const QString& dir) {
    root() = QDir(dir).absolutePath();
    // The user's session, caches and analytics live here: for the user's eyes only.
    constexpr QFileDevice::Permissions kOwnerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The root must already be set here, since the other folders are built from it; permissions
    // are applied to folders that already existed too.
    for (const QString& folder : {root(), cachesDir(), documentsDir(), temporaryDir()}) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, kOwnerOnly);
    }
}

QString Paths::dataDir() {
    return root();
}
QString Paths::cachesDir() {
    return root() + QStringLiteral("/Caches");
}
QString Paths::documentsDir() {
    return root() + QStringLiteral("/Documents");
}
QString Paths::temporaryDir() {
    return root() + QStringLiteral("/tmp");
}
QString Paths::defaultsFile() {
    return root() + QStringLiteral("/defaults.json");
}

}  // namespace foundation
