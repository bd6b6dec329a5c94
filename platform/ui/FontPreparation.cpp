#include "platform/ui/FontPreparation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Font.h"

#include <QFontMetricsF>

#include <fontconfig/fontconfig.h>

namespace ui {

std::jthread prepareFontConfiguration() {
    // FcInit is safe to call from any thread and more than once; Qt calls it again when it first
    // needs fonts and then finds the configuration loaded.
    return std::jthread([] { (void)FcInit(); });
}

void prepareBoldFace() {
    // A second after the first frame, when the launch's answers have come, in two turns: the
    // face is opened, then the tables that shape Chinese text are read.
    constexpr double kAfterFirstFrameSeconds = 1.0;
    constexpr double kBetweenStepsSeconds = 0.1;
    foundation::RunLoop::main().schedule(kAfterFirstFrameSeconds, [] {
        const QFont bold = systemFont(16, true);
        (void)QFontMetricsF(bold).height();
        foundation::RunLoop::main().schedule(kBetweenStepsSeconds, [bold] {
            (void)QFontMetricsF(bold).horizontalAdvance(QStringLiteral("新闻"));
        });
    });
}

}  // namespace ui
