#include "platform/ui/Font.h"

#include <QStringList>
#include <QtMath>

#include <algorithm>

namespace ui {

QFont systemFont(double points, bool bold) {
    QFont font;
    // Emoji come from the colour font before any other fallback: some text fonts carry black
    // and white faces for a few of them. Without the colour font installed the list skips it.
    font.setFamilies(
        QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    font.setPixelSize(std::max(1, qRound(points)));
    font.setBold(bold);
    return font;
}

}  // namespace ui
