/*
 * Works out what a button shows in its current state and places a label and an image view to show
 * it. Setters change a per-state map and call refresh(), which copies the current values into the
 * two subviews and requests layout and drawing. placement() derives both frames from what the
 * subviews hold at that moment; layout and drawing apply the frames, while marksDisplayChanges()
 * only compares them. The background image has no subview and is painted in draw().
 */
#include "platform/ui/Button.h"

#include "platform/ui/Font.h"
#include "platform/ui/ImageNamed.h"

#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

// The whole state value is the key, and nothing is tried between it and Normal. The result points
// into the map, so it must not be kept past the erasure of that entry.
template <typename T>
const T* lookup(const std::map<Control::ControlStates, T>& map, Control::ControlStates state) {
    auto it = map.find(state);
    if (it == map.end()) it = map.find(Control::Normal);
    return it == map.end() ? nullptr : &it->second;
}

// Half the difference, because the content is centred: a left inset of 10 with a right inset of 0
// moves a part 5 to the right. The part keeps its size.
QPointF shift(const EdgeInsets& insets) {
    return {(insets.left - insets.right) / 2, (insets.top - insets.bottom) / 2};
}

}  // namespace

Button::Button() : Button(QRectF()) {}

Button::Button(const QRectF& frame)
    : Control(frame), titleLabel_(make<Label>()), imageView_(make<ImageView>()) {
    titleLabel_->setFont(systemFont(15));
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
    titleLabel_->setHidden(true);
    imageView_->setHidden(true);
    addSubview(imageView_);
    addSubview(titleLabel_);
    refresh();
}

void Button::set(std::map<ControlStates, NamedImage>& map, ControlStates state, NamedImage image) {
    if (image.image.isNull()) {
        map.erase(state);
    } else {
        map[state] = std::move(image);
    }
}

Button::NamedImage Button::named(const QString& name) {
    if (name.isEmpty()) return {};
    QImage image = namedImage(name);
    // An unknown name gives an entry with a null image, which set() takes as a removal.
    if (image.isNull()) return {};
    return {std::move(image), name};
}

void Button::setTitle(const QString& title, ControlStates state) {
    // Tests for null, not empty: an empty string is stored and gives the state a blank title
    // instead of the Normal one.
    if (title.isNull()) {
        titles_.erase(state);
    } else {
        titles_[state] = title;
    }
    refresh();
}

QString Button::titleForState(ControlStates state) const {
    const QString* title = lookup(titles_, state);
    return title != nullptr ? *title : QString();
}

void Button::setTitleColor(const QColor& color, ControlStates state) {
    if (color.isValid()) {
        titleColors_[state] = color;
    } else {
        titleColors_.erase(state);
    }
    refresh();
}

QColor Button::titleColorForState(ControlStates state) const {
    const QColor* color = lookup(titleColors_, state);
    return color != nullptr ? *color : QColor(Qt::white);
}

void Button::setImage(const QString& name, ControlStates state) {
    set(images_, state, named(name));
    refresh();
}

void Button::setImage(const QImage& image, ControlStates state) {
    set(images_, state, {image, {}});
    refresh();
}

QImage Button::imageForState(ControlStates state) const {
    const NamedImage* entry = lookup(images_, state);
    return entry != nullptr ? entry->image : QImage();
}

void Button::setBackgroundImage(const QString& name, ControlStates state) {
    set(backgroundImages_, state, named(name));
    refresh();
}

void Button::setBackgroundImage(const QImage& image, ControlStates state) {
    set(backgroundImages_, state, {image, {}});
    refresh();
}

