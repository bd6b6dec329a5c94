#pragma once
// The root screen's own tab bar, laid over the platform's: one MiuButton per tab, a short
// scale-up and spring-back on selection, and a red dot on the last tab for unread messages.

#include "app/MiuButton.h"

#include <QVariantList>

#include <memory>

namespace app {

/// Receives tab changes made on the bar.
class MiutabbarProtocol {
  public:
    virtual ~MiutabbarProtocol() = default;
    virtual void ChangeControllerWithIndex(qint64 index) = 0;
};

class MiuTabBar : public ui::View {
  public:
    explicit MiuTabBar(const QRectF& frame);

    /// Builds one button per item (one-entry maps: title -> image base name).
    void SetupItemsWithItem(const QVariantList& items);
    /// A tap on a button.
    void btnClick(MiuButton& button);
    /// Give the colour or size to the buttons present now (later buttons keep their default).
    void setTitleColor(const QColor& color);
    void setTitleColorSeleted(const QColor& color);
    void setTitleSize(double size);

    double ScaleRatio = 1.2;
    double springBounciness = 10;
    double springSpeed = 8;
    double dynamicsMass = 0.1;
    double dynamicsFriction = 3;
    [[nodiscard]] MiuButton* seletetItem() const { return seletetItem_; }
    [[nodiscard]] ui::View* tipsView() const { return tipsView_.get(); }
    std::weak_ptr<MiutabbarProtocol> delegate;

    UI_CLASS_NAME(MiuTabBar)

  private:
    std::vector<MiuButton*> buttons() const;

    MiuButton* seletetItem_ = nullptr;
    std::shared_ptr<ui::View> tipsView_;
};

}  // namespace app
