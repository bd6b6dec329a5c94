#include "platform/kits/ShareKit.h"

#include "platform/foundation/Log.h"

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

void ShareKit::reset() {
    calls_.clear();
    registered_ = false;
}

}  // namespace kits
