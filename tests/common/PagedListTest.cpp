/*
 * Drives PagedList against a scripted server and checks what it lists, what it asks and what it
 * reports. A test scripts the next answer, calls refresh() or loadMore(), lets settle() wait for
 * the network, and then compares describe(), the last request and the changes and failures the
 * fixture recorded. Covered are page counting and end rules, rollback after failures, answers
 * overtaken by a newer refresh, the offline copy, and lists that ask their first page ever longer.
 * Where order matters, a delayed answer is used, and the test waits until the server has the
 * request before going on.
 */
#include "tests/support/AppTest.h"

#include "common/PagedList.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <string>

using namespace foundation;
using common::PagedList;
using testing_support::ScriptedServer;

namespace {

/// An answer with `count` items named prefix0, prefix1, ...
std::string itemsAnswer(int count, const std::string& prefix) {
    std::string items;
    for (int i = 0; i < count; ++i) {
        if (i > 0) items += ",";
        items += R"({"id":")" + prefix + std::to_string(i) + R"("})";
    }
    // A count of 0 gives an empty data array, which is a valid empty page and not a failure.
    return R"({"status":1,"data":[)" + items + "]}";
}

/// An answer with items of these ids, in this order.
std::string idsAnswer(std::initializer_list<const char*> ids) {
    std::string items;
    for (const char* id : ids)
        items += std::string(items.empty() ? "" : ",") + R"({"id":")" + id + R"("})";
    return R"({"status":1,"data":[)" + items + "]}";
}

/// Tells where it was destroyed. A weak pointer to it expires before its destructor has run, so
/// the test waits for `where` instead; `where` is shared so that a late destructor has it still.
struct FreedOn {
    enum class Where { NotYet, MainThread, OffMainThread };
    // Atomic because a destructor may write it on another thread while the test reads it on the
    // main one.
    std::shared_ptr<std::atomic<Where>> where = std::make_shared<std::atomic<Where>>(Where::NotYet);
    ~FreedOn() {
        *where = QThread::currentThread() == QCoreApplication::instance()->thread()
                     ? Where::MainThread
                     : Where::OffMainThread;
    }
};

class PagedListTest : public testing_support::AppTest {
  protected:
    // Builds a list whose reports are added to changes_ and failures_. Lists made in one test
    // share these vectors, so a test clears them when it needs an exact count. The callbacks hold
    // the fixture, which outlives lists local to a test body.
    std::unique_ptr<PagedList> makeList(PagedList::Options options = {}) {
        if (options.path.isEmpty()) options.path = QStringLiteral("list");
        auto list = std::make_unique<PagedList>(std::move(options));
        list->setChanged([this](const PagedList::Change& change) { changes_.push_back(change); });
        list->setFailed(
            [this](const PagedList::Failure& failure) { failures_.push_back(failure); });
        return list;
    }

    // Waits until no request is out, with the answers handled. A failed wait is recorded as a
    // fatal failure but ends only this helper, not the calling test.
    void settle() {
        ASSERT_TRUE(waitFor([] { return HttpClient::pendingCount() == 0; }));
    }

    /// "ids=a0 a1 page=2 end=0": the list's state as one line.
    static std::string describe(const PagedList& list) {
        QStringList ids;
        for (const QVariant& item : list.items()) ids << readString(item.toMap(), "id");
        return QStringLiteral("ids=%1 page=%2 end=%3")
            .arg(ids.join(' '))
            .arg(list.page())
            .arg(list.atEnd() ? 1 : 0)
            .toStdString();
    }

    // Works only when the last request carried a parameter called "page", since the result of
    // find() is used unchecked. The first test renames that parameter to "p" and compares the
    // whole map instead.
    std::string askedPage() const { return server_.last("/v2/list").params.find("page")->second; }

