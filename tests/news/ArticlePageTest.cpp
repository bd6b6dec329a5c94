// The article page and the search page against the development server: the three kinds, the
// header, body, pictures and related list of an article, the action bar logged in and out, the
// token only for the broadcaster's own pages, late answers, and the search's pages.

#include "tests/news/ArticlePageAccess.h"
#include "tests/support/ContentServer.h"
#include "tests/support/DevSettings.h"
#include "tests/support/UITest.h"
#include "tests/support/WebPageTest.h"

#include "app/AppDelegate.h"
#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "components/CatZanButton.h"
#include "components/KRVideoPlayerController.h"
#include "components/PhotoBrowerViewController.h"
#include "components/PopupPresenter.h"
#include "components/SamplePopupViewController.h"
#include "news/ContentRouting.h"
#include "news/NewsDetailViewController.h"
#include "news/NewsListCells.h"
#include "news/SearchViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Reachability.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/web/WebContext.h"
#include "user/LoginViewController.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <cmath>

using foundation::Dict;
using news::NewsDetailViewController;
using A = news::ArticlePageAccess;

namespace {

// Depth-first search that tests the root before its children, so the first match in subview order
// wins. It returns null when nothing matches, and the callers below dereference the result
// directly, so they may pass only identifiers that exist on the page.
ui::View* findById(ui::View& root, const QString& id) {
    if (root.accessibilityIdentifier() == id) return &root;
    for (const auto& child : root.subviews()) {
        if (ui::View* found = findById(*child, id)) return found;
    }
    return nullptr;
}

// --- Decisions without a page --------------------------------------------------------------------

TEST(ArticleDecisionsTest, KindsRoutesHeightsAndShares) {
    // Going by these four, a type without a kind of its own, such as "video", falls to OtherPage
    // and is not refused.
    EXPECT_EQ(news::detailKindOf("article"), news::DetailKind::Article);
    EXPECT_EQ(news::detailKindOf("breaknews"), news::DetailKind::BreakNews);
    EXPECT_EQ(news::detailKindOf("url"), news::DetailKind::Url);
    EXPECT_EQ(news::detailKindOf("video"), news::DetailKind::OtherPage);

    // The item's "id" travels on as "con" in the route's target, the key under which the detail
    // page expects what it has to open.
    const Dict article{{"type", "article"}, {"id", "7"},    {"catid", "3"},
                       {"title", "T"},      {"video", "v"}, {"url", "u"}};
    // The ad carries both a "thumb" and a "shareicon" because the two lists pick differently: the
    // related list keeps type "ad" and thumb "t", while the search turns it into type "url" with
    // "s" as its thumb.
    const Dict ad{
        {"type", "ad"}, {"url", "http://a/"}, {"title", "A"}, {"thumb", "t"}, {"shareicon", "s"}};
    // One item, the list it was tapped in and the expected route. In this table a Detail route
    // leaves `id` empty and names its object in the target, a gallery does the reverse, and a live
    // item fills both.
    struct Case {
        Dict item;
        news::ItemList list;
        news::Route::Kind kind;
        Dict target;
        QString id;
    };
    using K = news::Route::Kind;
    const auto related = news::ItemList::Related;
    const auto search = news::ItemList::Search;
    const Case cases[] = {
        {article,
         related,
         K::Detail,
         {{"type", "article"},
          {"con", "7"},
          {"catid", "3"},
          {"video", "v"},
          {"title", "T"},
          {"url", "u"}},
         ""},
        {ad,
         related,
         K::Detail,
         {{"type", "ad"}, {"con", "http://a/"}, {"title", "A"}, {"thumb", "t"}},
         ""},
        {ad,
         search,
         K::Detail,
         {{"type", "url"}, {"con", "http://a/"}, {"title", "A"}, {"thumb", "s"}},
         ""},
        {{{"type", "gallery"}, {"id", "9"}}, related, K::Gallery, {}, "9"},
        {{{"type", "gallery"}, {"id", "9"}}, search, K::Gallery, {}, "9"},
        {{{"type", "clue"}, {"id", "4"}},
         related,
         K::Detail,
         {{"type", "breaknews"}, {"con", "4"}, {"video", ""}},
         ""},
        {{{"type", "video"}}, search, K::None, {}, ""},
        {{{"type", "live"}, {"id", "5"}}, related, K::Live, {{"type", "live"}, {"id", "5"}}, "5"},
    };
    // The rows have no names of their own, so a failure prints the item as JSON to tell which one
    // it was.
    for (const auto& c : cases) {
        const auto route = news::routeForItem(c.item, c.list);
        EXPECT_EQ(route.kind, c.kind) << foundation::toJson(c.item).constData();
        EXPECT_EQ(route.target, c.target) << foundation::toJson(c.item).constData();
        EXPECT_EQ(route.id, c.id);
    }

    // Goes from the type string through rowKindFor to rowHeight, so a wrong mapping shows up here
    // as well as a wrong height.
    const auto height = [](const char* type, news::ItemList list, double width) {
        return news::rowHeight(news::rowKindFor(type), width, list);
    };
    // The list matters as much as the type: a video row is 100 high among related items but 150 in
    // the search. Picture rows grow with the width: a photo at 320 gives 180 + 75 = 255, and a top
    // row at 414 gives 232.875 + 30 = 262.875, unrounded.
    EXPECT_EQ(height("gallery", related, 375), 130);
    EXPECT_EQ(height("video", related, 375), 100);
    EXPECT_EQ(height("video", search, 375), 150);
    EXPECT_EQ(height("photo", search, 320), 320 * 9.0 / 16 + 75);
    EXPECT_EQ(height("top", search, 414), 414 * 9.0 / 16 + 30);
    EXPECT_EQ(height("live", search, 375), 100);

    // A web page shares its own address; an article its share link and picture.
    const Dict page{{"type", "url"}, {"title", "T"}, {"con", "http://p/"}, {"thumb", "t.png"}};
    // The article has a "shareurl" and a "description" that the web page lacks. That is why the
    // same button index gives different text for the two, for example "D" against the fixed client
    // line for index 1.
    const Dict story{{"type", "article"},
                     {"title", "T"},
                     {"shareurl", "http://s/"},
                     {"thumb", "t.png"},
                     {"description", "D"}};
    EXPECT_EQ(news::articleShareFor(0, page).text, "Thttp://p/");
    EXPECT_TRUE(news::articleShareFor(0, page).images.isEmpty());
    EXPECT_EQ(news::articleShareFor(1, page).text, "来自Zovelle客户端");
    EXPECT_EQ(news::articleShareFor(2, page).text, "T");
    EXPECT_EQ(news::articleShareFor(3, page).url, "http://p/");
    EXPECT_EQ(news::articleShareFor(0, story).text, "Thttp://s/");
    EXPECT_EQ(news::articleShareFor(0, story).images, QStringList{"t.png"});
    EXPECT_EQ(news::articleShareFor(1, story).text, "D");
    EXPECT_EQ(news::articleShareFor(1, story).platform, kits::ShareKit::kWeChatTimeline);
    EXPECT_EQ(news::articleShareFor(4, story).platform, 0);
    // With no thumb the picture list has to be empty, not a list holding one empty string.
    EXPECT_TRUE(news::articleShareFor(1, Dict{{"type", "article"}}).images.isEmpty());

    // Date and source are joined by two spaces, and a record without "copyfrom" still gets a
    // source, the application's own name.
    EXPECT_EQ(news::sourceLine({{"date", "5月9日"}, {"copyfrom", "本台"}}), "5月9日  本台");
    EXPECT_EQ(news::sourceLine({{"date", "5月9日"}}), "5月9日  Zovelle");
    // Splitting at the semicolons would give four pieces, two of them empty. Those are dropped, so
    // "a;;b;" leaves two pictures.
    EXPECT_EQ(news::ArticleWebContent::pictureSources("a;;b;"), (std::vector<QString>{"a", "b"}));

    // A longer title makes a taller header; a video adds the poster.
    const auto one = news::headerMetrics("短标题", false, 375);
    // Forty wide characters cannot fit one line at this width. Asking for more than twice the
    // single line's height means the title must wrap to a third line, not merely grow a little.
    const auto three = news::headerMetrics(QString(40, QChar(u'长')), false, 375);
    EXPECT_GT(three.titleHeight, 2 * one.titleHeight);
    // The body starts 10 points below the source line (21 high at h + 30), or below the poster
    // (at h + 60) of a video, however many lines the title takes.
    EXPECT_EQ(one.headerHeight, static_cast<int>(std::ceil(one.titleHeight + 30 + 21 + 10)));
    EXPECT_EQ(three.headerHeight, static_cast<int>(std::ceil(three.titleHeight + 30 + 21 + 10)));
    // The poster is 355 wide, 20 less than the screen, and three quarters of that high, 266.25.
    // For a title 24 high the header would be ceil(24 + 60 + 266.25 + 10) = 361, against 24 + 30 +
    // 21 + 10 = 85 without a video.
    EXPECT_EQ(news::headerMetrics("短标题", true, 375).headerHeight,
              static_cast<int>(std::ceil(one.titleHeight + 60 + 355 * 0.75 + 10)));
}

// --- The page against the development server -----------------------------------------------------

const QString kPassword = QStringLiteral("zovelle123");

// Fixture for the page tests. It keeps one outer stack and the page opened last. Several tests go
// on reading `page_` after the stack has let the page go, which works because the fixture holds
// its own reference.
class ArticlePageTest : public testing_support::WebPageTest {
  protected:
    void SetUp() override {
        // The base has to run first, since `delegate_` is read below. The class state is static
        // and would otherwise carry over from the test before.
        WebPageTest::SetUp();
        NewsDetailViewController::resetClassState();
        // The application's own outer stack, which the pages open theirs on through the router.
        stack_ = delegate_->navigationController();
        // An empty controller forms the bottom of the stack, so a page above it can be popped.
        // Stack sizes in the tests include it: 2 means one open page, 3 means a second one on top.
        stack_->pushViewController(std::make_shared<ui::ViewController>(), false);
        show(stack_);
    }

