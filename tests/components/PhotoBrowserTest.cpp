/*
 * Drives the photo browser, its action bar, the share card and the like button with simulated
 * touches, and checks the views, the requests and the stored login that result. The fixture writes
 * one local photo, stores a login and answers the login check; gallery() then builds a record and
 * open() puts a browser for it on a navigation stack. The two detail-mode tests build their
 * browser from images instead and present it over a plain page. Taps start animations and
 * requests, so a test calls advance() or waitForRequests() before checking the settled state, and
 * checks made earlier are about the state in between.
 */
#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "app/KKNavigationController.h"
#include "common/AppConfig.h"
#include "common/Toast.h"
#include "components/CatZanButton.h"
#include "components/PhotoBrowerCell.h"
#include "components/PhotoBrowerViewController.h"
#include "components/PopupPresenter.h"
#include "components/SamplePopupViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <set>

using namespace foundation;
using components::CatZanButton;
using components::PhotoBrowerViewController;
using components::PopupPresenter;
using components::SamplePopupViewController;
using kits::ShareKit;
using testing_support::EventGenerator;
using testing_support::ScriptedServer;

namespace {

// The page size in points that the expected frames and offsets are worked out from: page 2 starts
// at x = 2 x 375 = 750.
constexpr double W = 375;
constexpr double H = 667;

// Colours are compared by their "#rrggbb" names, which leave out alpha: orange is the count's
// colour when liked, white when not.
const QString kOrange = QColor(255, 150, 0).name();
const QString kWhite = QColor(Qt::white).name();

// A set drops the order in which pages were loaded. The test that cares about that order compares
// showingArray() itself.
std::set<int> showing(const PhotoBrowerViewController& browser) {
    return {browser.showingArray().begin(), browser.showingArray().end()};
}

// The page view that shows photo `index`, if any.
components::PhotoBrowerCell* cellFor(const PhotoBrowerViewController& browser, int index) {
    // Page views are reused, so the index alone is not enough: a hidden one that still carries
    // this index must not be taken for the page on screen.
    for (const auto& cell : browser.photoCellArray()) {
        if (!cell->isHidden() && cell->index() == index) return cell.get();
    }
    return nullptr;
}

// The share card's button with a tag (every plain view has tag 0 as well).
ui::Button* cardButton(ui::ViewController& card, int tag) {
    // Looks at direct subviews and returns the first match. The cast passes over labels and other
    // plain views, which would otherwise match a search for tag 0.
    for (const auto& view : card.view()->subviews()) {
        auto* button = dynamic_cast<ui::Button*>(view.get());
        if (button && button->tag() == tag) return button;
    }
    return nullptr;
}

class PhotoBrowserTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        // The like, favourite and comment tests count on the login being checked with the server
        // first, which is why a good answer for checkhash is scripted below.
        router_.checksWithServer = true;
        ShareKit::shared().reset();
        // "h1" is the hash that the first like or favourite request of a test is expected to send.
        UserDefaults::standard().setObject(Dict{{"id", "1"}, {"hash", "h1"}}, "UserInfo");
        // Collects the object of each "IsGesture" notification in order. The share test reads "0"
        // when the card opens and "1" when it closes.
        NotificationCenter::defaultCenter().addObserver(
            token_, "IsGesture",
            [this](const Notification& n) { gestures_ << n.object.toString(); });
        server_.answer("/v2/user/checkhash", {200, R"({"status":1,"data":{"id":"1"}})"});

