// The main() of every test executable: headless Qt, and no Qt at all when only listing tests.

#include "platform/av/MediaEngine.h"
#include "platform/foundation/NetworkTransport.h"
#include "platform/web/WebContext.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <unistd.h>
#include <cstring>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return RUN_ALL_TESTS();
    }
    // As in the client, every variable is set before a thread starts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::WebContext::prepareEnvironment();
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime =
            QDir::tempPath() + QStringLiteral("/zovelle-test-runtime-%1").arg(getuid());
        QDir().mkpath(runtime);
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    // The web engine, loaded with the first web view, shares its OpenGL context with the
    // application's, which must be asked for before the application object is made.
    ui::WebContext::shareOpenGLContexts();
    QApplication application(argc, argv);
    const ui::WebContext web;  // web pages go before the application
    const int result = RUN_ALL_TESTS();
    // As the client does at its end: no media pipeline is still starting (loading a decoder's
    // module on its streaming thread) and no transfer still runs while the process ends. A
    // module opened while the libraries are being finalised runs its initialisers a second
    // time.
    av::engine::endEngine();
    foundation::net::endTransport();
    return result;
}
