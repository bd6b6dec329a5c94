#pragma once
// The model behind every paged list (comments, news lists, search, messages, favourites, live
// events, tip-offs, programme lists): it asks the content server for a first page and the pages
// after it through ApiRequest, keeps the items, and tells its page what changed or failed. The
// page owns it as a member and binds its table to `items()`; answers that arrive after the list
// is gone are dropped.
//
//   common::PagedList::Options options;
//   options.path = QStringLiteral("comment");
//   options.parameters = {{"articleid", id}};
//   list_ = std::make_unique<common::PagedList>(options);
//   list_->setChanged([this](const common::PagedList::Change&) { tableView_->reloadData(); });
//   list_->refresh();                    // first page, and pull-to-refresh
//   ... footer: list_->loadMore();      // the page after the last one asked for
//
// Rules:
// - `refresh()` starts a new generation: answers of an older generation (a first page or a
//   channel asked for before, a load-more made before the refresh) are dropped.
// - A load-more that is refused or fails rolls the page counter back, so that the next
//   load-more asks for the same page again; its items are never appended.
// - `atEnd()` turns true by the end rule (an empty page, or a page shorter than the page size);
//   `loadMore()` does nothing then until the next refresh.
// - With an offline key, a first page that arrives is stored in the defaults store; a first
//   page that fails while the list is empty shows the stored copy instead.
// - With `growingPage` set, the list has one page that grows: `refresh()` and `loadMore()` both
//   ask the first page with a page size that `growingPage` reckons from the items listed, and
//   every answer is the whole list. A load-more that fails leaves the items as they were, so the
//   next one asks for the same length again; generations drop late answers as above. A whole
//   list whose old items stayed at its end or its start says so in its Change (`prepended`, or
//   `firstNewRow` after them), so that a table adds only the new rows. The answer is compared
//   with the items where it is read, off the main thread, and the items a whole list replaced
//   are freed there too: the main thread's part does not grow with the list.

#include "common/ApiRequest.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/HttpClient.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace common {

class PagedList {
  public:
    /// When the list knows there is nothing after the last page.
    enum class EndRule {
        Never,      ///< every load-more asks for the next page
        EmptyPage,  ///< a page without items ends the list
        ShortPage,  ///< a page with fewer items than `pageSize` ends the list
        /// an empty page is not the end: the page counter steps back, so that the next load-more
        /// asks for the same page again
        RetryEmptyPage,
    };

    struct Options {
        /// The endpoint under the API base URL ("comment", "news/list").
        QString path;
        foundation::HttpMethod method = foundation::HttpMethod::Get;
        /// Sent with every page (the item, the channel).
        foundation::Dict parameters;
        /// The name and number of the page parameter; the first page's number.
        QString pageParameter = QStringLiteral("page");
        int firstPage = 1;
        /// The page size, sent as `pageSizeParameter` when set; needed by EndRule::ShortPage.
        std::optional<int> pageSize;
        QString pageSizeParameter = QStringLiteral("pagesize");
        /// Where the session token goes, and how transport failures are reported.
        HashPlacement hash = HashPlacement::None;
        FailureForm failureForm = FailureForm::NetworkErrorToast;
        /// Whether a refused page's "data" is shown as a toast when it is text.
        bool toastRefusals = true;
        EndRule endRule = EndRule::EmptyPage;
        /// Takes the items out of an answer; "data" as an array when not set. A growing page's
        /// runs where the answer is read, off the main thread: it touches nothing but what it is
        /// given.
        std::function<foundation::Array(const QVariant& data, const foundation::Dict& envelope)>
            parse;
        /// The defaults key of the offline copy of the first page; none when empty.
        QString offlineKey;
        /// Sent with the first page only, asked for each time one is sent (a news list's city).
        std::function<foundation::Dict()> firstPageParameters;
        /// Items put before the items of every first page (a banner row); they are part of the
        /// offline copy.
        foundation::Array leadingItems;
        /// Whether an item of a later page that is already listed moves to its new place instead
        /// of showing twice.
        bool moveRepeatedItems = false;

