/*
 * Paints a delete-key outline with a cross over the ordinary button drawing. The coordinates are
 * fixed and ignore `rect`, so the button needs at least about 46 by 36 points to show it whole.
 */
#include "components/ISDeleteButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace components {

void ISDeleteButton::draw(QPainter& painter, const QRectF& rect) {
    ui::Button::draw(painter, rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tintColor(), 1));
    painter.setBrush(Qt::NoBrush);

    QPainterPath key;
    key.moveTo(5, 25.05);
    key.lineTo(20.16, 36);
    key.lineTo(45.5, 36);
    key.lineTo(45.5, 13.5);
    key.lineTo(20.16, 13.5);
    key.closeSubpath();
    painter.drawPath(key);

    painter.drawLine(QPointF(26.5, 20), QPointF(36.5, 29.5));
    painter.drawLine(QPointF(36.5, 20), QPointF(26.5, 29.5));
    painter.restore();
}

}  // namespace components
