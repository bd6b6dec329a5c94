/*
 * Shows the comments of one item in a paged table and lets the user post a new one. The item's id,
 * catid and type become the list's parameters, and the same parameters go out with a post, so both
 * name the same item. A successful post keeps the answer in `numDic_`, reloads the list and
 * scrolls to the top; the count in that answer is notified only when the page disappears. Without
 * an item id nothing is loaded or posted. The views are created in `viewDidLoad`, which has to run
 * before the actions that use them.
 */
#include "components/CommListViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "common/Refusal.h"
#include "common/Toast.h"
#include "components/CommListTableViewCell.h"
#include "components/ComponentStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"

#include <cmath>

namespace components {

using foundation::Array;
using foundation::Dict;

namespace {

const QString kAvatarPlaceholder = QStringLiteral("zov_bt_notlogin_a");

/// The comments of an item, page by page; an empty page does not end the list.
common::PagedList::Options commentListOptions(const Dict& item) {
    common::PagedList::Options options;
    options.path = QStringLiteral("comment");
    options.parameters = {
        {QStringLiteral("articleid"), item.value(QStringLiteral("id"))},
        {QStringLiteral("catid"), item.value(QStringLiteral("catid"))},
        {QStringLiteral("type"), item.value(QStringLiteral("type"))},
    };
    options.endRule = common::PagedList::EndRule::Never;
    return options;
}

// Comments are posted through `encodeFreeText` and decoded here. Measuring and showing both use
// this text, so a row's height fits what the row displays.
QString decodedComment(const QVariant& record) {
    return common::Helper::decodeFromPercentEscapeString(
        foundation::readString(record.toMap(), QStringLiteral("comment")));
}

}  // namespace

// Without an item nothing is posted, so no count is ever notified.
CommListViewController::CommListViewController()
    : CommListViewController(Dict(), common::notifications::CommentCount::Article) {}

CommListViewController::CommListViewController(const Dict& commentsData,
                                               common::notifications::CommentCount kind)
    : dataDic_(commentsData),
      kind_(kind),
      list_(std::make_unique<common::PagedList>(commentListOptions(commentsData))) {}

// The input bar is given a delegate that points at this page, so the page takes itself out before
// it goes. The bar is null when the view was never loaded.
CommListViewController::~CommListViewController() {
    if (inputBar_) inputBar_->setDelegate({});
}

// Needs the page to be owned by a shared pointer already; `shared_from_this` throws otherwise, so
// this cannot be called from the constructor.
std::shared_ptr<CommListViewController> CommListViewController::self() {
    return std::static_pointer_cast<CommListViewController>(shared_from_this());
}

void CommListViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const auto page = self();
    const auto root = view();
    root->setBackgroundColor(common::kPaperBackground);

    tableView_ = ui::make<ui::TableView>(QRectF(0, 0, W, H - 50));
    // The aliasing constructor yields a pointer to the interface part of this object that shares
    // the page's own reference count, so no second owner with its own count arises.
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    tableView_->setBackgroundColor(common::kPaperBackground);
    tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    tableView_->showsVerticalScrollIndicator = false;
    root->addSubview(tableView_);

    // Centred in the table, which is the screen less the 50-point bottom bar: on a 375 x 667
    // screen the picture starts at x = 113, y = 245. It stays invisible until the tips are faded
    // in.
    tipsView_ = ui::make<ui::ImageView>(QRectF((W - 149) / 2, (H - 127 - 50) / 2, 149, 127));
    tipsView_->setImageNamed(QStringLiteral("zov_none_myp"));
    tipsView_->setAlpha(0);
    tableView_->addSubview(tipsView_);

    // The comments load at once, without a pull-to-refresh header.
    auto options = common::PagedTableBinding::pageOptions(this);
    options.refresh = {};
    options.emptyTips = tipsView_;
    binding_ = std::make_unique<common::PagedTableBinding>(tableView_, *list_, options);
    // Comes after the tips view and the binding exist, because without an item id the load goes
    // straight to fading the tips in.
    loadNewData();

    auto strip = ui::make<ui::View>(QRectF(0, -20, W, 20));
    strip->setBackgroundColor(common::kListBackground);
    root->addSubview(strip);

    bottomView_ = ui::make<ui::View>(QRectF(0, H - 50, W, 50));
    bottomView_->setBackgroundColor(common::kListBackground);
    root->addSubview(bottomView_);

    auto backButton = ui::make<ui::Button>(QRectF(10, 4, 45, 45));
    backButton->setImage(QStringLiteral("zov_bt_back1_a"));
    backButton->setImage(QStringLiteral("zov_bt_back1_b"), ui::Control::Highlighted);
    backButton->addTarget([this](ui::Control&) { back(); }, ui::Control::TouchUpInside);
    bottomView_->addSubview(backButton);

