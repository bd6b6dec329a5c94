#include "common/PagedList.h"

#include "common/Refusal.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <utility>

namespace common {

using foundation::Array;
using foundation::Dict;

namespace {

/// What a whole list changed against the items before it: the new items came above them
/// (`prepended`) or after them (`firstNewRow`), or the list is another one (`replaced`). Reads
/// nothing but the two lists, so that it also runs where the answer was read.
PagedList::Change wholeChange(const Array& before, const Array& whole) {
    PagedList::Change change;
    const qsizetype arrived = whole.size() - before.size();
    change.newRows = static_cast<int>(arrived);
    if (before.isEmpty() || arrived < 0) {
        change.replaced = true;
        change.newRows = static_cast<int>(whole.size());
    } else if (std::equal(before.begin(), before.end(), whole.begin() + arrived)) {
        change.prepended = true;
    } else if (std::equal(before.begin(), before.end(), whole.begin())) {
        change.firstNewRow = static_cast<int>(before.size());
    } else {
        change.replaced = true;
        change.newRows = static_cast<int>(whole.size());
    }
    return change;
}

/// Lets go of `items` off the main thread; `items` is left empty.
void releaseOffMainThread(Array& items) {
    if (items.isEmpty()) return;
    QVariant held(items);
    items = Array();  // the worker's is then the last reference
    foundation::releaseOffMainThread(std::move(held));
}

/// A growing page's answer as the worker that read it left it: its items, and what they change
/// against the items listed when it was asked for.
struct WholeAnswer {
    Array asked;  ///< the items listed when the page was asked for
    Array rows;
    PagedList::Change change;
    bool read = false;

    WholeAnswer() = default;
    WholeAnswer(const WholeAnswer&) = delete;
    WholeAnswer& operator=(const WholeAnswer&) = delete;
    /// An answer dropped (a late one, a failed one) lets go of its lists off the main thread.
    ~WholeAnswer() {
        releaseOffMainThread(asked);
        releaseOffMainThread(rows);
    }
};

}  // namespace

struct PagedList::State {
    Options options;
    std::function<void(const Change&)> changed;
    std::function<void(const Failure&)> failed;
    Array items;
    int page = 0;
    int generation = 0;
    bool refreshing = false;  // a first page of this generation is out
    int moreOut = 0;          // load-mores of this generation that are out
    bool atEnd = false;
    bool offline = false;

    [[nodiscard]] Array parse(const QVariant& data, const Dict& envelope) const {
        return options.parse ? options.parse(data, envelope) : data.toList();
    }

    [[nodiscard]] bool endsWith(const Array& page) const {
        switch (options.endRule) {
            case EndRule::Never:
            case EndRule::RetryEmptyPage:
                return false;
            case EndRule::EmptyPage:
                return page.isEmpty();
            case EndRule::ShortPage:
                return options.pageSize && page.size() < *options.pageSize;
        }
        return false;
    }

    /// Puts the stored copy in place of the items; false when none is stored.
    bool loadOfflineCopy() {
        if (options.offlineKey.isEmpty()) return false;
        const std::optional<Array> stored =
            foundation::UserDefaults::standard().arrayForKey(options.offlineKey);
        if (!stored) return false;
        items = *stored;
        offline = true;
        notifyChanged(Change{.replaced = true,
                             .firstNewRow = 0,
                             .newRows = static_cast<int>(items.size()),
                             .offlineCopy = true,
                             .prepended = false,
                             .previous = {}});
        return true;
    }

    /// Takes `whole` as the list's items; `change` says what changed against the items before
    /// (see `wholeChange`), worked out against `items` when not given.
    [[nodiscard]] Change takeWhole(const Array& whole, std::optional<Change> change = {}) {
        if (!change) change = wholeChange(items, whole);
        change->previous = std::exchange(items, whole);
        offline = false;
        return *std::move(change);
    }

    /// Tells what a whole list changed, then lets go of the items before it off the main thread:
    /// freeing a long timeline takes longer than what changed in it.
    void notifyWholeChanged(Change change) const {
        notifyChanged(change);
        releaseOffMainThread(change.previous);
    }

    void notifyChanged(const Change& change) const {
        if (changed) changed(change);
    }

