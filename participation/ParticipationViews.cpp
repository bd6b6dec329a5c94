/*
 * Builds controls with the shared styling already applied. The two `make` functions return views
 * that the caller must add to its page, while `setCloseBarButton` installs its button in the
 * navigation item itself.
 */
#include "participation/ParticipationViews.h"

#include "common/Style.h"

namespace participation {

std::shared_ptr<ui::Button> makeActionButton(const QRectF& frame, const QString& title,
                                             const QFont& font) {
    auto button = ui::make<ui::Button>(frame);
    button->setBackgroundColor(common::kAccentOrange);
    button->setTitle(title);
    button->titleLabel()->setFont(font);
    button->setTitleColor(Qt::white);
    button->setTitleColor(common::kHighlightedTitle, ui::Control::Highlighted);
    button->layer().cornerRadius = 10;
    // Keeps the button's content inside the rounded corners too.
    button->setClipsToBounds(true);
    return button;
}

void setCloseBarButton(ui::ViewController& page, std::function<void()> action) {
    auto button = ui::make<ui::Button>(QRectF(0, 0, 45, 45));
    button->setImage(QStringLiteral("zov_bt_close_a"));
    button->setAccessibilityIdentifier(QStringLiteral("close"));
    // The button keeps `action` for as long as it lives, and the page's bar keeps the button. An
    // `action` that owns the page would therefore keep the page alive in a cycle.
    button->addTarget([action = std::move(action)](ui::Control&) { action(); },
                      ui::Control::TouchUpInside);
    // Replaces the whole list, so left items set earlier are gone.
    page.navigationItem().leftItems = {button};
}

std::shared_ptr<ui::Label> makeLabel(const QRectF& frame, const QString& text, const QFont& font,
                                     const QColor& colour, Qt::Alignment alignment) {
    auto label = ui::make<ui::Label>(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    return label;
}

}  // namespace participation
