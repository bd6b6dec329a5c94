/*
 * Shows a column of videos as a two-across grid of episodes below a player area and plays the one
 * chosen. Loading the view builds the player holder, the list and the bar, and asks for the first
 * page; the answer makes its first episode current and builds the poster and title strip. A tap on
 * a tile replaces the current record, while a tap on the poster keeps it, and both end in the same
 * play step. That record, dataDic_, is the state shared by poster, title, bar and player, so it
 * must be set before any of them is refreshed. Disappearing drops the player.
 */
#include "media/ColumVideoDetailViewController.h"

#include "media/MediaStyle.h"
#include "media/ProgrammeSupport.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/NetworkKind.h"
#include "common/NotificationNames.h"
#include "common/RowPicture.h"
#include "common/Toast.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <cmath>

namespace media {

using foundation::Array;
using foundation::Dict;
using foundation::readString;

namespace {

constexpr double kTileFade = 1.0;
// Offset that keeps a filled tile's tag apart from the 0 of a blank one. Episode 3 gets tag 8003,
// and the tap handler subtracts the offset to get 3 back.
constexpr int kFirstTileTag = 8000;

// One episode tile: picture, two-line title, date.
class SubCollectionCellView : public ui::View {
  public:
    // Lays the tile out by screen width: 414 and 320 have their own numbers, other widths share a
    // default. The picture's 177 and 130 equal (W - 60) / 2 at those widths, so it is as wide as
    // the title everywhere; a width of 375 gives 157.5.
    explicit SubCollectionCellView(const QRectF& frame) : ui::View(frame) {
        setBackgroundColor(Qt::transparent);
        const double W = screenW();
        const double w = (W - 60) / 2;
        const double h = W == 414 ? 100 : W == 320 ? 74 : 90;
        iconImageView = ui::make<ui::ImageView>(QRectF(0, 20,
                                                       W == 414   ? 177
                                                       : W == 320 ? 130
                                                                  : w,
                                                       h));
        iconImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
        iconImageView->setClipsToBounds(true);
        iconImageView->setUserInteractionEnabled(true);
        addSubview(iconImageView);
        // Shifts the texts to follow the picture's bottom edge. The picture ends at 120, 94 or 110
        // for widths 414, 320 and the rest, and the title starts at 123, 105 or 115, so a change
        // to h needs a matching change here.
        const double d = W == 414 ? 13 : W == 320 ? -5 : 5;
        titleLabel = makeLabel(QRectF(0, 110 + d, w, 35), common::smallFont(), kDarkText, 2);
        addSubview(titleLabel);
        niandaiLabel = makeLabel(QRectF(0, 110 + d + 35 + (W == 320 ? 5 : 0), w, 20),
                                 common::detailFont(), common::kFaintText);
        addSubview(niandaiLabel);
        // The recognizer is the tile's own: its taps cannot come after the tile is gone.
        addGestureRecognizer(
            std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) {
                // The tag is read at the moment of the tap, so a reused tile reports the episode
                // it shows now. A blank tile has no handler and tag 0, and either one stops the
                // call.
                if (onTap && tag() >= kFirstTileTag) onTap(tag() - kFirstTileTag);
            }));
    }
    std::shared_ptr<ui::ImageView> iconImageView;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> niandaiLabel;
    // Receives the episode's position in the whole list, not in the row; null while the tile is
    // blank.
    std::function<void(int index)> onTap;
};

// A row of two tiles.
class SubCollectionsCell2 : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("Cell1");

    // Places the tiles on either side of the middle: on a 375 wide screen h2 is 187, so they start
    // at 20 and 197. The tiles are made once here and refilled by fillTile each time the cell is
    // reused.
    SubCollectionsCell2() : ui::TableViewCell(kIdentifier) {
        const double W = screenW();
        const double h2 = std::floor(W / 2);
        setFrame(QRectF(0, 0, W, 160));
        setBackgroundColor(Qt::transparent);
        setSelectionStyle(SelectionStyle::None);
        cellView1 = ui::make<SubCollectionCellView>(QRectF(20, 0, h2 - 40, W / 2));
        cellView2 = ui::make<SubCollectionCellView>(QRectF(h2 + 10, 0, h2 - 40, W / 2));
        contentView()->addSubview(cellView1);
        contentView()->addSubview(cellView2);
    }
    [[nodiscard]] QString className() const override {
        return QStringLiteral("SubCollectionsCell2");
    }
    std::shared_ptr<SubCollectionCellView> cellView1;
    std::shared_ptr<SubCollectionCellView> cellView2;
};

