// The paged-table binding: the table follows the list, the empty-list picture follows the
// first page, and the header and footer end with the loads they stand for.

#include "tests/support/AppTest.h"

#include "common/PagedList.h"
#include "common/PagedTableBinding.h"
#include "platform/foundation/HttpClient.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

using common::PagedList;
using common::PagedTableBinding;
using foundation::HttpClient;

namespace {

std::string itemsAnswer(int count) {
    std::string items;
    for (int i = 0; i < count; ++i) items += (i > 0 ? "," : "") + std::to_string(i);
    return R"({"status":1,"data":[)" + items + "]}";
}

class Rows : public ui::TableViewDataSource {
  public:
    explicit Rows(const PagedList& list) : list_(list) {}
    int numberOfRowsInSection(ui::TableView&, int) override {
        return static_cast<int>(list_.items().size());
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath&) override {
        return ui::make<ui::TableViewCell>();
    }

  private:
    const PagedList& list_;
};

class PagedTableBindingTest : public testing_support::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        PagedList::Options options;
        options.path = QStringLiteral("list");
        options.endRule = PagedList::EndRule::EmptyPage;
        list_ = std::make_unique<PagedList>(options);
        rows_ = std::make_shared<Rows>(*list_);
        table_ = ui::make<ui::TableView>(QRectF(0, 0, 320, 480));
        table_->setDataSource(rows_);
        tips_ = ui::make<ui::View>(QRectF(0, 0, 160, 100));
        tips_->setAlpha(0);
    }
    void TearDown() override {
        binding_.reset();
        AppTest::TearDown();
    }

    void bind() {
        binding_ = std::make_unique<PagedTableBinding>(
            table_, *list_,
            PagedTableBinding::Options{
                .refresh =
                    [this] {
                        ++refreshes_;
                        list_->refresh();
                    },
                .loadMore = [this] { list_->loadMore(); },
                .emptyTips = tips_,
                .show = {},
                .changed = [this](const PagedList::Change&) { ++changes_; },
                .failed = [this](const PagedList::Failure&) { ++failures_; },
            });
    }

    void settle() {
        ASSERT_TRUE(waitFor([] { return HttpClient::pendingCount() == 0; }));
        advance(PagedTableBinding::kTipsFadeDuration + 0.1);
    }

    /// "rows=3 header=1 footer=1 tips=0": the table's state as one line.
    std::string describe() const {
        return "rows=" + std::to_string(table_->numberOfRowsInSection(0)) +
               " header=" + std::to_string(static_cast<int>(table_->refreshHeader()->state())) +
               " footer=" + std::to_string(static_cast<int>(table_->refreshFooter()->state())) +
               " tips=" + std::to_string(static_cast<int>(tips_->alpha()));
    }

    std::unique_ptr<PagedList> list_;
    std::shared_ptr<Rows> rows_;
    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<ui::View> tips_;
    std::unique_ptr<PagedTableBinding> binding_;
    int refreshes_ = 0;
    int changes_ = 0;
    int failures_ = 0;
};

TEST_F(PagedTableBindingTest, TheTableFollowsTheListUntilItsEndAndAFirstPageStartsOver) {
    server_.answer("/v2/list", {200, itemsAnswer(3)});
    bind();
    EXPECT_EQ(refreshes_, 1) << "the header refreshes at once";
    EXPECT_TRUE(table_->refreshHeader()->isRefreshing());
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(describe(), "rows=3 header=1 footer=1 tips=0");

    server_.answer("/v2/list", {200, itemsAnswer(2)});
    list_->loadMore();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(describe(), "rows=5 header=1 footer=1 tips=0");

    // An empty page ends the list: the footer says so.
    server_.answer("/v2/list", {200, itemsAnswer(0)});
    list_->loadMore();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(describe(), "rows=5 header=1 footer=5 tips=0");

    // An empty first page shows the picture, and ends the list too.
    binding_->restartRefresh();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(refreshes_, 2);
    EXPECT_EQ(describe(), "rows=0 header=1 footer=5 tips=1");

    // A first page with items hides it, and the footer asks again.

    server_.answer("/v2/list", {200, itemsAnswer(1)});
    binding_->restartRefresh();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(describe(), "rows=1 header=1 footer=1 tips=0");
    EXPECT_EQ(changes_, 5);
    EXPECT_EQ(failures_, 0);
}

TEST_F(PagedTableBindingTest, AFailedPageEndsItsIndicatorAndKeepsTheRows) {
    server_.answer("/v2/list", {200, itemsAnswer(3)});
    bind();
    ASSERT_NO_FATAL_FAILURE(settle());
    server_.answer("/v2/list", {500, "broken"});
    list_->loadMore();
    ASSERT_NO_FATAL_FAILURE(settle());
    server_.answer("/v2/list", {200, R"({"status":0,"data":"没有了"})"});
    binding_->restartRefresh();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(describe(), "rows=3 header=1 footer=1 tips=0");
    EXPECT_EQ(failures_, 2);
}

// The footer of a list shorter than its table starts on a pull (the platform's part): beside a
// first page that is still out it asks nothing, and it ends with that page.
TEST_F(PagedTableBindingTest, TheFooterAsksForTheNextPageOnlyOnceTheFirstHasCome) {
    server_.answer("/v2/list", {200, itemsAnswer(3), "text/html; charset=utf-8", 300});
    bind();
    ASSERT_TRUE(waitFor([&] { return server_.received().size() == 1; }));
    const auto& footer = table_->refreshFooter();
    footer->beginRefreshing();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_EQ(server_.received().size(), 1U);
    EXPECT_EQ(describe(), "rows=3 header=1 footer=1 tips=0");

    server_.answer("/v2/list", {200, itemsAnswer(2)});
    footer->beginRefreshing();
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_EQ(server_.received().size(), 2U);
    EXPECT_EQ(server_.last("/v2/list").params.find("page")->second, "2");
    EXPECT_EQ(describe(), "rows=5 header=1 footer=1 tips=0");
}

TEST_F(PagedTableBindingTest, AListWithoutHeaderGetsOnlyItsFooter) {
    binding_ = std::make_unique<PagedTableBinding>(
        table_, *list_,
        PagedTableBinding::Options{.refresh = {},
                                   .loadMore = [this] { list_->loadMore(); },
                                   .emptyTips = {},
                                   .show = {},
                                   .changed = {},
                                   .failed = {}});
    EXPECT_FALSE(table_->refreshHeader());
    EXPECT_TRUE(table_->refreshFooter());
    EXPECT_EQ(server_.received().size(), 0U) << "nothing is asked for by the binding itself";
}

}  // namespace
