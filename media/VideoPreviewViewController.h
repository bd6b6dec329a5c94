#pragma once
// The video page of one programme video: a poster with a play button that turns into the
// embedded player, the title, the date line with the source, up to four suggestions in a
// two-by-two grid (a tap pushes a video page for it) and, once the server answered, the action bar
// (back, comments, like, share). Created with a VideoTarget by the router or by another video
// page; owned by the navigation stack.
//
// Leaving the page stops and discards its player, except while it is only covered (a suggestion,
// the comment page, the login page or the share card), when it only pauses, and except when a
// suggestion's page goes back (`OnBack::Pause`); a page shown again makes a new player when it
// discarded its own.

#include "components/EmbeddedPlayer.h"

#include "components/ArticleActionBar.h"
#include "components/KRVideoPlayerController.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
}  // namespace ui

namespace media {

class VideoPreviewViewController : public ui::ViewController,
                                   public components::ArticleActionBarHost {
  public:
    /// What going back does to the page's player: the router's page releases it, the page of a
    /// suggestion only pauses it.
    enum class OnBack { Release, Pause };

    VideoPreviewViewController(const foundation::Dict& data, OnBack onBack);
    ~VideoPreviewViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    /// The poster's play button.
    void playVideo();
    /// Opens the suggestion at `index` (0 to 3) in a new video page.
    void showTuiJian(int index);

    // ArticleActionBarHost
    void back() override;
    void barWillCoverPage() override { isShowPhoto_ = true; }
    void sharePopupChanged(components::SharePopupState state) override;

    /// The kind of network last read by a video page (a common/NetworkKind.h kind, or empty).
    [[nodiscard]] static QString networkKind();

    [[nodiscard]] const foundation::Dict& data() const { return dataDic_; }
    [[nodiscard]] OnBack onBack() const { return onBack_; }
    [[nodiscard]] bool isShowPhoto() const { return isShowPhoto_; }
    [[nodiscard]] const std::shared_ptr<components::KRVideoPlayerController>& videoController()
        const {
        return player_->controller();
    }
    [[nodiscard]] const std::shared_ptr<components::ArticleActionBar>& actionBar() const {
        return actionBar_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Label>& dateLabel() const { return dateLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::ScrollView>& backgroundView() const {
        return backgroundView_;
    }
    UI_CLASS_NAME(VideoPreviewViewController)

  private:
    std::shared_ptr<VideoPreviewViewController> self();
    void initStartView();
    void initVideoPlayer();
    void requestDetail();
    void showDetail(const foundation::Dict& detail);
    void initBottomView();
    void showSuggestions();

    foundation::Dict dataDic_;
    OnBack onBack_;
    bool isShowPhoto_ = false;
    foundation::Array tuijianArray_;
    std::shared_ptr<ui::ScrollView> backgroundView_;
    std::shared_ptr<ui::ImageView> startView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> dateLabel_;
    double headerBottom_ = 0;
    std::shared_ptr<components::EmbeddedPlayer> player_;
    std::shared_ptr<components::ArticleActionBar> actionBar_;
};

/// The date line of a VideoDetail: "dateline" (Unix seconds) in the device's time zone as
/// "yyyy-MM-dd HH:mm", a space, and "copyfrom".
[[nodiscard]] QString videoDateLine(const foundation::Dict& detail);

}  // namespace media
