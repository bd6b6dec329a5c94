// The channel list page against a scripted server: pages, offline copies, late answers, the
// banner row, reused rows, the lottery entry and the row taps.

#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/Toast.h"
#include "news/NewsBaseViewController.h"
#include "news/NewsDetailViewController.h"
#include "news/NewsListCells.h"
#include "news/SearchViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <QBuffer>

using foundation::Array;
using foundation::Dict;
using foundation::UserDefaults;
using news::ChannelKind;
using news::NewsBaseViewController;
using nlohmann::json;
using testing::HasSubstr;
using testing::StartsWith;
using testing_support::ScriptedServer;

namespace {

// Every value is a string, ids included, so article(7) carries "7" and the expectations compare
// with string lists. The catid stays "4" whatever channel a test opens.
json article(int id) {
    return {{"type", "article"}, {"id", std::to_string(id)},
            {"catid", "4"},      {"title", "第" + std::to_string(id) + "条"},
            {"thumb", ""},       {"date", "5月9日"},
            {"catname", "体育"}, {"likenum", "1"},
            {"video", ""},       {"url", ""}};
}

// Builds a successful answer with one article per id, in the given order. The data starts as
// json::array() because a default json value is null: page({}) must give an empty list, not a
// missing one.
std::string page(std::initializer_list<int> ids) {
    json data = json::array();
    for (int id : ids) data.push_back(article(id));
    return json{{"status", 1}, {"data", data}}.dump();
}

// The data need not be a list. Failures pass a plain text with status 0, and that text is what the
// page is expected to show as a toast.
std::string envelope(const json& data, int status = 1) {
    return json{{"status", status}, {"data", data}}.dump();
}

// Keeps order and repeats, so a comparison notices a moved or doubled row as well as a missing
// one. A row that is no article, such as the banner row, still takes one place in the result.
QStringList ids(const Array& rows) {
    QStringList list;
    for (const QVariant& row : rows) list << foundation::readString(row.toMap(), "id");
    return list;
}

class NewsListPageTest : public testing_support::ScriptedPageTest {
  protected:
    // The base runs first, then the two side requests get neutral answers: no slides and no
    // lottery. A test that cares scripts the same path again before it opens the page; the article
    // list has no default here, so each test supplies its own.
    void SetUp() override {
        ScriptedPageTest::SetUp();
        // Without slides a column list has no banner row, which is why tests that leave this
        // default can expect article ids from row 0 on.
        server_.answer("/v2/slide", {200, envelope(json::array())});
        server_.answer(
            "/v2/rock",
            {200, json{{"status", 0}, {"zovstatus", "0"}, {"data", json::object()}}.dump()});
    }
    /// A page of the channel, shown, with its first load answered.
    std::shared_ptr<NewsBaseViewController> open(ChannelKind kind, const QString& cid) {
        // Showing the page starts its first load, so whatever that load should receive has to be
        // scripted before open() is called.
        auto list = std::make_shared<NewsBaseViewController>(kind, cid);
        show(list);
        settle(list);
        return list;
    }
    /// Waits until every request has its answer and the page's header is idle again.
    void settle(const std::shared_ptr<NewsBaseViewController>& list) {
        // One idle moment is not enough, since handling an answer can start another request or
        // leave the header still closing. Three rounds with advance(1) between them let such
        // follow-ups run. The result of waitFor is ignored, so a load that hangs shows up in the
        // expectations of the test, not here.
        for (int round = 0; round < 3; ++round) {
            waitFor([&] {
                const auto& header = list->tableView()->refreshHeader();
                return foundation::HttpClient::pendingCount() == 0 &&
                       !(header && header->isRefreshing());
            });
            advance(1);
        }
    }
    /// The `index`-th screen the page opened, as the router recorded it ("push
    /// NewsDetailViewController").
    [[nodiscard]] std::string opened(int index) const {
        // value() returns an empty string for an index that was not reached, so an opening that
        // did not happen ends as a readable mismatch and not as an out-of-range access.
        return router_.calls.value(index).toStdString();
    }