        // The photo has exactly the page's size, so at zoom 1 it fills the page and the double-tap
        // offsets can be worked out from 375 x 667 alone.
        QImage picture(W, H, QImage::Format_RGB32);
        picture.fill(QColor(40, 90, 140));
        photoPath_ = dataDir_.filePath("photo.png");
        // If the picture can't be written, this fatal failure in SetUp() makes GoogleTest skip the
        // test body, so no test runs with a missing photo.
        ASSERT_TRUE(picture.save(photoPath_));
    }

    void TearDown() override {
        // Some tests never open a browser, so browser_ may be null here. A card left open by a
        // test that failed midway is closed before the base class tears down the window.
        if (browser_) PopupPresenter::dismissPopup(*browser_, false);
        ShareKit::shared().reset();
        ScriptedPageTest::TearDown();
    }

    // Builds an unliked, unfavourited record with `photos` entries that share one picture file and
    // differ in their captions, which count from 1. Values in `extra` replace the defaults under
    // the same key, so gallery(0, {{"gallery", list}}) gives a record with the caller's own list.
    Dict gallery(int photos, const Dict& extra = {}) const {
        QVariantList list;
        for (int i = 0; i < photos; ++i)
            list << Dict{{"img", photoPath_}, {"text", QString("第 %1 张").arg(i + 1)}};
        Dict record{{"id", "1003"},
                    {"catid", "0"},
                    {"type", "gallery"},
                    {"title", "图集：泉城春色"},
                    {"url", "u"},
                    {"liked", "0"},
                    {"favorited", "0"},
                    {"likenum", "57"},
                    {"commentnum", "4"},
                    {"description", "春天的泉城"},
                    {"shareurl", "http://s/1003"},
                    {"thumb", "http://t/1.png"},
                    {"gallery", list}};
        // Runs after the defaults are in place, because insert() overwrites the value of a key
        // that is already there.
        for (auto it = extra.begin(); it != extra.end(); ++it) record.insert(it.key(), it.value());
        return record;
    }

    // Pushes a browser in "list" mode onto a stack over a plain page.
    std::shared_ptr<PhotoBrowerViewController> open(const Dict& record, int page = 0) {
        // Calling open() again replaces browser_ and stack_. A test that still needs an earlier
        // browser must hold the returned pointer.
        browser_ =
            PhotoBrowerViewController::createWithData(record, record.value("title").toString());
        // The page is set before the browser is shown, so the first layout already builds its page
        // views around it.
        browser_->setCurrentPage(page);
        stack_ =
            std::make_shared<app::KKNavigationController>(std::make_shared<ui::ViewController>());
        show(stack_);
        stack_->pushViewController(browser_, false);
        // Lays the page out at once, so callers can check page views and labels without advancing
        // the clock.
        window_->layoutIfNeeded();
        return browser_;
    }

    // Drags 240 of the page's 375 points to the left, more than half a page, then gives the scroll
    // time to come to rest.
    void swipeToNextPage() {
        EventGenerator::swipe(QPointF(300, 300), QPointF(60, 300), 0.2, 8);
        advance(1);
    }

    // The taps are 0.1 s apart, close enough to count as one double tap. The 0.5 s afterwards let
    // the zoom finish before offsets are read.
    void doubleTap(const QPointF& point) {
        EventGenerator::tap(point);
        advance(0.1);
        EventGenerator::tap(point);
        advance(0.5);
    }

    void waitForRequests() {
        // A timeout fails the test but leaves just this helper: ASSERT_TRUE returns from the
        // function it stands in, and the calling test goes on.
        ASSERT_TRUE(waitFor([] { return HttpClient::pendingCount() == 0; }));
        // The answers are in by now; this lets the animations they started run on before the views
        // are checked.
        advance(0.5);
    }

    testing_support::RecordingRouter router_{/*pushPages=*/true};
    std::shared_ptr<PhotoBrowerViewController> browser_;
    std::shared_ptr<app::KKNavigationController> stack_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    QString photoPath_;
    QStringList gestures_;
};

// Four page views are enough for 50 photos: at most three are showing at a time, the current page
// and its two neighbours.
TEST_F(PhotoBrowserTest, PagingThroughFiftyPhotosReusesFourPages) {
    const auto browser = open(gallery(50));
    EXPECT_EQ(browser->photoCellArray().size(), 4u);
    EXPECT_EQ(showing(*browser), (std::set<int>{0, 1}));
    EXPECT_EQ(browser->titleLabel()->text(), "1");
    EXPECT_EQ(browser->countLabel()->text(), "/50");
    EXPECT_EQ(browser->descriptionInfor()->text(), "第 1 张");
    // The content is 50 pages wide and 667 - 70 = 597 points high, although each page view below
    // keeps the full height of 667.
    EXPECT_EQ(browser->scrollView()->contentSize(), QSizeF(50 * W, H - 70));

    // Uses ASSERT for the page and the set of showing pages, so the run stops at the first wrong
    // page instead of repeating the failure for the pages after it.
    for (int page = 1; page < 50; ++page) {
        swipeToNextPage();
        ASSERT_EQ(browser->currentPage(), page);
        // The ends have one neighbour less: page 1 expects {0, 1, 2}, page 49 expects {48, 49}.
        std::set<int> expected{page - 1, page};
        if (page + 1 < 50) expected.insert(page + 1);
        ASSERT_EQ(showing(*browser), expected) << "page " << page;
        ASSERT_NE(cellFor(*browser, page), nullptr);
        EXPECT_EQ(cellFor(*browser, page)->frame(), QRectF(page * W, 0, W, H));
    }
    EXPECT_EQ(browser->photoCellArray().size(), 4u);
    EXPECT_EQ(browser->titleLabel()->text(), "50");
    EXPECT_EQ(browser->descriptionInfor()->text(), "第 50 张");
    // Past the last photo the pages stay put.
    swipeToNextPage();
    EXPECT_EQ(browser->currentPage(), 49);
}

