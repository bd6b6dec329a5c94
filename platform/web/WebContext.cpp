#include "platform/web/WebContext.h"

#include "platform/foundation/Log.h"
#include "platform/web/WebView.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStringList>
#include <QVariant>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

namespace ui {

namespace {

WebContext* gCurrent = nullptr;

// The profile property that keeps the engine's own user agent.
constexpr char kEngineUserAgent[] = "zovelleEngineUserAgent";

// Fails every request for a bridge address that did not come as a navigation (an image or a
// script source), so nothing of the bridge is ever opened.
class BridgeSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
    }
};

}  // namespace

WebContext::WebContext() {
    if (gCurrent == nullptr) gCurrent = this;
}

WebContext::~WebContext() {
    // Engine pages go before their profiles, profiles before the application.
    const std::map<WebView*, QWebEngineProfile*> views = views_;
    for (const auto& [view, profile] : views) view->releaseEngine();
    deleteRetired();
    for (auto& [dir, profile] : profiles_) delete profile;
    profiles_.clear();
    if (gCurrent == this) gCurrent = nullptr;
}

WebContext* WebContext::current() {
    return gCurrent;
}

QWebEngineProfile* WebContext::profileFor(const QString& dataDir) {
    if (const auto found = profiles_.find(dataDir); found != profiles_.end()) return found->second;
    releaseIdleProfiles();

    const QString storage = dataDir + QStringLiteral("/web");
    QDir().mkpath(storage);
    const QString name =
        QStringLiteral("zovelle-") +
        QString::fromLatin1(
            QCryptographicHash::hash(dataDir.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
    auto* profile = new QWebEngineProfile(name);
    profile->setPersistentStoragePath(storage);
    profile->setCachePath(storage + QStringLiteral("/cache"));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->setProperty(kEngineUserAgent, profile->httpUserAgent());
    profile->installUrlSchemeHandler(WebView::kBridgeScheme.toLatin1(),
                                     new BridgeSchemeHandler(profile));
    profiles_[dataDir] = profile;
    return profile;
}

void WebContext::releaseIdleProfiles() {
    deleteRetired();
    for (auto it = profiles_.begin(); it != profiles_.end();) {
        if (inUse(it->second)) {
            ++it;
        } else {
            delete it->second;
            it = profiles_.erase(it);
        }
    }
}

bool WebContext::inUse(const QWebEngineProfile* profile) const {
    for (const auto& [engineView, used] : retired_) {
        if (engineView && used == profile) return true;
    }
    for (const auto& [view, used] : views_) {
        if (used == profile) return true;
    }
    return false;
}

void WebContext::setUserAgent(QWebEngineProfile* profile, const QString& userAgent) {
    if (profile == nullptr) return;
    const QString engine = profile->property(kEngineUserAgent).toString();
    QString wanted = userAgent.simplified();
    if (!engine.isEmpty() && wanted.startsWith(engine)) {
        QStringList words;
        for (const QString& word : wanted.mid(engine.size()).split(u' ', Qt::SkipEmptyParts)) {
            if (!words.contains(word)) words.append(word);
        }
        wanted = words.isEmpty() ? engine : engine + u' ' + words.join(u' ');
    }
    if (wanted != profile->httpUserAgent()) profile->setHttpUserAgent(wanted);
}

void WebContext::attach(WebView* view, QWebEngineProfile* profile) {
    views_[view] = profile;
}

void WebContext::detach(WebView* view) {
    views_.erase(view);
}

void WebContext::retire(QWebEngineView* engineView, QWebEngineProfile* profile) {
    retired_.emplace_back(engineView, profile);
    engineView->deleteLater();
}

void WebContext::deleteRetired() {
    if (engineCallbackDepth > 0) return;
    for (auto& [engineView, profile] : retired_) delete engineView.data();
    retired_.clear();
}

}  // namespace ui
