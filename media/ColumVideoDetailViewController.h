#pragma once
// The page of one programme column: its episodes page by page, two tiles a row under "往期节目"
// (more at the list's end), the current episode at the top as a picture with a play button and
// a line "正在播出…", and the embedded player of type "" that plays the current episode; a tile
// makes its episode current and plays it. The action bar has back and share. Created by the
// router with the column id and name; owned by the navigation stack. Leaving the page stops and
// drops the player; a page shown again makes a new one when it plays.

#include "components/EmbeddedPlayer.h"

#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "components/ArticleActionBar.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace media {

/// One episode of the list.
struct SubCollectionsInfo {
    QString titleString;
    QString niandaiString;
    QString iconString;
    QString catid;
    QString aid;
    QString fileurl;
    QString shareurl;
    QString descript;

    [[nodiscard]] static SubCollectionsInfo from(const foundation::Dict& episode);
    /// The current-episode record a tap makes: "title", "fileurl", "thumb", "shareurl",
    /// "description", leaving out what the episode lacks.
    [[nodiscard]] foundation::Dict currentEpisode() const;
};

class ColumVideoDetailViewController : public ui::ViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public components::ArticleActionBarHost {
  public:
    ColumVideoDetailViewController(const QString& catid, const QString& title);
    ~ColumVideoDetailViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void playVideo();
    /// The tile of episode `index` was tapped.
    void cellviewTaped(int index);
    void loadMoreData();

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 160;
    }

    // ArticleActionBarHost
    void back() override;
    void sharePopupChanged(components::SharePopupState state) override;

    [[nodiscard]] static QString networkKind();

    [[nodiscard]] const QString& catid() const { return listCid_; }
    [[nodiscard]] const foundation::Dict& data() const { return dataDic_; }
    /// The episodes listed so far, as the server sent them.
    [[nodiscard]] const foundation::Array& episodes() const { return list_->items(); }
    [[nodiscard]] int page() const { return list_->page(); }
    UI_CLASS_NAME(ColumVideoDetailViewController)

  private:
    std::shared_ptr<ColumVideoDetailViewController> self();
    void firstPage();
    void initTopView();
    void initTable();
    void initBottomView();

    QString listCid_;
    QString ctitle_;
    foundation::Dict dataDic_;
    std::shared_ptr<components::EmbeddedPlayer> player_;
    std::shared_ptr<ui::ImageView> startView_;
    std::shared_ptr<ui::Label> videoTitle_;
    std::shared_ptr<ui::TableView> tableView_;
    std::unique_ptr<common::PagedList> list_;
    std::unique_ptr<common::PagedTableBinding> binding_;
    std::shared_ptr<components::ArticleActionBar> actionBar_;
};

}  // namespace media