    // Takes the place of real navigation: calls gets one text per opening, in order, while pages
    // and lastPage keep the pushed controllers so that tests can look into them.
    testing_support::RecordingRouter router_;
};

TEST_F(NewsListPageTest, PagesAppendWithoutRepeatsAndAnEmptyPageIsAskedAgain) {
    server_.answer("/v2/article/list", {200, page({1, 2, 3})});
    const auto list = open(ChannelKind::Column, "12");
    EXPECT_EQ(ids(list->dataArray()), QStringList({"1", "2", "3"}));
    // The first page is requested with the city; the request for page 2 further down must leave it
    // out.
    EXPECT_EQ(server_.last("/v2/article/list").params.find("city")->second, "济南");

    // Page 2 overlaps page 1 in item 3. Three rows plus two with one id in common must give four
    // rows, not five.
    server_.answer("/v2/article/list", {200, page({3, 4})});
    list->loadMoreData();
    settle(list);
    EXPECT_EQ(ids(list->dataArray()), QStringList({"1", "2", "3", "4"}))
        << "the repeated item moves to its new place";
    EXPECT_EQ(list->page(), 2);
    EXPECT_EQ(server_.last("/v2/article/list").params.count("city"), 0u);

    // After page 2 an empty answer to the request for page 3 must not raise the counter. If it
    // did, the next attempt would skip to page 4 and articles that turn up on page 3 later would
    // be missed.
    server_.answer("/v2/article/list", {200, page({})});
    list->loadMoreData();
    settle(list);
    EXPECT_EQ(list->page(), 2) << "an empty page is asked for again";
    // A refusal by status 0 counts like an empty page: the counter stays at 2 and the four rows
    // remain, but here the text in data also reaches the user.
    server_.answer("/v2/article/list", {200, envelope("暂无更多", 0)});
    list->loadMoreData();
    settle(list);
    EXPECT_EQ(list->page(), 2);
    EXPECT_EQ(toasts_.last(), "暂无更多");
    EXPECT_EQ(list->dataArray().size(), 4);
}

TEST_F(NewsListPageTest, FirstPageIsKeptOfflineAndShownWhenTheServerFails) {
    // One slide is enough to give the list a banner row, of type "top", ahead of the articles.
    server_.answer("/v2/slide", {200, envelope(json::array({{{"type", "article"},
                                                             {"con", "1"},
                                                             {"img", ""},
                                                             {"title", "幻灯"},
                                                             {"video", ""}}}))});
    server_.answer("/v2/article/list", {200, page({1, 2})});
    const auto list = open(ChannelKind::Column, "4");
    EXPECT_EQ(foundation::readString(list->dataArray().first().toMap(), "type"), "top");
    // The copy is read before the second page object is opened, so the later comparison uses what
    // the first one stored.
    const auto stored = UserDefaults::standard().arrayForKey("Offline_tiyu");
    ASSERT_TRUE(stored);
    // Three rows are the banner row plus articles 1 and 2. The slides themselves are kept under a
    // key of their own, checked next.
    EXPECT_EQ(stored->size(), 3);
    EXPECT_EQ(UserDefaults::standard().arrayForKey("Offline_tiyu_banner")->size(), 1);

    // Another page of the same channel, without the server: the copy, banner included.
    server_.answer("/v2/article/list", {500, "oops"});
    // Both requests have to fail. The new page object starts without rows of its own, so its list
    // and its banner can then come from nowhere but the stored copy.
    server_.answer("/v2/slide", {500, "oops"});
    const auto offline = open(ChannelKind::Column, "4");
    EXPECT_EQ(offline->dataArray(), *stored);
    ASSERT_TRUE(offline->bannerView());
    // The overlay must fade out after a failed load too, or it would cover the offline rows.
    EXPECT_EQ(offline->overView()->alpha(), 0);
}

TEST_F(NewsListPageTest, AFailedFirstPageKeepsTheRowsOfAChannelWithoutCopy) {
    server_.answer("/v2/article/list", {200, page({1, 2})});
    const auto list = open(ChannelKind::Column, "12");
    // The HTTP answer is a 200; the failure lies in the envelope's status. The refresh must
    // therefore not clear the rows before it has read that status.
    server_.answer("/v2/article/list", {200, envelope("服务器维护中", 0)});
    list->loadNewData();
    settle(list);
    EXPECT_EQ(ids(list->dataArray()), QStringList({"1", "2"}));
    EXPECT_EQ(toasts_.last(), "服务器维护中");
}

TEST_F(NewsListPageTest, AFailedRefreshKeepsEveryPageShownEvenWhereACopyIsStored) {
    server_.answer("/v2/article/list", {200, page({1, 2})});
    const auto list = open(ChannelKind::Column, "28");  // a channel with an offline copy
    // Loading page 2 makes the shown list longer than the copy: three rows on screen, two in the
    // store. This difference is what lets the test tell kept rows from restored ones.
    server_.answer("/v2/article/list", {200, page({3})});
    list->loadMoreData();
    settle(list);
    ASSERT_EQ(ids(list->dataArray()), QStringList({"1", "2", "3"}));

    server_.answer("/v2/article/list", {500, "down"});
    list->loadNewData();
    settle(list);
    EXPECT_EQ(ids(list->dataArray()), QStringList({"1", "2", "3"})) << "the copy holds page 1 only";
    // Still two rows: neither the second page nor the failed refresh wrote to the copy.
    EXPECT_EQ(UserDefaults::standard().arrayForKey("Offline_zimeiti")->size(), 2);
    EXPECT_EQ(list->overView()->alpha(), 0);
    // The failure path has to end the header as well. settle() waits for that but does not report
    // a timeout, so it is checked here.
    EXPECT_FALSE(list->tableView()->refreshHeader()->isRefreshing());
}

TEST_F(NewsListPageTest, ALateLoadMoreAnswerOfThePreviousChannelIsDropped) {
    server_.answer("/v2/article/list", {200, page({1, 2})});
    const auto list = open(ChannelKind::City, "8");
    // The last argument holds this answer back, so that it arrives after the channel has changed.
    server_.answer("/v2/article/list", {200, page({90, 91}), "text/html; charset=utf-8", 300});
    list->loadMoreData();  // page 2 of city 8, answered late
    // Scripted after the request for page 2 has been started and before refreshTable() sends the
    // one for city 9. Swapping these steps would remove the overlap the test is about.
    server_.answer("/v2/article/list", {200, page({5, 6})});
    list->refreshTable(ChannelKind::City, "9");
    settle(list);
    // The condition is never true, so this waits out the full 0.6, which must be longer than the
    // delay of the late answer. settle() alone might return earlier.
    waitFor([&] { return false; }, 0.6);  // the late answer arrives meanwhile
    settle(list);
    EXPECT_EQ(list->listCid(), "9");
    // A city list has one row ahead of its articles even without slides, so mid(1) skips it. A
    // late answer that was accepted would add 90 and 91 here and move the page counter on to 2.
    EXPECT_EQ(ids(list->dataArray()).mid(1), QStringList({"5", "6"}));
    EXPECT_EQ(list->page(), 1);
}

TEST_F(NewsListPageTest, AReusedVideoRowShowsAndOpensItsOwnVideos) {
    // The strips differ in length, one tile against two, so a reused cell that still holds its old
    // strip is noticed by the count alone.
    const json strip1 = json::array(
        {{{"id", "a1"}, {"catid", "12"}, {"thumb", ""}, {"title", "甲"}, {"duration", "01:00"}}});
    const json strip2 = json::array(
        {{{"id", "b1"}, {"catid", "12"}, {"thumb", ""}, {"title", "乙"}, {"duration", "02:00"}},
         {{"id", "b2"}, {"catid", "12"}, {"thumb", ""}, {"title", "丙"}, {"duration", "03:00"}}});
    json rows = json::array();
    rows.push_back({{"type", "video"}, {"id", "v1"}, {"videos", strip1}});
    // Twelve articles between the video rows, at index 1 to 12, put the second one at 13. That is
    // far enough down for the first to leave the screen and give its cell back.
    for (int i = 0; i < 12; ++i) rows.push_back(article(100 + i));
    rows.push_back({{"type", "video"}, {"id", "v2"}, {"videos", strip2}});
    server_.answer("/v2/article/list", {200, envelope(rows)});
    const auto list = open(ChannelKind::Column, "12");
    // Holding the pointer keeps the cell alive. The address comparison below thus proves reuse and
    // cannot be fooled by a new cell at a freed address.
    const auto first = std::dynamic_pointer_cast<news::VideoScrollTableViewCell>(
        list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(first);

    list->tableView()->scrollToRowAtIndexPath({0, 13}, ui::TableView::ScrollPosition::Bottom,
                                              false);
    // The scroll is not animated, and the layout is forced so that row 13 has its cell before it
    // is asked for.
    list->tableView()->layoutIfNeeded();
    const auto last = std::dynamic_pointer_cast<news::VideoScrollTableViewCell>(
        list->tableView()->cellForRowAtIndexPath({0, 13}));
    ASSERT_TRUE(last);
    EXPECT_EQ(last.get(), first.get()) << "the table reused the first video row";
    EXPECT_EQ(last->scrollVideoView->imagesArray().size(), 2);
    // Tiles count from 0, so this is b2. A handler left from the first strip, which had one tile,
    // could not find it.
    last->scrollVideoView->buttonClick(1);
    ASSERT_EQ(router_.calls.size(), 1);
    EXPECT_THAT(opened(0), StartsWith("videoPreview item "));
    EXPECT_THAT(opened(0), HasSubstr(" id=b2"));
    last->scrollVideoView->buttonClick(5);  // beyond the tiles: nothing
    EXPECT_EQ(router_.calls.size(), 1);
}

TEST_F(NewsListPageTest, TheBannerRowShowsOnlyTheCurrentCarousel) {
    const json slides = json::array(
        {{{"type", "article"}, {"con", "1"}, {"img", ""}, {"title", "一"}, {"video", ""}},
         {{"type", "live"}, {"con", "2"}, {"img", ""}, {"title", "二"}, {"video", ""}}});
    server_.answer("/v2/slide", {200, envelope(slides)});
    server_.answer("/v2/article/list", {200, page({1})});
    const auto list = open(ChannelKind::Column, "5");
    // This pointer keeps the replaced banner alive after the refresh, so the test can still ask it
    // whether it stopped rolling.
    const auto firstBanner = list->bannerView();
    ASSERT_TRUE(firstBanner);
    list->loadNewData();
    settle(list);
    // A refresh builds a new banner view. Without a different object the checks on the old one
    // would prove nothing.
    ASSERT_NE(list->bannerView(), firstBanner);
    const auto cell = std::dynamic_pointer_cast<news::TopScrollTableViewCell>(
        list->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // The bool result adds 0 or 1 per subview. A count of 2 would mean the cell took the new
    // banner without removing the old one.
    int banners = 0;
    for (const auto& child : cell->contentView()->subviews())
        banners += child->className() == "HMBannerView";
    EXPECT_EQ(banners, 1);
    EXPECT_EQ(cell->banner(), list->bannerView().get());
    // Removing the old banner from the cell is not enough: as long as someone holds it, a
    // scheduled advance would go on running unseen.
    EXPECT_FALSE(firstBanner->enableRolling());
    EXPECT_FALSE(firstBanner->isAdvanceScheduled());
}

TEST_F(NewsListPageTest, BannerSlidesAreDecodedAtTheSizeTheyAreShown) {
    QImage photo(1280, 960, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG");
    server_.answer("/img/large-slide.jpg", {200, jpeg.toStdString(), "image/jpeg"});
    // The base address ends with a slash, so the path is appended without one, while the script
    // above names it with a leading slash.
    const std::string url = server_.baseURL() + "img/large-slide.jpg";
    const json slides = json::array(
        {{{"type", "article"}, {"con", "1"}, {"img", url}, {"title", "一"}, {"video", ""}},
         {{"type", "article"}, {"con", "2"}, {"img", url}, {"title", "二"}, {"video", ""}}});
    server_.answer("/v2/slide", {200, envelope(slides)});
    server_.answer("/v2/article/list", {200, page({1})});
    const auto list = open(ChannelKind::Column, "5");
    const auto banner = list->bannerView();
    ASSERT_TRUE(banner);
    const auto slide = banner->slot(1);
    // The size of the slide on screen in device pixels, the lower limit for the decoded picture.
    const QSize pixels = ui::pixelsShown(*slide);
    // A reduced picture keeps its original size in points by way of its pixel ratio: 640 x 480
    // pixels at ratio 0.5 still measure 1280 x 960. Waiting for that size tells the photo from a
    // placeholder, and the margin of 1 allows for rounding.
    const auto arrived = [&] {
        const QSizeF points = slide->image().deviceIndependentSize();
        return std::abs(points.width() - 1280) < 1 && std::abs(points.height() - 960) < 1;
    };
    ASSERT_TRUE(waitFor(arrived)) << slide->image().width() << "x" << slide->image().height()
                                  << " @" << slide->image().devicePixelRatio();
    // The two limits belong together: fewer pixels than the file has, yet enough in both
    // directions that the view need not enlarge it.
    EXPECT_LT(slide->image().width(), 1280);
    EXPECT_GE(slide->image().width(), pixels.width());
    EXPECT_GE(slide->image().height(), pixels.height());
    EXPECT_TRUE(ui::ImageCache::shared().imageFromMemory(QString::fromStdString(url)).isNull())
        << "the full picture was never decoded";
}

TEST_F(NewsListPageTest, RowTapsOpenThePageOfTheirType) {
    // Four row types, one row each. The last has a file: address and must open nothing, so four
    // taps leave three calls.
    json rows = json::array(
        {article(1),
         {{"type", "ad"},
          {"id", "2"},
          {"url", "https://ad.example/x"},
          {"title", "广告"},
          {"thumb", ""},
          {"shareicon", ""}},
         {{"type", "live"}, {"id", "3"}, {"thumb", "http://i/3.png"}, {"title", "直播"}},
         {{"type", "url"}, {"id", "4"}, {"url", "file:///etc/passwd"}, {"title", "坏链接"}}});
    server_.answer("/v2/article/list", {200, envelope(rows)});
    const auto list = open(ChannelKind::Column, "12");
    const auto& table = *list->tableView();
    // The taps go straight to the delegate, so no row has to be on screen.
    for (int row = 0; row < 4; ++row)
        table.delegate()->didSelectRowAtIndexPath(*list->tableView(), {0, row});
    ASSERT_EQ(router_.calls.size(), 3);
    // The article pages are the news tab's own: pushed through the router.
    const auto target = [&](std::size_t index) {
        // The index counts pushed pages, which matches the order of the calls because the first
        // two openings are both pushes. A page of another class gives an empty Dict and fails the
        // comparison without a null access.
        const auto page =
            std::dynamic_pointer_cast<news::NewsDetailViewController>(router_.pages.at(index));
        return page ? page->target() : Dict();
    };
    EXPECT_EQ(opened(0), "push NewsDetailViewController");
    EXPECT_EQ(target(0).value("con"), "1");
    EXPECT_EQ(opened(1), "push NewsDetailViewController");
    // The ad is handed on as type "url", not "ad"; its page is the same class as that of an
    // article.
    EXPECT_EQ(target(1).value("type"), "url");
    EXPECT_THAT(opened(2), StartsWith("liveDetailPreview 3 "));
}

TEST_F(NewsListPageTest, GalleryRowsFetchTheGalleryWithCatidZero) {
    // The row's own catid is 33, so the "0" expected in the request cannot have been copied from
    // the row.
    server_.answer(
        "/v2/article/list",
        {200,
         envelope(json::array(
             {{{"type", "gallery"}, {"id", "77"}, {"catid", "33"}, {"gallery", json::array()}}}))});
    server_.answer("/v2/article", {200, envelope({{"gallery", json::array()}, {"title", "图集"}})});
    const auto list = open(ChannelKind::Column, "12");
    list->tableView()->delegate()->didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    // The preview opens once the gallery has been fetched, not during the tap, so the call has to
    // be waited for.
    waitFor([&] { return !router_.calls.isEmpty(); });
    ASSERT_EQ(router_.calls.size(), 1);
    EXPECT_THAT(opened(0), StartsWith("picturePreview"));
    const auto sent = server_.last("/v2/article");
    EXPECT_EQ(sent.params.find("id")->second, "77");
    EXPECT_EQ(sent.params.find("catid")->second, "0");
}

TEST_F(NewsListPageTest, TheLotteryButtonFollowsTheLatestAnnouncement) {
    server_.answer("/v2/article/list", {200, page({1})});
    // The numeric id becomes the button's tag, which later decides which lottery page opens.
    server_.answer("/v2/rock", {200, json{{"status", 1},
                                          {"zovstatus", "1"},
                                          {"data", {{"id", 7}, {"begin", 1}, {"start", "100"}}}}
                                         .dump()});
    const auto list = open(ChannelKind::Headline, "0");
    ASSERT_TRUE(list->addLuckDrawButton());
    EXPECT_EQ(list->addLuckDrawButton()->tag(), 7);
    EXPECT_EQ(*UserDefaults::standard().dictionaryForKey("ISRIZAZEZOZURIVI"),
              (Dict{{"status", "1"}}));

    server_.answer("/v2/rock", {200, json{{"status", 1},
                                          {"zovstatus", "0"},
                                          {"data", {{"id", 9}, {"begin", 1}, {"start", "200"}}}}
                                         .dump()});
    // The notification makes the page ask the server again. The button already exists by then, so
    // the test waits for its tag to change from 7 to 9.
    foundation::NotificationCenter::defaultCenter().post("addLuckDraw");
    waitFor([&] { return list->addLuckDrawButton()->tag() == 9; });
    EXPECT_EQ(list->addLuckDrawButton()->tag(), 9) << "a later lottery opens its own page";

    // Logged out: straight to the login page, without a request.
    list->gotoLuckDraw();
    EXPECT_EQ(router_.calls, QStringList{"loginPreview"});

    // A stored user turns the same tap into a login check, and checksWithServer makes the router
    // really send it, hence the scripted checkhash answer.
    UserDefaults::standard().setObject(Dict{{"id", "1"}, {"hash", "h"}}, "UserInfo");
    router_.checksWithServer = true;
    server_.answer("/v2/user/checkhash", {200, envelope(json::object())});
    list->gotoLuckDraw();
    // Three because the login page of the first tap is still in the list. The lottery must come
    // after the gate and carry 9, the id of the latest announcement.
    waitFor([&] { return router_.calls.size() == 3; });
    EXPECT_EQ(router_.calls, (QStringList{"loginPreview", "loginGate", "showShakeView 9"}));

    server_.answer("/v2/rock",
                   {200, json{{"status", 0}, {"zovstatus", "0"}, {"data", json::object()}}.dump()});
    // Called directly this time. With status 0 the button is hidden, not removed, so it can still
    // be asked for its state.
    list->addLuckDraw();
    waitFor([&] { return list->addLuckDrawButton()->isHidden(); });
    EXPECT_TRUE(list->addLuckDrawButton()->isHidden());
    EXPECT_EQ(*UserDefaults::standard().dictionaryForKey("ISRIZAZEZOZURIVI"),
              (Dict{{"status", "0"}}));
}

TEST_F(NewsListPageTest, SearchOpensOnlyForTypedText) {
    server_.answer("/v2/article/list", {200, page({1})});
    const auto list = open(ChannelKind::Headline, "0");
    ASSERT_TRUE(list->searchBar());
    list->searchBar()->setText("");
    // An empty field must not open a result page; the call list is checked before any text is
    // typed.
    list->searchBarSearchButtonClicked(*list->searchBar());
    EXPECT_TRUE(router_.calls.isEmpty());
    list->searchBarTextDidBeginEditing(*list->searchBar());
    // The search view fades in and out, so its alpha is read after time has been moved on.
    advance(1);
    EXPECT_EQ(list->searchView()->alpha(), 1);
    list->searchBar()->setText("泉水");
    list->searchBarSearchButtonClicked(*list->searchBar());
    advance(1);
    EXPECT_EQ(router_.calls, QStringList{"push SearchViewController"});
    const auto search = std::dynamic_pointer_cast<news::SearchViewController>(router_.lastPage);
    ASSERT_TRUE(search);
    // The result page has the keyword although the bar is empty by now, so the text must be read
    // before the bar is cleared.
    EXPECT_EQ(search->keyword(), "泉水");
    EXPECT_EQ(list->searchBar()->text(), "");
    EXPECT_EQ(list->searchView()->alpha(), 0);
}

}  // namespace