    std::vector<PagedList::Change> changes_;
    std::vector<PagedList::Failure> failures_;
};

TEST_F(PagedListTest, PagesAppendUntilAnEmptyPageEndsTheListAndRefreshStartsOver) {
    PagedList::Options options;
    options.parameters = {{"catid", "4"}};
    options.pageParameter = QStringLiteral("p");
    auto list = makeList(options);
    // Page 0 means that no page has come yet; page() counts the pages received, so the next one
    // asked is page() + 1.
    EXPECT_EQ(describe(*list), "ids= page=0 end=0");

    server_.answer("/v2/list", {200, itemsAnswer(2, "a")});
    list->refresh();
    EXPECT_TRUE(list->refreshing());
    settle();
    EXPECT_FALSE(list->loading());
    EXPECT_EQ(describe(*list), "ids=a0 a1 page=1 end=0");
    const std::multimap<std::string, std::string> expected{{"catid", "4"}, {"p", "1"}};
    // The whole map is compared, so an extra parameter would fail the test too. No page size is
    // sent, as no name was given for it.
    EXPECT_EQ(server_.last("/v2/list").params, expected);

    server_.answer("/v2/list", {200, itemsAnswer(1, "b")});
    list->loadMore();
    EXPECT_TRUE(list->loadingMore());
    settle();
    EXPECT_EQ(describe(*list), "ids=a0 a1 b0 page=2 end=0");
    ASSERT_EQ(changes_.size(), 2u);
    EXPECT_TRUE(changes_[0].replaced);
    EXPECT_FALSE(changes_[1].replaced);
    // Rows 0 and 1 hold a0 and a1, so the appended b0 starts at row 2.
    EXPECT_EQ(changes_[1].firstNewRow, 2);
    EXPECT_EQ(changes_[1].newRows, 1);

    // An item deleted on the server leaves the list by what it is; the page stays.
    const auto isA1 = [](const QVariant& item) { return readString(item.toMap(), "id") == "a1"; };
    // Removal goes by a predicate and takes the first match; the second call finds none and
    // returns false. The page is left alone, so the next load still asks for page 3.
    EXPECT_TRUE(list->removeFirst(isA1));
    EXPECT_FALSE(list->removeFirst(isA1));
    EXPECT_EQ(describe(*list), "ids=a0 b0 page=2 end=0");

    server_.answer("/v2/list", {200, itemsAnswer(0, "")});
    list->loadMore();
    settle();
    // The empty page counts as received, so the page goes to 3, and the end is set. The rows
    // already listed stay.
    EXPECT_EQ(describe(*list), "ids=a0 b0 page=3 end=1");
    const auto sent = server_.received().size();
    list->loadMore();  // at the end: nothing is asked
    EXPECT_EQ(server_.received().size(), sent);
    EXPECT_FALSE(list->loading());

    server_.answer("/v2/list", {200, itemsAnswer(1, "c")});
    // A refresh also works at the end: it clears the end mark and starts again at page 1.
    list->refresh();
    settle();
    EXPECT_EQ(describe(*list), "ids=c0 page=1 end=0");
}

TEST_F(PagedListTest, EndRulesAndPageSize) {
    const struct {
        const char* name;
        PagedList::EndRule rule;
        int rows;
        bool atEnd;
    } cases[] = {
        {"never, empty page", PagedList::EndRule::Never, 0, false},
        {"empty page rule, short page", PagedList::EndRule::EmptyPage, 2, false},
        {"short page rule, short page", PagedList::EndRule::ShortPage, 2, true},
        {"short page rule, full page", PagedList::EndRule::ShortPage, 3, false},
    };
    // With a page size of 3, two rows are a short page and three a full one. Two rows end the list
    // under ShortPage but not under EmptyPage, and under Never not even zero rows do.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PagedList::Options options;
        options.endRule = c.rule;
        options.pageSize = 3;
        options.pageSizeParameter = QStringLiteral("num");
        // A new list for each case, so that an end reached in one case cannot carry over into the
        // next.
        auto list = makeList(options);
        server_.answer("/v2/list", {200, itemsAnswer(c.rows, "a")});
        list->refresh();
        settle();
        EXPECT_EQ(list->atEnd(), c.atEnd);
        EXPECT_EQ(server_.last("/v2/list").params.find("num")->second, "3");
    }
}

