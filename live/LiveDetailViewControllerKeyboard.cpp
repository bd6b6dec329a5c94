// Raising the live-event page's input bar for typing.

#include "common/NotificationNames.h"
#include "common/Style.h"
#include "components/YFInputBar.h"
#include "live/LiveDetailViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/TextView.h"

namespace live {

// Raises the input for typing: posts kIsGesture with "0", fades overView_ in, then gives the input
// bar's text view the focus. Just that last step needs inputBar_; the post and the fade happen
// without it.
void LiveDetailViewController::showKeyboard() {
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("0"));
    const auto overlay = overView_;
    ui::Animation::animate(common::kFadeDuration, [overlay] { overlay->setAlpha(1); });
    if (inputBar_) inputBar_->textView()->becomeFirstResponder();
}

}  // namespace live