    auto field = ui::make<ui::ImageView>(QRectF(65, 10, W - 95, 30));
    field->setImageNamed(QStringLiteral("sorvik_search_bg"));
    auto fieldText = ui::make<ui::Label>(QRectF(20, 0, 100, 30));
    fieldText->setTextColor(common::kFaintText);
    fieldText->setFont(common::headingFont(/*bold=*/true));
    fieldText->setText(QStringLiteral("写评论"));
    field->addSubview(fieldText);
    bottomView_->addSubview(field);

    // Added after the table and the bottom bar but before the input bar, so it dims the first two
    // while the input bar stays above it. Changing the order of these additions changes what is
    // covered.
    overView_ = ui::make<ui::View>(QRectF(0, 0, W, H));
    overView_->setBackgroundColor(common::kDimOverlay);
    overView_->setAlpha(0);
    overView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        [this](ui::GestureRecognizer&) { dismissKeyBoard(); }));
    root->addSubview(overView_);

    // Starts at y = H, just below the visible page.
    inputBar_ = ui::make<YFInputBar>(QRectF(0, H, W, 150));
    inputBar_->setBackgroundColor(common::kListBackground);
    inputBar_->setDelegate(std::shared_ptr<YFInputBarDelegate>(page, this));
    // Clearing on send is the reason `restoreInput` exists: by the time a post fails, the typed
    // text has left the bar and survives only in the copy the callbacks captured.
    inputBar_->setClearInputWhenSend(true);
    inputBar_->setResignFirstResponderWhenSend(true);
    root->addSubview(inputBar_);

    // The field drawn below is only a picture with a label; this button without a title or image
    // lies over it and takes the tap that opens the real input bar.
    auto fieldButton = ui::make<ui::Button>(QRectF(65, 0, 200, 50));
    fieldButton->addTarget([this](ui::Control&) { showCommemt(); }, ui::Control::TouchUpInside);
    bottomView_->addSubview(fieldButton);
}

// The keyboard manager is a shared object, so what is switched off here affects other pages too
// and must be switched on again in `viewWillDisappear`.
void CommListViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    auto& keyboardManager = ui::KeyboardManager::shared();
    keyboardManager.setEnabled(false);
    keyboardManager.setEnableAutoToolbar(false);
}

void CommListViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    auto& keyboardManager = ui::KeyboardManager::shared();
    keyboardManager.setEnabled(true);
    keyboardManager.setEnableAutoToolbar(true);
    // Set only by a successful post, so a page on which nothing was posted notifies no count. It
    // is not reset here: a page that disappears a second time posts the same count again.
    if (!numDic_) return;
    const QVariant count = numDic_->value(QStringLiteral("data"));
    // Only a non-empty string counts as a comment count: "data" holding the text "12" is posted as
    // "12", while a missing or empty value is dropped and the bars keep the number they show.
    if (!foundation::isString(count) || count.toString().isEmpty()) return;
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::changeComments(kind_), count.toString());
}

// --- User actions ---------------------------------------------------------------------------

void CommListViewController::showCommemt() {
    ui::Animation::animate(common::kFadeDuration, [this] { overView_->setAlpha(1); });
    inputBar_->textView()->becomeFirstResponder();
}

// The counterpart of `showCommemt`, run by a tap on the dimmed area: the text view gives up the
// keyboard and the overlay fades out, while the typed text is left alone.
void CommListViewController::dismissKeyBoard() {
    inputBar_->textView()->resignFirstResponder();
    ui::Animation::animate(common::kFadeDuration, [this] { overView_->setAlpha(0); });
}

void CommListViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// --- Loading --------------------------------------------------------------------------------

bool CommListViewController::hasItem() const {
    // The one condition that guards refreshing, loading more and posting; a missing "id" and an
    // empty one count alike.
    return !foundation::readString(dataDic_, QStringLiteral("id")).isEmpty();
}

Dict CommListViewController::itemParameters() const {
    return list_->parameters();
}

void CommListViewController::loadNewData() {
    if (!hasItem()) {
        fadeTips(1);
        return;
    }
    list_->refresh();
}

// Without an item no request starts, so no answer would ever end the table's loading state; it is
// ended by hand instead.
void CommListViewController::loadMoreData() {
    if (!hasItem()) {
        binding_->endRefreshing();
        return;
    }
    list_->loadMore();
}

int CommListViewController::page() const {
    return list_->page();
}

const Array& CommListViewController::dataArray() const {
    return list_->items();
}

void CommListViewController::fadeTips(double alpha) {
    ui::Animation::animate(common::kFadeDuration, [this, alpha] { tipsView_->setAlpha(alpha); });
}

// --- Posting --------------------------------------------------------------------------------

