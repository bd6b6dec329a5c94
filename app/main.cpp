// The client's process entry: settings, data folder and screen, the application delegate, the
// window on the desktop (or none, offscreen), the automation interface when asked for, and a
// screenshot before exiting when asked for.

#include "app/AppDelegate.h"
#include "app/ClientRunner.h"
#include "app/CommandLine.h"
#include "platform/foundation/StallWatch.h"
#include "platform/ui/FontPreparation.h"
#include "platform/web/WebContext.h"

#include <QApplication>

#include <cstdio>

namespace {

// The application object; every event it delivers is timed while stalls are watched.
class ClientApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        const foundation::stalls::Delivery timing(receiver, event);
        return QApplication::notify(receiver, event);
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QString error;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const auto line = app::CommandLine::parse(arguments, &error);
    if (!line) {
        std::fprintf(stderr, "%s", error.toUtf8().constData());
        return 2;
    }
    // Every variable the process needs is set before its first thread starts: from here on the
    // environment's names are only read, or their values replaced.
    app::prepareEnvironment(*line);
    // The font configuration is read on a worker while the application object is made.
    const std::jthread fonts = ui::prepareFontConfiguration();
    app::prepareLaunch(*line);
    // The web engine, loaded with the first web view, shares its OpenGL context with the
    // application's, which must be asked for before the application object is made.
    ui::WebContext::shareOpenGLContexts();
    ClientApplication application(argc, argv);
    const ui::WebContext web;  // web pages go before the application
    return app::runClient(*line);
}