TEST_F(PhotoBrowserTest, StartingPageLoadsItsNeighboursFirstAndSmallListsMakeFewerPages) {
    const auto browser = open(gallery(5), 3);
    // Compared as a vector because the order matters here: neighbours 2 and 4 come first, the
    // starting page 3 last. The label counts from 1 and so reads "4".
    EXPECT_EQ(browser->showingArray(), (std::vector<int>{2, 4, 3}));
    EXPECT_EQ(browser->titleLabel()->text(), "4");
    EXPECT_EQ(browser->countLabel()->text(), "/5");
    EXPECT_EQ(browser->scrollView()->contentOffset(), QPointF(3 * W, 0));

    // Each call opens a new browser, so fewer photos than four give fewer page views, down to none
    // for an empty list. `browser` still holds the one with five photos, while browser_ below is
    // the empty one.
    EXPECT_EQ(open(gallery(1))->photoCellArray().size(), 1u);
    EXPECT_EQ(open(gallery(0))->photoCellArray().size(), 0u);
    EXPECT_EQ(browser_->descriptionInfor()->text(), "");
}

TEST_F(PhotoBrowserTest, PhotosFromTheDiskCacheArriveLaterAndTheNextPagesAreReadAhead) {
    // Photos downloaded before, in the disk cache only (as after a restart).
    ui::ImageCache& cache = ui::ImageCache::shared();
    QVariantList photos;
    QStringList urls;
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    for (int i = 0; i < 8; ++i) {
        urls << QString("http://pictures.example/gallery/%1.png").arg(i);
        cache.storeImage(picture, urls.last());
        photos << Dict{{"img", urls.last()}, {"text", QString::number(i)}};
    }
    // storeImage() has also left the pictures in memory. Dropping those copies makes the browser
    // fetch them from disk, which is what the test is about.
    cache.clearMemory();
    // gallery(0) gives an empty list, which `extra` replaces with the eight cached photos.
    const auto browser = open(gallery(0, Dict{{"gallery", photos}}), 3);
    EXPECT_TRUE(cellFor(*browser, 3)->imgView()->image().isNull())
        << "not read while the page lays out";
    ASSERT_TRUE(waitFor([&] { return !cellFor(*browser, 3)->imgView()->image().isNull(); }));
    // Pages 2 to 4 have page views; 1 and 5 are read into memory ahead of the user.
    ASSERT_TRUE(waitFor([&] {
        return !cache.imageFromMemory(urls[1]).isNull() && !cache.imageFromMemory(urls[5]).isNull();
    }));
    // Reading ahead stops two pages from the current one: from page 3 it covers 1 to 5, so 0 and 6
    // must still be missing. This is checked after 1 and 5 have arrived, when the read-ahead has
    // had its chance to go too far.
    EXPECT_TRUE(cache.imageFromMemory(urls[0]).isNull());
    EXPECT_TRUE(cache.imageFromMemory(urls[6]).isNull());

    swipeToNextPage();
    ASSERT_EQ(browser->currentPage(), 4);
    // The window moves along with the page: from page 4 it reaches 4 + 2 = 6.
    ASSERT_TRUE(waitFor([&] { return !cache.imageFromMemory(urls[6]).isNull(); }));
    EXPECT_TRUE(server_.received().empty()) << "nothing is downloaded";
    // The cache is shared by the whole process, so the pictures are taken out of memory again for
    // the tests that follow.
    cache.clearMemory();
}

TEST_F(PhotoBrowserTest, DoubleTapZoomsOnThePointAndBackSingleTapFadesTheOverlays) {
    const auto browser = open(gallery(3));
    auto* cell = cellFor(*browser, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->backgroundView()->isHidden());  // a local photo is there at once

    doubleTap(QPointF(100, 300));
    EXPECT_DOUBLE_EQ(cell->scrollView()->zoomScale(), 2);
    // The tapped point stays under the finger's centre: 100 x 2 - 375 / 2, 300 x 2 - 667 / 2.
    EXPECT_EQ(cell->scrollView()->contentOffset(), QPointF(12.5, 266.5));
    EXPECT_EQ(browser->titleView()->alpha(), 1);  // a double tap is no single tap

    // The same gesture on a zoomed photo goes back to zoom 1 and offset zero, wherever the tap
    // lands.
    doubleTap(QPointF(100, 300));
    EXPECT_DOUBLE_EQ(cell->scrollView()->zoomScale(), 1);
    EXPECT_EQ(cell->scrollView()->contentOffset(), QPointF(0, 0));

    EventGenerator::tap(QPointF(200, 300));
    // One second covers both the wait for a possible second tap and the fade that follows it.
    advance(1);
    EXPECT_EQ(browser->titleView()->alpha(), 0);
    EXPECT_EQ(browser->bottomView()->alpha(), 0);
    EventGenerator::tap(QPointF(200, 300));
    advance(1);
    EXPECT_EQ(browser->titleView()->alpha(), 1);
    EXPECT_EQ(browser->bottomView()->alpha(), 1);
}

