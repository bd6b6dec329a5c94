// The client's process entry.

#include "app/CommandLine.h"
#include "common/AppConfig.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    QString error;
    const auto line = app::CommandLine::parse(QCoreApplication::arguments(), &error);
    if (!line) {
        std::fprintf(stderr, "%s", error.toUtf8().constData());
        return 2;
    }
    if (!line->configFile.isEmpty()) {
        if (const auto problem = common::AppConfig::load(line->configFile)) {
            std::fprintf(stderr, "zovelle: %s\n", problem->toUtf8().constData());
            return 2;
        }
    }
    foundation::Paths::setDataDir(line->dataDir);
    foundation::UserDefaults::openStandard(foundation::Paths::defaultsFile());
    foundation::logLine(QStringLiteral("zovelle: content server %1, data in %2")
                            .arg(common::AppConfig::shared().apiBaseURL(), line->dataDir));
    foundation::logLine(QStringLiteral("zovelle: the window comes with the view toolkit"));
    return 0;
}