    void notifyFailed(const Failure& failure) const {
        if (failed) failed(failure);
    }
};

PagedList::Options PagedList::Options::endlessWithSession(const QString& path) {
    Options options;
    options.path = path;
    options.hash = HashPlacement::Path;
    options.endRule = EndRule::Never;
    return options;
}

PagedList::PagedList(Options options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
}

PagedList::~PagedList() = default;

void PagedList::setChanged(std::function<void(const Change&)> changed) {
    state_->changed = std::move(changed);
}

void PagedList::setFailed(std::function<void(const Failure&)> failed) {
    state_->failed = std::move(failed);
}

void PagedList::setParameters(const Dict& parameters) {
    state_->options.parameters = parameters;
}

const Dict& PagedList::parameters() const {
    return state_->options.parameters;
}

void PagedList::setOptions(Options options) {
    state_->options = std::move(options);
}

void PagedList::refresh() {
    const State& s = *state_;
    std::optional<int> pageSize;
    if (s.options.growingPage) pageSize = s.options.growingPage->refresh(s.items.size());
    startGeneration();
    request(s.page, /*first=*/true, pageSize);
}

void PagedList::refresh(int pageSize, const std::function<void(ApiRequest&)>& adjust) {
    startGeneration();
    request(state_->page, /*first=*/true, pageSize, adjust);
}

void PagedList::startGeneration() {
    State& s = *state_;
    ++s.generation;
    s.refreshing = true;
    s.moreOut = 0;
    s.atEnd = false;
    s.page = s.options.firstPage;
}

void PagedList::loadMore() {
    State& s = *state_;
    // A later page asked for beside a first page could come before it and be replaced by it.
    if (s.atEnd || s.refreshing) return;
    ++s.moreOut;
    if (s.options.growingPage) {
        request(s.options.firstPage, /*first=*/false, s.options.growingPage->more(s.items.size()));
        return;
    }
    ++s.page;
    request(s.page, /*first=*/false, std::nullopt);
}

bool PagedList::showOfflineCopy() {
    return state_->loadOfflineCopy();
}

void PagedList::takeFirstPage(const Array& items) {
    State& s = *state_;
    ++s.generation;
    s.refreshing = false;
    s.moreOut = 0;
    s.page = s.options.firstPage;
    s.items = s.options.leadingItems + items;
    s.offline = false;
    s.atEnd = s.endsWith(items);
    s.notifyChanged(Change{.replaced = true,
                           .firstNewRow = 0,
                           .newRows = static_cast<int>(s.items.size()),
                           .offlineCopy = false,
                           .prepended = false,
                           .previous = {}});
}

bool PagedList::removeFirst(const std::function<bool(const QVariant& item)>& matches) {
    Array& items = state_->items;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (matches(*it)) {
            items.erase(it);
            return true;
        }
    }
    return false;
}

void PagedList::replaceItems(const Array& items) {
    state_->notifyWholeChanged(state_->takeWhole(items));
}