TEST_F(PhotoBrowserTest, DetailModeShowsOnlyTheCounterAndClosesOnATap) {
    auto base = std::make_shared<ui::ViewController>();
    show(base);
    // Here the entries are images, not records with a path, which is why setPhotoIsData(true) has
    // to be set before the browser is presented.
    QVariantList images{QVariant::fromValue(QImage(photoPath_)),
                        QVariant::fromValue(QImage(photoPath_))};
    browser_ = PhotoBrowerViewController::createWithPhotos(images);
    browser_->setCurrentPage(1);
    browser_->setPhotoIsData(true);
    base->presentViewController(browser_, false);
    window_->layoutIfNeeded();
    EXPECT_TRUE(browser_->titleView()->isHidden());
    EXPECT_TRUE(browser_->bottomView()->isHidden());
    // Without the title and bottom views the counter sits near the lower right corner, at x = 375
    // - 120 = 255 and y = 667 - 90 = 577.
    EXPECT_EQ(browser_->titleLabel()->frame(), QRectF(W - 120, H - 90, 80, 30));
    EXPECT_EQ(browser_->titleLabel()->text(), "2");
    EXPECT_EQ(browser_->countLabel()->text(), "/2");
    EXPECT_FALSE(cellFor(*browser_, 1)->imgView()->image().isNull());

    // No source frames were set in this test, so there is no picture to zoom back into and the tap
    // just closes the browser.
    EventGenerator::tap(QPointF(200, 300));
    advance(1);
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

// Opened from pictures on another page, the browser zooms the tapped one out of its frame over
// a darkening screen, and a tap zooms it back in before the browser goes.
TEST_F(PhotoBrowserTest, DetailModeZoomsOutOfTheTappedPictureAndBackIn) {
    auto base = std::make_shared<ui::ViewController>();
    show(base);
    QImage landscape(400, 300, QImage::Format_RGB32);
    landscape.fill(QColor(200, 80, 40));
    // The tiles are 4:3 like the 400 x 300 picture, so the zoom changes the size but not the
    // proportions.
    const std::vector<QRectF> tiles{QRectF(60, 200, 120, 90), QRectF(190, 200, 120, 90)};
    // The picture fitted to the page's width: 375 x 281.25, centred at y = (667 - 281.25) / 2 =
    // 192.875. W is a double, so nothing is cut off in the division.
    const QRectF fitted(0, (H - W * 3 / 4) / 2, W, W * 3 / 4);
    // Gives the frame as drawn at this moment of an animation, rebuilt from the presented centre
    // and size. frame() holds the end value already and would hide the movement.
    const auto drawnFrame = [](const ui::View& view) {
        const auto shown = ui::Animation::presented(view);
        QRectF frame(QPointF(), shown.bounds.size());
        frame.moveCenter(shown.center);
        return frame;
    };
    browser_ = PhotoBrowerViewController::createWithPhotos(
        {QVariant::fromValue(landscape), QVariant::fromValue(landscape)});
    // The page picks the tile: with page 1 the zoom must start from tiles[1], not from the first
    // one.
    browser_->setCurrentPage(1);
    browser_->setPhotoIsData(true);
    browser_->setSourceFrames(tiles);
    base->presentViewController(browser_, false);
    window_->layoutIfNeeded();

    // Kept in a local because the browser lets go of its zoom view when the zoom ends, and the
    // view is checked once more after that.
    const auto zoomView = browser_->zoomView();
    ASSERT_NE(zoomView, nullptr);
    EXPECT_EQ(drawnFrame(*zoomView), tiles[1]);
    // While the zoom view stands in for the photo, the real pages stay hidden so that the picture
    // isn't drawn twice. The background starts fully transparent and is black at the end.
    EXPECT_TRUE(browser_->scrollView()->isHidden());
    EXPECT_EQ(ui::Animation::presented(*browser_->view()).backgroundColor.alpha(), 0);
    // After 0.15 s the zoom must still be under way, so the width lies between 120 and 375. After
    // 0.45 s in all it must be over.
    advance(0.15);
    const QRectF halfway = drawnFrame(*zoomView);
    EXPECT_GT(halfway.width(), tiles[1].width());
    EXPECT_LT(halfway.width(), fitted.width());
    advance(0.3);
    EXPECT_EQ(browser_->zoomView(), nullptr);
    EXPECT_EQ(zoomView->superview(), nullptr);
    EXPECT_FALSE(browser_->scrollView()->isHidden());
    EXPECT_EQ(browser_->view()->backgroundColor(), QColor(Qt::black));
    EXPECT_EQ(zoomView->frame(), fitted);

    EventGenerator::tap(QPointF(200, 300));
    // The single tap acts once no second tap has come.
    for (int step = 0; step < 20 && !browser_->zoomView(); ++step) advance(0.05);
    ASSERT_NE(browser_->zoomView(), nullptr);
    // frame() is the animation's end value, so it names the tile as soon as the zoom back begins.
    // The browser stays presented until the zoom is over.
    EXPECT_EQ(browser_->zoomView()->frame(), tiles[1]);
    EXPECT_EQ(base->presentedViewController(), browser_);
    advance(1);
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

TEST_F(PhotoBrowserTest, LikeThenUnlikeFollowTheServersCount) {
    const auto browser = open(gallery(3));
    // The new count is a number here and a string in the second answer below; the label must show
    // both alike.
    server_.answer("/v2/article/like", {200, R"({"status":1,"hash":"h2","data":58})"});
    EventGenerator::tap(*browser->actionBar()->likeButton());
    waitForRequests();
    auto sent = server_.last("/v2/article/like");
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.rawQuery, "hash=h1");
    EXPECT_EQ(sent.params.find("id")->second, "1003");
    EXPECT_EQ(sent.params.find("catid")->second, "0");
    EXPECT_EQ(sent.params.find("type")->second, "gallery");
    EXPECT_EQ(browser->actionBar()->record().value("liked"), "1");
    EXPECT_TRUE(browser->actionBar()->likeButton()->isZan());
    EXPECT_EQ(browser->actionBar()->likeNum()->text(), "58");
    EXPECT_EQ(browser->actionBar()->likeNum()->textColor().name(), kOrange);
    // Each successful answer brings a new hash that replaces the stored one. The unlike below must
    // therefore send "h2", not "h1".
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey("UserInfo")->value("hash"), "h2");

    server_.answer("/v2/article/like", {200, R"({"status":1,"hash":"h3","data":"57"})"});
    EventGenerator::tap(*browser->actionBar()->likeButton());
    waitForRequests();
    sent = server_.last("/v2/article/like");
    // Liking and unliking share one path and differ in the method: PUT to like, DELETE to take it
    // back.
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.params.find("hash")->second, "h2");
    EXPECT_EQ(browser->actionBar()->record().value("liked"), "0");
    EXPECT_FALSE(browser->actionBar()->likeButton()->isZan());
    EXPECT_EQ(browser->actionBar()->likeNum()->text(), "57");
    EXPECT_EQ(browser->actionBar()->likeNum()->textColor().name(), kWhite);
}

