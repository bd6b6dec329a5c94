/*
 * Runs one page made of a player area and a two-section list under it. viewDidLoad makes the
 * player, lets the subclass fill the player area, then builds the list, which calls back into the
 * page for counts, heights and cells. Section 1 is answered here, while section 0 goes to the
 * subclass. The recommended columns live in recommend_: loadRecommend and restoreStoredRecommend
 * change it and then reload the list, whose cell reads it.
 */
#include "media/WatchTVPage.h"

#include "media/MediaStyle.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>

namespace media {
namespace {

constexpr double kRecommendRowHeight = 240;
constexpr double kRecommendHeaderHeight = 40;
/// How far the recommended header slides under the player area.
constexpr double kHeaderInsetLimit = 37;
/// The navigation bar's 64 and the tab bar's 50, which the list leaves free.
constexpr double kBarsHeight = 114;

// The header of the recommended section: an orange mark and "栏目推荐".
std::shared_ptr<ui::View> recommendHeader() {
    const double W = ui::Screen::main().width();
    auto header = ui::make<ui::View>(QRectF(0, 0, W, kRecommendHeaderHeight));
    header->setBackgroundColor(kPageBackground);
    // The label's left edge depends on this mark: 20 + 7 for its width + a gap of 10 gives the
    // label's 37.
    auto mark = ui::make<ui::View>(QRectF(20, 12, 7, 25));
    mark->setBackgroundColor(kAccentOrange);
    header->addSubview(mark);
    auto label = ui::make<ui::Label>(QRectF(37, 13, 70, 25));
    label->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextColor(kSectionTitle);
    label->setFont(common::titleFont());
    label->setText(QStringLiteral("栏目推荐"));
    header->addSubview(label);
    auto line = ui::make<ui::View>(QRectF(0, 0.5, W, 0.5));
    line->setBackgroundColor(kSectionLine);
    header->addSubview(line);
    return header;
}

}  // namespace

// Made on the first call and kept until the process ends, so both pages and the tab read and write
// the same object.
WatchTVState& WatchTVState::shared() {
    static WatchTVState state;
    return state;
}

double WatchTVPage::playerAreaHeight() {
    // A screen 320 wide gives 180 + 30 = 210. viewDidLoad uses this value both as the player's
    // height and as the list's top edge, so the two meet without a gap.
    return ui::Screen::main().width() * 9 / 16 + 30;
}

WatchTVPage::WatchTVPage(PlayerMaker makePlayer, Kind kind)
    : makePlayer_(std::move(makePlayer)), kind_(std::move(kind)) {
    // The member is tested, not the parameter, which has already been moved from.
    if (!makePlayer_) {
        makePlayer_ = [](const QRectF& frame, const QString& type) {
            return components::KRVideoPlayerController::create(frame, type);
        };
    }
}

void WatchTVPage::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const double Hs = playerAreaHeight();
    view()->setBackgroundColor(Qt::transparent);

    // The player is made now and shown by the page when it plays.
    player_ = makePlayer_(QRectF(0, 0, W, Hs), kind_.playerType);
    player_->view()->setAlpha(0);
    buildPlayerArea();

    // On a screen of 320 × 568 the player area takes 210 and the bars 114, which leaves the list
    // 568 - 210 - 114 = 244.
    tableView_ = ui::make<ui::TableView>(QRectF(0, Hs, W, H - Hs - kBarsHeight));
    const auto self = common::strongOf(this);
    // These pointers share the page's existing reference count and only point at another base. A
    // shared_ptr made from the bare `this` would start a second count and delete the page twice.
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_->scrollsToTop = false;
    tableView_->showsVerticalScrollIndicator = false;
    tableView_->setAccessibilityIdentifier(kind_.listId);
    // Scrolled rows stay below the player area.
    tableView_->setClipsToBounds(true);
    view()->addSubview(tableView_);
}

void WatchTVPage::pageShown() {
    // Does nothing until viewDidLoad has made the list.
    if (tableView_) tableView_->setContentOffset(QPointF(0, 0), true);
}

// --- Recommended columns -------------------------------------------------------------------------

void WatchTVPage::loadRecommend() {
    // The answer is stored for later: it runs even when the page is gone by then.
    common::ApiRequest(foundation::HttpMethod::Get, kind_.recommendPath)
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess(common::keep(
            this,
            [](WatchTVPage& page, const QVariant& data, const foundation::Dict&) {
                // An empty answer, or one that is no list, empties the grid, but the test below
                // keeps it from overwriting the stored copy.
                page.recommend_ = data.toList();
                if (!page.recommend_.isEmpty()) {
                    foundation::UserDefaults::standard().setObject(page.recommend_,
                                                                   page.kind_.savedKey);
                    for (const QVariant& item : page.recommend_) {
                        const QString img =
                            foundation::readString(item.toMap(), QStringLiteral("img"));
                        if (!img.isEmpty()) ui::ImageCache::shared().preload(img);
                    }
                }
                // If the answer comes before the list exists, the columns just wait in recommend_
                // until a cell asks for them.
                if (page.tableView_) page.tableView_->reloadData();
            }))
        .onRefused([](const QVariant&, const foundation::Dict&) {})
        .send();
}

void WatchTVPage::restoreStoredRecommend() {
    // A filled grid is not emptied by a lost network when nothing was stored.
    if (const auto saved = foundation::UserDefaults::standard().arrayForKey(kind_.savedKey))
        recommend_ = *saved;
    if (tableView_) tableView_->reloadData();
}

// --- The list ------------------------------------------------------------------------------------

int WatchTVPage::numberOfRowsInSection(ui::TableView&, int section) {
    // The whole grid is a single row, so section 1 has its row even while there are no columns.
    return section == 1 ? 1 : ownRowCount();
}

std::optional<double> WatchTVPage::heightForRowAtIndexPath(ui::TableView&,
                                                           const ui::IndexPath& path) {
    return path.section == 1 ? kRecommendRowHeight : ownRowHeight();
}

std::optional<double> WatchTVPage::heightForHeaderInSection(ui::TableView&, int section) {
    return section == 1 ? kRecommendHeaderHeight : 0;
}

std::shared_ptr<ui::View> WatchTVPage::viewForHeaderInSection(ui::TableView&, int) {
    // The section is not looked at; heightForHeaderInSection gives section 0's header a height of
    // 0.
    return recommendHeader();
}

std::shared_ptr<ui::TableViewCell> WatchTVPage::cellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& path) {
    if (path.section != 1) return ownCell(table, path.row);
    // A new cell starts without columns: every cell shown takes the list the same way.
    auto cell = table.dequeue<RecommendTableViewCell>(foundation::Array{});
    // Columns and delegate are set on every pass, so a reused cell never keeps what it showed
    // before.
    cell->updateData(recommend_);
    cell->delegate = std::shared_ptr<RecommendTableViewCellDelegate>(common::strongOf(this), this);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    return cell;
}

void WatchTVPage::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
    // A tap on the grid's row is ignored here, because the cell reports to the page as its
    // delegate.
    if (path.section == 0) ownRowSelected(path.row);
}

void WatchTVPage::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double y = scrollView.contentOffset().y();
    // Above the top the inset stays as the last scroll left it.
    if (y < 0) return;
    // The negative top inset follows the scroll up to its limit: y = 20 gives -20, y = 100 gives
    // -37. With a header 40 high, 3 of it stay below the player area.
    scrollView.setContentInset(ui::EdgeInsets{-std::min(y, kHeaderInsetLimit), 0, 0, 0});
}

}  // namespace media
