#include "media/ProgrammeSupport.h"

#include "media/MediaStyle.h"

#include "platform/foundation/Reachability.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"

namespace media {

void updateNetworkKind(QString& kind) {
    switch (foundation::Reachability::status()) {
        case foundation::Reachability::Status::WiFi:
            kind = QStringLiteral("wifinet");
            break;
        case foundation::Reachability::Status::Cellular:
            kind = QStringLiteral("3gnet");
            break;
        case foundation::Reachability::Status::NotReachable:
            kind = QStringLiteral("nonet");
            break;
        case foundation::Reachability::Status::Unknown:
            break;
    }
}

void showCellularNotice() {
    ui::Window* window = ui::Window::keyWindow();
    if (!window) return;
    auto overlay = ui::ProgressOverlay::showOn(*window, ui::ProgressOverlay::Mode::Image,
                                               QStringLiteral("您处于移动蜂窝网络"), true);
    overlay->image = ui::namedImage(QStringLiteral("zov_tower"));
    overlay->hide(true, kCellularNoticeDuration.count());
}

void showPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                 const QString& placeholder, double fade) {
    const QImage cached =
        url.isEmpty() ? QImage()
                      : ui::ImageCache::shared().imageFromMemory(url, ui::pixelsShown(*view));
    if (!cached.isNull()) {
        ui::ImageCache::shared().cancel(view.get());
        view->setImage(cached);
        view->setAlpha(1);
        return;
    }
    const std::weak_ptr<ui::ImageView> weak = view;
    ui::loadInto(
        view, url, ui::namedImage(placeholder),
        [weak](const QImage& image) {
            if (const auto strong = weak.lock()) strong->setImage(image);
        },
        [weak, fade](const QImage& image, bool fromCache, const QString&) {
            const auto strong = weak.lock();
            if (!strong || image.isNull() || fromCache || fade <= 0) return;
            strong->setAlpha(0);
            ui::Animation::animate(common::Seconds(fade), [weak] {
                if (const auto view = weak.lock()) view->setAlpha(1);
            });
        });
}

QString getTime(int hours, int minutes, int seconds) {
    const auto part = [](int value) {
        return value > 9 ? QString::number(value) : QStringLiteral("0%1").arg(value);
    };
    return QStringLiteral("%1:%2:%3").arg(part(hours), part(minutes), part(seconds));
}

QString timeText(int totalSeconds) {
    const int t = std::max(totalSeconds, 0);
    return getTime(t / 3600, (t % 3600) / 60, t % 60);
}

}  // namespace media
