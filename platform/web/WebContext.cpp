#include "platform/web/WebContext.h"

#include "platform/foundation/Module.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"

#include <QString>

namespace ui {

namespace {

WebContext* gCurrent = nullptr;

// The web engine's module: opened with the first web view, never unloaded (the engine cannot be).
foundation::Module& engineModule() {
#ifdef ZOVELLE_WEB_MODULE
    const QString buildPath = QStringLiteral(ZOVELLE_WEB_MODULE);
#else
    const QString buildPath;
#endif
    static foundation::Module module(QStringLiteral("web engine"),
                                     QStringLiteral("libzovelle_web.so"), buildPath,
                                     engine::kEntryPoint, engine::kInterfaceVersion);
    return module;
}

engine::Engine* gEngine = nullptr;

engine::Engine* loadEngine() {
    if (gEngine == nullptr) gEngine = engineModule().get<engine::Engine>();
    return gEngine;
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
