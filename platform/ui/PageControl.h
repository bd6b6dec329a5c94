#pragma once
// A page control: a row of dots, one per page, the current one in its own colour. A tap on
// the left half goes one page back, on the right half one page on; a change sends
// ValueChanged. With `hidesForSinglePage` a single page shows no dot. Owned by its superview.

#include "platform/ui/Control.h"

#include <QColor>

namespace ui {

class PageControl : public Control {
  public:
    static constexpr double kDotDiameter = 7;
    static constexpr double kDotSpacing = 9;
    static constexpr double kHeight = 37;

    PageControl();
    explicit PageControl(const QRectF& frame);

    [[nodiscard]] int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    [[nodiscard]] int currentPage() const { return current_; }
    /// Shows a page as current, kept within 0 and the last page; sends nothing.
    void setCurrentPage(int page);
    [[nodiscard]] bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
    [[nodiscard]] const QColor& pageIndicatorTintColor() const { return pageTint_; }
    void setPageIndicatorTintColor(const QColor& color) { pageTint_ = color; }
    [[nodiscard]] const QColor& currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(const QColor& color) { currentTint_ = color; }

    /// The size the dots of that many pages take.
    [[nodiscard]] static QSizeF sizeForNumberOfPages(int pages);

    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    void draw(QPainter& painter, const QRectF& rect) override;
    UI_CLASS_NAME(PageControl)

  protected:
    void endTracking(const Touch& touch) override;

  private:
    [[nodiscard]] bool showsDots() const {
        return pages_ > 1 || (pages_ == 1 && !hidesForSinglePage_);
    }

    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    QColor pageTint_ = QColor(255, 255, 255, 51);
    QColor currentTint_ = Qt::white;
};

}  // namespace ui
