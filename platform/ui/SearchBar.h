#pragma once
// A search bar: a rounded text field on a grey background. Its first subview holds the
// background ("SearchBarBackground") and the field ("SearchBarTextField"), so that pages can
// restyle the parts by their class names as they did on the phone.

#include "platform/ui/TextField.h"

#include <functional>

namespace ui {

class SearchBar;

/// What a search bar tells its page. Held weakly.
class SearchBarDelegate {
  public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void textDidChange(SearchBar&, const QString&) {}
    /// The search key of the keyboard was pressed.
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
};

/// The field inside a search bar; it may show a picture as its background.
class SearchBarTextField : public TextField {
  public:
    using TextField::TextField;
    QImage background;
    bool bordered = true;
    UI_CLASS_NAME(SearchBarTextField)
    void draw(QPainter& painter, const QRectF& rect) override;
};

/// The grey background behind the field.
class SearchBarBackground : public View {
  public:
    using View::View;
    UI_CLASS_NAME(SearchBarBackground)
};

class SearchBar : public View {
  public:
    explicit SearchBar(const QRectF& frame);

    [[nodiscard]] QString text() const { return field_->text(); }
    void setText(const QString& text) { field_->setText(text); }
    void setPlaceholder(const QString& placeholder) { field_->setPlaceholder(placeholder); }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { delegate_ = std::move(delegate); }
    [[nodiscard]] SearchBarTextField& textField() { return *field_; }
    bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
    bool resignFirstResponder() override { return field_->resignFirstResponder(); }

    UI_CLASS_NAME(SearchBar)
    void layoutSubviews() override;

  private:
    class FieldDelegate;

    std::shared_ptr<View> content_;
    std::shared_ptr<SearchBarBackground> background_;
    std::shared_ptr<SearchBarTextField> field_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    std::weak_ptr<SearchBarDelegate> delegate_;
};

}  // namespace ui