// The column's episodes in "video/list". A page that fails or comes empty is asked for again by
// the next pull instead of being passed over.
common::PagedList::Options episodeListOptions(const QString& catid) {
    common::PagedList::Options options;
    options.path = QStringLiteral("video/list");
    options.parameters = {{QStringLiteral("catid"), catid}};
    options.endRule = common::PagedList::EndRule::RetryEmptyPage;
    return options;
}

// Fills a tile, or blanks it when item is null, as happens beside the last episode of an odd
// count. Cells are reused, so whatever one branch sets the other must set too, or a tile keeps
// traces of its former episode. The item is read during the call and its pointer is not kept.
void fillTile(SubCollectionCellView& tile, const SubCollectionsInfo* item, int index,
              std::function<void(int)> onTap) {
    if (!item) {
        // A picture still loading for the tile's former episode must not arrive after the tile has
        // been blanked, so the request is cancelled before the image is cleared.
        ui::ImageCache::shared().cancel(tile.iconImageView.get());
        tile.iconImageView->setImage(QImage());
        tile.titleLabel->setText(QString());
        tile.niandaiLabel->setText(QString());
        tile.setTag(0);
        tile.onTap = nullptr;
        tile.setUserInteractionEnabled(false);
        tile.setAccessibilityIdentifier(QString());
        return;
    }
    common::setRowPicture(tile.iconImageView, item->iconString, QStringLiteral("zov_wm_140"),
                          common::Seconds(kTileFade));
    tile.titleLabel->setText(item->titleString);
    tile.niandaiLabel->setText(item->niandaiString);
    tile.setTag(kFirstTileTag + index);
    tile.onTap = std::move(onTap);
    tile.setUserInteractionEnabled(true);
    tile.setAccessibilityIdentifier(QStringLiteral("column.episode%1").arg(index));
}

}  // namespace

// Picks out the fields the page uses from one row of the server's answer. Some names differ from
// their keys: niandaiString comes from "date", iconString from "thumb" and aid from "id".
SubCollectionsInfo SubCollectionsInfo::from(const Dict& episode) {
    SubCollectionsInfo info;
    info.titleString = readString(episode, QStringLiteral("title"));
    info.niandaiString = readString(episode, QStringLiteral("date"));
    info.iconString = readString(episode, QStringLiteral("thumb"));
    info.catid = readString(episode, QStringLiteral("catid"));
    info.aid = readString(episode, QStringLiteral("id"));
    info.fileurl = readString(episode, QStringLiteral("fileurl"));
    info.shareurl = readString(episode, QStringLiteral("shareurl"));
    info.descript = readString(episode, QStringLiteral("description"));
    return info;
}

// Turns the episode back into a record under the server's keys, ready to be the current one. Empty
// values are left out, so an episode with none of these fields gives an empty record, which
// playVideo ignores. The column's name is not carried over.
Dict SubCollectionsInfo::currentEpisode() const {
    Dict record;
    const auto put = [&record](const char* key, const QString& value) {
        if (!value.isEmpty()) record.insert(QString::fromLatin1(key), value);
    };
    put("title", titleString);
    put("fileurl", fileurl);
    put("thumb", iconString);
    put("shareurl", shareurl);
    put("description", descript);
    return record;
}

// Prepares the list for the column but requests nothing; the first request is made in viewDidLoad,
// once the table is there to show the answer.
ColumVideoDetailViewController::ColumVideoDetailViewController(const QString& catid,
                                                               const QString& title)
    : listCid_(catid),
      ctitle_(title),
      list_(std::make_unique<common::PagedList>(episodeListOptions(catid))) {
    setTitle(title);
}

ColumVideoDetailViewController::~ColumVideoDetailViewController() = default;

// Relies on shared_from_this(), so the page must already be held by a shared_ptr. It therefore
// cannot be called from the constructor.
std::shared_ptr<ColumVideoDetailViewController> ColumVideoDetailViewController::self() {
    return std::static_pointer_cast<ColumVideoDetailViewController>(shared_from_this());
}

QString ColumVideoDetailViewController::networkKind() {
    return common::classNetworkKind<ColumVideoDetailViewController>();
}

// --- Building ------------------------------------------------------------------------------------

void ColumVideoDetailViewController::viewDidLoad() {
    view()->setBackgroundColor(kPageBackground);
    using components::EmbeddedPlayer;
    // Sets up the holder for the player; the movie controller itself is made in firstPage by
    // make(). Until then controller() is null, which is how the other methods tell the two stages
    // apart.
    player_ = std::make_shared<EmbeddedPlayer>(
        EmbeddedPlayer::Options{
            .player = EmbeddedPlayer::postingPlayer(common::notifications::kVideoEndPrefix,
                                                    common::notifications::kAddVideo),
            .frame = QRectF(0, 20, screenW(), posterHeight()),
            .fadeIn = false,
            .failureNotice = true,
            .overStatusBar = false},
        view());
    common::updateNetworkKind(common::classNetworkKind<ColumVideoDetailViewController>());
    initTable();
    // Asked for after initTable, because the answer reaches firstPage through the binding made
    // there. The bar may come before or after that answer: it is created with dataDic_ as it
    // stands, and firstPage hands the record to a bar that already exists.
    list_->refresh();
    initBottomView();
}

