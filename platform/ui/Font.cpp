#include "platform/ui/Font.h"

#include <QtMath>

#include <algorithm>

namespace ui {

QFont systemFont(double points, bool bold) {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(std::max(1, qRound(points)));
    font.setBold(bold);
    return font;
}

}  // namespace ui
