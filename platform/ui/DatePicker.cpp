/*
 * Turns taps and drags on three columns into steps of one date. A tap comes in through the
 * control's tracking (beginTracking, endTracking), a drag through the WheelPan recognizer and
 * dragged; both end in turn, which asks stepped for the new date, holds it to the maximum and
 * reports ValueChanged if it differs. The setters write date_ directly and report nothing. Drawing
 * uses stepped too, so the rows around the middle show where a turn would lead before the maximum
 * applies.
 */
#include "platform/ui/DatePicker.h"

#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kTapSlop = 8;  // points a finger may move and still tap

/// The wheels' drag: a pan that fails when the finger first moves more sideways than up or
/// down. Being the deepest recognizer under the finger, it takes a vertical drag before the
/// pans of the views around the picker.
class WheelPan : public PanGestureRecognizer {
  public:
    using PanGestureRecognizer::PanGestureRecognizer;

  protected:
    void touchesMoved(const Touches& touches) override {
        if (state() == State::Possible) {
            const QPointF moved = locationInView(nullptr) - touches.front()->startWindowLocation;
            // Judged only while Possible; once the pan has begun, sideways movement no longer
            // stops it. A move of (9, 3) fails here, while (3, 9) goes on to the base class.
            if (std::hypot(moved.x(), moved.y()) >= kTapSlop &&
                std::abs(moved.x()) > std::abs(moved.y())) {
                setState(State::Failed);
                return;
            }
        }
        PanGestureRecognizer::touchesMoved(touches);
    }
};

}  // namespace

DatePicker::DatePicker(const QRectF& frame) : Control(frame), date_(QDate::currentDate()) {
    setBackgroundColor(Qt::white);
    setClipsToBounds(true);  // the wheels' outer rows are cut at the edges, not drawn beyond
    addGestureRecognizer(std::make_shared<WheelPan>([this](GestureRecognizer& r) { dragged(r); }));
}

void DatePicker::setDate(const QDate& date, bool) {
    if (!date.isValid()) return;
    // An invalid QDate orders before every valid one, so an unset maximum is tested first or
    // std::min would pick it.
    date_ = maximumDate_.isValid() ? std::min(date, maximumDate_) : date;
}

void DatePicker::setMaximumDate(const QDate& date) {
    maximumDate_ = date;
    if (maximumDate_.isValid() && date_ > maximumDate_) date_ = maximumDate_;
}

QString DatePicker::displayedText() const {
    return date_.toString(QStringLiteral("yyyy-MM-dd"));
}

int DatePicker::wheelAt(const QPointF& point) const {
    const double width = bounds().width() / 3;
    if (width <= 0) return 0;
    return std::clamp(static_cast<int>(point.x() / width), 0, 2);
}

QDate DatePicker::stepped(const QDate& date, int wheel, int steps) {
    switch (wheel) {
        case 0: {
            // The day is cut to the length of the new month, or the QDate would be invalid: 29
            // February 2024 plus one year becomes 28 February 2025.
            const int year = std::clamp(date.year() + steps, 1900, 2100);
            return QDate(year, date.month(),
                         std::min(date.day(), QDate(year, date.month(), 1).daysInMonth()));
        }
        case 1: {
            // The % operator keeps the sign, hence the added 12: January back one gives (-1 + 12)
            // % 12 + 1 = 12, December of the same year.
            int month = ((date.month() - 1 + steps) % 12 + 12) % 12 + 1;  // the wheel goes round
            return QDate(date.year(), month,
                         std::min(date.day(), QDate(date.year(), month, 1).daysInMonth()));
        }
        default: {
            const int days = date.daysInMonth();
            const int day = ((date.day() - 1 + steps) % days + days) % days + 1;
            return QDate(date.year(), date.month(), day);
        }
    }
}

void DatePicker::turn(int wheel, int steps) {
    if (steps == 0) return;
    QDate next = stepped(date_, wheel, steps);
    if (maximumDate_.isValid() && next > maximumDate_) next = maximumDate_;
    if (next == date_) return;
    date_ = next;
    sendActionsForControlEvents(ValueChanged);
}

bool DatePicker::beginTracking(const Touch& touch) {
    start_ = touch.locationIn(this);
    wheel_ = wheelAt(start_);
    return true;
}

void DatePicker::dragged(GestureRecognizer& recognizer) {
    auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    const QPointF translation = pan.translationInView(this);
    if (pan.state() == GestureRecognizer::State::Began) {
        // Taking the translation off the current point gives where the drag started, so the wheel
        // stays the one first touched even if the finger drifts into another column.
        wheel_ = wheelAt(pan.locationInView(this) - translation);
        turned_ = 0;
    }
    if (pan.state() == GestureRecognizer::State::Cancelled) return;
    // Dragging down brings earlier values into the middle row.
    const int steps = -static_cast<int>(std::lround(translation.y() / kRowHeight));
    // The translation counts from the start of the drag, so only the difference to the steps
    // already made is turned: 50 points down is one step back, 60 points two, which turns just one
    // more.
    if (steps != turned_) {
        turn(wheel_, steps - turned_);
        turned_ = steps;
    }
}

void DatePicker::endTracking(const Touch& touch) {
    // A drag ended here only when it stayed too short for the wheels' recognizer: no turn.
    if (QLineF(touch.locationIn(this), start_).length() >= kTapSlop) return;
    // In a view 216 high the middle row spans 90 to 126: a tap at 80 turns back by one, a tap at
    // 100 does nothing.
    const double middle = bounds().height() / 2;
    const double y = touch.locationIn(this).y();
    if (y < middle - kRowHeight / 2) {
        turn(wheel_, -1);
    } else if (y > middle + kRowHeight / 2) {
        turn(wheel_, 1);
    }
}

void DatePicker::draw(QPainter& painter, const QRectF&) {
    const QRectF b = bounds();
    const double width = b.width() / 3;
    const double middle = b.height() / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(220, 220, 220), 0.5));
    painter.drawLine(QPointF(0, middle - kRowHeight / 2),
                     QPointF(b.width(), middle - kRowHeight / 2));
    painter.drawLine(QPointF(0, middle + kRowHeight / 2),
                     QPointF(b.width(), middle + kRowHeight / 2));
    const auto text = [](int wheel, const QDate& date) {
        switch (wheel) {
            case 0:
                return QStringLiteral("%1年").arg(date.year());
            case 1:
                return QStringLiteral("%1月").arg(date.month());
            default:
                return QStringLiteral("%1日").arg(date.day());
        }
    };
    // A height of 216 gives 3 rows on each side, the outermost of them half outside the bounds.
    const int rows = static_cast<int>(std::floor(b.height() / kRowHeight / 2));
    for (int wheel = 0; wheel < 3; ++wheel) {
        for (int row = -rows; row <= rows; ++row) {
            const QDate shown = stepped(date_, wheel, row);
            // At the ends of the year range stepping returns the date itself; that row stays blank
            // instead of repeating the middle one.
            if (row != 0 && shown == date_) continue;
            const QRectF cell(wheel * width, middle - kRowHeight / 2 + row * kRowHeight, width,
                              kRowHeight);
            const double fade = 1.0 - std::min(0.75, std::abs(row) * 0.28);
            painter.setFont(systemFont(row == 0 ? 21 : 18));
            painter.setPen(row == 0 ? QColor(Qt::black)
                                    : QColor(0, 0, 0, static_cast<int>(120 * fade)));
            painter.drawText(cell, Qt::AlignCenter, text(wheel, shown));
        }
    }
}

}  // namespace ui