void ColumVideoDetailViewController::initTable() {
    const double W = screenW();
    const double H = ui::Screen::main().height();
    const double K = posterHeight();
    // The table starts below the 20 point top strip, the poster of height K and the 60 point title
    // strip: with K at 200 that is 280. The bar's height is taken off the bottom so that the last
    // row is not hidden behind it.
    tableView_ = makeEpisodeList(
        QRectF(0, K + 80, W, H - K - 80 - kProgrammeBarHeight), QStringLiteral("column.list"),
        self(), self(), {.headerHeight = 30, .markY = 9, .titleY = 10, .footerHeight = 10});
    tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    view()->addSubview(tableView_);
    auto strip = ui::make<ui::View>(QRectF(0, 0, W, 20));
    strip->setBackgroundColor(common::kListBackground);
    view()->addSubview(strip);

    common::PagedTableBinding::Options options;
    options.loadMore =
        common::guard(this, [](ColumVideoDetailViewController& page) { page.loadMoreData(); });
    options.changed = common::guard(
        this, [](ColumVideoDetailViewController& page, const common::PagedList::Change& change) {
            // A replaced list goes to firstPage, which also deals with an empty column. The "no
            // more" notice is thus kept for a later page that added no rows.
            if (change.replaced) {
                page.firstPage();
            } else if (change.newRows == 0) {
                common::Toast::showText(QStringLiteral("没有更多"));
            }
        });
    binding_ = std::make_unique<common::PagedTableBinding>(tableView_, *list_, options);
}

void ColumVideoDetailViewController::loadMoreData() {
    // Repeated pulls during a request are ignored, so one pull cannot start a second request on
    // top of the first.
    if (list_->loading()) return;
    // A column whose first page never came asks for it again first.
    if (list_->isEmpty()) {
        list_->refresh();
    } else {
        list_->loadMore();
    }
}

void ColumVideoDetailViewController::firstPage() {
    // A column without episodes has nothing to show or play.
    if (list_->isEmpty()) {
        common::Toast::showText(QStringLiteral("暂无节目"));
        return;
    }
    // With a controller in place an episode is already current, so refreshing the list leaves the
    // playing episode, its title and the bar's record alone.
    if (player_->controller()) return;
    // The raw row is kept here rather than a currentEpisode() record, because initTopView reads
    // "catname", which that record lacks.
    dataDic_ = list_->items().front().toMap();
    player_->make();
    initTopView();
    if (actionBar_) actionBar_->setRecord(dataDic_);
}

void ColumVideoDetailViewController::initTopView() {
    // firstPage can get here again if the list is replaced while there is no controller; the
    // poster and strip must not be added twice.
    if (startView_) return;
    const double W = screenW();
    const double K = posterHeight();
    startView_ = makePoster(QRectF(0, 20, W, K), readString(dataDic_, QStringLiteral("thumb")),
                            QStringLiteral("column.play"),
                            common::guard(this, [](ColumVideoDetailViewController& page,
                                                   ui::Control&) { page.playVideo(); }));
    view()->addSubview(startView_);

    // Fills the 60 points between the poster's lower edge at 20 + K and the table's top at K + 80.
    // Its height and the table's offset have to change together.
    auto strip = ui::make<ui::View>(QRectF(0, 20 + K, W, 60));
    strip->setBackgroundColor(kPageBackground);
    auto name = makeLabel(QRectF(10, 5, W - 20, 25), common::headingFont(true), kDarkText);
    // Read once, from the first row. Tapped episodes do not carry "catname", so this label is left
    // as it is when the episode changes, unlike videoTitle_, which playVideo rewrites.
    name->setText(readString(dataDic_, QStringLiteral("catname")));
    strip->addSubview(name);
    videoTitle_ = makeLabel(QRectF(10, 30, W - 20, 25), common::bodyFont(), common::kFaintText);
    videoTitle_->setText(
        QStringLiteral("正在播出%1").arg(readString(dataDic_, QStringLiteral("title"))));
    videoTitle_->setAccessibilityIdentifier(QStringLiteral("column.playing"));
    strip->addSubview(videoTitle_);
    auto line = ui::make<ui::View>(QRectF(0, 59.5, W, 0.5));
    line->setBackgroundColor(kSectionLine);
    strip->addSubview(line);
    view()->addSubview(strip);
    // The bar stays above the top part.
    if (actionBar_) view()->bringSubviewToFront(actionBar_->view().get());
}

