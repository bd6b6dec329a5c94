#include "platform/web/WebContext.h"

#include "platform/foundation/Log.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace ui {

namespace {

WebContext* gCurrent = nullptr;

// The module, loaded once per process and never unloaded (the engine cannot be).
engine::Engine* gEngine = nullptr;
bool gLoadFailed = false;

// Where the module may be: beside the program, then where the build put it.
QStringList moduleCandidates() {
    QStringList candidates;
    if (QCoreApplication::instance() != nullptr) {
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/libzovelle_web.so");
    }
#ifdef ZOVELLE_WEB_MODULE
    candidates << QStringLiteral(ZOVELLE_WEB_MODULE);
#endif
    return candidates;
}

engine::Engine* loadEngine() {
    if (gEngine != nullptr || gLoadFailed) return gEngine;
    QElapsedTimer clock;
    clock.start();
    QStringList problems;
    for (const QString& path : moduleCandidates()) {
        if (!QFileInfo::exists(path)) continue;
        QLibrary library(path);
        // The engine's threads and exit handlers outlive any unloading.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            problems << library.errorString();
            continue;
        }
        using Entry = engine::Engine* (*)(int);
        const auto entry = reinterpret_cast<Entry>(library.resolve(engine::kEntryPoint));
        gEngine = entry != nullptr ? entry(engine::kInterfaceVersion) : nullptr;
        if (gEngine == nullptr) {
            problems << QStringLiteral("%1: not a web engine module of this build").arg(path);
            continue;
        }
        foundation::logLine(QStringLiteral("web engine loaded in %1 ms")
                                .arg(clock.nsecsElapsed() / 1e6, 0, 'f', 1));
        return gEngine;
    }
    gLoadFailed = true;
    if (problems.isEmpty()) problems << QStringLiteral("libzovelle_web.so not found");
    foundation::logLine(QStringLiteral("WebView: no web engine (%1); web views stay empty")
                            .arg(problems.join(QStringLiteral("; "))));
    return nullptr;
}

}  // namespace

WebContext::WebContext() {
    if (gCurrent == nullptr) gCurrent = this;
}

WebContext::~WebContext() {
    // Engine pages go before their profiles, profiles before the application.
    const std::set<WebView*> views = views_;
    for (WebView* view : views) view->releaseEngine();
    if (gEngine != nullptr && gCurrent == this) gEngine->shutdown();
    if (gCurrent == this) gCurrent = nullptr;
}

WebContext* WebContext::current() {
    return gCurrent;
}

engine::Engine* WebContext::engine() {
    return loadEngine();
}

bool WebContext::engineLoaded() {
    return gEngine != nullptr;
}

void WebContext::releaseIdleProfiles() {
    if (gEngine != nullptr) gEngine->releaseIdleProfiles();
}

void WebContext::attach(WebView* view) {
    views_.insert(view);
}

void WebContext::detach(WebView* view) {
    views_.erase(view);
}

}  // namespace ui
