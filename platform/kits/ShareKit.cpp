#include "platform/kits/ShareKit.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <QStringList>
#include <QVariantList>

namespace kits {

ShareKit& ShareKit::shared() {
    static ShareKit instance;
    return instance;
}

void ShareKit::registerApp(const QString&, const std::vector<int>& platforms) {
    QVariantList ids;
    QStringList texts;
    for (const int platform : platforms) {
        ids.append(platform);
        texts.append(QString::number(platform));
    }
    registered_ = true;
    calls_.push_back({QStringLiteral("registerApp"), {{QStringLiteral("platforms"), ids}}});
    foundation::logLine(QStringLiteral("share: registered, platforms %1").arg(texts.join(u',')));
}

void ShareKit::configurePlatform(int platform, const QVariantMap& settings) {
    const QStringList names = settings.keys();  // sorted; the values are never kept
    calls_.push_back({QStringLiteral("configurePlatform"),
                      {{QStringLiteral("platform"), platform}, {QStringLiteral("settingNames"), names}}});
    foundation::logLine(QStringLiteral("share: platform %1 configured with %2").arg(platform).arg(names.join(u',')));
}

void ShareKit::share(int platform, const ShareContent& content, ShareCallback callback) {
    calls_.push_back({QStringLiteral("share"),
                      {{QStringLiteral("platform"), platform},
                       {QStringLiteral("text"), content.text},
                       {QStringLiteral("images"), content.images},
                       {QStringLiteral("url"), content.url},
                       {QStringLiteral("title"), content.title},
                       {QStringLiteral("contentType"), content.contentType}}});
    foundation::logLine(QStringLiteral("share: to platform %1").arg(platform));
    if (!callback) return;
    const ShareState state = outcome_;
    const QString error = state == ShareState::Fail ? outcomeError_ : QString();
    foundation::RunLoop::main().schedule(0, [callback = std::move(callback), state, error] { callback(state, error); });
}

void ShareKit::cancelAuthorize(int platform) {
    calls_.push_back({QStringLiteral("cancelAuthorize"), {{QStringLiteral("platform"), platform}}});
}

void ShareKit::setShareOutcome(ShareState state, const QString& error) {
    outcome_ = state;
    outcomeError_ = error;
}

void ShareKit::reset() {
    calls_.clear();
    registered_ = false;
    outcome_ = ShareState::Success;
    outcomeError_.clear();
}

}  // namespace kits
