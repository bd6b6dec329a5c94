#pragma once
// The bar of a pushed page of the user's and the live-event pages: a 45 x 45 back button at the
// left and a 100 x 21 title label as the title view.

#include "platform/ui/ViewController.h"

#include <QString>

#include <functional>

namespace common {

/// Puts the back button ("zov_bt_back1_a", highlighted "zov_bt_back1_b") at the left of the
/// page's bar; a tap runs `back`, or pops the page (animated) when none is given.
void setBackBarButton(ui::ViewController& page, std::function<void()> back = {});

/// Sets a 100 x 21 label with the title (system font 19, black, centred) as the title view.
void setTitleLabel(ui::ViewController& page, const QString& title);

}  // namespace common