    void TearDown() override {
        WebPageTest::TearDown();
        // The share kit is shared by the whole process, so its recorded calls and state are reset
        // here; other tests assert that no share was made.
        kits::ShareKit::shared().reset();
    }

    void releasePages() override {
        // The stack and the fixture hold separate references to the page, so both have to go
        // before it can be destroyed.
        stack_.reset();
        page_.reset();
    }

    // Logs the sample user in through the server, as the login page would.
    void logIn() {
        // Talks to the server directly, not through the application's client, so the login adds
        // nothing to the pending count that the tests wait on. Tests call it before opening a
        // page, so the page finds the user already stored.
        httplib::Client client("127.0.0.1", port_);
        const auto answer =
            client.Post("/v2/user/login",
                        httplib::Params{{"phone", "13800000001"}, {"password", "zovelle123"}});
        // The result tests false when no connection was made, so it is checked before the status
        // is read. A fatal assertion leaves only this helper, which is why callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(answer && answer->status == 200);
        const auto json = nlohmann::json::parse(answer->body);
        const QString hash = QString::fromStdString(json["hash"].get<std::string>());
        // Only the hash comes from the server's answer; the other fields are fixed here. Writing
        // the record under this key is what makes the application count as logged in, and removing
        // it logs the user out again.
        foundation::UserDefaults::standard().setObject(
            Dict{{"id", "1"}, {"hash", hash}, {"nickname", "泉城小李"}}, common::kUserInfoKey);
    }

    void clearFaults() { ASSERT_TRUE(httplib::Client("127.0.0.1", port_).Delete("/dev/fault")); }

    // `count` > 0 limits the fault to so many answers.
    void setFault(const std::string& path, const std::string& fault, int count = 0) {
        httplib::Client client("127.0.0.1", port_);
        nlohmann::json body{{"path", path}, {"fault", fault}};
        // With 0 the field is left out of the request altogether, so no limit is sent with the
        // fault.
        if (count > 0) body["count"] = count;
        const auto answer = client.Post("/dev/fault", body.dump(), "application/json");
        ASSERT_TRUE(answer && answer->status == 200);
    }

    void open(const Dict& target) {
        // Replaces the fixture's previous page. Nothing here waits for the network: the caller
        // chooses what to wait for, because a refused article never gets as far as a loaded body.
        page_ = std::make_shared<NewsDetailViewController>(target);
        stack_->pushViewController(page_, false);
        advance(0.5);
    }

    // Opens an article and waits until its body is laid out and the related list has come.
    void openArticle(const QString& id = "1001") {
        // The title given here differs on purpose from the one the server sends, so a test can
        // tell from the title whether the page shows the target or the loaded record.
        open({{"type", "article"}, {"con", id}, {"catid", "0"}, {"title", "列表里的标题"}});
        // Two waits are needed: the body's load and the requests end independently of each other,
        // and either may be last. The final advance lets the animations that follow them run out.
        ASSERT_TRUE(waitFor([&] { return A::isFirst(*page_); }, 20))
            << "the body never finished loading";
        ASSERT_TRUE(waitFor([&] { return foundation::HttpClient::pendingCount() == 0; }));
        advance(0.6);
    }

    bool idle() {
        // True as soon as no request is pending, so it also succeeds at once when none has been
        // sent yet. Give the page time to send its request before calling it.
        return waitFor([] { return foundation::HttpClient::pendingCount() == 0; });
    }

    // The document rectangle of the body's picture `index`.
    QRectF pictureRect(int index) {
        // getBoundingClientRect measures from the visible top, so the scroll position is added to
        // get a place in the document: a picture 50 below the top edge of a document scrolled by
        // 300 lies at 350. The numbers travel as a JSON string because script results come back as
        // text.
        const QString json = A::webView(*page_)->evaluateJavaScript(
            QStringLiteral(
                "(function(){var r = "
                "document.getElementsByTagName('img')[%1].getBoundingClientRect();"
                " return JSON.stringify([r.left, r.top + window.scrollY, r.width, r.height]);})()")
                .arg(index));
        // An answer that is no array parses to an empty one, and each missing value reads as 0, so
        // a failed lookup gives a rectangle of zeros and no crash. The picture test checks the
        // height for that reason.
        const auto values = QJsonDocument::fromJson(json.toUtf8()).array();
        return {values.at(0).toDouble(), values.at(1).toDouble(), values.at(2).toDouble(),
                values.at(3).toDouble()};
    }

    std::shared_ptr<components::PhotoBrowerViewController> presentedBrowser() {
        // Null both when nothing is presented and when something other than the photo browser is,
        // so the tests can also use it to show that no picture was opened.
        return std::dynamic_pointer_cast<components::PhotoBrowerViewController>(
            page_->presentedViewController());
    }

