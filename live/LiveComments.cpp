/*
 * Shows an event's comments in a table fed straight from a paged list, and posts the reader's own
 * comment. The data source methods read the list itself, so there is no second copy to keep in
 * step. Loads go through the list, and its binding hands changes to showChange, which either
 * inserts sections or leaves the table to reload. build must run before show, which uses the table
 * and picture made there. The host is held weakly and locked at the moment of use.
 */
#include "live/LiveComments.h"

#include "common/Guard.h"
#include "common/MJChiBaoZiHeader.h"
#include "common/Refusal.h"
#include "common/Style.h"
#include "components/CommListTableViewCell.h"
#include "components/CommListViewController.h"
#include "live/LiveLoadMode.h"
#include "live/LiveRequests.h"
#include "live/LiveStyle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <numeric>
#include <vector>

namespace live {

using foundation::Dict;

// Nothing is wired here, because shared_from_this works only once a shared pointer owns the
// object; build does the rest.
LiveComments::LiveComments(std::weak_ptr<LiveCommentsHost> host, const QString& eventId)
    : host_(std::move(host)), eventId_(eventId), list_(commentListOptions(eventId)) {}

LiveComments::~LiveComments() = default;

void LiveComments::build(const QRectF& frame) {
    const std::shared_ptr<LiveComments> self = shared_from_this();
    table_ = ui::make<ui::TableView>(frame);
    // The two-argument shared_ptr points to the interface but shares this object's count; a
    // pointer made from plain this would start a second count and delete the object twice.
    table_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self, this));
    table_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self, this));
    table_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table_->showsVerticalScrollIndicator = false;
    table_->setAccessibilityIdentifier(QStringLiteral("live.comments"));
    table_->setClipsToBounds(true);
    // show does not lift this, so whoever holds table() has to unhide it.
    table_->setHidden(true);
    table_->setRefreshHeader(std::make_shared<common::MJChiBaoZiHeader>(
        common::guard(this, [](LiveComments& comments) { comments.refresh(LoadMode::Pull); })));

    emptyTips_ = ui::make<ui::ImageView>(emptyTipsFrame(frame, ui::Screen::main().height()));
    emptyTips_->setAlpha(0);
    emptyTips_->setImageNamed(QStringLiteral("zov_none_nocomment"));
    // As a subview of the table, the picture is hidden and shown along with it.
    table_->addSubview(emptyTips_);

    common::PagedTableBinding::Options options;
    options.loadMore = common::guard(this, [](LiveComments& comments) { comments.loadMore(); });
    options.emptyTips = emptyTips_;
    // The binding is the list's own: its handler runs only while the list lives.
    options.show = [this](const common::PagedList::Change& change) { return showChange(change); };
    binding_ = std::make_unique<common::PagedTableBinding>(table_, list_, std::move(options));
}

void LiveComments::showComments(const foundation::Array& comments) {
    list_.replaceItems(comments);
}

// A pull and a sent comment are treated alike: the mode makes no difference to the request.
void LiveComments::refresh(LoadMode) {
    list_.refresh();
}

void LiveComments::loadMore() {
    list_.loadMore();
}

bool LiveComments::showChange(const common::PagedList::Change& change) {
    // New comments slide in at the top; any other change reloads.
    if (!change.prepended || change.newRows == 0) return false;
    // Each comment is a section, so 3 new rows become sections 0, 1 and 2. The list must already
    // hold them here, since numberOfSections counts from it.
    std::vector<int> sections(static_cast<std::size_t>(change.newRows));
    std::iota(sections.begin(), sections.end(), 0);
    table_->insertSections(sections);
    return true;
}

void LiveComments::show() {
    table_->setBackgroundColor(kCommentBackground);
    showEmptyState();
    table_->reloadData();
}

void LiveComments::showEmptyState() {
    const double alpha = list_.isEmpty() ? 1 : 0;
    // The animation holds its own pointer to the picture and so does not depend on this object.
    const auto tips = emptyTips_;
    ui::Animation::animate(common::kFadeDuration, [tips, alpha] { tips->setAlpha(alpha); });
}

// The text is captured by value, because the answer comes after the caller's reference may have
// ended.
void LiveComments::send(const QString& text) {
    // A comment the server did not take goes back into the input bar, so that nothing typed is
    // lost; the user sends it again from the comment bar.
    const auto notSent = [text](LiveComments& comments) {
        if (const auto host = comments.host_.lock()) host->commentNotSent(text);
    };
    postCommentRequest(eventId_, text)
        .onSuccess(common::guard(this,
                                 [](LiveComments& comments, const QVariant&, const Dict&) {
                                     if (const auto host = comments.host_.lock())
                                         host->commentSent();
                                     // Nothing is added to the list locally; the new comment comes
                                     // with this refresh.
                                     comments.refresh(LoadMode::AfterPost);
                                 }))
        .onRefused(
            common::guard(this,
                          [notSent](LiveComments& comments, const QVariant& data, const Dict&) {
                              // Only a refusal shows a message here; a failed request just returns
                              // the text.
                              common::showRefusal(data, common::RefusalText::AnyValue);
                              notSent(comments);
                          }))
        .onFailure(common::guard(
            this,
            [notSent](LiveComments& comments, const foundation::HttpError&) { notSent(comments); }))
        .send();
}

// --- Table ---------------------------------------------------------------------------------------

int LiveComments::numberOfSections(ui::TableView&) {
    // path.section is therefore the comment's index below, and the row plays no part.
    return static_cast<int>(list_.items().size());
}

int LiveComments::numberOfRowsInSection(ui::TableView&, int) {
    return 1;
}

std::optional<double> LiveComments::heightForHeaderInSection(ui::TableView&, int) {
    return 0;
}

std::optional<double> LiveComments::heightForRowAtIndexPath(ui::TableView&,
                                                            const ui::IndexPath& path) {
    // Height and cell read the same record, so they have to keep using the same index.
    return components::CommListViewController::rowHeightForRecord(
        list_.items().value(path.section).toMap());
}

std::shared_ptr<ui::TableViewCell> LiveComments::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& path) {
    return components::CommListViewController::commentCell(
        tableView, list_.items().value(path.section).toMap());
}

}  // namespace live
