#pragma once
// A button: a title, a title colour, an image and a background image for each state (Normal,
// Highlighted, Selected, Disabled; a state without its own value shows the Normal one). The
// image stands left of the title and the pair is centred in the bounds inset by the content
// insets; the image and title insets shift each part. The title label and the image view are
// subviews the button keeps up to date. Owned by its superview.

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <map>
#include <memory>

namespace ui {

class Button : public Control {
  public:
    Button();
    explicit Button(const QRectF& frame);

    /// Sets a state's title; a null string removes it (the state falls back to Normal).
    void setTitle(const QString& title, ControlStates state = Normal);
    /// The title of a state, or the Normal title when the state has none.
    [[nodiscard]] QString titleForState(ControlStates state) const;
    void setTitleColor(const QColor& color, ControlStates state = Normal);
    /// The title colour of a state, else the Normal one; white when none is set.
    [[nodiscard]] QColor titleColorForState(ControlStates state) const;
    /// Sets the resource image of that name for a state; an empty or unknown name (or a null
    /// image) removes the state's own image.
    void setImage(const QString& name, ControlStates state = Normal);
    void setImage(const QImage& image, ControlStates state = Normal);
    [[nodiscard]] QImage imageForState(ControlStates state) const;
    void setBackgroundImage(const QString& name, ControlStates state = Normal);
    void setBackgroundImage(const QImage& image, ControlStates state = Normal);
    [[nodiscard]] QImage backgroundImageForState(ControlStates state) const;

    /// What the button shows in its current state.
    [[nodiscard]] QString currentTitle() const { return titleForState(state()); }
    [[nodiscard]] QColor currentTitleColor() const { return titleColorForState(state()); }
    [[nodiscard]] QImage currentImage() const { return imageForState(state()); }
    [[nodiscard]] QImage currentBackgroundImage() const { return backgroundImageForState(state()); }

    /// The label that shows the title; set its font and line settings here.
    [[nodiscard]] const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    [[nodiscard]] const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    [[nodiscard]] const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    [[nodiscard]] const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);
    [[nodiscard]] const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);

    /// The image and title side by side, plus the content insets.
    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;
    /// True while the title and image stand where drawing would place them (their font or
    /// text may change behind the button's back).
    [[nodiscard]] bool marksDisplayChanges() const override;
    UI_CLASS_NAME(Button)
    [[nodiscard]] QString displayedText() const override { return currentTitle(); }
    /// The resource name of the image shown, else of the background image shown.
    [[nodiscard]] QString displayedImageName() const override;

  protected:
    void stateChanged() override;

  private:
    struct NamedImage {
        QImage image;
        QString name;
    };
    static NamedImage named(const QString& name);
    /// Stores an image for a state; a null image removes the state's own image.
    static void set(std::map<ControlStates, NamedImage>& map, ControlStates state,
                    NamedImage image);
    [[nodiscard]] const NamedImage* imageEntry(const std::map<ControlStates, NamedImage>& map,
                                               ControlStates state) const;
    void refresh();
    void placeContent();
    struct Placement {
        QRectF image;
        QRectF title;
    };
    [[nodiscard]] Placement placement() const;

    std::map<ControlStates, QString> titles_;
    std::map<ControlStates, QColor> titleColors_;
    std::map<ControlStates, NamedImage> images_;
    std::map<ControlStates, NamedImage> backgroundImages_;
    EdgeInsets contentInsets_;
    EdgeInsets imageInsets_;
    EdgeInsets titleInsets_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
};

}  // namespace ui