    std::shared_ptr<app::KKNavigationController> stack_;
    std::shared_ptr<NewsDetailViewController> page_;
};

TEST_F(ArticlePageTest, AnArticleShowsItsHeaderBodyPicturesRelatedListAndFullBar) {
    ASSERT_NO_FATAL_FAILURE(openArticle());
    const Dict& data = A::record(*page_);
    EXPECT_EQ(data.value("title"),
              "济南今年新增口袋公园三十处");  // the article's own data replaced the target
    // "con" was in the target but is not in the server's record. Its absence shows that the record
    // replaces the target and is not merged into it.
    EXPECT_FALSE(data.contains("con"));
    EXPECT_EQ(A::titleLabel(*page_)->text(), "济南今年新增口袋公园三十处");
    EXPECT_EQ(A::detailLabel(*page_)->text(), "3小时前  本台记者");
    const auto& scrollView = A::webView(*page_)->scrollView();
    // The header sits in the room made by the top inset, above the content's zero line, so its
    // parts have negative positions. With a header of 85 the inset is 85 and the title starts at
    // 20 - 85 = -65.
    EXPECT_EQ(scrollView->contentInset().top, A::headerHeight(*page_));
    EXPECT_EQ(A::titleLabel(*page_)->frame().y(), 20 - A::headerHeight(*page_));
    EXPECT_EQ(A::overView(*page_)->alpha(), 0);

    // The four pictures of the body, in order; the body keeps no empty paragraphs.
    ASSERT_EQ(A::imagesArray(*page_).size(), 4);
    EXPECT_TRUE(foundation::readString(A::imagesArray(*page_)[2].toMap(), "img")
                    .endsWith("/img/gallery3.png"));
    // Script results are text, so a search that finds nothing gives the string "-1".
    EXPECT_EQ(
        A::webView(*page_)->evaluateJavaScript("document.body.innerHTML.indexOf('<p><br></p>')"),
        "-1");

    // Two related items in a table that does not scroll, right under the body.
    ASSERT_TRUE(A::tableView(*page_));
    EXPECT_EQ(A::dataArray(*page_).size(), 2);
    EXPECT_FALSE(A::tableView(*page_)->isScrollEnabled());
    EXPECT_EQ(A::tableView(*page_)->superview(), scrollView.get());
    // Expected height of the rows, 130 for a gallery and 100 for anything else in this list. A
    // gallery and an article make 230, hence a table 270 high and a content that ends 260 below
    // `body`.
    double rows = 0;
    for (const QVariant& item : A::dataArray(*page_))
        rows += foundation::readString(item.toMap(), "type") == "gallery" ? 130 : 100;
    // The table's frame begins 17 above the point from which the content height is counted, so
    // that amount is added back here.
    const double body = A::tableView(*page_)->frame().y() + 17;
    EXPECT_EQ(A::tableView(*page_)->frame().height(), rows + 40);
    EXPECT_NEAR(scrollView->contentSize().height(), body + rows + 30, 1);
    // The news tab's rows: a gallery in its own, the rest as articles.
    for (int i = 0; i < A::dataArray(*page_).size(); ++i) {
        // Cells are asked for by index and compared with the item at the same index, so a swapped
        // order fails too. The class name settles a gallery; the other rows are checked label by
        // label.
        const Dict item = A::dataArray(*page_)[i].toMap();
        const auto cell = A::tableView(*page_)->cellForRowAtIndexPath({0, i});
        ASSERT_TRUE(cell) << i;
        if (foundation::readString(item, "type") == "gallery") {
            EXPECT_EQ(cell->className(), "PhotosTableViewCell");
            continue;
        }
        const auto row = std::dynamic_pointer_cast<news::NewsListTableViewCell>(cell);
        ASSERT_TRUE(row) << cell->className().toStdString();
        EXPECT_EQ(row->title->text(), foundation::readString(item, "title"));
        EXPECT_EQ(row->column->text(), foundation::readString(item, "catname"));
        EXPECT_TRUE(row->tipsLabel->isHidden());
    }

    // The full bar with the record's counts.
    ASSERT_TRUE(A::bottomView(*page_));
    // The bar takes the lowest 50 points of the 375 by 667 screen.
    EXPECT_EQ(A::bottomView(*page_)->frame(), QRectF(0, 667 - 50, 375, 50));
    EXPECT_EQ(A::actionBar(*page_)->commentNum()->text(), "16");
    EXPECT_EQ(A::actionBar(*page_)->likeNum()->text(), "128");
    EXPECT_EQ(A::actionBar(*page_)->shareButton()->frame().x(), 375 - 55);
    testing_support::keepScreenshot(window_->renderImage(2.0), "article-top-375");
    // The largest offset is the content's height less the visible height. The wait that follows
    // has a condition that stays false, so it simply lets the event loop run for its full time
    // before the picture is taken.
    scrollView->setContentOffset(
        QPointF(0, scrollView->contentSize().height() - scrollView->bounds().height()));
    (void)waitFor([] { return false; }, 0.5);
    advance(1);  // the row pictures fade in
    testing_support::keepScreenshot(window_->renderImage(2.0), "article-bottom-375");
}

// A page over an article lets the article's web content go once the article has slid out of
// sight; it keeps drawing its last picture, holding no more than that picture compressed, and
// comes back where the reader left it (the scroll position at the related list, liked and
// favourited) as soon as it is on top again, without the page seeing a load of its own.
TEST_F(ArticlePageTest, ACoveredArticleLetsItsWebContentGoAndComesBackWhereItWasLeft) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(openArticle());
    // `page_` is about to point at the covering page, so the article is kept under a name of its
    // own, along with the objects whose identity is checked later.
    const auto first = page_;
    const auto webView = A::webView(*first);
    const auto& scrollView = webView->scrollView();
    const auto bar = A::actionBar(*first);
    // Both states are set before the article is covered. They differ from the record it was loaded
    // with, so a page that came back with its first state would be noticed.
    testing_support::EventGenerator::tap(*bar->likeButton());
    ASSERT_TRUE(idle());
    testing_support::EventGenerator::tap(*bar->favouriteButton());
    ASSERT_TRUE(idle());
    advance(0.5);
    ASSERT_TRUE(bar->likeButton()->isZan());
    ASSERT_EQ(bar->favButtonStatus(), 1);
    // Down to the related list, as a reader does to open the next article: the document stands
    // at its end, or where the scroll view says.
    const double offset = std::round(A::tableView(*first)->frame().y() - 300);
    // The offset was rounded to a whole number, so that the position the script reports can be
    // compared as text.
    scrollView->setContentOffset(QPointF(0, offset));
    // The scroll view also holds the related list and can go further than the document itself. The
    // engine stops at its own end: with 900 as the document's furthest position, an offset of 1000
    // is expected to read 900 there.
    const QString engineAt = QString::number(std::min(
        offset, webView->evaluateJavaScript("document.documentElement.scrollHeight - innerHeight")
                    .toDouble()));
    ASSERT_GT(engineAt.toDouble(), 0);
    ASSERT_TRUE(waitFor([&] { return webView->evaluateJavaScript("window.scrollY") == engineAt; }))
        << webView->evaluateJavaScript("window.scrollY").toStdString() << " " << offset;
    const QSizeF contentSize = scrollView->contentSize();
    // Size of the uncompressed picture while the page is live, the measure for the kept picture
    // further down.
    const qint64 livePicture = webView->snapshot().sizeInBytes();
    ASSERT_GT(livePicture, 0);

