// The client's process entry: settings, data folder and screen, the application delegate, the
// window on the desktop (or none, offscreen), the automation interface when asked for, and a
// screenshot before exiting when asked for.

#include "app/AppDelegate.h"
#include "app/ClientRunner.h"
#include "app/CommandLine.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QString error;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const auto line = app::CommandLine::parse(arguments, &error);
    if (!line) {
        std::fprintf(stderr, "%s", error.toUtf8().constData());
        return 2;
    }
    app::prepareEnvironment(*line);
    QGuiApplication application(argc, argv);
    return app::runClient(*line);
}