        /// The page sizes of a list that always asks its first page, longer each time, from the
        /// number of items listed; sent as `pageSizeParameter`.
        struct GrowingPage {
            std::function<int(qsizetype listed)> refresh;
            std::function<int(qsizetype listed)> more;
        };
        /// Set: the list pages by asking its first page longer (see the rules above).
        std::optional<GrowingPage> growingPage;

        /// The list at `path` with the session token in the path, which a page that comes empty
        /// does not end: the messages, the favourites and the live-event lists.
        [[nodiscard]] static Options endlessWithSession(const QString& path);
    };

    /// What an answer changed.
    struct Change {
        bool replaced = false;     ///< a first page (or the offline copy) replaced the items
        int firstNewRow = 0;       ///< where the new items start
        int newRows = 0;           ///< how many items came
        bool offlineCopy = false;  ///< the items are the stored copy, after a failed first page
        /// A whole list (growing page, `replaceItems`): the new items came above the old ones,
        /// which are unchanged (`firstNewRow` 0).
        bool prepended = false;
        /// A whole list (growing page, `replaceItems`): the items before it came.
        foundation::Array previous;
    };

    /// A page that was refused or failed.
    struct Failure {
        bool firstPage = false;
        int page = 0;
        std::optional<foundation::HttpError> error;  ///< set for a transport failure
        QVariant refusedData;                        ///< "data" of a refused answer
    };

    explicit PagedList(Options options);
    ~PagedList();
    PagedList(const PagedList&) = delete;
    PagedList& operator=(const PagedList&) = delete;

    /// Called after every answer that changed the items.
    void setChanged(std::function<void(const Change&)> changed);
    /// Called after every page that was refused or failed (after the roll-back).
    void setFailed(std::function<void(const Failure&)> failed);

    /// Replaces the parameters sent with every page (another channel); takes effect with the
    /// next `refresh()`, which the caller makes.
    void setParameters(const foundation::Dict& parameters);
    [[nodiscard]] const foundation::Dict& parameters() const;
    /// Replaces all options (a list that turns into another kind of channel); the items stay, and
    /// the options take effect with the next `refresh()`.
    void setOptions(Options options);

    /// Asks for the first page again (first load, pull-to-refresh, another channel); answers of
    /// older requests are dropped from now on.
    void refresh();
    /// `refresh()` with `pageSize` items in place of the page size the options give, and
    /// `adjust` applied to the request before it goes (what content it accepts).
    void refresh(int pageSize, const std::function<void(ApiRequest&)>& adjust);
    /// Asks for the page after the last one asked for. Does nothing at the end of the list, nor
    /// while a first page is out.
    void loadMore();
    /// Shows the stored offline copy, if there is one; true when there was.
    bool showOfflineCopy();
    /// Takes `items` as the first page when it came with the page's own record (a programme and
    /// its related ones) rather than through the list: a new generation, the page counter at the
    /// first page, and the change told as a replacing one. Load-mores go on from there.
    void takeFirstPage(const foundation::Array& items);
    /// Takes out the first item that `matches` (one deleted on the server), without asking for
    /// anything; returns whether one was taken out. The page reloads its table itself.
    bool removeFirst(const std::function<bool(const QVariant& item)>& matches);
    /// Puts `items` in place of the list's items as a whole list that came by another request
    /// (one the list does not make), and tells what changed as for a growing page's answer.
    void replaceItems(const foundation::Array& items);

    [[nodiscard]] const foundation::Array& items() const;
    [[nodiscard]] bool isEmpty() const { return items().isEmpty(); }
    /// The number of the page last asked for (0 before the first).
    [[nodiscard]] int page() const;
    /// Whether a request of the current generation is out.
    [[nodiscard]] bool loading() const;
    [[nodiscard]] bool refreshing() const;
    [[nodiscard]] bool loadingMore() const;
    [[nodiscard]] bool atEnd() const;
    /// Whether the items are the stored offline copy.
    [[nodiscard]] bool showingOfflineCopy() const;
    /// Counts refreshes; an answer is used only by the generation that asked for it.
    [[nodiscard]] int generation() const;

  private:
    struct State;
    void startGeneration();
    void request(int page, bool first, std::optional<int> pageSize,
                 const std::function<void(ApiRequest&)>& adjust = {});

    std::shared_ptr<State> state_;
};

}  // namespace common