    // The related article slides in over the live page; once the article is out of sight, its
    // web content goes and its picture stays.
    const Dict related = A::dataArray(*first).at(0).toMap();
    // The fixture now refers to the covering article, while `first` keeps the covered one
    // reachable.
    page_ = std::make_shared<NewsDetailViewController>(
        Dict{{"type", "article"},
             {"con", foundation::readString(related, "id")},
             {"catid", "0"},
             {"title", "列表里的标题"}});
    // Animated, unlike in open(), because the point is the time during the slide: the content must
    // still be there right after the push and 0.1 later, and be gone after a further 0.5.
    stack_->pushViewController(page_, true);
    EXPECT_FALSE(webView->isPageReleased());
    advance(0.1);
    EXPECT_FALSE(webView->isPageReleased());
    advance(0.5);
    EXPECT_TRUE(webView->isPageReleased());
    EXPECT_FALSE(webView->snapshot().isNull());
    // A released page answers scripts with an empty string. The scroll view belongs to the
    // application's side and keeps its offset, which is what the page is put back to later.
    EXPECT_EQ(webView->evaluateJavaScript("window.scrollY"), "");
    EXPECT_EQ(scrollView->contentOffset().y(), offset);
    // Waited for, since the kept picture may shrink only some time after the release. The limit is
    // a quarter of the live size, so 4 MB would have to fall below 1 MB.
    EXPECT_TRUE(waitFor([&] { return webView->pictureBytes() < livePicture / 4; }))
        << webView->pictureBytes() << " bytes of pictures kept";
    // The covering page finishes its own loading first, so its requests do not mix with the
    // restoring that is checked next.
    ASSERT_TRUE(waitFor([&] { return A::isFirst(*page_); }, 20));
    ASSERT_TRUE(idle());

    // On top again: it loads once more, drawing its picture meanwhile, and stands where the
    // reader left it.
    stack_->popViewControllerAnimated(false);
    // Checked straight after the pop, with no time in between: the content is already being loaded
    // again while a picture is still there to draw.
    EXPECT_FALSE(webView->isPageReleased());
    EXPECT_TRUE(webView->isRestoring());
    EXPECT_FALSE(webView->snapshot().isNull());
    ASSERT_TRUE(waitFor([&] { return !webView->isRestoring(); }, 20));
    advance(0.5);
    EXPECT_EQ(stack_->topViewController(), first);
    // The engine's position and the scroll view's are separate values and are checked one by one,
    // as the first may be smaller than the second.
    EXPECT_EQ(webView->evaluateJavaScript("window.scrollY"), engineAt);
    EXPECT_EQ(scrollView->contentOffset().y(), offset);
    EXPECT_EQ(scrollView->contentSize(), contentSize);
    EXPECT_EQ(scrollView->contentInset().top, A::headerHeight(*first));
    // The restoring load must not be taken for a followed link, since that would strip the header,
    // the inset and the related list, as the test on followed links shows.
    EXPECT_FALSE(A::isFollowingLinks(*first));
    EXPECT_EQ(A::tableView(*first)->superview(), scrollView.get());
    EXPECT_EQ(A::titleLabel(*first)->superview(), scrollView.get());
    ASSERT_EQ(A::imagesArray(*first).size(), 4);
    // Compares the pointers: the bar is the same object as before, not a new one filled from the
    // record.
    EXPECT_EQ(A::actionBar(*first), bar);
    EXPECT_TRUE(bar->likeButton()->isZan());
    EXPECT_EQ(bar->record().value("liked"), "1");
    EXPECT_EQ(bar->favButtonStatus(), 1);
    EXPECT_EQ(bar->record().value("favorited"), "1");
    // The document answers taps and scripts again.
    EXPECT_EQ(webView->evaluateJavaScript("document.getElementsByTagName('img').length"), "4");
    // The covering page is no longer on the stack, so the fixture goes back to the page that is.
    page_ = first;
}

// The same article on the narrow and the wide screen: everything follows the screen's width.
class ArticlePageSizeTest : public ArticlePageTest, public ::testing::WithParamInterface<QSizeF> {
  protected:
    // The test's parameter replaces the base fixture's screen, so the window and the page are laid
    // out at that size.
    QSizeF screenSize() const override { return GetParam(); }
};

TEST_P(ArticlePageSizeTest, HeaderRelatedListAndBarFollowTheScreenWidth) {
    const double W = GetParam().width();
    const double H = GetParam().height();
    ASSERT_NO_FATAL_FAILURE(openArticle());
    EXPECT_EQ(A::titleLabel(*page_)->frame().width(), W - 30);
    // The web view starts at 20 and ends at H - 44, so its last 6 points lie under the bar, which
    // begins at H - 50.
    EXPECT_EQ(A::webView(*page_)->frame(), QRectF(0, 20, W, H - 64));
    ASSERT_TRUE(A::tableView(*page_));
    EXPECT_EQ(A::tableView(*page_)->frame().width(), W);
    EXPECT_EQ(A::bottomView(*page_)->frame(), QRectF(0, H - 50, W, 50));
    // A quarter of the width left after 245 fixed points. At 320 the gap is 18.75, which puts
    // favourite at 73.75, like at 201.25 and share at 265; at 414 it is 42.25, giving 97.25,
    // 271.75 and 359.
    const double gap = (W - 245) / 4;
    EXPECT_DOUBLE_EQ(A::actionBar(*page_)->favouriteButton()->frame().x(), 55 + gap);
    EXPECT_DOUBLE_EQ(A::actionBar(*page_)->likeButton()->frame().x(), 145 + 3 * gap);
    EXPECT_DOUBLE_EQ(A::actionBar(*page_)->shareButton()->frame().x(), W - 55);
    const QString size = QString::number(W);
    testing_support::keepScreenshot(window_->renderImage(2.0), "article-top-" + size);
    const auto& scrollView = A::webView(*page_)->scrollView();
    scrollView->setContentOffset(
        QPointF(0, scrollView->contentSize().height() - scrollView->bounds().height()));
    (void)waitFor([] { return false; }, 0.5);
    advance(1);  // the row pictures fade in
    testing_support::keepScreenshot(window_->renderImage(2.0), "article-bottom-" + size);
}

// A tip-off with a two-line title and a video article: the source line and the poster end above
// the body, and the related list starts below the body's last line, on every screen.
class ArticleHeaderSizeTest : public ArticlePageSizeTest {};