TEST_F(PhotoBrowserTest, ALikeTheServerDidNotTakeShowsTheRecordAgain) {
    // One failed like or unlike: `liked` is the record's state before the tap, the two answers are
    // what the server says, and the last three fields are what must be seen afterwards.
    struct Case {
        const char* name;
        const char* liked;
        ScriptedServer::Answer checkhash;
        ScriptedServer::Answer like;
        bool likeSent;
        QStringList toasts;
        bool loginShown;
    };
    const ScriptedServer::Answer loggedIn{200, R"({"status":1,"data":{}})"};
    const ScriptedServer::Answer refused{200, R"({"status":0,"data":"操作太频繁"})"};
    // A refusal shows the server's own text, while a 500 shows nothing. In the logged-out row the
    // login check fails, so the like is never sent and its scripted answer goes unused.
    const Case cases[] = {
        {"refused like", "0", loggedIn, refused, true, {"操作太频繁"}, false},
        {"refused unlike", "1", loggedIn, refused, true, {"操作太频繁"}, false},
        {"lost like", "0", loggedIn, {500, "oops"}, true, {}, false},
        {"lost unlike", "1", loggedIn, {500, "oops"}, true, {}, false},
        {"logged out",
         "0",
         {200, R"({"status":0,"data":"用户hash不匹配"})"},
         loggedIn,
         false,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts_.clear();
        // The server keeps requests from the earlier cases, so the search for a like must start
        // after those already received.
        const auto before = server_.received().size();
        server_.answer("/v2/user/checkhash", c.checkhash);
        server_.answer("/v2/article/like", c.like);
        // A fresh browser for each case, so the look and record left by the case before can't
        // count as this one's result.
        const auto browser = open(gallery(2, {{"liked", c.liked}}));
        const bool liked = QString(c.liked) == "1";
        EventGenerator::tap(*browser->actionBar()->likeButton());
        // Checked before any waiting: the button flips at the tap, and the failed answer has to
        // flip it back.
        EXPECT_EQ(browser->actionBar()->likeButton()->isZan(),
                  !liked);  // the tap's own look, until the answer
        waitForRequests();
        // One local list supplies both iterators, so they are sure to belong to the same
        // container.
        const auto received = server_.received();
        const bool sent = std::any_of(received.begin() + static_cast<long>(before), received.end(),
                                      [](const auto& r) { return r.path == "/v2/article/like"; });
        EXPECT_EQ(sent, c.likeSent);
        EXPECT_EQ(browser->actionBar()->likeButton()->isZan(), liked);
        EXPECT_EQ(browser->actionBar()->likeNum()->textColor().name(), liked ? kOrange : kWhite);
        EXPECT_EQ(browser->actionBar()->likeNum()->text(), "57");
        EXPECT_EQ(browser->actionBar()->record().value("liked"), c.liked);
        EXPECT_EQ(toasts_, c.toasts);
        EXPECT_EQ(router_.calls.contains("presentLogin"), c.loginShown);
        // Clears the recorded calls, or a login page shown in one case would still be found in the
        // next.
        router_.calls.clear();
    }
}

// Walks through three taps on one browser: a favourite that is taken, a removal that is refused
// and a removal that is taken. Each step starts from the record the one before has left.
TEST_F(PhotoBrowserTest, FavouriteFollowsTheServerAndARefusalFlipsTheLookBack) {
    const auto browser = open(gallery(2));
    EXPECT_EQ(browser->actionBar()->favouriteButton()->displayedImageName(), "zov_bt_fav1_1");
    server_.answer("/v2/favorite", {200, R"({"status":1,"hash":"h2","data":null})"});
    EventGenerator::tap(*browser->actionBar()->favouriteButton());
    waitForRequests();
    auto sent = server_.last("/v2/favorite");
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.rawQuery, "hash=h1");
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"articleid", "1003"},
                                                          {"title", "图集：泉城春色"},
                                                          {"catid", "0"},
                                                          {"type", "gallery"},
                                                          {"url", "u"}}) {
        EXPECT_EQ(sent.params.find(key)->second, value) << key;
    }
    EXPECT_EQ(browser->actionBar()->record().value("favorited"), "1");
    EXPECT_EQ(browser->actionBar()->favouriteButton()->displayedImageName(), "zov_bt_fav1_2");
    EXPECT_EQ(toasts_, QStringList{"收藏成功"});

    // The removal is refused, so record and image must still say favourited, and the toast list
    // must not have grown.
    server_.answer("/v2/favorite", {200, R"({"status":0,"data":"用户hash不匹配"})"});
    EventGenerator::tap(*browser->actionBar()->favouriteButton());
    advance(0.3);
    waitForRequests();
    EXPECT_EQ(server_.last("/v2/favorite").method, "DELETE");
    EXPECT_EQ(browser->actionBar()->record().value("favorited"), "1");
    EXPECT_EQ(browser->actionBar()->favouriteButton()->displayedImageName(), "zov_bt_fav1_2");
    // The flip is drawn with a transform. It has to end at the identity, or the button would stay
    // turned or mirrored after being flipped back.
    EXPECT_EQ(browser->actionBar()->favouriteButton()->transform(), QTransform());
    EXPECT_EQ(toasts_, QStringList{"收藏成功"});

    server_.answer("/v2/favorite", {200, R"({"status":1,"data":null})"});
    EventGenerator::tap(*browser->actionBar()->favouriteButton());
    waitForRequests();
    EXPECT_EQ(browser->actionBar()->record().value("favorited"), "0");
    EXPECT_EQ(browser->actionBar()->favouriteButton()->displayedImageName(), "zov_bt_fav1_1");
    EXPECT_EQ(toasts_.last(), "取消收藏");
}

