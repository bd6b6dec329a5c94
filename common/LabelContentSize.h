#pragma once
// The size a label's text needs at the label's current width.

#include "platform/ui/Label.h"

namespace common {

/// Measures the label's text with its font, line-break mode and alignment within its width and an
/// unlimited height; the size is not rounded.
[[nodiscard]] QSizeF contentSize(const ui::Label& label);

}  // namespace common