TEST_P(ArticleHeaderSizeTest, TheHeaderEndsAboveTheBodyWhateverTheTitlesLines) {
    // Used in the screenshots' names, so that the pictures of the different screens do not
    // overwrite one another.
    const QString size = QString::number(GetParam().width());
    // The body's first and last line of text, in the scroll view's content.
    const auto textLines = [&] {
        // Reads `page_` when called, not when defined, so the same lambda serves the tip-off first
        // and the video article later. The scroll position is added so that the values compare
        // directly with frames in the scroll view's content.
        const QString json = A::webView(*page_)->evaluateJavaScript(QStringLiteral(
            "(function(){var p = document.getElementsByTagName('p'), a = p[0], b = p[p.length - "
            "1]; return JSON.stringify([a.getBoundingClientRect().top + window.scrollY, "
            "b.getBoundingClientRect().bottom + window.scrollY]);})()"));
        const auto values = QJsonDocument::fromJson(json.toUtf8()).array();
        return std::pair{values.at(0).toDouble(), values.at(1).toDouble()};
    };

    open({{"type", "breaknews"}, {"con", "1008"}, {"video", ""}});
    ASSERT_TRUE(waitFor([&] { return A::isFirst(*page_); }, 20));
    advance(0.6);
    const auto& title = A::titleLabel(*page_);
    EXPECT_EQ(title->text(), "网友爆料：经十路一处井盖松动");
    EXPECT_EQ(A::detailLabel(*page_)->text(), "1小时前  网友爆料");
    // The expectation is worked out from the title on display, so it holds however many lines that
    // title takes at the tested width.
    EXPECT_EQ(A::headerHeight(*page_),
              news::headerMetrics(title->text(), false, GetParam().width()).headerHeight);
    // The source line ends above the body's first line.
    EXPECT_LT(A::detailLabel(*page_)->frame().bottom(), 0);
    EXPECT_LE(A::detailLabel(*page_)->frame().bottom(), textLines().first);
    // The web content is drawn from a snapshot, so one must exist before the screenshot is taken.
    ASSERT_TRUE(waitFor([&] { return !A::webView(*page_)->snapshot().isNull(); }, 10));
    (void)waitFor([] { return false; }, 0.5);  // the body's first picture
    advance(1);
    testing_support::keepScreenshot(window_->renderImage(2.0), "tipoff-" + size);
    // The first page is popped so that the video article opens from the same bare stack.
    stack_->popViewControllerAnimated(false);
    advance(0.5);

    ASSERT_NO_FATAL_FAILURE(openArticle("1002"));
    ASSERT_TRUE(A::videoImageView(*page_));
    EXPECT_LT(A::videoImageView(*page_)->frame().bottom(), 0);
    ASSERT_TRUE(A::tableView(*page_));
    // The related list starts below the body's last line.
    EXPECT_GE(A::tableView(*page_)->frame().y(), textLines().second);
    testing_support::keepScreenshot(window_->renderImage(2.0), "article-video-" + size);
}

// The empty subclass exists so that this test can have its own list of screens, here with 375 by
// 667 included.
INSTANTIATE_TEST_SUITE_P(Screens, ArticleHeaderSizeTest,
                         ::testing::Values(QSizeF(320, 568), QSizeF(375, 667), QSizeF(414, 736)),
                         [](const auto& info) {
                             // googletest allows only letters, digits and underscores in these
                             // names, so the width is cut to a whole number: 320.0 becomes "W320".
                             return "W" + std::to_string(static_cast<int>(info.param.width()));
                         });

// The middle width is left out because the plain article test above already checks the layout at
// 375.
INSTANTIATE_TEST_SUITE_P(Screens, ArticlePageSizeTest,
                         ::testing::Values(QSizeF(320, 568), QSizeF(414, 736)),
                         [](const auto& info) {
                             return "W" + std::to_string(static_cast<int>(info.param.width()));
                         });

TEST_F(ArticlePageTest, APictureTapOpensThePhotoBrowserAtThePictureTapped) {
    ASSERT_NO_FATAL_FAILURE(openArticle());
    // The third picture, wherever it lies in the document.
    const QRectF third = pictureRect(2);
    // Guards against a lookup that failed or a picture not yet laid out; the centre of an empty
    // rectangle would prove nothing.
    ASSERT_GT(third.height(), 10);
    // Calls the handler directly with a point in the document, which tests the choice of the
    // picture apart from the gesture. The tap further down goes the whole way.
    A::handleSingleTap(*page_, third.center());
    auto browser = presentedBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->currentPage(), 2);
    EXPECT_EQ(browser->photoArray().size(), 4);
    EXPECT_FALSE(browser->isList());
    EXPECT_TRUE(A::isShowPhoto(*page_));
    // Dismissed first, or the next look at the presented browser could find this one again.
    page_->dismissViewController(false);
    advance(0.5);

    // A finger on the first picture, through the page's recognizer.
    const auto& scrollView = A::webView(*page_)->scrollView();
    const QRectF first = pictureRect(0);
    // Puts the first picture 100 points below the top edge, in view and clear of the bar, so that
    // a finger can reach it.
    scrollView->setContentOffset(QPointF(0, first.y() - 100));
    (void)waitFor([] { return false; }, 0.3);
    // The event generator taps in the window, so the document's point is converted out of the
    // scroll view's content after the scrolling is done.
    const QPointF onScreen = scrollView->convertPointTo(first.center(), nullptr);
    testing_support::EventGenerator::tap(onScreen);
    advance(0.5);
    browser = presentedBrowser();
    ASSERT_TRUE(browser) << "tap at " << onScreen.x() << "," << onScreen.y();
    EXPECT_EQ(browser->currentPage(), 0);
    page_->dismissViewController(false);
    advance(0.5);

    // Text is not a picture.
    A::handleSingleTap(*page_, QPointF(40, 10));
    EXPECT_FALSE(presentedBrowser());
}

TEST_F(ArticlePageTest, LikeAndFavouriteFollowTheServerAndShowTheRecordAgainWhenRefused) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(openArticle());
    const auto like = A::actionBar(*page_)->likeButton();
    testing_support::EventGenerator::tap(*like);
    EXPECT_FALSE(like->isUserInteractionEnabled());  // no second request while one runs
    ASSERT_TRUE(idle());
    advance(0.1);
    // The bar's own record is checked as well as the look, because the next tap decides from it
    // whether to like or unlike.
    EXPECT_EQ(A::actionBar(*page_)->record().value("liked"), "1");
    EXPECT_TRUE(like->isZan());
    EXPECT_EQ(A::actionBar(*page_)->likeNum()->text(), "129");
    EXPECT_EQ(A::actionBar(*page_)->likeNum()->textColor(), QColor(255, 150, 0));
    EXPECT_TRUE(like->isUserInteractionEnabled());

    // A refused unlike: the server's message, and the record's state again.
    setFault("article/like", "500");
    testing_support::EventGenerator::tap(*like);
    ASSERT_TRUE(idle());
    advance(0.1);
    EXPECT_EQ(A::actionBar(*page_)->record().value("liked"), "1");
    EXPECT_TRUE(like->isZan());
    EXPECT_EQ(A::actionBar(*page_)->likeNum()->text(), "129");

    // Favourite, then a failed unfavourite that leaves the favourited look.
    testing_support::EventGenerator::tap(*A::actionBar(*page_)->favouriteButton());
    ASSERT_TRUE(idle());
    advance(0.5);
    EXPECT_EQ(A::actionBar(*page_)->record().value("favorited"), "1");
    EXPECT_TRUE(toasts_.contains("收藏成功"));
    EXPECT_EQ(A::actionBar(*page_)->favButtonStatus(), 1);
    // Like and favourite are separate addresses on the server, so each needs a fault of its own.
    setFault("favorite", "500");
    testing_support::EventGenerator::tap(*A::actionBar(*page_)->favouriteButton());
    ASSERT_TRUE(idle());
    advance(0.5);
    EXPECT_EQ(A::actionBar(*page_)->record().value("favorited"), "1");
    EXPECT_EQ(A::actionBar(*page_)->favButtonStatus(), 1);
    EXPECT_EQ(A::actionBar(*page_)->favouriteButton()->imageForState(ui::Control::Normal),
              ui::namedImage("zov_bt_fav2_2"));

    // The article opened again starts liked and favourited, as the server keeps it.
    ASSERT_NO_FATAL_FAILURE(clearFaults());
    // openArticle builds a new page object, so the liked and favourited state can come only from
    // the server's record, not from what the old page remembered.
    stack_->popViewControllerAnimated(false);
    advance(0.5);
    ASSERT_NO_FATAL_FAILURE(openArticle());
    EXPECT_EQ(A::actionBar(*page_)->record().value("liked"), "1");
    EXPECT_TRUE(A::actionBar(*page_)->likeButton()->isZan());
    EXPECT_EQ(A::actionBar(*page_)->likeNum()->textColor(), QColor(255, 150, 0));
    EXPECT_EQ(A::actionBar(*page_)->favButtonStatus(), 1);
    EXPECT_EQ(A::actionBar(*page_)->favouriteButton()->imageForState(ui::Control::Normal),
              ui::namedImage("zov_bt_fav2_2"));
}

