#pragma once
// The header of the "me" tab: a background picture, the round avatar, the nickname and a badge
// with the user's role, with the gear button over it all. Logged out it shows the guest line and
// an invitation to log in. The avatar opens the account page and the badge the login page, the
// reporter check or a toast. Pulled down beyond the table's top, the picture grows to fill the
// gap and the content follows at half the distance while the gear stays put. It can also page
// through views given at creation (the tab gives none). Owned by the table it heads.

#include "platform/foundation/Dict.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "user/PAImageView.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <vector>

namespace user {

class MEExpandableHeaderView : public ui::View, public ui::ScrollViewDelegate {
  public:
    /// Tags of the badge's button: what a tap on it does.
    enum BadgeTag { kLogIn = 0, kVerified = 1, kApply = 2 };

    /// The header of `size` over `backgroundImage` (which must not be null), paging through
    /// `pages` when there are two or more.
    static std::shared_ptr<MEExpandableHeaderView> create(
        const QSizeF& size, const QImage& backgroundImage,
        std::vector<std::shared_ptr<ui::View>> pages = {});

    /// Reads the stored user again and shows it.
    void refreshView();
    /// Shows the stored nickname; its colour stays.
    void refreshName();
    /// The owning table's content offset: pulled beyond the top (y < 0) the header stretches.
    void offsetDidUpdate(const QPointF& offset);

    // Actions.
    void setting();
    void mySetting();
    void authentication(int tag);

    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    [[nodiscard]] double originalHeight() const { return originalHeight_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& backgroundImageView() const {
        return backgroundImageView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& pagesScrollView() const {
        return pagesScrollView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::PageControl>& pageControl() const {
        return pageControl_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& settingButton() const {
        return settingButton_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Label>& username() const { return username_; }
    [[nodiscard]] const std::shared_ptr<PAImageView>& topHeaderView() const {
        return topHeaderView_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& mySettingButton() const {
        return mySettingButton_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& authenticationBg() const {
        return authenticationBg_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& authenticationStatusImg() const {
        return authenticationStatusImg_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Label>& authenticationStatus() const {
        return authenticationStatus_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& authenButton() const { return authenButton_; }

    MEExpandableHeaderView(const QSizeF& size, const QImage& backgroundImage);
    UI_CLASS_NAME(MEExpandableHeaderView)

  private:
    void setUpPages(std::vector<std::shared_ptr<ui::View>> pages);
    void setUpContent();
    void pageControlChanged();
    void scrollViewDidEndScrolling(ui::ScrollView& scrollView);
    /// The gear's frame at rest, for a table offset of `y`; nothing on screens without one.
    [[nodiscard]] std::optional<QRectF> settingFrame(double y) const;

    QImage originalImage_;
    double originalWidth_ = 0;
    double originalHeight_ = 0;
    std::shared_ptr<ui::ImageView> backgroundImageView_;
    std::shared_ptr<ui::ScrollView> pagesScrollView_;
    std::shared_ptr<ui::PageControl> pageControl_;
    std::shared_ptr<ui::Button> settingButton_;
    std::shared_ptr<ui::Label> username_;
    std::shared_ptr<PAImageView> topHeaderView_;
    std::shared_ptr<ui::Button> mySettingButton_;
    std::shared_ptr<ui::View> authenticationBg_;
    std::shared_ptr<ui::ImageView> authenticationStatusImg_;
    std::shared_ptr<ui::Label> authenticationStatus_;
    std::shared_ptr<ui::Button> authenButton_;
};

}  // namespace user
