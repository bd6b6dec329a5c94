#pragma once
// A tab button of the root screen's bar: an image above a centred title. Selecting it swaps the
// image for its "_selected" form and the title colour.

#include "platform/ui/View.h"

#include <QVariantMap>

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace app {

class MiuButton : public ui::View {
  public:
    MiuButton();

    /// Shows one item: its key is the title, its value the image base name.
    void setUpbuttonWithDict(const QVariantMap& item);
    /// Stores the base name and shows the image for the current selection.
    void setImageWithImageName(const QString& name);
    /// Applies the title colour for the current selection.
    void setTitleStute();
    [[nodiscard]] bool isSeleted() const { return seleted_; }
    /// Changes the selection; image and title colour follow.
    void setSeleted(bool seleted);

    [[nodiscard]] const QString& imageName() const { return imageName_; }
    [[nodiscard]] ui::ImageView& imageView() { return *imageView_; }
    [[nodiscard]] ui::Label& titleLable() { return *titleLable_; }
    double titleSize = 12;
    QColor titleColor = Qt::gray;
    QColor titleColorSeleted = Qt::gray;

    void layoutSubviews() override;
    UI_CLASS_NAME(MiuButton)

  private:
    void seletedChanged();

    QString imageName_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> titleLable_;
    bool seleted_ = false;
};

}  // namespace app