TEST_F(ArticlePageTest, LoggedOutTheBarsActionsOpenTheLoginPage) {
    ASSERT_NO_FATAL_FAILURE(openArticle());
    const auto like = A::actionBar(*page_)->likeButton();
    testing_support::EventGenerator::tap(*like);
    ASSERT_TRUE(idle());
    advance(0.6);
    // The look must not change in advance: the heart stays empty and the count at 128 while the
    // user is asked to log in.
    EXPECT_FALSE(like->isZan());
    EXPECT_EQ(A::actionBar(*page_)->likeNum()->text(), "128");
    const auto login = page_->presentedViewController();
    ASSERT_TRUE(login);
    // The login page comes inside a navigation controller of its own, so that is the class
    // presented here.
    EXPECT_EQ(login->className(), "KKNavigationController");
    page_->dismissViewController(false);
    advance(0.5);

    // The other two actions are found by identifier. Each round dismisses the login page, or the
    // next one would pass on the leftover.
    for (const char* id : {"article.favourite", "article.comments"}) {
        testing_support::EventGenerator::tap(*findById(*page_->view(), id));
        ASSERT_TRUE(idle());
        advance(0.6);
        EXPECT_TRUE(page_->presentedViewController()) << id;
        EXPECT_EQ(A::actionBar(*page_)->record().value("favorited"), "0");
        page_->dismissViewController(false);
        advance(0.5);
    }
    EXPECT_EQ(stack_->viewControllers().size(), 2u);  // no comment page
}

TEST_F(ArticlePageTest, CommentsOpenLoggedInAndTheCountFollowsANewComment) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(openArticle());
    testing_support::EventGenerator::tap(*findById(*page_->view(), "article.comments"));
    ASSERT_TRUE(idle());
    advance(0.6);
    // The empty root, the article and the comment page.
    ASSERT_EQ(stack_->viewControllers().size(), 3u);
    EXPECT_EQ(stack_->viewControllers().back()->className(), "CommListViewController");
    // The name ends in the article's type and the new count travels as a string. The comment page
    // is still on top, so this also shows that a covered article keeps listening.
    foundation::NotificationCenter::defaultCenter().post("ChangeComments_article",
                                                         QStringLiteral("17"));
    EXPECT_EQ(A::actionBar(*page_)->commentNum()->text(), "17");
}

TEST_F(ArticlePageTest, ShareOpensTheCardAndSharesTheArticlesLink) {
    ASSERT_NO_FATAL_FAILURE(openArticle());
    testing_support::EventGenerator::tap(*A::actionBar(*page_)->shareButton());
    advance(0.5);
    // While the card is up, both the bar and the page's tap recognizer are off, so a tap meant for
    // the card cannot start another action or open a picture. Both have to come back once the
    // share is over.
    EXPECT_FALSE(A::bottomView(*page_)->isUserInteractionEnabled());
    EXPECT_FALSE(A::singleTap(*page_)->isEnabled());
    testing_support::keepScreenshot(window_->renderImage(2.0), "article-share-375");
    // The outcome has to be set before the button is pressed, as the share that follows reports
    // it.
    kits::ShareKit::shared().setShareOutcome(kits::ShareKit::ShareState::Success);
    // Calls the card's button callback directly with the chosen platform. The button passed along
    // is a throwaway, made just to fill the argument.
    A::actionBar(*page_)->ButtonClick(components::SamplePopupViewController::kSinaWeibo,
                                      *std::make_shared<ui::Button>());
    advance(0.5);
    ASSERT_FALSE(kits::ShareKit::shared().calls().empty());
    EXPECT_TRUE(A::bottomView(*page_)->isUserInteractionEnabled());
    EXPECT_TRUE(A::singleTap(*page_)->isEnabled());
    EXPECT_TRUE(toasts_.contains("分享成功"));
}

// A tap beside the share card closes it, also over the related list, which takes no tap
// meanwhile; with no card up a row is the row's.
TEST_F(ArticlePageTest, ATapBesideTheShareCardClosesItAndLeavesTheRowsAlone) {
    ASSERT_NO_FATAL_FAILURE(openArticle("1010"));
    ASSERT_TRUE(A::tableView(*page_));
    // Bound by reference, so later conversions use the table on the page and not a copy.
    const auto& table = *A::tableView(*page_);
    const QRectF firstRow = table.rectForRowAtIndexPath({0, 0});
    // Rows are measured in the table's coordinates and taps happen in the window's, hence the
    // conversion. An x of 20 stays to the left of the card.
    const QPointF overRow =
        table.convertPointTo(QPointF(20, firstRow.center().y()), nullptr);  // left of the card
    // Two places outside the card: one high on the screen over the article, one over a row that
    // would otherwise open a page.
    for (const QPointF beside : {QPointF(20, 100), overRow}) {
        testing_support::EventGenerator::tap(*A::actionBar(*page_)->shareButton());
        advance(0.5);
        ASSERT_TRUE(components::PopupPresenter::presentedPopup(*page_));
        testing_support::EventGenerator::tap(beside);
        advance(0.5);
        EXPECT_FALSE(components::PopupPresenter::presentedPopup(*page_)) << beside.y();
        EXPECT_EQ(stack_->viewControllers().size(), 2u) << "no row opened";
    }
    // Closing the card this way must not count as a share.
    EXPECT_TRUE(kits::ShareKit::shared().calls().empty());
    // The same point once more without a card. That a page opens now shows the point really lies
    // on a row, so the earlier taps were held back and did not just miss.
    testing_support::EventGenerator::tap(overRow);
    advance(0.6);
    EXPECT_EQ(stack_->viewControllers().size(), 3u) << "with no card up the row takes its tap";
}

