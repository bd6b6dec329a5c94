#pragma once
// The article page's related list: two items of the article's column, asked once the body has
// been laid out, shown under "热门推荐" as a table that does not scroll on its own, inside the
// web view's scroll view right under the body (the scroll view's content grows to hold it). A
// tapped row opens its item through the related list's routes.
//
// Held by NewsDetailViewController, which is its host.

#include "platform/foundation/Dict.h"

#include <memory>

namespace ui {
class ScrollView;
class TableView;
class ViewController;
}  // namespace ui

namespace news {

class ItemListSource;

/// What the related list asks of its page.
class ArticleRelatedHost {
  public:
    virtual ~ArticleRelatedHost() = default;
    /// Whether the reader followed a link and the article became a plain web page: an answer
    /// that comes then lays nothing out.
    [[nodiscard]] virtual bool followingLinks() const = 0;
    /// The answer came, whatever it was (and was shown, if any): what waited for it may join.
    virtual void relatedSettled() = 0;
    /// A row was tapped and its route started.
    virtual void relatedRowTapped() = 0;
    /// False once the page has left its navigation stack: answers change nothing then.
    [[nodiscard]] virtual bool acceptsAnswers() const = 0;
};

class ArticleRelated : public std::enable_shared_from_this<ArticleRelated> {
  public:
    /// A list that routes from `page` and lies in `scrollView`.
    ArticleRelated(std::weak_ptr<ArticleRelatedHost> host, std::weak_ptr<ui::ViewController> page,
                   std::weak_ptr<ui::ScrollView> scrollView);
    ~ArticleRelated();

    /// Asks the items related to `record` (its "id" and "catid"), once only, for a body
    /// `bodyHeight` high.
    void load(const foundation::Dict& record, double bodyHeight);
    /// Whether the rows take taps (not while the share card shows).
    void setInert(bool inert);
    /// Takes the list off the page.
    void remove();

    /// The table; none until items came.
    [[nodiscard]] const std::shared_ptr<ui::TableView>& table() const { return table_; }
    [[nodiscard]] const foundation::Array& items() const { return items_; }
    [[nodiscard]] bool acceptsAnswers() const;

  private:
    void show(const foundation::Array& items, double bodyHeight);

    std::weak_ptr<ArticleRelatedHost> host_;
    std::weak_ptr<ui::ViewController> page_;
    std::weak_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::TableView> table_;
    // The table's rows: the items as the related column of the item table.
    std::shared_ptr<ItemListSource> rows_;
    foundation::Array items_;
    bool asked_ = false;
};

}  // namespace news
