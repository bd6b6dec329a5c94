/*
 * Builds a search bar from a backdrop and a text field inside one content view, and reports the
 * field's editing to the page. Events come by two routes: the field's delegate passes on begin,
 * end and return, while a control target passes on text changes. Both lock the weakly held page
 * delegate at each event, so a page that has gone is skipped. Layout and drawing share one formula
 * for the magnifier's place, which keeps the text clear of it.
 */
#include "platform/ui/SearchBar.h"

#include <QPainter>

#include <algorithm>

namespace ui {

// Passes the field's events on as the bar's.
class SearchBar::FieldDelegate : public TextFieldDelegate {
  public:
    explicit FieldDelegate(SearchBar* bar) : bar_(bar) {}
    bool shouldBeginEditing(TextField&) override {
        // With no page delegate, editing is allowed.
        const auto d = bar_->delegate_.lock();
        return !d || d->searchBarShouldBeginEditing(*bar_);
    }
    void didBeginEditing(TextField&) override {
        if (const auto d = bar_->delegate_.lock()) d->searchBarTextDidBeginEditing(*bar_);
    }
    void didEndEditing(TextField&) override {
        if (const auto d = bar_->delegate_.lock()) d->searchBarTextDidEndEditing(*bar_);
    }
    bool shouldReturn(TextField&) override {
        if (const auto d = bar_->delegate_.lock()) d->searchBarSearchButtonClicked(*bar_);
        return true;
    }

  private:
    SearchBar* bar_;  // the bar owns this delegate
};

namespace {

// The magnifier before the text: a ring with a handle, 13 points high.
constexpr double kGlyphSide = 13;
constexpr double kGlyphLeft = 8;

// Where the magnifier starts in a field of a height: a rounded end keeps it and the text clear
// of its curve.
double glyphLeft(double height) {
    // A field 32 high gives 16 - 6.5 = 9.5; up to 29 high the minimum of 8 holds.
    return std::max(kGlyphLeft, height / 2 - kGlyphSide / 2);
}

}  // namespace

void SearchBarTextField::draw(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A picture takes the place of the white box, even when bordered is set.
    if (!background.isNull()) {
        painter.drawImage(rect, background);
    } else if (bordered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect, 5, 5);
    }
    const double left = rect.left() + glyphLeft(rect.height());
    const double radius = kGlyphSide * 0.34;
    const QPointF centre(left + radius + 0.75, rect.center().y() - kGlyphSide * 0.12);
    painter.setPen(QPen(QColor(142, 142, 147), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    const QPointF handle = centre + QPointF(radius, radius) * 0.72;
    painter.drawLine(handle, handle + QPointF(kGlyphSide * 0.3, kGlyphSide * 0.3));
    painter.restore();
    // The base class draws last, so the text lies over the background painted here.
    TextField::draw(painter, rect);
}

SearchBar::SearchBar(const QRectF& frame) : View(frame) {
    content_ = make<View>(bounds());
    background_ = make<SearchBarBackground>(bounds());
    background_->setBackgroundColor(QColor(201, 201, 206));
    field_ = make<SearchBarTextField>();
    field_->setReturnKeyType(ReturnKeyType::Search);
    fieldDelegate_ = std::make_shared<FieldDelegate>(this);
    field_->setDelegate(fieldDelegate_);
    field_->addTarget(
        [this](Control&) {
            if (const auto d = delegate_.lock()) d->textDidChange(*this, field_->text());
        },
        Control::EditingChanged);
    content_->addSubview(background_);
    content_->addSubview(field_);
    addSubview(content_);
}

void SearchBar::layoutSubviews() {
    content_->setFrame(bounds());
    background_->setFrame(bounds());
    field_->setFrame(bounds().adjusted(8, 6, -8, -6));
    // The field's frame must be set first, as the inset depends on its height: a bar 44 high gives
    // a field of 32 and an inset of 9.5 + 13 + 6 = 28.5.
    field_->setLeftTextInset(glyphLeft(field_->bounds().height()) + kGlyphSide + 6);
}

}  // namespace ui
