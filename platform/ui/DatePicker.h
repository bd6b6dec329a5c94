#pragma once
// A date picker: three wheels (year, month, day) with the chosen date in the middle row. A tap
// above or below the middle row of a wheel turns it by one; a drag turns it by the rows dragged.
// The drag is the picker's own recognizer, so the wheels turn under a page or scroller that
// follows drags too; a mostly sideways drag is left to them. Every change of the date reports
// ValueChanged. Days follow the month (31 January, then
// February, shows the 28th or 29th). Owned by its superview.

#include "platform/ui/Control.h"

#include <QDate>

namespace ui {

class DatePicker : public Control {
  public:
    static constexpr double kRowHeight = 36;

    explicit DatePicker(const QRectF& frame = {});

    [[nodiscard]] const QDate& date() const { return date_; }
    /// Shows the date (an invalid one is ignored); reports nothing.
    void setDate(const QDate& date, bool animated = false);

    /// Which wheel a point of the view lies in: 0 year, 1 month, 2 day.
    [[nodiscard]] int wheelAt(const QPointF& point) const;
    /// Turns a wheel by steps (negative: back), as the finger would; reports the change. A
    /// date past the maximum turns back to the maximum.
    void turn(int wheel, int steps);
    /// The latest date the picker takes (invalid: none); a later date shown moves back to it.
    [[nodiscard]] const QDate& maximumDate() const { return maximumDate_; }
    void setMaximumDate(const QDate& date);

    void draw(QPainter& painter, const QRectF& rect) override;
    UI_CLASS_NAME(DatePicker)
    /// The date as "yyyy-MM-dd".
    [[nodiscard]] QString displayedText() const override;

  protected:
    bool beginTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;

  private:
    [[nodiscard]] static QDate stepped(const QDate& date, int wheel, int steps);
    void dragged(GestureRecognizer& recognizer);

    QDate date_;
    QDate maximumDate_;
    QPointF start_;
    int wheel_ = 0;
    int turned_ = 0;  ///< steps the current drag has turned
};

}  // namespace ui
