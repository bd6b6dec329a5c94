/*
 * Asks the server for two items related to an article and lays them out as a table under the
 * article's body. load sends the request once; an answer with items goes to show, which builds the
 * table, sums the row heights, enlarges the surrounding scroll view and places the table in it.
 * The host is told through relatedSettled after the list was shown and after a refusal or failure.
 * Host, page and scroll view are held weakly and looked up again at each use.
 */
#include "news/ArticleRelated.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Refusal.h"
#include "common/Style.h"
#include "news/ArticleStyle.h"
#include "news/ContentRouting.h"
#include "news/ItemListSource.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace news {

using foundation::Dict;
using foundation::readString;

namespace {

constexpr double kHeaderHeight = 40;

// The title starts at 27: the mark's 10 + its width of 7 + a gap of 10.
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

// The host holds this object, so a strong pointer back to it would keep both alive for ever.
ArticleRelated::ArticleRelated(std::weak_ptr<ArticleRelatedHost> host,
                               std::weak_ptr<ui::ViewController> page,
                               std::weak_ptr<ui::ScrollView> scrollView)
    : host_(std::move(host)), page_(std::move(page)), scrollView_(std::move(scrollView)) {}

ArticleRelated::~ArticleRelated() = default;

bool ArticleRelated::acceptsAnswers() const {
    const auto host = host_.lock();
    // A host that no longer exists counts as one that accepts nothing.
    return host && host->acceptsAnswers();
}

void ArticleRelated::load(const Dict& record, double bodyHeight) {
    // The flag is set before sending and never cleared, so a refused or failed request is not
    // repeated, and a later call with another record or height has no effect.
    if (asked_) return;
    asked_ = true;
    // A page that has left its stack, or became a plain web page meanwhile, lays nothing out;
    // what waited for the answer joins the page all the same.
    const auto settled = [](ArticleRelated& related, const auto&...) {
        if (const auto host = related.host_.lock()) host->relatedSettled();
    };
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("article/hot"))
        .param(QStringLiteral("id"), readString(record, QStringLiteral("id")))
        .param(QStringLiteral("catid"), readString(record, QStringLiteral("catid")))
        .param(QStringLiteral("pagesize"), QStringLiteral("2"))
        .onSuccess(common::guard(
            this,
            [bodyHeight, settled](ArticleRelated& related, const QVariant& data, const Dict&) {
                const auto host = related.host_.lock();
                if (!host || host->followingLinks()) return;
                // Laid out before the host is told, so whatever joins the page next finds the list
                // in place. The height is the one given to load.
                related.show(data.toList(), bodyHeight);
                settled(related);
            }))
        .onRefused(
            common::guard(this,
                          [settled](ArticleRelated& related, const QVariant& data, const Dict&) {
                              common::showRefusal(data);
                              settled(related);
                          }))
        .onFailure(common::guard(this, settled))
        .send();
}

void ArticleRelated::show(const foundation::Array& items, double bodyHeight) {
    // Kept even when nothing can be laid out, so items() gives the answer in that case too. An
    // empty answer makes no table.
    items_ = items;
    const auto page = page_.lock();
    const auto scrollView = scrollView_.lock();
    if (items_.isEmpty() || !page || !scrollView) return;
    const double width = ui::Screen::main().width();
    if (!table_) {
        table_ = ui::make<ui::TableView>(QRectF(), ui::TableView::Style::Plain);
        // The source reads items_ through a reference, thanks to the lambda's written return type;
        // without it each call would return a copy.
        rows_ = std::make_shared<ItemListSource>(
            *page, ItemListSource::Options{
                       .list = ItemList::Related,
                       .items = [this]() -> const foundation::Array& { return items_; },
                       .parts = {},
                       .animatedDeselect = true,
                       .tapped =
                           [this] {
                               if (const auto host = host_.lock()) host->relatedRowTapped();
                           },
                       .scrolled = {},
                   });
        table_->setDataSource(rows_);
        table_->setDelegate(rows_);
        // The surrounding scroll view does the scrolling, so the table's frame must be high enough
        // for all its rows.
        table_->setScrollEnabled(false);
        table_->setTableHeaderView(relatedHeader(width));
        table_->setAccessibilityIdentifier(QStringLiteral("article.related"));
    }
    auto footer = ui::make<ui::View>(QRectF());
    footer->setBackgroundColor(QColor());
    table_->setTableFooterView(footer);
    // Each height comes from the item's type, for the same list kind and width as the table's. A
    // wrong sum would cut off the last row or leave a gap, as the table cannot scroll.
    double rows = 0;
    for (const QVariant& item : items_) {
        rows += rowHeight(rowKindFor(readString(item.toMap(), QStringLiteral("type"))), width,
                          ItemList::Related);
    }
    // With a body of 1000 and rows of 180 in all, the content is 1000 + 180 + 50 - 20 = 1210 high.
    // The table starts at 1000 - 17 = 983 and is 180 + 40 = 220 high, so it ends at 1203 and
    // leaves 7 free below.
    scrollView->setContentSize(QSizeF(width, static_cast<float>(bodyHeight + rows + 50 - 20)));
    table_->setFrame(QRectF(0, bodyHeight - kRelatedOverlap, width, rows + kHeaderHeight));
    table_->reloadData();
    scrollView->addSubview(table_);
}

void ArticleRelated::setInert(bool inert) {
    // The sense is turned round: inert means no interaction. Without a table nothing happens.
    if (table_) table_->setUserInteractionEnabled(!inert);
}

void ArticleRelated::remove() {
    // The table is only taken out of its parent view; table() still returns it, and the scroll
    // view keeps its enlarged content size.
    if (table_) table_->removeFromSuperview();
}

}  // namespace news