TEST_F(ArticlePageTest, ATipOffAndAWebPageOpenInTheirKinds) {
    open({{"type", "breaknews"}, {"con", "1008"}, {"video", ""}});
    ASSERT_TRUE(waitFor([&] { return A::isFirst(*page_); }, 20));
    EXPECT_EQ(A::record(*page_).value("type"), "breaknews");
    EXPECT_EQ(A::titleLabel(*page_)->text(), "网友爆料：经十路一处井盖松动");
    // A tip-off gets neither a related list nor a like button, and with the shorter bar the share
    // button sits at 315, not at 320 as on an article.
    EXPECT_FALSE(A::tableView(*page_));
    EXPECT_FALSE(A::actionBar(*page_)->likeButton());
    EXPECT_EQ(A::actionBar(*page_)->shareButton()->frame().x(), 375 - 60);
    EXPECT_EQ(A::imagesArray(*page_).size(), 1);
    testing_support::keepScreenshot(window_->renderImage(2.0), "tipoff-375");
    stack_->popViewControllerAnimated(false);
    advance(0.5);

    // Own pages get the token ("__id" empty while logged out), others load as they are.
    ASSERT_NO_FATAL_FAILURE(logIn());
    open({{"type", "url"}, {"con", own("/web/notice.html")}, {"title", "防汛知识问答"}});
    // A view that has not begun to load is not loading either, so the address must be set too
    // before the load counts as finished.
    ASSERT_TRUE(waitFor(
        [&] { return !A::webView(*page_)->isLoading() && !A::webView(*page_)->url().isEmpty(); },
        20));
    QUrlQuery query(A::webView(*page_)->url());
    EXPECT_FALSE(query.queryItemValue("__id").isEmpty());
    EXPECT_EQ(query.queryItemValue("_platform"), "ios");
    // The token never reaches the web engine's files (a disk cache keys entries by address).
    const QByteArray token = query.queryItemValue("__id", QUrl::FullyEncoded).toUtf8();
    // Looks through the whole web data folder, hidden files and subfolders included, and compares
    // raw bytes, so no knowledge of the engine's file formats is needed. A file that cannot be
    // opened is passed over.
    const auto tokenOnDisk = [&] {
        QDirIterator files(foundation::Paths::dataDir() + "/web", QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(token)) return true;
        }
        return false;
    };
    // The wait is meant to run out: the engine gets three seconds in which to write something
    // before the absence counts.
    EXPECT_FALSE(waitFor(tokenOnDisk, 3)) << "the web identity token was written to disk";
    EXPECT_FALSE(A::titleLabel(*page_));  // no header for "url"
    EXPECT_EQ(A::actionBar(*page_)->shareButton()->frame().x(), 375 - 60);
    // The agent the engine reported, with the application's words: what the page sends.
    EXPECT_TRUE(
        foundation::UserDefaults::standard().stringForKey("UserAgent").endsWith(" vemrazov/ios"));
    EXPECT_EQ(foundation::UserDefaults::standard().stringForKey("UserAgent"),
              A::webView(*page_)->userAgent());
    stack_->popViewControllerAnimated(false);
    advance(0.5);

    open({{"type", "url"}, {"con", foreign("/web/notice.html")}, {"title", "别人的页面"}});
    ASSERT_TRUE(waitFor(
        [&] { return !A::webView(*page_)->isLoading() && !A::webView(*page_)->url().isEmpty(); },
        20));
    // Still logged in here, yet the other host's address is loaded without any query, not even the
    // platform.
    EXPECT_FALSE(A::webView(*page_)->url().hasQuery());

    // Addresses that are not web pages load nothing.
    EXPECT_EQ(NewsDetailViewController::pageAddress("javascript:alert(1)"), "");
    EXPECT_EQ(NewsDetailViewController::pageAddress("file:///etc/passwd"), "");
    // The broadcaster's address inside another site's query must not make that page one of its
    // own; the address comes back unchanged.
    EXPECT_EQ(NewsDetailViewController::pageAddress(foreign("/a?u=127.0.0.1")),
              foreign("/a?u=127.0.0.1"));
    // From here on nobody is logged in. An existing query is kept and extended with "&", and the
    // identity key stays present with no value.
    foundation::UserDefaults::standard().removeObjectForKey(common::kUserInfoKey);
    EXPECT_EQ(NewsDetailViewController::pageAddress(own("/a?b=1")),
              own("/a?b=1&__id=&_platform=ios"));
}

// A refused article shows the server's text, a reply that is no JSON an empty toast; the bar
// comes either way, over the target.
TEST_F(ArticlePageTest, ARefusedArticleShowsTheServersTextOrAnEmptyToastAndKeepsItsBar) {
    // The first case needs no fault, as the server itself refuses the unknown id. The expected
    // toasts are the complete list: a list with one empty string means a toast without text, which
    // differs from no toast.
    const struct {
        const char* name;
        QString id;
        std::string fault;
        QStringList toasts;
    } cases[] = {
        {"no such article", "999999", "", {"文章不存在"}},
        {"no JSON", "1001", "notjson", {""}},
    };
    for (const auto& c : cases) {
        // The loop shares one server, so a fault from an earlier round has to be lifted before the
        // next one is set.
        clearFaults();
        if (!c.fault.empty()) setFault("article", c.fault);
        toasts_.clear();
        open({{"type", "article"}, {"con", c.id}, {"catid", "0"}, {"title", "列表里的标题"}});
        // Waits for the requests and not for a loaded body, which never comes in these cases.
        ASSERT_TRUE(idle()) << c.name;
        advance(0.5);
        EXPECT_EQ(toasts_, c.toasts) << c.name;
        EXPECT_TRUE(A::bottomView(*page_)) << c.name;
        // The target must survive the failure, because the bar that still appears works on it.
        EXPECT_EQ(A::record(*page_).value("title"), "列表里的标题") << c.name;
        stack_->popViewControllerAnimated(false);
        advance(0.5);
    }
}

TEST_F(ArticlePageTest, ALateAnswerForAClosedPageChangesNothing) {
    // Slows the answer so that the request is still out when the page is popped. `page_` keeps the
    // object alive, so its state can be read afterwards.
    setFault("article", "slow:800");
    open({{"type", "article"}, {"con", "1001"}, {"catid", "0"}, {"title", "列表里的标题"}});
    stack_->popViewControllerAnimated(false);
    advance(0.5);
    ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 10));
    advance(0.5);
    EXPECT_EQ(A::record(*page_).value("title"), "列表里的标题");
    // A refused article still gets its bar, so a missing one here shows that the late answer was
    // ignored and not handled as a failure.
    EXPECT_FALSE(A::bottomView(*page_));
    EXPECT_TRUE(toasts_.isEmpty());
}

TEST_F(ArticlePageTest, FollowingALinkTurnsTheArticleIntoAPlainPage) {
    ASSERT_NO_FATAL_FAILURE(openArticle());
    const auto& scrollView = A::webView(*page_)->scrollView();
    (void)A::webView(*page_)->evaluateJavaScript("document.getElementById('own-link').click()");
    ASSERT_TRUE(waitFor(
        [&] {
            // Compares the path only, since an address of the broadcaster's own site may carry a
            // query added for the token.
            return A::webView(*page_)->url().path() == "/web/notice.html" &&
                   !A::webView(*page_)->isLoading();
        },
        20));
    advance(0.5);
    // From now on the page acts as a plain browser. The header's title and the related table still
    // exist but hang in no view, and the inset that made room for the header is gone.
    EXPECT_TRUE(A::isFollowingLinks(*page_));
    EXPECT_EQ(scrollView->contentInset().top, 0);
    EXPECT_FALSE(A::tableView(*page_)->superview());
    EXPECT_FALSE(A::titleLabel(*page_)->superview());
    EXPECT_FALSE(A::singleTap(*page_)->isEnabled());
}

