#pragma once
// What the two pages of the watch-TV tab share. Each page is a child controller of the tab
// (WatchTVViewController), which lays it out on one half of its paging area and keeps it for the
// life of the application. A page has a player area of W × Hs at its top (Hs = W × 9 / 16 + 30)
// with its own embedded player, and under it one list of two sections: the page's own rows
// (channels or stations) and the grid of recommended programme columns, asked from the content
// server with a stored copy for when the network is lost.

#include "media/RecommendTableViewCell.h"

#include "common/NetworkKind.h"
#include "components/KRVideoPlayerController.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace media {

/// The tab's state that its pages read: one per process, as the tab is. Set by the tab.
struct WatchTVState {
    /// Whether the TV page is the tab's current page.
    bool isTVPage = false;
    /// common::kWifiNet, kCellularNet or kNoNet; empty until the network's first change.
    [[nodiscard]] static QString& networkKind() { return common::classNetworkKind<WatchTVState>(); }

    [[nodiscard]] static WatchTVState& shared();
};

class WatchTVPage : public ui::ViewController,
                    public ui::TableViewDataSource,
                    public ui::TableViewDelegate,
                    public RecommendTableViewCellDelegate {
  public:
    /// Makes a page's player (tests give scripted movie players); the default makes Qt players.
    using PlayerMaker = std::function<std::shared_ptr<components::KRVideoPlayerController>(
        const QRectF&, const components::KRVideoPlayerController::Options&)>;

    /// The height of the player area on the main screen: W × 9 / 16 + 30.
    [[nodiscard]] static double playerAreaHeight();

    void viewDidLoad() override;

    /// Asks the recommended columns; an answer with columns is also stored.
    void loadRecommend();
    /// Replaces the recommended columns by the stored copy, where one was stored.
    void restoreStoredRecommend();

    /// Pauses what the page plays (the tab is left).
    virtual void pause() = 0;
    /// Stops what the page plays: the other page starts playing.
    virtual void stop() = 0;
    /// The page becomes the tab's current page: its list goes back to its top.
    virtual void pageShown();
    /// The page stops being the tab's current page.
    virtual void pageLeft() = 0;

    /// Runs when the page starts playing by a choice of the user's, so that the tab stops the
    /// other page: TV and radio never play at once.
    std::function<void()> onWillPlay;

    [[nodiscard]] const foundation::Array& recommend() const { return recommend_; }
    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<components::KRVideoPlayerController>& player() const {
        return player_;
    }

    // --- The list: section 0 the page's own rows, section 1 the recommended columns --------------
    int numberOfSections(ui::TableView&) final { return 2; }
    int numberOfRowsInSection(ui::TableView& table, int section) final;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) final;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& table,
                                                  const ui::IndexPath& path) final;
    std::optional<double> heightForHeaderInSection(ui::TableView&, int section) final;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) final;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) final;
    /// The header inset rule: the recommended header slides under the player area.
    void scrollViewDidScroll(ui::ScrollView& scrollView) final;

  protected:
    /// What tells the two pages apart.
    struct Kind {
        components::KRVideoPlayerController::Options player;  ///< what its player does
        QString recommendPath;  ///< the request of the recommended columns
        QString savedKey;       ///< the defaults key of their stored copy
        QString listId;         ///< the list's automation identifier
    };

    WatchTVPage(PlayerMaker makePlayer, Kind kind);

    /// Builds what lies in the player area; the player exists by then, the list not yet.
    virtual void buildPlayerArea() = 0;
    /// The page's own rows: their count, height and cells, and a tap on one.
    [[nodiscard]] virtual int ownRowCount() const = 0;
    [[nodiscard]] virtual double ownRowHeight() const = 0;
    [[nodiscard]] virtual std::shared_ptr<ui::TableViewCell> ownCell(ui::TableView& table,
                                                                     int row) = 0;
    virtual void ownRowSelected(int row) { (void)row; }

    std::shared_ptr<components::KRVideoPlayerController> player_;
    std::shared_ptr<ui::TableView> tableView_;

  private:
    PlayerMaker makePlayer_;
    Kind kind_;
    foundation::Array recommend_;
};

}  // namespace media
