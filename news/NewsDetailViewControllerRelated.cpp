// The related items under an article: asked once the body has been laid out, shown as a table
// that does not scroll on its own, inside the web view's scroll view right under the body.

#include "news/NewsDetailViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Toast.h"
#include "news/ArticleStyle.h"
#include "news/ContentRouting.h"
#include "news/NewsListCells.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

// Shared by the header view and by the table's frame in showRelated: the frame must include this
// height, since the table cannot scroll to show what falls outside it.
constexpr double kHeaderHeight = 40;

std::shared_ptr<ui::View> relatedHeader(double width) {
    auto header = ui::make<ui::View>(QRectF(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(QColor());
    auto mark = ui::make<ui::View>(QRectF(10, 13, 7, 25));
    mark->setBackgroundColor(kAccentOrange);
    auto title = ui::make<ui::Label>(QRectF(27, 13, 70, 25));
    title->setText(QStringLiteral("热门推荐"));
    title->setFont(common::titleFont());
    title->setTextColor(kSecondaryText);
    header->addSubview(mark);
    header->addSubview(title);
    return header;
}

}  // namespace

void NewsDetailViewController::loadTuiJian(double bodyHeight) {
    // The flag is set before the request goes out, so a second layout of the body sends nothing,
    // even while the first answer is pending. No handler here clears it, so a refusal or failure
    // is not asked again, and the body height of the first call is the one used for placing the
    // table.
    if (relatedAsked_) return;
    relatedAsked_ = true;
    // A page that has left its stack, or became a plain web page meanwhile, lays nothing out;
    // the poster still joins a video article that has no list.
    const auto showPoster = [](NewsDetailViewController& page, const auto&...) {
        // The lambda takes any further arguments and ignores them, which lets it be the failure
        // handler as it stands and also be called with the page alone from the other two handlers.
        if (page.followingLinks_ || !page.videoImageView_) return;
        page.webView_->scrollView()->addSubview(page.videoImageView_);
    };
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("article/hot"))
        .param(QStringLiteral("id"), readString(record(), QStringLiteral("id")))
        .param(QStringLiteral("catid"), readString(record(), QStringLiteral("catid")))
        .param(QStringLiteral("pagesize"), QStringLiteral("2"))
        .onSuccess(common::guard(this,
                                 [bodyHeight, showPoster](NewsDetailViewController& page,
                                                          const QVariant& data, const Dict&) {
                                     // showRelated does not look at this flag itself, so the check
                                     // has to come before it. The poster follows separately
                                     // because showRelated returns early on an empty list.
                                     if (page.followingLinks_) return;
                                     page.showRelated(data.toList(), bodyHeight);
                                     showPoster(page);
                                 }))
        .onRefused(common::guard(
            this,
            [showPoster](NewsDetailViewController& page, const QVariant& data, const Dict&) {
                // A refusal may carry a message as its data; anything but a non-empty string is
                // passed over without a toast.
                if (foundation::isString(data) && !data.toString().isEmpty())
                    common::Toast::showText(data.toString());
                showPoster(page);
            }))
        .onFailure(common::guard(this, showPoster))
        .send();
}

void NewsDetailViewController::showRelated(const foundation::Array& items, double bodyHeight) {
    dataArray_ = items;
    // An empty answer is stored but builds no table and leaves the scroll view's content size as
    // it was.
    if (dataArray_.isEmpty()) return;
    const double width = ui::Screen::main().width();
    if (!tableView_) {
        // The table and its row source are made once and kept. The source reads dataArray_ through
        // a reference at each request, so replacing the array and reloading is enough to change
        // the rows.
        tableView_ = ui::make<ui::TableView>(QRectF(), ui::TableView::Style::Plain);
        // Every tap, whatever it opens, leaves the page's video paused rather than closed.
        relatedRows_ = std::make_shared<ItemListSource>(
            *this, ItemListSource::Options{
                       .list = ItemList::Related,
                       .items = [this]() -> const foundation::Array& { return dataArray_; },
                       .parts = {},
                       .animatedDeselect = true,
                       .tapped = [this] { isShowPhoto_ = true; },
                       .scrolled = {},
                   });
        tableView_->setDataSource(relatedRows_);
        tableView_->setDelegate(relatedRows_);
        tableView_->setScrollEnabled(false);
        tableView_->setTableHeaderView(relatedHeader(width));
        tableView_->setAccessibilityIdentifier(QStringLiteral("article.related"));
    }
    // The footer has no height, so the sums below count only the rows and the header.
    auto footer = ui::make<ui::View>(QRectF());
    footer->setBackgroundColor(QColor());
    tableView_->setTableFooterView(footer);
    // The heights must come from the same kind and list as the rows themselves: the table does not
    // scroll, so a sum that is too small would cut off the last rows.
    double rows = 0;
    for (const QVariant& item : dataArray_) {
        rows += rowHeight(rowKindFor(readString(item.toMap(), QStringLiteral("type"))), width,
                          ItemList::Related);
    }
    const auto& scrollView = webView_->scrollView();
    // With a body of 1000 and rows of 200 the content is 1230 high, while the table is 240 high
    // and starts at 1000 less kRelatedOverlap. Change the header height, the overlap and these
    // constants together, or the end of the table may fall outside the scrollable area.
    scrollView->setContentSize(QSizeF(width, static_cast<float>(bodyHeight + rows + 50 - 20)));
    tableView_->setFrame(QRectF(0, bodyHeight - kRelatedOverlap, width, rows + kHeaderHeight));
    tableView_->reloadData();
    scrollView->addSubview(tableView_);
}

bool NewsDetailViewController::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
    // Rows, pictures and buttons take their own touches.
    return !components::touchOnOwnTapTarget(touch, view().get());
}

}  // namespace news
