/*
 * Shows a picture above a centred title, both styled by the selected state. The image name is
 * remembered without its suffix, so a change of state can run the same image and title steps again
 * from it. Frames are worked out at layout from the picture's own size.
 */
#include "app/MiuButton.h"

#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace app {

MiuButton::MiuButton() {
    imageView_ = ui::make<ui::ImageView>();
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    titleLable_ = ui::make<ui::Label>();
    titleLable_->setTextAlignment(Qt::AlignHCenter);
    titleLable_->setFont(ui::systemFont(titleSize));
    titleLable_->setTextColor(titleColor);
    addSubview(imageView_);
    addSubview(titleLable_);
}

void MiuButton::setUpbuttonWithDict(const QVariantMap& item) {
    // The key is the title and the value the image name; of several entries the last in key order
    // stays.
    for (auto it = item.begin(); it != item.end(); ++it) {
        setImageWithImageName(it.value().toString());
        setTitleStute();
        titleLable_->setText(it.key());
    }
}

void MiuButton::setImageWithImageName(const QString& name) {
    imageName_ = name;
    if (name.isEmpty()) {
        imageView_->setImage(QImage());  // not configured yet
    } else if (seleted_) {
        imageView_->setImageNamed(QStringLiteral("%1_selected").arg(name));
    } else {
        titleLable_->setTextColor(titleColor);
        imageView_->setImageNamed(name);
    }
    setNeedsLayout();
}

void MiuButton::setTitleStute() {
    titleLable_->setTextColor(seleted_ ? titleColorSeleted : titleColor);
}

void MiuButton::setSeleted(bool seleted) {
    seleted_ = seleted;
    seletedChanged();
}

void MiuButton::seletedChanged() {
    setImageWithImageName(imageName_);
    setTitleStute();
}

void MiuButton::layoutSubviews() {
    const double w = bounds().width();
    const double h = bounds().height();
    imageView_->setFrame(QRectF(0, 5, w, 0.75 * h));
    const QImage& image = imageView_->image();
    if (!image.isNull()) {
        // The picture keeps its own size in points. One 25 high spans 5 to 30, and the title
        // starts at 25 + 6 = 31.
        const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
        imageView_->setFrame(QRectF(QPointF(0, 5), size));
    }
    titleLable_->setFrame(QRectF(0, imageView_->frame().height() + 6, w, 0.25 * h + 5));
    // Comes last because it centres the picture on the title's new frame.
    imageView_->setCenter(QPointF(titleLable_->center().x(), imageView_->center().y()));
}

}  // namespace app