QImage Button::backgroundImageForState(ControlStates state) const {
    const NamedImage* entry = lookup(backgroundImages_, state);
    return entry != nullptr ? entry->image : QImage();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::stateChanged() {
    refresh();
}

void Button::refresh() {
    const QString title = currentTitle();
    titleLabel_->setText(title);
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setHidden(title.isEmpty());
    const NamedImage* image = lookup(images_, state());
    // An image set as pixels has an empty name and is passed on directly.
    if (image != nullptr && !image->name.isEmpty()) {
        imageView_->setImageNamed(image->name);
    } else {
        imageView_->setImage(image != nullptr ? image->image : QImage());
    }
    // The hidden flags also steer placement(), where a hidden part takes no room.
    imageView_->setHidden(imageView_->image().isNull());
    setNeedsLayout();
    setNeedsDisplay();
}

void Button::placeContent() {
    const Placement place = placement();
    imageView_->setFrame(place.image);
    titleLabel_->setFrame(place.title);
}

bool Button::marksDisplayChanges() const {
    const Placement place = placement();
    return place.image == imageView_->frame() && place.title == titleLabel_->frame();
}

Button::Placement Button::placement() const {
    const EdgeInsets& c = contentInsets_;
    const QRectF content = bounds().adjusted(c.left, c.top, -c.right, -c.bottom);
    QSizeF imageSize;
    if (!imageView_->isHidden()) {
        imageSize = imageView_->image().deviceIndependentSize();
        // An image larger than the content area shrinks to fit it.
        if (imageSize.width() > content.width() || imageSize.height() > content.height()) {
            // A 40 by 20 image in a 20 by 20 area becomes 20 by 10. Insets larger than the bounds
            // make the content size negative, so it is raised to zero before scaling.
            imageSize.scale(content.size().expandedTo(QSizeF(0, 0)), Qt::KeepAspectRatio);
        }
    }
    QSizeF titleSize;
    if (!titleLabel_->isHidden()) {
        // The image is served first and the title gets the width left over: with content 100 wide
        // and an image of 30, a title wanting 90 is cut to 70. The outer max keeps the width from
        // going negative.
        titleSize = titleLabel_->sizeThatFits(QSizeF(content.width() - imageSize.width(), 0));
        titleSize.setWidth(
            std::max(0.0, std::min(titleSize.width(), content.width() - imageSize.width())));
    }
    // With content from 0 to 100, an image 20 wide and a title 40 wide, left is 20: the image
    // spans 20 to 40 and the title 40 to 80. The insets are added afterwards, so shifting one part
    // leaves the other in place.
    const double left = content.center().x() - (imageSize.width() + titleSize.width()) / 2;
    const double middle = content.center().y();
    return {QRectF(QPointF(left, middle - imageSize.height() / 2) + shift(imageInsets_), imageSize),
            QRectF(QPointF(left + imageSize.width(), middle - titleSize.height() / 2) +
                       shift(titleInsets_),
                   titleSize)};
}

void Button::layoutSubviews() {
    placeContent();
}

QSizeF Button::sizeThatFits(const QSizeF&) const {
    QSizeF image;
    // Counts the image at its full size, without the shrinking that placement() does; the size
    // passed in is ignored.
    if (const NamedImage* entry = lookup(images_, state()))
        image = entry->image.deviceIndependentSize();
    QSizeF title;
    if (!currentTitle().isEmpty()) title = titleLabel_->sizeThatFits(QSizeF(0, 0));
    QSizeF size(image.width() + title.width(), std::max(image.height(), title.height()));
    // The background counts only when the width or height from image and title is zero, so a
    // button with a visible title is not widened to its background.
    if (const NamedImage* bg = lookup(backgroundImages_, state());
        bg != nullptr && size.isEmpty()) {
        size = bg->image.deviceIndependentSize();
    }
    const EdgeInsets& c = contentInsets_;
    return {size.width() + c.left + c.right, size.height() + c.top + c.bottom};
}

void Button::draw(QPainter& painter, const QRectF& rect) {
    // The title label's font may have changed since the last layout: place the parts again.
    placeContent();
    const QImage background = currentBackgroundImage();
    // The background is stretched to fill the rectangle, whatever its own proportions.
    if (!background.isNull()) painter.drawImage(rect, background);
}

QString Button::displayedImageName() const {
    if (const NamedImage* image = lookup(images_, state());
        image != nullptr && !image->image.isNull()) {
        // An image set as pixels returns its empty name here; the background's name is not used in
        // its place.
        return image->name;
    }
    const NamedImage* background = lookup(backgroundImages_, state());
    return background != nullptr ? background->name : QString();
}

}  // namespace ui
