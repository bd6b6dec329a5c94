/*
 * Draws a notice box over a view and runs its life: showOn builds, adds and shows the overlay, and
 * hide, at once or by timer, takes it off again. boxRect measures the box from mode and label, and
 * draw stacks the spinner or picture and the label by the same margins and gaps, so the two must
 * change together. The delayed steps of hide hold weak pointers, so an overlay that is gone by
 * then is left alone.
 */
#include "platform/ui/ProgressOverlay.h"

#include "platform/ui/Animation.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace ui {

namespace {

constexpr double kFade = 0.3;
constexpr double kMargin = 20;
constexpr double kSpinner = 37;

QFont labelFont() {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

}  // namespace

ProgressOverlay::ProgressOverlay(const View& over) : View(over.bounds()) {}

std::shared_ptr<ProgressOverlay> ProgressOverlay::showOn(View& view, Mode mode, const QString& text,
                                                         bool animated) {
    auto overlay = make<ProgressOverlay>(view);
    // Set before show, which reads the mode to decide whether the spinner runs.
    overlay->mode = mode;
    overlay->labelText = text;
    // Text toasts leave touches to the page; the blocking overlay takes them all.
    overlay->setUserInteractionEnabled(mode == Mode::Indeterminate);
    view.addSubview(overlay);
    overlay->show(animated);
    return overlay;
}

void ProgressOverlay::show(bool animated) {
    shown_ = true;
    if (mode == Mode::Indeterminate) {
        // Twelve steps of 30 degrees a second make one turn a second; fmod keeps the angle below
        // 360.
        spin_.start(1.0 / 12, true, [this] { angle_ = std::fmod(angle_ + 30, 360); });
    }
    if (animated) {
        // Sets the start of the fade at once, even when called inside another animation.
        Animation::performWithoutAnimation([this] { setAlpha(0); });
        Animation::animate(kFade, [this] { setAlpha(1); });
    }
}

void ProgressOverlay::hide(bool animated, double afterDelay) {
    const std::weak_ptr<View> weak = weak_from_this();
    const auto doHide = [weak, animated] {
        const auto self = std::static_pointer_cast<ProgressOverlay>(weak.lock());
        // Only the first hide to get here goes on, so a delayed hide after a direct one does
        // nothing and onHidden is not called twice.
        if (!self || !self->shown_) return;
        self->shown_ = false;
        self->spin_.stop();
        const auto remove = [weak](bool) {
            const auto overlay = std::static_pointer_cast<ProgressOverlay>(weak.lock());
            if (!overlay) return;
            // Copied, so the callback may replace or clear onHidden while it runs. The overlay has
            // left its view by then.
            const auto callback = overlay->onHidden;
            overlay->removeFromSuperview();
            if (callback) callback();
        };
        if (animated) {
            Animation::animate(
                kFade, [&] { self->setAlpha(0); }, remove);
        } else {
            remove(true);
        }
    };
    if (afterDelay > 0) {
        hideTimer_.start(afterDelay, false, doHide);
    } else {
        doHide();
    }
}

QRectF ProgressOverlay::boxRect() const {
    const QFontMetricsF metrics(labelFont());
    // Leaves a margin inside and outside the box on both sides: a view 375 wide gives text up to
    // 295 and a box of 335.
    const double maxWidth = bounds().width() - 4 * kMargin;
    const QRectF text = labelText.isEmpty()
                            ? QRectF()
                            : metrics.boundingRect(QRectF(0, 0, maxWidth, 1000),
                                                   Qt::AlignCenter | Qt::TextWordWrap, labelText);
    double w = text.width() + 2 * kMargin;
    double h = text.height() + 2 * kMargin;
    // A spinner without a label gives a square of 37 + 2 * 20 = 77; the gap of 8 is added only
    // when a label follows.
    if (mode == Mode::Indeterminate) {
        w = std::max(w, kSpinner + 2 * kMargin);
        h += kSpinner + (labelText.isEmpty() ? 0 : 8);
    } else if (mode == Mode::Image && !image.isNull()) {
        const QSizeF picture = image.deviceIndependentSize();
        w = std::max(w, picture.width() + 2 * kMargin);
        h += picture.height() + (labelText.isEmpty() ? 0 : 8);
    }
    return QRectF(bounds().center() - QPointF(w / 2, h / 2), QSizeF(w, h));
}

void ProgressOverlay::draw(QPainter& painter, const QRectF& rect) {
    painter.save();
    if (dimBackground) painter.fillRect(rect, QColor(0, 0, 0, 90));
    const QRectF box = boxRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 205));
    painter.drawRoundedRect(box, 5, 5);
    double textTop = box.top() + kMargin;
    if (mode == Mode::Indeterminate) {
        const QPointF c(box.center().x(), box.top() + kMargin + kSpinner / 2);
        for (int i = 0; i < 12; ++i) {
            const double a = (angle_ + i * 30) * M_PI / 180;
            // Opacity climbs from 60 to 60 + 11 * 16 = 236, so the last tick leads and the others
            // trail behind it as angle_ grows.
            QColor tick(255, 255, 255, 60 + i * 16);
            painter.setPen(QPen(tick, 3, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(c + QPointF(std::cos(a), std::sin(a)) * 9,
                             c + QPointF(std::cos(a), std::sin(a)) * 16);
        }
        textTop += kSpinner + 8;
    } else if (mode == Mode::Image && !image.isNull()) {
        const QSizeF picture = image.deviceIndependentSize();
        painter.drawImage(QRectF(QPointF(box.center().x() - picture.width() / 2, textTop), picture),
                          image);
        textTop += picture.height() + 8;
    }
    if (!labelText.isEmpty()) {
        painter.setPen(Qt::white);
        painter.setFont(labelFont());
        painter.drawText(QRectF(box.left() + kMargin, textTop, box.width() - 2 * kMargin,
                                box.bottom() - kMargin - textTop),
                         Qt::AlignCenter | Qt::TextWordWrap, labelText);
    }
    painter.restore();
}

// Claims the whole bounds, not just the box. With interaction off, as showOn sets it for text and
// image overlays, null lets the touch go on to the page.
View* ProgressOverlay::hitTest(const QPointF& point) {
    if (!isUserInteractionEnabled() || isHidden()) return nullptr;
    return bounds().contains(point) ? this : nullptr;
}

}  // namespace ui
