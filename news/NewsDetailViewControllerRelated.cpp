// The related items under an article: asked once the body has been laid out, shown as a table
// that does not scroll on its own, inside the web view's scroll view right under the body.

#include "news/NewsDetailViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Toast.h"
#include "news/ArticleStyle.h"
#include "news/NewsListCells.h"
#include "news/RowRouting.h"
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
    if (relatedAsked_) return;
    relatedAsked_ = true;
    // A page that has left its stack, or became a plain web page meanwhile, lays nothing out;
    // the poster still joins a video article that has no list.
    const auto showPoster = [](NewsDetailViewController& page, const auto&...) {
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
                                     if (page.followingLinks_) return;
                                     page.showRelated(data.toList(), bodyHeight);
                                     showPoster(page);
                                 }))
        .onRefused(common::guard(
            this,
            [showPoster](NewsDetailViewController& page, const QVariant& data, const Dict&) {
                if (foundation::isString(data) && !data.toString().isEmpty())
                    common::Toast::showText(data.toString());
                showPoster(page);
            }))
        .onFailure(common::guard(this, showPoster))
        .send();
}

void NewsDetailViewController::showRelated(const foundation::Array& items, double bodyHeight) {
    dataArray_ = items;
    if (dataArray_.isEmpty()) return;
    const double width = ui::Screen::main().width();
    if (!tableView_) {
        tableView_ = ui::make<ui::TableView>(QRectF(), ui::TableView::Style::Plain);
        tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
        tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
        tableView_->setScrollEnabled(false);
        tableView_->setTableHeaderView(relatedHeader(width));
        tableView_->setAccessibilityIdentifier(QStringLiteral("article.related"));
    }
    auto footer = ui::make<ui::View>(QRectF());
    footer->setBackgroundColor(QColor());
    tableView_->setTableFooterView(footer);
    double rows = 0;
    for (const QVariant& item : dataArray_) {
        rows += rowHeightForType(readString(item.toMap(), QStringLiteral("type")),
                                 RowColumn::Related, width);
    }
    const auto& scrollView = webView_->scrollView();
    scrollView->setContentSize(QSizeF(width, static_cast<float>(bodyHeight + rows + 50 - 20)));
    tableView_->setFrame(QRectF(0, bodyHeight - kRelatedOverlap, width, rows + kHeaderHeight));
    tableView_->reloadData();
    scrollView->addSubview(tableView_);
}

int NewsDetailViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(dataArray_.size());
}

std::optional<double> NewsDetailViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath& path) {
    const Dict item = dataArray_.value(path.row).toMap();
    return rowHeightForType(readString(item, QStringLiteral("type")), RowColumn::Related,
                            ui::Screen::main().width());
}

std::shared_ptr<ui::TableViewCell> NewsDetailViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    const Dict item = dataArray_.value(path.row).toMap();
    // The news tab's rows: galleries in theirs, every other type as an article, with the video
    // mark for an article with a video only.
    const QString type = readString(item, QStringLiteral("type"));
    if (rowKindFor(type) == RowKind::Gallery) {
        auto cell = dequeueRowCell<PhotosTableViewCell>(tableView, RowKind::Gallery);
        cell->fill(item);
        return cell;
    }
    auto cell = dequeueRowCell<NewsListTableViewCell>(tableView, RowKind::Article);
    cell->fillArticle(item, rowKindFor(type) == RowKind::Article &&
                                !readString(item, QStringLiteral("video")).isEmpty());
    return cell;
}

void NewsDetailViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                       const ui::IndexPath& path) {
    tableView.deselectRowAtIndexPath(path, true);
    openRoute(rowRouteFor(dataArray_.value(path.row).toMap(), RowColumn::Related), *this);
    isShowPhoto_ = true;
}

bool NewsDetailViewController::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
    // Rows, pictures and buttons take their own touches.
    for (const ui::View* view = touch.view.lock().get(); view != nullptr;
         view = view->superview()) {
        if (view == webView_.get() || view == this->view().get()) break;
        if (dynamic_cast<const ui::TableViewCell*>(view) != nullptr ||
            dynamic_cast<const ui::ImageView*>(view) != nullptr ||
            dynamic_cast<const ui::Control*>(view) != nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace news
