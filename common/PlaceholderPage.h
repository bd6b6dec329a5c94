#pragma once
// What a page shows before its subsystem gives it its real content: a plain background with a
// centred label that names the page, and the titled bar buttons that close or leave it.

#include "common/Style.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

namespace common {

/// Paints the page's root view and adds a centred label with the text (lines split at "\n").
std::shared_ptr<ui::Label> addPlaceholderLabel(ui::View& view, const QString& text,
                                               const QColor& background = kPageBackground);

/// A bar button with a dark title that runs the action when tapped.
[[nodiscard]] std::shared_ptr<ui::Button> makeBarButton(const QString& title,
                                                        std::function<void()> action);

/// Puts a "关闭" button at the left of the page's bar that dismisses the page (animated) and then
/// runs `onClosed`, if given.
void addCloseButton(ui::ViewController& page, std::function<void()> onClosed = {});

/// Puts a "返回" button at the left of the page's bar that pops the page from its stack.
void addBackButton(ui::ViewController& page);

}  // namespace common
