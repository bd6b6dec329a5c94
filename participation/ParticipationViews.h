#pragma once
// Views that the lottery and verification pages share: their orange action button, the close
// button of their bars and their plain labels.

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

namespace participation {

/// An orange button with rounded corners (radius 10) and a white title (grey while pressed).
[[nodiscard]] std::shared_ptr<ui::Button> makeActionButton(const QRectF& frame,
                                                           const QString& title, const QFont& font);

/// Puts the 45 x 45 close button ("zov_bt_close_a") at the left of the page's bar; a tap runs
/// `action`.
void setCloseBarButton(ui::ViewController& page, std::function<void()> action);

/// A label with a clear background.
[[nodiscard]] std::shared_ptr<ui::Label> makeLabel(const QRectF& frame, const QString& text,
                                                   const QFont& font, const QColor& colour,
                                                   Qt::Alignment alignment = Qt::AlignLeft);

}  // namespace participation