void PagedList::request(int page, bool first, std::optional<int> pageSize,
                        const std::function<void(ApiRequest&)>& adjust) {
    const State& s = *state_;
    const std::weak_ptr<State> weak = state_;
    const int generation = s.generation;
    const bool growing = s.options.growingPage.has_value();

    // Only an answer of the generation that asked counts; the list may be gone by then.
    const auto current = [weak, generation]() -> std::shared_ptr<State> {
        auto state = weak.lock();
        return state && state->generation == generation ? state : nullptr;
    };
    const auto settle = [first](State& state) {
        if (first) {
            state.refreshing = false;
        } else if (state.moreOut > 0) {
            --state.moreOut;
        }
    };
    // A page that did not arrive: a load-more gives its number back unless a later page was
    // asked for meanwhile; a first page falls back to the offline copy while the list is empty.
    const auto failed = [current, settle, page, first, growing](const Failure& failure) {
        const auto state = current();
        if (!state) return;
        settle(*state);
        if (!first && !growing && state->page == page) state->page = page - 1;
        if (first && state->items.isEmpty()) state->loadOfflineCopy();
        state->notifyFailed(failure);
    };

    ApiRequest request(s.options.method, s.options.path);
    // A growing page's answer is the whole list: it is compared with the items listed now where
    // it is read, off the main thread, which then takes the answer as it is unless the items
    // changed meanwhile.
    std::shared_ptr<WholeAnswer> whole;
    if (growing) {
        whole = std::make_shared<WholeAnswer>();
        whole->asked = s.items;
        request.prepare(
            [whole, parse = s.options.parse](const QVariant& data, const Dict& envelope) {
                whole->rows = parse ? parse(data, envelope) : data.toList();
                whole->change = wholeChange(whole->asked, whole->rows);
                whole->read = true;
            });
    }
    request.params(s.options.parameters)
        .param(s.options.pageParameter, page)
        .failureForm(s.options.failureForm);
    if (!pageSize) pageSize = s.options.pageSize;
    if (pageSize) request.param(s.options.pageSizeParameter, *pageSize);
    if (first && s.options.firstPageParameters) request.params(s.options.firstPageParameters());
    if (s.options.hash == HashPlacement::Parameter) request.hashAsParameter();
    if (s.options.hash == HashPlacement::Path) request.hashInPath();
    if (adjust) adjust(request);
    request
        .onSuccess(
            [current, settle, first, page, whole](const QVariant& data, const Dict& envelope) {
                const auto state = current();
                if (!state) return;
                settle(*state);
                if (whole) {
                    const bool read = whole->read;
                    const Array rows = read ? std::move(whole->rows) : state->parse(data, envelope);
                    std::optional<Change> change;
                    if (read && state->items.isSharedWith(whole->asked)) change = whole->change;
                    Change taken = state->takeWhole(rows, std::move(change));
                    if (first && !state->options.offlineKey.isEmpty()) {
                        foundation::UserDefaults::standard().setObject(state->items,
                                                                       state->options.offlineKey);
                    }
                    if (state->endsWith(rows)) state->atEnd = true;
                    state->notifyWholeChanged(std::move(taken));
                    return;
                }
                const Array rows = state->parse(data, envelope);
                Change change;
                change.newRows = static_cast<int>(rows.size());
                if (first) {
                    state->items = state->options.leadingItems + rows;
                    state->offline = false;
                    change.replaced = true;
                    change.newRows = static_cast<int>(state->items.size());
                    if (!state->options.offlineKey.isEmpty()) {
                        foundation::UserDefaults::standard().setObject(state->items,
                                                                       state->options.offlineKey);
                    }
                } else {
                    if (state->options.moveRepeatedItems) {
                        Array kept;
                        for (const QVariant& item : state->items) {
                            if (!rows.contains(item)) kept.append(item);
                        }
                        state->items = std::move(kept);
                    }
                    change.firstNewRow = static_cast<int>(state->items.size());
                    state->items.append(rows);
                    if (rows.isEmpty() && state->options.endRule == EndRule::RetryEmptyPage &&
                        state->page == page) {
                        state->page = page - 1;
                    }
                }
                if (state->endsWith(rows)) state->atEnd = true;
                state->notifyChanged(change);
            })
        .onRefused([failed, page, first, toast = s.options.toastRefusals](const QVariant& data,
                                                                          const Dict&) {
            if (toast) showRefusal(data);
            Failure failure;
            failure.firstPage = first;
            failure.page = page;
            failure.refusedData = data;
            failed(failure);
        })
        .onFailure([failed, page, first](const foundation::HttpError& error) {
            Failure failure;
            failure.firstPage = first;
            failure.page = page;
            failure.error = error;
            failed(failure);
        })
        .send();
}

const Array& PagedList::items() const {
    return state_->items;
}

int PagedList::page() const {
    return state_->page;
}

bool PagedList::loading() const {
    return state_->refreshing || state_->moreOut > 0;
}

bool PagedList::refreshing() const {
    return state_->refreshing;
}

bool PagedList::loadingMore() const {
    return state_->moreOut > 0;
}

bool PagedList::atEnd() const {
    return state_->atEnd;
}

bool PagedList::showingOfflineCopy() const {
    return state_->offline;
}

int PagedList::generation() const {
    return state_->generation;
}

}  // namespace common
