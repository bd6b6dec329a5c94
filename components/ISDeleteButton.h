#pragma once
// A button that draws its own delete-key glyph (a key with a pointed left end and a cross) in
// its tint colour. The emoji keyboard's delete buttons show a picture instead; this kind is
// there for pages that want the drawn glyph. Owned by its superview.

#include "platform/ui/Button.h"

namespace components {

class ISDeleteButton : public ui::Button {
  public:
    using ui::Button::Button;

    void draw(QPainter& painter, const QRectF& rect) override;
    UI_CLASS_NAME(ISDeleteButton)
};

}  // namespace components