// The options of a news channel: a city on the first page only, a banner row that leads the
// items and their stored copy, repeated items moved to their new place, empty pages asked again.
TEST_F(PagedListTest, FirstPageExtrasLeadingItemsRepeatsAndRetriedEmptyPages) {
    QString city = QStringLiteral("济南");
    PagedList::Options options;
    options.parameters = {{"catid", "4"}};
    // Called when a first page is asked for, not when the options are set: changing city later
    // changes the next refresh. The lambda holds a reference, so city must outlive the list.
    options.firstPageParameters = [&city] { return Dict{{"city", city}}; };
    options.leadingItems = {Dict{{"id", "top"}}};
    options.moveRepeatedItems = true;
    options.endRule = PagedList::EndRule::RetryEmptyPage;
    options.path = QStringLiteral("list");
    options.offlineKey = QStringLiteral("Offline_lead");
    auto list = makeList(options);

    server_.answer("/v2/list", {200, itemsAnswer(2, "a")});
    list->refresh();
    settle();
    EXPECT_EQ(describe(*list), "ids=top a0 a1 page=1 end=0");
    EXPECT_EQ(server_.last("/v2/list").params.find("city")->second, "济南");
    // The stored copy includes the leading row, so it equals the listed items exactly.
    EXPECT_EQ(*UserDefaults::standard().arrayForKey("Offline_lead"), list->items());

    server_.answer("/v2/list", {200, R"({"status":1,"data":[{"id":"a0"},{"id":"b0"}]})"});
    list->loadMore();
    settle();
    // The second page brings a0 again. It is taken from its old row and appended with the new
    // rows: top a0 a1 becomes top a1, then a0 and b0 follow.
    EXPECT_EQ(describe(*list), "ids=top a1 a0 b0 page=2 end=0");
    EXPECT_EQ(server_.last("/v2/list").params.count("city"), 0u);
    // Taking a0 out shortened the three old rows to two, so the new ones start at row 2, not 3.
    EXPECT_EQ(changes_.back().firstNewRow, 2);

    server_.answer("/v2/list", {200, itemsAnswer(0, "")});
    list->loadMore();
    settle();
    // Under RetryEmptyPage an empty page neither counts nor ends the list: the page stays 2, so
    // the next load asks for page 3 again.
    EXPECT_EQ(describe(*list), "ids=top a1 a0 b0 page=2 end=0");
    list->loadMore();
    settle();
    EXPECT_EQ(askedPage(), "3");

    // Another kind of channel: the rows stay until its first page comes, which asks for the
    // city of now and has no leading row.
    options.leadingItems = {};
    // New options do not touch the rows; the four old ones stay visible until the next first page
    // replaces them.
    list->setOptions(options);
    EXPECT_EQ(list->items().size(), 4);
    city = QStringLiteral("青岛");
    server_.answer("/v2/list", {200, itemsAnswer(1, "c")});
    list->refresh();
    settle();
    EXPECT_EQ(describe(*list), "ids=c0 page=1 end=0");
    EXPECT_EQ(server_.last("/v2/list").params.find("city")->second, "青岛");
}

