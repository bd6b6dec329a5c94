/*
 * Measures at the label's current frame width, so the frame must be set beforehand.
 */
#include "common/LabelContentSize.h"

#include "platform/ui/TextLayout.h"

namespace common {

QSizeF contentSize(const ui::Label& label) {
    return ui::measureText(label.text(), label.font(), label.frame().width(), 0,
                           label.lineBreakMode());
}

}  // namespace common