// The body's link to another site: followed, it carries no token, and the stranger's page may
// not call the application; the same page on the broadcaster's own site may.
TEST_F(ArticlePageTest, AFollowedLinkToAnotherSiteGetsNoTokenAndNoBridge) {
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(openArticle());
    const auto web = A::webView(*page_);
    const auto loaded = [&](const QString& host) {
        return waitFor(
            [&] {
                return web->url().path() == "/web/parks.html" && web->url().host() == host &&
                       !web->isLoading();
            },
            20);
    };
    // The number of visits before the click, so that the last entry afterwards is known to belong
    // to it.
    const auto from = server_->pageVisits().size();
    (void)web->evaluateJavaScript("document.getElementById('foreign-link').click()");
    ASSERT_TRUE(loaded("127.0.0.2")) << web->url().toString().toStdString();
    const auto visits = server_->pageVisits();
    ASSERT_GT(visits.size(), from);
    // The server's own record of the request, which shows what was really sent whatever address
    // the web view reports.
    const auto& visit = visits.back();
    EXPECT_TRUE(visit.foreign);
    EXPECT_EQ(visit.path, "/web/parks.html");
    EXPECT_FALSE(visit.hasToken);
    EXPECT_EQ(visit.platform, "");

    // Presses the page's login button and then gives its script time to reach the application.
    // Waiting is needed for the negative check too, or it would pass before anything could happen.
    const auto tapLogin = [&] {
        (void)web->evaluateJavaScript("document.getElementById('login').click()");
        (void)waitFor([] { return false; }, 0.5);
        advance(0.5);
    };
    tapLogin();
    EXPECT_FALSE(page_->presentedViewController());

    (void)web->evaluateJavaScript("location.href = '" + own("/web/parks.html") + "'");
    ASSERT_TRUE(loaded("127.0.0.1"));
    tapLogin();
    // The same page and the same button now open the login, so the silence before came from the
    // host and not from a button that does nothing.
    ASSERT_TRUE(page_->presentedViewController());
    page_->dismissViewController(false);
    advance(0.5);
}

TEST_F(ArticlePageTest, AVideoArticleShowsItsPosterAndPlaysInIt) {
    ASSERT_NO_FATAL_FAILURE(openArticle("1002"));
    ASSERT_TRUE(A::videoImageView(*page_));
    // The poster lies in the scroll view like the rest of the header, so it moves with the body.
    EXPECT_EQ(A::videoImageView(*page_)->superview(), A::webView(*page_)->scrollView().get());
    EXPECT_EQ(A::headerHeight(*page_),
              static_cast<int>(
                  news::headerMetrics(A::titleLabel(*page_)->text(), true, 375).headerHeight));
    A::playVideo(*page_);
    advance(0.5);
    ASSERT_TRUE(A::videoController(*page_));
    // The player's view goes into the poster, so it scrolls along with it, and the play button
    // fades out meanwhile.
    EXPECT_EQ(A::videoController(*page_)->view()->superview(), A::videoImageView(*page_).get());
    EXPECT_EQ(A::playButton(*page_)->alpha(), 0);

    // Offline: a toast and no play.
    foundation::Reachability::setOverride(foundation::Reachability::Status::NotReachable);
    // Stopped first, so that the second playVideo is a new start and not a call on a running
    // player.
    A::videoController(*page_)->stop();
    A::playVideo(*page_);
    // The override applies to the whole process and is lifted right after the call, so nothing
    // later runs offline.
    foundation::Reachability::setOverride(std::nullopt);
    EXPECT_TRUE(toasts_.contains("无法播放，请检测网络"));
}

// --- Search --------------------------------------------------------------------------------------

class SearchPageTest : public ArticlePageTest {
  protected:
    static constexpr qsizetype kPage = 10;  // results of one page
    // Opens a new results page and waits for its first page of answers. The first advance gives it
    // time to send the request, since idle() is satisfied when none is pending; the second lets
    // the list and the empty picture settle.
    void search(const QString& keyword) {
        search_ = std::make_shared<news::SearchViewController>(keyword);
        stack_->pushViewController(search_, false);
        advance(0.5);
        ASSERT_TRUE(idle());
        advance(0.5);
    }
    std::shared_ptr<news::SearchViewController> search_;
};

TEST_F(SearchPageTest, ResultsComePageByPageAndAnEmptyResultShowsThePicture) {
    ASSERT_NO_FATAL_FAILURE(search("济南"));
    EXPECT_EQ(search_->dataArray().size(), kPage);
    EXPECT_EQ(search_->tipsView()->alpha(), 0);
    EXPECT_FALSE(stack_->isNavigationBarHidden());
    testing_support::keepScreenshot(window_->renderImage(2.0), "search-375");
    // Further pages until an empty one ends the list.
    for (int asked = 0; asked < 20 && !search_->isAtEnd(); ++asked) {
        const auto before = search_->dataArray().size();
        search_->loadMoreData();
        ASSERT_TRUE(idle());
        // An answer must either add rows or end the list; one that did neither would mean a page
        // was lost.
        EXPECT_TRUE(search_->isAtEnd() || search_->dataArray().size() > before);
    }
    EXPECT_TRUE(search_->isAtEnd());
    EXPECT_GT(search_->page(), 1);
    // The empty page that ends the list is not counted. With 25 results the pages bring 10, 10 and
    // 5, page() stays at 3, and 25 lies above 20 and not above 30.
    EXPECT_GT(search_->dataArray().size(), kPage * (search_->page() - 1));
    EXPECT_LE(search_->dataArray().size(), kPage * search_->page());

    // A tap on an article row opens its page on the search's stack.
    const auto first = foundation::readString(search_->dataArray()[0].toMap(), "type");
    // Calls the delegate directly, so the result does not depend on where the row is on the
    // screen.
    search_->tableView()->delegate()->didSelectRowAtIndexPath(*search_->tableView(), {0, 0});
    advance(0.5);
    // The first hit may be of another type with another page, so the class is checked for an
    // article alone.
    if (first == "article") {
        EXPECT_EQ(stack_->viewControllers().back()->className(), "NewsDetailViewController");
    }
    // Clears the first search and what it opened, so the second starts from the bare root.
    stack_->popToRootViewControllerAnimated(false);
    advance(0.5);

    ASSERT_NO_FATAL_FAILURE(search("没有这样的词"));
    EXPECT_TRUE(search_->dataArray().isEmpty());
    EXPECT_EQ(search_->tipsView()->alpha(), 1);
    testing_support::keepScreenshot(window_->renderImage(2.0), "search-empty-375");
}

TEST_F(SearchPageTest, AnOlderPagesAnswerIsNotAddedToANewerFirstPage) {
    ASSERT_NO_FATAL_FAILURE(search("济南"));
    ASSERT_EQ(search_->dataArray().size(), kPage);
    // Set after the first page has come, so that both requests below are slow and overlap.
    setFault("article/search", "slow:600");
    search_->loadMoreData();  // page 2, slow
    advance(0.1);
    search_->loadNewData();  // a newer first page, slow as well
    ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 10));
    advance(0.5);
    // Had page 2 been added to the new first page, there would be more than 10 rows and the page
    // number would have moved on.
    EXPECT_EQ(search_->dataArray().size(), kPage);
    EXPECT_EQ(search_->page(), 1);
}

TEST_F(SearchPageTest, AnOlderFirstPageNeverReplacesTheNewerList) {
    ASSERT_NO_FATAL_FAILURE(search("济南"));
    // A pull whose first page is slow, then another pull answered at once.
    setFault("article/search", "slow:1500", 1);
    search_->loadNewData();
    (void)waitFor([] { return false; }, 0.3);  // the slow request has reached the server
    search_->loadNewData();
    // One request left means that the newer pull has been answered while the slow one is still
    // out.
    ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 1; }, 10));
    advance(0.1);
    search_->loadMoreData();
    // Waits on the number of rows, as the slow request is still pending and waiting for none would
    // let it arrive too early for this check.
    ASSERT_TRUE(waitFor([&] { return search_->dataArray().size() > kPage; }, 10));
    const auto grown = search_->dataArray().size();
    // The older first page arrives last and changes nothing.
    ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }, 10));
    advance(0.5);
    // If the late first page had replaced the list, it would be back to 10 rows and page 1.
    EXPECT_EQ(search_->dataArray().size(), grown);
    EXPECT_EQ(search_->page(), 2);
}

}  // namespace