TEST_F(PagedListTest, AFailedPageRollsBackAndIsAskedForAgain) {
    PagedList::Options options;
    // Here the items lie under "list" inside data, so the list needs its own parse function to
    // find them.
    options.parse = [](const QVariant& data, const Dict&) {
        return readArray(data.toMap(), "list");
    };
    auto list = makeList(options);
    server_.answer("/v2/list", {200, R"({"status":1,"data":{"list":[{"id":"a0"}]}})"});
    list->refresh();
    settle();
    ASSERT_EQ(describe(*list), "ids=a0 page=1 end=0");

    // Only the failed HTTP status gives an error in the report. A refusal and an unreadable body
    // arrive with status 200, and their failure has no error value. A null toast means that toasts
    // are not checked for that case.
    const struct {
        const char* name;
        ScriptedServer::Answer answer;
        bool transport;
        const char* toast;
    } cases[] = {
        {"server error", {500, "down"}, true, nullptr},
        {"refused", {200, R"({"status":0,"data":"服务器忙"})"}, false, "服务器忙"},
        {"malformed", {200, "<html>"}, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failures_.clear();
        toasts_.clear();
        server_.answer("/v2/list", c.answer);
        list->loadMore();
        settle();
        // Page 2 is asked in every round: each failure puts the page back to 1. Had it stayed at
        // 2, the next load would ask for page 3 and page 2 would be missing from the list.
        EXPECT_EQ(askedPage(), "2");
        EXPECT_EQ(describe(*list), "ids=a0 page=1 end=0");
        ASSERT_EQ(failures_.size(), 1u);
        EXPECT_FALSE(failures_[0].firstPage);
        EXPECT_EQ(failures_[0].page, 2);
        EXPECT_EQ(failures_[0].error.has_value(), c.transport);
        if (c.toast) {
            ASSERT_EQ(toasts_.size(), 1u);
            EXPECT_EQ(toasts_[0].text, c.toast);
        }
    }
    server_.answer("/v2/list", {200, R"({"status":1,"data":{"list":[{"id":"b0"}]}})"});
    list->loadMore();
    settle();
    // After three failures, the next good answer still fills page 2, so no rows are skipped.
    EXPECT_EQ(askedPage(), "2");
    EXPECT_EQ(describe(*list), "ids=a0 b0 page=2 end=0");
}

TEST_F(PagedListTest, LateAnswersOfAnOlderGenerationAreDropped) {
    PagedList::Options options;
    options.parameters = {{"catid", "1"}};
    auto list = makeList(options);

    // The first channel's first page answers late, after the second channel's.
    server_.answer("/v2/list", {200, itemsAnswer(2, "old"), "text/html; charset=utf-8", 600});
    list->refresh();
    // The server must have taken the first request with its slow answer before the next answer is
    // scripted; otherwise the first request could get the second channel's answer.
    ASSERT_TRUE(waitFor([&] { return server_.received().size() == 1; }));
    server_.answer("/v2/list", {200, itemsAnswer(1, "new")});
    list->setParameters({{"catid", "2"}});
    list->refresh();
    // The slow answer belongs to the generation before this one, which is how it is told apart
    // when it comes.
    EXPECT_EQ(list->generation(), 2);
    settle();
    EXPECT_EQ(describe(*list), "ids=new0 page=1 end=0");
    // One change for two answers: the old one was dropped without a report.
    EXPECT_EQ(changes_.size(), 1u);

    // A load-more out when a refresh starts is dropped too, and gives nothing back.
    server_.answer("/v2/list", {200, itemsAnswer(1, "more"), "text/html; charset=utf-8", 600});
    list->loadMore();
    // Two refreshes and this load-more make three requests.
    ASSERT_TRUE(waitFor([&] { return server_.received().size() == 3; }));
    server_.answer("/v2/list", {200, itemsAnswer(2, "fresh")});
    list->refresh();
    settle();
    EXPECT_EQ(describe(*list), "ids=fresh0 fresh1 page=1 end=0");
    EXPECT_FALSE(list->loading());
    // Being overtaken is not a failure, so the dropped load-more is not reported as one.
    EXPECT_TRUE(failures_.empty());

    // An answer for a list that is gone is dropped.
    server_.answer("/v2/list", {200, itemsAnswer(1, "gone"), "text/html; charset=utf-8", 300});
    list->loadMore();
    const auto before = changes_.size();
    // The list goes while its request is still out. settle() then waits for the answer, which must
    // neither reach the callback nor touch the freed list.
    list.reset();
    settle();
    EXPECT_EQ(changes_.size(), before);
}

TEST_F(PagedListTest, FirstPageIsKeptOfflineAndShownWhenTheNextFirstPageFails) {
    PagedList::Options options;
    options.offlineKey = QStringLiteral("Offline_test");
    {
        // This list lives in its own block, so the list made later can only get these rows from
        // the stored copy.
        auto list = makeList(options);
        server_.answer("/v2/list", {200, itemsAnswer(2, "kept")});
        list->refresh();
        settle();
        server_.answer("/v2/list", {200, itemsAnswer(1, "page2")});
        list->loadMore();
        settle();
    }
    EXPECT_EQ(UserDefaults::standard().arrayForKey("Offline_test")->size(),
              2);  // the first page only

    // The first list's reports are cleared so that the counts below are those of the second list
    // alone.
    changes_.clear();
    auto list = makeList(options);
    server_.answer("/v2/list", {500, "down"});
    list->refresh();
    settle();
    // The copy is shown as page 1, as if the first page had come.
    EXPECT_EQ(describe(*list), "ids=kept0 kept1 page=1 end=0");
    EXPECT_TRUE(list->showingOfflineCopy());
    // One failed refresh gives two reports: a change for the copy put in the list, and a failure
    // saying that the first page did not come.
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_TRUE(changes_[0].offlineCopy);
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_TRUE(failures_[0].firstPage);

    server_.answer("/v2/list", {200, itemsAnswer(1, "live")});
    list->refresh();
    settle();
    // A live first page replaces the copy and clears the mark.
    EXPECT_FALSE(list->showingOfflineCopy());
    EXPECT_EQ(describe(*list), "ids=live0 page=1 end=0");

    // A list without a key keeps nothing and shows nothing.
    auto plain = makeList();
    server_.answer("/v2/list", {500, "down"});
    plain->refresh();
    settle();
    EXPECT_FALSE(plain->showOfflineCopy());
    EXPECT_TRUE(plain->isEmpty());
}

// A list that always asks its first page, longer: each answer is the whole list, and the change
// says whether the items listed stayed at its start or its end.
TEST_F(PagedListTest, AGrowingPageAsksItsFirstPageLongerAndTellsWhereTheNewItemsCame) {
    PagedList::Options options;
    // Both functions get the number of items listed and return the length to ask for: the first
    // serves refresh(), the second loadMore(). With 2 items listed, a refresh would ask for 3 and
    // a load-more asks for 17.
    options.growingPage = PagedList::Options::GrowingPage{
        [](qsizetype listed) { return static_cast<int>(listed) + 1; },
        [](qsizetype listed) { return static_cast<int>(listed) + 15; }};
    options.pageSizeParameter = QStringLiteral("perpage");
    options.endRule = PagedList::EndRule::Never;
    auto list = makeList(options);
    // Gives the last request as page/length, such as "1/17".
    const auto asked = [&] {
        const auto params = server_.last("/v2/list").params;
        return params.find("page")->second + "/" + params.find("perpage")->second;
    };

    server_.answer("/v2/list", {200, idsAnswer({"b", "a"})});
    list->refresh();
    settle();
    // Nothing is listed yet, so the refresh asks for 0 + 1 items.
    EXPECT_EQ(asked(), "1/1");
    EXPECT_EQ(describe(*list), "ids=b a page=1 end=0");
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_TRUE(changes_.back().replaced);

    server_.answer("/v2/list", {200, idsAnswer({"b", "a", "z"})});
    list->loadMore();
    settle();
    EXPECT_EQ(asked(), "1/17");
    // The page stays 1 however long the list grows, because it is the length and not the page that
    // increases.
    EXPECT_EQ(describe(*list), "ids=b a z page=1 end=0");
    EXPECT_FALSE(changes_.back().replaced);
    EXPECT_FALSE(changes_.back().prepended);
    // The answer is the whole list, but it begins with the old b and a, so the change reports just
    // z, at row 2, as new.
    EXPECT_EQ(changes_.back().firstNewRow, 2);
    EXPECT_EQ(changes_.back().newRows, 1);

    // A load-more that fails leaves the list as it was: the next one asks the same length.
    for (const ScriptedServer::Answer& answer :
         {ScriptedServer::Answer{500, "down"},
          ScriptedServer::Answer{200, R"({"status":0,"data":"服务器忙"})"}}) {
        failures_.clear();
        server_.answer("/v2/list", answer);
        list->loadMore();
        settle();
        // Three items are listed, so 3 + 15 = 18 is asked, and again after the failure, since the
        // length follows from the items and those did not change.
        EXPECT_EQ(asked(), "1/18");
        EXPECT_EQ(describe(*list), "ids=b a z page=1 end=0");
        ASSERT_EQ(failures_.size(), 1u);
        EXPECT_FALSE(failures_[0].firstPage);
    }

    // The cases build on each other, starting from b a z, so their order matters. With d and c
    // above it, the old list is the end of the new one: prepended, 2 rows. The same answer again
    // gives prepended with 0 rows. Without c, the old list d c b a z is neither start nor end of
    // the new one, so all 4 rows count as replaced.
    const struct {
        const char* name;
        std::string answer;
        bool replaced;
        bool prepended;
        int newRows;
    } cases[] = {
        {"two above", idsAnswer({"d", "c", "b", "a", "z"}), false, true, 2},
        {"nothing new", idsAnswer({"d", "c", "b", "a", "z"}), false, true, 0},
        {"one taken out", idsAnswer({"d", "b", "a", "z"}), true, false, 4},
        {"one changed", idsAnswer({"e", "x", "a", "z"}), true, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = list->items().size();
        server_.answer("/v2/list", {200, c.answer});
        list->refresh();
        settle();
        EXPECT_EQ(changes_.back().replaced, c.replaced);
        EXPECT_EQ(changes_.back().prepended, c.prepended);
        EXPECT_EQ(changes_.back().newRows, c.newRows);
        // The change carries the items from before it, so their number must match the count taken
        // before the refresh.
        EXPECT_EQ(changes_.back().previous.size(), before);
    }
    // The last case was asked with the 4 items of the case before it, hence 4 + 1.
    EXPECT_EQ(asked(), "1/5");

    // A whole list that came another way tells the same.
    list->replaceItems(QVariantList{QVariantMap{{"id", "f"}}} + list->items());
    EXPECT_TRUE(changes_.back().prepended);
    EXPECT_EQ(changes_.back().newRows, 1);

    // A load-more out when a refresh starts is dropped.
    server_.answer("/v2/list", {200, idsAnswer({"late"}), "text/html; charset=utf-8", 600});
    const auto sent = server_.received().size();
    list->loadMore();
    // The load-more has to reach the server before the answer for the refresh is scripted, or it
    // could take that answer instead of the slow one.
    ASSERT_TRUE(waitFor([&] { return server_.received().size() == sent + 1; }));
    server_.answer("/v2/list", {200, idsAnswer({"g"})});
    list->refresh();
    settle();
    // Had the slow answer been used, the list would show late instead of g.
    EXPECT_EQ(describe(*list), "ids=g page=1 end=0");
}

// A whole list is compared with the items where its answer is read; items that changed
// meanwhile are compared again as they are, so that the change fits the rows shown.
TEST_F(PagedListTest, AGrowingPageTellsItsChangeAgainstTheItemsItHasWhenItsAnswerCame) {
    PagedList::Options options;
    options.growingPage = PagedList::Options::GrowingPage{
        [](qsizetype listed) { return static_cast<int>(listed) + 1; },
        [](qsizetype listed) { return static_cast<int>(listed) + 15; }};
    auto list = makeList(options);
    server_.answer("/v2/list", {200, idsAnswer({"b", "a", "z"})});
    list->refresh();
    settle();

    const struct {
        const char* name;
        std::function<void()> meanwhile;
        bool prepended;
        int newRows;
    } cases[] = {
        {"unchanged", [] {}, true, 1},
        {"one taken out",
         [&] {
             list->removeFirst(
                 [](const QVariant& item) { return readString(item.toMap(), "id") == "a"; });
         },
         false, 4},
        {"another list came",
         [&] {
             list->replaceItems(QVariantList{QVariantMap{{"id", "y"}}});
         },
         false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts every case back to b a z. This reports a change as well, which is why the checks
        // below look at the last change only.
        list->replaceItems(QVariantList{QVariantMap{{"id", "b"}}, QVariantMap{{"id", "a"}},
                                        QVariantMap{{"id", "z"}}});
        server_.answer("/v2/list",
                       {200, idsAnswer({"d", "b", "a", "z"}), "text/html; charset=utf-8", 300});
        const auto sent = server_.received().size();
        list->refresh();
        // The request is at the server and its answer held back, so what meanwhile() does falls
        // between asking and answering.
        ASSERT_TRUE(waitFor([&] { return server_.received().size() == sent + 1; }));
        c.meanwhile();
        // Counted after meanwhile(): 3, 2 and 1 items in the three cases. The reported previous
        // items must match this and not the 3 listed when the request went out.
        const qsizetype had = list->items().size();
        settle();
        EXPECT_EQ(describe(*list), "ids=d b a z page=1 end=0");
        // Against b a z the answer d b a z is one row prepended. Against b z, or against y alone,
        // the old items are not one run at its start or end, so all 4 rows are replaced.
        EXPECT_EQ(changes_.back().prepended, c.prepended);
        EXPECT_EQ(changes_.back().replaced, !c.prepended);
        EXPECT_EQ(changes_.back().newRows, c.newRows);
        EXPECT_EQ(changes_.back().previous.size(), had);
    }
}

// Freeing a long list takes longer than what changed in it: the items a whole list replaced
// are let go of off the main thread, whether it came as an answer or another way.
TEST_F(PagedListTest, TheItemsAWholeListReplacedAreFreedOffTheMainThread) {
    PagedList::Options options;
    options.growingPage = PagedList::Options::GrowingPage{
        [](qsizetype listed) { return static_cast<int>(listed) + 1; },
        [](qsizetype listed) { return static_cast<int>(listed) + 15; }};
    options.path = QStringLiteral("list");
    // Made without makeList(), whose callback would keep each change, and the previous items in
    // it, in changes_; the item would then not be freed while the test waits.
    PagedList list(options);
    // Puts a marked item into the list, runs the given replacement and tells whether the item was
    // destroyed off the main thread.
    const auto itemFreedOffMain = [&](const std::function<void()>& replace) {
        auto item = std::make_shared<FreedOn>();
        // A copy of the pointer, so the result can still be read after the item is gone.
        const auto where = item->where;
        list.replaceItems(QVariantList{QVariant::fromValue(item), QVariantMap{{"id", "a"}}});
        // The list must hold the last reference. If the test kept one, the item would live on and
        // the wait below would fail.
        item.reset();
        replace();
        // The item may be freed after replace() has returned, so the test waits for the destructor
        // to write its result.
        EXPECT_TRUE(waitFor([&] { return *where != FreedOn::Where::NotYet; }));
        return *where == FreedOn::Where::OffMainThread;
    };
    // First the replacement comes as a server answer, below it by a direct replaceItems(); both
    // ways must leave the freeing to another thread.
    EXPECT_TRUE(itemFreedOffMain([&] {
        server_.answer("/v2/list", {200, idsAnswer({"c", "b"})});
        list.refresh();
        settle();
    }));
    EXPECT_TRUE(itemFreedOffMain([&] {
        list.replaceItems(QVariantList{QVariantMap{{"id", "c"}}});
    }));
}

}  // namespace
