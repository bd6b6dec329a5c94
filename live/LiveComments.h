#pragma once
// The live-event page's comments: newest first, one section of one row each, paged by asking the
// first page longer (a pull or a sent comment one longer, the footer 15 longer), with the picture
// "no comment" over an empty list. Sends the reader's comment; a comment the server did not take
// goes back to the host, so that nothing typed is lost.
//
// Held by LiveDetailViewController, which places `table()` and is its host.

#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/TableView.h"

#include <QString>

#include <memory>

namespace ui {
class ImageView;
}

namespace live {

enum class LoadMode;

/// What the comments ask of their page.
class LiveCommentsHost {
  public:
    virtual ~LiveCommentsHost() = default;
    /// The comment was taken: the input bar empties.
    virtual void commentSent() = 0;
    /// The comment was refused or did not arrive: `text` goes back into the input bar.
    virtual void commentNotSent(const QString& text) = 0;
};

class LiveComments : public ui::TableViewDataSource,
                     public ui::TableViewDelegate,
                     public std::enable_shared_from_this<LiveComments> {
  public:
    LiveComments(std::weak_ptr<LiveCommentsHost> host, const QString& eventId);
    ~LiveComments() override;

    /// Builds the table at `frame` (once the comments are owned by a shared pointer).
    void build(const QRectF& frame);
    [[nodiscard]] const std::shared_ptr<ui::TableView>& table() const { return table_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& emptyTips() const { return emptyTips_; }
    [[nodiscard]] const foundation::Array& comments() const { return list_.items(); }

    /// The comments that came with the event.
    void showComments(const foundation::Array& comments);
    /// Asks the comments again, one longer.
    void refresh(LoadMode mode);
    /// Asks 15 comments more.
    void loadMore();
    /// Sends `text` as the reader's comment; taken, the list is asked again one longer.
    void send(const QString& text);
    /// The tab comes up: the table reloads and the empty picture follows.
    void show();

    int numberOfSections(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                  const ui::IndexPath& path) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;

  private:
    bool showChange(const common::PagedList::Change& change);
    void showEmptyState();

    std::weak_ptr<LiveCommentsHost> host_;
    QString eventId_;
    common::PagedList list_;
    std::unique_ptr<common::PagedTableBinding> binding_;
    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<ui::ImageView> emptyTips_;
};

}  // namespace live