void CommListViewController::sendBtnPress(YFInputBar&, ui::Button& button,
                                          const QString& inputString) {
    // The overlay fades for every button of the bar, before the tag is looked at, so a button
    // other than send just closes the input without posting.
    ui::Animation::animate(common::kFadeDuration, [this] { overView_->setAlpha(0); });
    if (button.tag() != YFInputBar::kSendButtonTag) return;
    if (inputString.isEmpty()) {
        common::Toast::showText(QStringLiteral("评论内容不能为空"));
        return;
    }
    // Nothing can be posted without an item, but the bar clears itself on a press, so the text is
    // handed back.
    if (!hasItem()) {
        restoreInput(inputString);
        return;
    }
    // The post's answer keeps the page until it has run: a refusal's toast still shows.
    common::ApiRequest(foundation::HttpMethod::Post, QStringLiteral("comment"))
        .hashInPath()
        .params(itemParameters())
        .param(QStringLiteral("comment"), common::Helper::encodeFreeText(inputString))
        .onSuccess(
            common::keep(this,
                         [](CommListViewController& page, const QVariant&, const Dict& envelope) {
                             // The whole envelope is kept and its "data" is read only when the
                             // page disappears. After two posts in a row the later answer replaces
                             // the earlier one, so a single, latest count is notified.
                             page.numDic_ = envelope;
                             page.loadNewData();
                             page.tableView_->setContentOffset(QPointF(0, 0), /*animated=*/true);
                         }))
        .onRefused(common::keep(
            this,
            [inputString](CommListViewController& page, const QVariant& data, const Dict&) {
                // A refusal brings data from the server that is shown to the user; a transport
                // failure below has none and only gives the text back.
                common::showRefusal(data);
                page.restoreInput(inputString);
            }))
        .onFailure(common::keep(
            this, [inputString](CommListViewController& page,
                                const foundation::HttpError&) { page.restoreInput(inputString); }))
        .send();
}

void CommListViewController::restoreInput(const QString& text) {
    // The bar empties its text after every press; a comment that did not get through comes
    // back unless the user has started a new one meanwhile.
    const auto& textView = inputBar_->textView();
    if (textView->text().isEmpty()) textView->setText(text);
}

// --- Table ----------------------------------------------------------------------------------

int CommListViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(list_->items().size());
}

// Wraps at W - 90, the width of the cell's text label, and rounds up so that no part of the last
// line is cut. Of the 61 points added, `updateFrame` takes off 50 for the label, which leaves it
// 11 to spare: text 33.4 high gives a row of 34 + 61 = 95 and a label of 45.
double CommListViewController::rowHeightForComment(const QString& comment) {
    const double width = ui::Screen::main().width() - 90;
    const QSizeF size =
        ui::measureText(comment, common::titleFont(), width, 0, ui::LineBreakMode::WordWrap);
    return std::ceil(size.height()) + 61;
}

double CommListViewController::rowHeightForRecord(const Dict& record) {
    return rowHeightForComment(decodedComment(record));
}

// Measured from the text at each call, with no stored heights that a reload could leave stale.
// `commentCell` uses the same function, so the card fills the row the table reserved.
std::optional<double> CommListViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath& path) {
    return rowHeightForComment(decodedComment(list_->items().value(path.row)));
}

std::shared_ptr<ui::TableViewCell> CommListViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    return commentCell(tableView, list_->items().value(path.row).toMap());
}

// The cell may come from the reuse queue with another comment's content, so the text, frames,
// avatar, date line and delete button are all set again here.
std::shared_ptr<CommListTableViewCell> CommListViewController::commentCell(ui::TableView& tableView,
                                                                           const Dict& record) {
    auto cell = tableView.dequeue<CommListTableViewCell>();
    const QString comment = decodedComment(record);

    cell->content()->setText(comment);
    // The height is a rounded-up whole number plus 61, so the cast to float loses nothing at
    // ordinary row heights.
    cell->updateFrame(static_cast<float>(rowHeightForComment(comment)));
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);

    const auto avatarView = cell->headerImageView();
    const QString avatar = foundation::readString(record, QStringLiteral("avatar"));
    if (avatar.isEmpty()) {
        // A reused avatar view may still be waiting for the previous row's picture; without the
        // cancel that picture could arrive later and replace the placeholder.
        ui::ImageCache::shared().cancel(avatarView.get());
        avatarView->setImageNamed(kAvatarPlaceholder);
    } else {
        ui::loadInto(
            avatarView, avatar, ui::namedImage(kAvatarPlaceholder),
            common::guard(avatarView.get(),
                          [](ui::ImageView& view, const QImage& image) { view.setImage(image); }),
            common::guard(avatarView.get(), [](ui::ImageView& view, const QImage& image,
                                               bool fromCache, const QString&) {
                // Only a picture that was really fetched fades in. One from the cache appears at
                // once, which avoids a flicker while scrolling, and after a failed load the view
                // keeps its opacity.
                if (image.isNull() || fromCache) return;
                view.setAlpha(0);
                ui::Animation::animate(common::kPictureFadeDuration, [&] { view.setAlpha(1); });
            }));
    }

    cell->date()->setText(
        QStringLiteral("%1  %2").arg(foundation::readString(record, QStringLiteral("nickname")),
                                     foundation::readString(record, QStringLiteral("date"))));
    // Hidden again for each record, since a reused cell may have had it shown; an owner that wants
    // the button shows it after this method returns.
    cell->deleteButton()->setHidden(true);
    return cell;
}

}  // namespace components
