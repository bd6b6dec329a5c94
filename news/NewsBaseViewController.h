#pragma once
// A channel list page: the headline, city and column channels of the news tab, and the "my"
// list of one subscribed column that the router pushes. Rows page in from GET "article/list"
// with pull-to-refresh and load-more; banner channels lead with a carousel; the first page of
// the listed channels is kept as an offline copy in the defaults store and shown whenever page 1
// cannot be loaded. The headline page adds a search bar and the lottery entry. Owned by the news
// tab root (as a child page) or by the outer navigation stack.

#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "news/ContentRouting.h"
#include "news/HMBannerView/HMBannerView.h"
#include "news/ImageScrollView.h"
#include "news/ItemListSource.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/Button.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace news {

class NewsBaseViewController : public ui::ViewController,
                               public ui::SearchBarDelegate,
                               public ImageScrollViewDelegate,
                               public HMBannerViewDelegate {
  public:
    /// A list of a kind for a channel id; `title` is shown in the navigation bar of a pushed
    /// list.
    NewsBaseViewController(ChannelKind kind, const QString& catid, const QString& title = {});
    ~NewsBaseViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Loading ---------------------------------------------------------------------------------
    /// Loads page 1 (and the banner of banner channels); its answer replaces the rows.
    void loadNewData();
    /// Loads the page after the last one; its rows are appended. Answers that come after the
    /// list was reloaded or switched to another channel are dropped.
    void loadMoreData();
    /// Shows the offline copies of the channel.
    void showOffLine();
    /// Asks for the channel's slides.
    void addBanner();
    /// Turns the page into another channel and reloads it (the city page on a city change).
    void refreshTable(ChannelKind kind, const QString& cid);

    // Actions ---------------------------------------------------------------------------------
    /// Scrolls to the offset (0, 44), hiding the headline search bar.
    void resetTable();
    /// Scrolls back to the top: (0, 44) on the headline, (0, 0) elsewhere.
    void scrollToTop();
    /// Presents the city picker.
    void changeCity();
    void back();
    /// Asks for the lottery announcement (headline page).
    void addLuckDraw();
    /// The lottery button: the login check, then the shake page or the lottery's status page.
    void gotoLuckDraw();
    void dismissKeyBoard();
    void hideSearchBar();

    // Search bar ------------------------------------------------------------------------------
    void searchBarTextDidBeginEditing(ui::SearchBar&) override;
    void searchBarTextDidEndEditing(ui::SearchBar&) override;
    void searchBarSearchButtonClicked(ui::SearchBar&) override;

    // Strip and banner ------------------------------------------------------------------------
    void showMaterial(qint64 index, const foundation::Dict& data) override;
    void imageCachedDidFinish(HMBannerView& bannerView) override;
    void didSelectImageView(HMBannerView& bannerView, qint64 index,
                            const foundation::Dict& data) override;

    // State, for tests --------------------------------------------------------------------------
    [[nodiscard]] ChannelKind kind() const { return kind_; }
    [[nodiscard]] const QString& listCid() const { return listCid_; }
    [[nodiscard]] const QString& aTitle() const { return aTitle_; }
    [[nodiscard]] const QString& catid() const { return listCid_; }
    [[nodiscard]] int page() const { return list_->page(); }
    [[nodiscard]] const foundation::Array& dataArray() const { return list_->items(); }
    [[nodiscard]] const foundation::Array& bannerArray() const { return bannerArray_; }
    [[nodiscard]] const std::shared_ptr<HMBannerView>& bannerView() const { return bannerView_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& overView() const { return overView_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& searchView() const { return searchView_; }
    [[nodiscard]] const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
    [[nodiscard]] const std::shared_ptr<ui::Button>& addLuckDrawButton() const {
        return addLuckDrawButton_;
    }
    [[nodiscard]] const std::shared_ptr<ui::Button>& cityButton() const { return cityButton_; }
    [[nodiscard]] const foundation::Dict& shakeDic() const { return shakeDic_; }

    UI_CLASS_NAME(NewsBaseViewController)

  private:
    [[nodiscard]] std::shared_ptr<NewsBaseViewController> self();
    [[nodiscard]] bool isHeadline() const { return kind_ == ChannelKind::Headline; }
    [[nodiscard]] bool isBannerChannel() const;
    [[nodiscard]] common::PagedList::Options listOptions() const;
    void listChanged(const common::PagedList::Change& change);
    void logFirstRows();
    void listFailed(const common::PagedList::Failure& failure);
    void initTableView();
    void initSearchBar();
    void setBanner(const foundation::Array& slides);
    void addCityButton();
    void fadeCover();
    void fadeDim(double alpha);

    ChannelKind kind_;
    QString listCid_;
    QString aTitle_;
    // The rows, paged; answers of an earlier load or channel are dropped.
    std::unique_ptr<common::PagedList> list_;
    std::unique_ptr<common::PagedTableBinding> binding_;
    foundation::Array bannerArray_;
    foundation::Dict shakeDic_;
    std::shared_ptr<ui::TableView> tableView_;
    // The table's rows: the items as a channel list of the item table.
    std::shared_ptr<ItemListSource> rows_;
    std::shared_ptr<HMBannerView> bannerView_;
    std::shared_ptr<ui::View> overView_;
    std::shared_ptr<ui::View> searchView_;
    std::shared_ptr<ui::SearchBar> searchBar_;
    std::shared_ptr<ui::Button> addLuckDrawButton_;
    std::shared_ptr<ui::Button> cityButton_;
    foundation::Lifetime lifetime_;  ///< the page's observers end with it
};

}  // namespace news
