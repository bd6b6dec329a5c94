#pragma once
// The emoji keyboard a page sets as a text view's input view in place of the system keyboard:
// pages of emoji buttons (43 x 40 cells, four rows, as many columns as the screen width holds)
// in a paging scroll view, a delete button in the last cell of each page, a page control and a
// send button. It inserts nothing itself: each tap goes to its delegate, which edits its own
// text. All buttons are made once, with the keyboard. The owning page keeps it for its own
// lifetime; the delegate is held weakly.

#include "platform/ui/Button.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace components {

class ISEmojiView;

/// What the keyboard's owner hears. Held weakly.
class ISEmojiViewDelegate {
  public:
    virtual ~ISEmojiViewDelegate() = default;
    /// An emoji button was tapped; `emoji` is its title.
    virtual void didSelectEmoji(ISEmojiView& emojiView, const QString& emoji) = 0;
    /// A delete button was tapped.
    virtual void didPressDeleteButton(ISEmojiView& emojiView, ui::Button& button) = 0;
    /// The send button was tapped.
    virtual void didSendButton(ISEmojiView& emojiView, ui::Button& button) = 0;
};

class ISEmojiView : public ui::View {
  public:
    static constexpr double kCellWidth = 43;
    static constexpr double kCellHeight = 40;
    static constexpr double kButtonAreaHeight = 180;
    /// The count that sets both the number of pages and the number of cells.
    static constexpr int kShownCount = 136;

    /// Builds the keyboard in `frame`; owners pass (0, 0, screen width, 216).
    explicit ISEmojiView(const QRectF& frame);
    ~ISEmojiView() override;

    void setDelegate(std::weak_ptr<ISEmojiViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    [[nodiscard]] std::shared_ptr<ISEmojiViewDelegate> delegate() const { return delegate_.lock(); }

    /// Every emoji of the tables (679); only the first 135 or 136 get a button.
    [[nodiscard]] const QStringList& emojis() const { return emojis_; }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    [[nodiscard]] const std::shared_ptr<ui::PageControl>& pageControl() const {
        return pageControl_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }

    // Taps ------------------------------------------------------------------------------------
    /// The button grows to 1.3 times and back over 0.1 s each way; the delegate gets its title.
    void emojiButtonPressed(ui::Button& button);
    /// The button shrinks to 0.9 times and back; the delegate hears of it.
    void deleteButtonPressed(ui::Button& button);
    void sendButtonPressed(ui::Button& button);

    // Paging ----------------------------------------------------------------------------------
    /// Scrolls to the page the page control now shows.
    void pageControlTouched(ui::PageControl& pageControl);
    /// Moves the page control's dot once a page is more than half in view.
    void scrollViewDidScroll(ui::ScrollView& scrollView);

    UI_CLASS_NAME(ISEmojiView)

  private:
    class ScrollDelegate;

    static void pulse(ui::Button& button, double scale);

    std::weak_ptr<ISEmojiViewDelegate> delegate_;
    QStringList emojis_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::PageControl> pageControl_;
    std::shared_ptr<ui::Button> sendButton_;
    std::shared_ptr<ScrollDelegate> scrollDelegate_;
};

}  // namespace components
