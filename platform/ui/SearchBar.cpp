#include "platform/ui/SearchBar.h"

#include <QPainter>

namespace ui {

// Passes the field's events on as the bar's.
class SearchBar::FieldDelegate : public TextFieldDelegate {
  public:
    explicit FieldDelegate(SearchBar* bar) : bar_(bar) {}
    bool shouldBeginEditing(TextField&) override {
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

void SearchBarTextField::draw(QPainter& painter, const QRectF& rect) {
    painter.save();
    if (!background.isNull()) {
        painter.drawImage(rect, background);
    } else if (bordered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect, 5, 5);
    }
    painter.restore();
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
}

}  // namespace ui
