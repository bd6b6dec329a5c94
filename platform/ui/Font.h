#pragma once
// The system font of the toolkit: "Noto Sans CJK SC" at a size in points, with emoji from
// "Noto Color Emoji". A point of the view tree is one logical pixel of the painter, so the font's
// pixel size is the point size.

#include <QFont>

namespace ui {

/// The system font at a size in points, regular or bold.
[[nodiscard]] QFont systemFont(double points, bool bold = false);

}  // namespace ui