void ColumVideoDetailViewController::initBottomView() {
    if (actionBar_) return;
    components::ArticleActionBarOptions options = programmeBarOptions();
    options.idPrefix = QStringLiteral("column");
    options.commentsAndLike = false;
    options.shareFor = videoShareFor;
    actionBar_ = addProgrammeBar(self(), self(), std::move(options), dataDic_);
}

// --- The list ------------------------------------------------------------------------------------

int ColumVideoDetailViewController::numberOfRowsInSection(ui::TableView&, int) {
    // Two episodes to a row, rounded up: 5 episodes give 3 rows, the last with a blank right tile,
    // and an empty list gives 0.
    return static_cast<int>((list_->items().size() + 1) / 2);
}

std::shared_ptr<ui::TableViewCell> ColumVideoDetailViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    auto cell = table.dequeue<SubCollectionsCell2>();
    const auto tap = common::guard(
        this, [](ColumVideoDetailViewController& page, int index) { page.cellviewTaped(index); });
    const Array& episodes = list_->items();
    // Row 2 shows episodes 4 and 5. With 5 episodes in the list, index 5 is past the end, so info
    // stays empty and fillTile blanks the right tile.
    const int left = path.row * 2;
    for (const int i : {left, left + 1}) {
        const auto info = i < episodes.size()
                              ? std::optional(SubCollectionsInfo::from(episodes[i].toMap()))
                              : std::nullopt;
        fillTile(i == left ? *cell->cellView1 : *cell->cellView2, info ? &*info : nullptr, i, tap);
    }
    return cell;
}

// --- Playing -------------------------------------------------------------------------------------

void ColumVideoDetailViewController::cellviewTaped(int index) {
    const Array& episodes = list_->items();
    // The list may have been replaced by a shorter one since the tile was filled, so the index is
    // checked against the list as it is now.
    if (index < 0 || index >= episodes.size()) return;
    // The record must change before the bar and playVideo are called, as playVideo takes the
    // picture, title and address from dataDic_ and not from an argument.
    dataDic_ = SubCollectionsInfo::from(episodes[index].toMap()).currentEpisode();
    if (actionBar_) actionBar_->setRecord(dataDic_);
    playVideo();
}

void ColumVideoDetailViewController::playVideo() {
    // Nothing has been chosen yet, or the chosen episode had no usable fields.
    if (dataDic_.isEmpty()) return;
    // The poster and the title are built by the first page's answer, so both are checked. Updating
    // them here, rather than in the tap handler, keeps them in step with whatever is about to
    // play.
    if (startView_) {
        common::setRowPicture(startView_, readString(dataDic_, QStringLiteral("thumb")),
                              QStringLiteral("zov_pic_slide"), common::Seconds(0));
    }
    if (videoTitle_) {
        videoTitle_->setText(
            QStringLiteral("正在播出%1").arg(readString(dataDic_, QStringLiteral("title"))));
    }
    checkNetworkBeforePlaying(common::classNetworkKind<ColumVideoDetailViewController>());
    player_->play(QUrl(readString(dataDic_, QStringLiteral("fileurl"))));
    // Raised after play(), so that the bar ends up above anything that call brings to the front.
    if (actionBar_) view()->bringSubviewToFront(actionBar_->view().get());
}

// --- Life cycle and the bar ----------------------------------------------------------------------

void ColumVideoDetailViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Hidden at each appearance rather than once at loading, since another page of the same
    // navigation stack may have shown it meanwhile. Going back is left to the page's own bar.
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
}

void ColumVideoDetailViewController::viewWillDisappear(bool animated) {
    // Done at every disappearance, whether the page is left or only covered by another. It needs
    // the player_ made in viewDidLoad.
    player_->drop();
    ViewController::viewWillDisappear(animated);
}

void ColumVideoDetailViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        (void)navigation->popViewControllerAnimated(true);
}

void ColumVideoDetailViewController::sharePopupChanged(components::SharePopupState state) {
    using components::SharePopupState;
    // True for the two states in which the popup is coming or present. Opening hides the video,
    // Open then turns off touches on the bar, poster and list, and Closing undoes both at once
    // because this is false by then.
    const bool open = state == SharePopupState::Opening || state == SharePopupState::Open;
    if (state == SharePopupState::Opening || state == SharePopupState::Closing) {
        if (const auto& controller = player_->controller())
            controller->view()->setAlpha(open ? 0 : 1);
    }
    if (state == SharePopupState::Open || state == SharePopupState::Closing) {
        for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
                 actionBar_ ? actionBar_->view() : nullptr, startView_, tableView_}) {
            // The bar and the poster can still be null here, the poster until the first page has
            // arrived.
            if (v) v->setUserInteractionEnabled(!open);
        }
    }
}

}  // namespace media
