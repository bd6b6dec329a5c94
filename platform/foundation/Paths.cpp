#include "platform/foundation/Paths.h"

#include <QDir>

namespace foundation {

namespace {

QString& root() {
    static QString dir = QDir::tempPath() + QStringLiteral("/zovelle-data");
    return dir;
}

}  // namespace

void Paths::setDataDir(const QString& dir) {
    root() = QDir(dir).absolutePath();
    QDir().mkpath(root());
    QDir().mkpath(cachesDir());
    QDir().mkpath(documentsDir());
    QDir().mkpath(temporaryDir());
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