TEST_F(PhotoBrowserTest, ShareCardCarriesItsTagsAndSharesThroughTheKit) {
    // One button of the card: its tag, the platform and text the share must carry, the outcome the
    // kit reports, and what follows from it. Platform 0 marks the button that closes the card
    // without sharing.
    struct Case {
        int tag;
        int platform;
        QString text;
        ShareKit::ShareState outcome;
        QStringList toasts;
        bool authorizationCancelled;
    };
    const Case cases[] = {
        {0, 1, "春天的泉城http://s/1003", ShareKit::ShareState::Success, {"分享成功"}, true},
        {1, 23, "春天的泉城", ShareKit::ShareState::Success, {"分享成功"}, true},
        {2, 22, "春天的泉城", ShareKit::ShareState::Fail, {"分享失败"}, false},
        {3, 24, "春天的泉城", ShareKit::ShareState::Cancel, {}, false},
        {4, 0, "", ShareKit::ShareState::Success, {}, false},
    };
    const auto browser = open(gallery(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The kit is a shared object, so the calls recorded for the last button are removed before
        // this one is tapped.
        ShareKit::shared().reset();
        ShareKit::shared().setShareOutcome(c.outcome);
        toasts_.clear();
        gestures_.clear();
        EventGenerator::tap(*browser->actionBar()->shareButton());
        advance(0.5);
        const auto popup = PopupPresenter::presentedPopup(*browser);
        ASSERT_NE(popup, nullptr);
        // Gestures were cleared before the tap, so a single "0" means that opening the card posted
        // exactly one notification.
        EXPECT_EQ(gestures_, QStringList{"0"});
        EXPECT_FALSE(browser->overView()->isHidden());
        EXPECT_EQ(popup->view()->bounds(), QRectF(0, 0, 280, 200));
        auto* button = cardButton(*popup, c.tag);
        ASSERT_NE(button, nullptr);
        if (c.tag == 4) {
            // The closing button is centred across the card, (280 - 50) / 2 = 115, and ends at 148
            // + 50 = 198, just inside the height of 200.
            EXPECT_EQ(button->frame(), QRectF(115, 148, 50, 50));
        }

        EventGenerator::tap(*button);
        advance(0.5);
        EXPECT_EQ(PopupPresenter::presentedPopup(*browser), nullptr);
        EXPECT_TRUE(browser->overView()->isHidden());
        EXPECT_EQ(gestures_, (QStringList{"0", "1"}));
        const auto& calls = ShareKit::shared().calls();
        // The closing button must leave the kit untouched, and there is no call to examine after
        // that.
        if (c.platform == 0) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_GE(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "share");
        EXPECT_EQ(calls[0].arguments.value("platform"), c.platform);
        EXPECT_EQ(calls[0].arguments.value("text"), c.text);
        EXPECT_EQ(calls[0].arguments.value("images").toStringList(), QStringList{"http://t/1.png"});
        EXPECT_EQ(calls[0].arguments.value("url"), "http://s/1003");
        EXPECT_EQ(calls[0].arguments.value("title"), "图集：泉城春色");
        EXPECT_EQ(calls[0].arguments.value("contentType"), 0);
        EXPECT_EQ(toasts_, c.toasts);
        // The whole condition is compared with the flag: true needs exactly two calls, the second
        // cancelling the authorization of the same platform. The size is tested first, so calls[1]
        // is not read when there was just the share.
        EXPECT_EQ(calls.size() == 2 && calls[1].name == "cancelAuthorize" &&
                      calls[1].arguments.value("platform") == c.platform,
                  c.authorizationCancelled);
    }

    // A tap beside the card closes it without sharing.
    ShareKit::shared().reset();
    EventGenerator::tap(*browser->actionBar()->shareButton());
    advance(0.5);
    EventGenerator::tap(QPointF(30, 100));
    advance(0.5);
    EXPECT_EQ(PopupPresenter::presentedPopup(*browser), nullptr);
    EXPECT_TRUE(ShareKit::shared().calls().empty());
}

TEST_F(PhotoBrowserTest, ShareCardLabelsAndCollectVariant) {
    // Owned as the action bar owns them: their buttons' actions reach them through a guard.
    const auto plain = std::make_shared<SamplePopupViewController>();
    for (const QString text : {"您可以分享到：", "新浪微博", "朋友圈", "微信好友", "QQ好友"}) {
        const auto& views = plain->view()->subviews();
        EXPECT_TRUE(std::any_of(views.begin(), views.end(), [&](const auto& v) {
            return v->displayedText() == text;
        })) << text.toStdString();
    }
    // Tag 5 belongs to the collect button, which the plain card must not have.
    EXPECT_EQ(cardButton(*plain, 5), nullptr);
    for (int tag = 0; tag <= 4; ++tag) EXPECT_NE(cardButton(*plain, tag), nullptr) << tag;

    // The collect variant is 50 points taller than the plain card. The collect button is inset by
    // 14 on both sides, 280 - 2 x 14 = 252, and the closing button becomes a full-width strip that
    // ends at 200 + 50 = 250.
    for (const bool collected : {true, false}) {
        const auto shared = std::make_shared<SamplePopupViewController>(true, collected);
        SamplePopupViewController& card = *shared;
        EXPECT_EQ(card.view()->bounds(), QRectF(0, 0, 280, 250));
        const auto* collect = cardButton(card, 5);
        ASSERT_NE(collect, nullptr);
        EXPECT_EQ(collect->frame(), QRectF(14, 145, 252, 37));
        EXPECT_EQ(collect->displayedImageName(),
                  collected ? "zov_share_collection_finish" : "zov_share_collection");
        EXPECT_EQ(cardButton(card, 4)->frame(), QRectF(0, 200, 280, 50));
    }
}

TEST_F(PhotoBrowserTest, CommentsOpenAfterTheLoginCheckAndTheirCountComesBack) {
    const auto browser = open(gallery(2));
    // Called directly instead of through a tap. The page opens once the login check has been
    // answered, hence the wait before the stack is examined.
    browser->actionBar()->commentList();
    waitForRequests();
    EXPECT_EQ(stack_->topViewController()->className(), "CommListViewController");
    stack_->popViewControllerAnimated(false);
    EXPECT_EQ(browser->actionBar()->commentNum()->text(), "4");
    // The new count arrives as the notification's object, a string, and must show at once without
    // another request.
    NotificationCenter::defaultCenter().post("ChangeComments_photo", "5");
    EXPECT_EQ(browser->actionBar()->commentNum()->text(), "5");
}

// The like button on its own: two looks, the floating score and the spring pop.
TEST_F(PhotoBrowserTest, LikeButtonFlipsItsLookFloatsTheScoreAndPops) {
    const QImage zan = ui::namedImage("zov_bt_like_b");
    const QImage unZan = ui::namedImage("zov_bt_like_a");
    auto page = std::make_shared<ui::ViewController>();
    show(page);
    auto button = ui::make<CatZanButton>(QRectF(100, 100, 45, 45), zan, unZan);
    page->view()->addSubview(button);
    EXPECT_FALSE(button->isZan());
    EXPECT_EQ(button->imageView()->image(), unZan);

    std::vector<bool> heard;
    // The handler notes the state it sees, which shows that the button has flipped before it calls
    // the handler.
    button->setClickHandler([&](CatZanButton& b) { heard.push_back(b.isZan()); });
    struct Step {
        bool isZan;
        const char* score;
        QColor color;
    };
    // The steps build on each other: the first tap turns the button on, the second turns it off
    // again.
    for (const Step& step :
         {Step{true, "+1", QColor(255, 150, 0)}, Step{false, "-1", QColor(80, 72, 75)}}) {
        EventGenerator::tap(*button);
        EXPECT_EQ(button->isZan(), step.isZan);
        EXPECT_EQ(heard.back(), step.isZan);
        EXPECT_EQ(button->imageView()->image(), step.isZan ? zan : unZan);
        EXPECT_EQ(button->scoreLabel()->text(), step.score);
        EXPECT_EQ(button->scoreLabel()->textColor(), step.color);
        // Right after the tap the score is fully visible at y = -20. After 1.1 s it has faded out
        // and its frame is at y = -10.
        EXPECT_EQ(button->scoreLabel()->alpha(), 1);
        EXPECT_EQ(button->scoreLabel()->frame(), QRectF(0, -20, 45, 45));
        EXPECT_LT(ui::Animation::presented(*button->imageView()).bounds.width(), 45);  // popping in
        advance(1.1);
        EXPECT_EQ(button->scoreLabel()->alpha(), 0);
        EXPECT_EQ(button->scoreLabel()->frame(), QRectF(0, -10, 45, 45));
        EXPECT_EQ(ui::Animation::presented(*button->imageView()).bounds, QRectF(0, 0, 45, 45));
    }

    // Setting the state from code changes the image but doesn't call the handler, so the two taps
    // remain the only entries in `heard`. Otherwise a handler that sets the state, like the one
    // below, would call itself.
    button->setIsZan(true);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(button->imageView()->image(), zan);

    // Type 1 leaves the pop out; a handler that puts the state back shows "-1".
    button->setType(1);
    button->setIsZan(false);
    // The tap turns the button on and the handler turns it off again. The "-1" shows that the
    // score is chosen from the state after the handler has run.
    button->setClickHandler([](CatZanButton& b) { b.setIsZan(false); });
    EventGenerator::tap(*button);
    EXPECT_FALSE(button->isZan());
    EXPECT_EQ(button->scoreLabel()->text(), "-1");
    // Without the pop the image is drawn at its full 45 x 45 straight after the tap, where type 0
    // would still be smaller.
    EXPECT_EQ(ui::Animation::presented(*button->imageView()).bounds, QRectF(0, 0, 45, 45));
    advance(1.1);
}

// Draws the browser on a sample picture with its caption, for a person to look at.
TEST_F(PhotoBrowserTest, ScreenshotOfAGalleryPage) {
    // The path is joined from adjacent literals, so ZOVELLE_SOURCE_DIR has to be defined as a
    // string literal.
    QVariantList list{Dict{{"img", ZOVELLE_SOURCE_DIR "/devserver/sample/img/gallery2.png"},
                           {"text", "园内的海棠花开得正盛，游客在花下驻足拍照。"}},
                      Dict{{"img", photoPath_}, {"text", "第二张"}}};
    open(gallery(0, {{"gallery", list}}));
    advance(1);
    // Rendered at scale 2, so the 375 x 667 screen gives 750 x 1334 pixels.
    const QImage screen = ui::Compositor::renderScreen(2);
    EXPECT_EQ(screen.size(), QSize(750, 1334));
    EXPECT_TRUE(testing_support::keepScreenshot(screen, "photo-browser"));
}

}  // namespace
