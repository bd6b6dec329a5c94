#pragma once
// A row of the live-event list: the event's cover across the screen in the proportions 1200 : 490,
// a shade over its lower half, and on it the title, a badge, the author's name and the date. In
// the user's own list the delete and modify buttons show at the top right. The row is laid out
// once, for the screen width, when it is made; the list fills it on every reuse. The table's
// reuse pool owns it.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <QRectF>

#include <functional>
#include <memory>

namespace live {

class LiveMainTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("LiveMainTableViewCell");

    /// Where each view of a row lies on a screen `width` points wide.
    struct Layout {
        double coverHeight = 0;
        double rowHeight = 0;
        QRectF cover, authorName, title, detail, tipsImage, alphImage, deleteButton, modifyButton;
    };
    [[nodiscard]] static Layout layoutFor(double width);
    /// The row height on the main screen: width / 1200 x 490 + 2.
    [[nodiscard]] static double rowHeight();

    LiveMainTableViewCell();

    void setSelected(bool selected, bool animated = false) override;

    [[nodiscard]] const std::shared_ptr<ui::ImageView>& coverImageView() const { return cover_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& alphImageView() const { return alph_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& title() const { return title_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& tipsImage() const { return tips_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& authorName() const { return authorName_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& detail() const { return detail_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& deleteButton() const { return delete_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& modifyButton() const { return modify_; }
    /// What taps on the delete and modify buttons do; the list sets them for the event the row
    /// shows.
    std::function<void()> onDelete;
    std::function<void()> onModify;

    UI_CLASS_NAME(LiveMainTableViewCell)

  private:
    std::shared_ptr<ui::ImageView> cover_;
    std::shared_ptr<ui::ImageView> alph_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::ImageView> tips_;
    std::shared_ptr<ui::Label> authorName_;
    std::shared_ptr<ui::Label> detail_;
    std::shared_ptr<ui::Button> delete_;
    std::shared_ptr<ui::Button> modify_;
};

}  // namespace live
