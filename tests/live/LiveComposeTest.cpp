// The posting side of the live-event page against a scripted server: the bars follow the load,
// the tabs and the posting rights; comments go out escaped and reload the list, and a comment
// the server did not take stays in the input; an entry's edited text is saved and the timeline
// reloaded, with "修改成功" only after the reload; the add menu opens once and leads, through
// the camera, the album, the recorder or at once, to the upload page with the right pictures;
// the page reloads after an upload; and leaving for a picker keeps the keyboard setting.

#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/NotificationNames.h"
#include "common/Toast.h"
#include "live/LittleVideoController.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveRecords.h"
#include "live/MediaUploadViewController.h"
#include "live/PopMenu.h"
#include "platform/device/CameraSource.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/NavigationController.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using foundation::Dict;
using live::LiveDetailViewController;
using live::MediaUploadViewController;
using testing_support::ScriptedServer;

namespace {

// The two users differ in both id and role. The id "9" is also the uid given to the event and its
// entries below, so this user is their owner. The hash is what the comment test later looks for in
// the request's query.
const Dict kOwner{{"id", "9"}, {"role", "1"}, {"hash", "h"}};
const Dict kReader{{"id", "5"}, {"role", "0"}, {"hash", "h"}};

// The body repeats the id, so entries stay distinguishable, and the uid matches kOwner.
QJsonObject textEntry(int id) {
    return {{"id", QString::number(id)}, {"type", "1"},      {"body", QString::number(id)},
            {"date", "12-14 20:00"},     {"uid", "9"},       {"nickname", "reporter"},
            {"liverolename", ""},        {"description", ""}};
}

// Ids run downwards: entries(2) holds "2" then "1", so index 1 is the entry with id "1". A count
// of zero gives an empty list.
QJsonArray entries(int count) {
    QJsonArray list;
    for (int id = count; id >= 1; --id) list.append(textEntry(id));
    return list;
}

// Wraps `data` in the reply shape the scripted server sends back. Status 1 stands for an accepted
// request and 0 for a refused one, whose `data` then holds the message the page is expected to
// show.
std::string envelope(const QJsonValue& data, int status = 1) {
    return QJsonDocument(QJsonObject{{"status", status}, {"hash", ""}, {"data", data}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// Fixture shared by all the tests. The usual order is to script the answers, open() the page for a
// user, act on it, and settle() before looking at requests, toasts or frames. The server's log
// grows through a test, so tests that repeat a request compare counts taken before and after, or
// look at the last one.
class LiveComposeTest : public testing_support::ScriptedPageTest {
  protected:
    // The base is set up first, then the gesture notifications are recorded from before the page
    // exists, so the log covers opening the page as well.
    void SetUp() override {
        ScriptedPageTest::SetUp();
        gestures_ = foundation::NotificationCenter::defaultCenter().observe(
            common::notifications::kIsGesture,
            [this](const foundation::Notification& n) { gestureLog_ << n.object.toString(); });
    }

    // The page is taken out of the window before the fixture lets go of the navigation controller,
    // and the base comes last because window_ is still needed here.
    void TearDown() override {
        window_->setRootViewController(nullptr);
        navigation_.reset();
        // The camera source and the album directory are static settings that would outlive the
        // test, so both are emptied for the next one.
        device::CameraSource::setSource({});
        device::ImagePickerController::setAlbumDirectory({});
        ScriptedPageTest::TearDown();
    }

    // Scripts the page's first load. The comment list starts empty and the timeline holds
    // `details`; the reload tests depend on those sizes for the page length they expect.
    void answerDetail(const QJsonArray& details, int refreshtime = 0) {
        server_.answer("/v2/live/detail", {200, envelope(QJsonObject{{"title", "夜跑直播"},
                                                                     {"uid", "9"},
                                                                     {"refreshtime", refreshtime},
                                                                     {"videos", QJsonArray{}},
                                                                     {"details", details},
                                                                     {"comments", QJsonArray{}}})});
    }

    /// Pushes the page as `user` over a root page; `beforeLoad` runs before the load lands.
    std::shared_ptr<LiveDetailViewController> open(
        const Dict& user, const std::function<void(LiveDetailViewController&)>& beforeLoad = {}) {
        // The user is stored before the page is built, so the posting rights are worked out for
        // this user and not for one left by an earlier case.
        foundation::UserDefaults::standard().setObject(user, QStringLiteral("UserInfo"));
        navigation_ = std::make_shared<ui::NavigationController>(ui::make<ui::ViewController>());
        show(navigation_);
        auto page = std::make_shared<LiveDetailViewController>("31", "", Dict{});
        navigation_->pushViewController(page, false);
        // The page is already pushed here, but nothing has waited for the reply yet, so the
        // callback sees the page in its unloaded state.
        if (beforeLoad) beforeLoad(*page);
        settle();
        return page;
    }

    // Waits and advances twice, because an answer or a timer in the first round may start another
    // request. A delayed reload, for example, starts during the first advance and is answered in
    // the second wait. Time moves on by twice `seconds`, and the closing layout pass brings the
    // frames up to date.
    void settle(double seconds = 1) {
        EXPECT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
        advance(seconds);
        EXPECT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
        advance(seconds);
        window_->layoutIfNeeded();
    }

    /// Types into the input bar and presses one of its buttons.
    void press(LiveDetailViewController& page, const QString& text, bool send = true) {
        // The input bar exists only after the event has loaded, so the page must come from open().
        // The text is put straight into the text view, replacing whatever was there.
        auto& bar = *page.composer().inputBar();
        bar.textView()->setText(text);
        const auto& button = send ? bar.sendBtn() : bar.closeBtn();
        button->sendActionsForControlEvents(ui::Control::TouchUpInside);
        settle();
    }

    // Matches method and path exactly, since the comment list and a new comment share a path and
    // differ only in GET and POST. Results keep the order of arrival, so back() is the latest.
    std::vector<ScriptedServer::Received> requests(const std::string& method,
                                                   const std::string& path) const {
        std::vector<ScriptedServer::Received> found;
        for (const auto& r : server_.received())
            if (r.method == method && r.path == path) found.push_back(r);
        return found;
    }

    static std::string param(const ScriptedServer::Received& r, const std::string& key) {
        const auto it = r.params.find(key);
        return it == r.params.end() ? "<none>" : it->second;
    }

    // Null both when nothing is presented and when the presented page is of another type, so one
    // check covers both.
    template <class T>
    std::shared_ptr<T> presented(LiveDetailViewController& page) const {
        return std::dynamic_pointer_cast<T>(page.presentedViewController());
    }

    /// A tap on the add-entry bar, then on the menu's item, once the menu has risen.
    void choose(LiveDetailViewController& page, int item) {
        // `item` is the position in the menu: 0 camera, 1 album, 2 short video, 3 recording, 4
        // text. The first advance lets the menu rise, and the one after the tap gives the chosen
        // page time to come up.
        page.composer().showMenu();
        advance(1);
        page.composer().popMenu()->itemButton(item)->sendActionsForControlEvents(
            ui::Control::TouchUpInside);
        advance(1);
        window_->layoutIfNeeded();
    }

    std::shared_ptr<ui::NavigationController> navigation_;
    QStringList gestureLog_;
    // Declared after the log its callback writes to. Members are destroyed in reverse order, so
    // the log outlives the subscription.
    foundation::Subscription gestures_;
};

// Runs the load for an owner and a reader, and once with the comment tab already chosen, then
// checks each bar's visibility, frame and stacking order on both tabs.
TEST_F(LiveComposeTest, BarsComeWithTheLoadOnTheirTabsAboveTheOverlay) {
    // R is the bar height, scaled to the screen width: 375 / 742 * 83 is about 41.9, so a raised
    // bar starts at about y = 625.1.
    const double W = 375, H = 667, R = W / 742 * 83;
    struct Case {
        const char* name;
        Dict user;
        bool commentTabFirst;  ///< the user picked "评论" before the load landed
        double addBarY;
    };
    // The reader's add bar is not hidden but placed at y = H, just below the screen. This is why
    // the cases differ in position and share the same visibility checks.
    const std::vector<Case> cases = {
        {"owner", kOwner, false, H - R},
        {"reader", kReader, false, H},
        {"owner, load lands on the comment tab", kOwner, true, H - R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerDetail(entries(2));
        // Filled by the callback while the load is still out, and expected to stay null, since the
        // bars are made when the event arrives.
        std::shared_ptr<ui::ImageView> beforeLoad;
        const auto page = open(c.user, [&](LiveDetailViewController& p) {
            beforeLoad = p.composer().addMediaView();
            if (c.commentTabFirst) p.selectTab(1);
        });
        EXPECT_FALSE(beforeLoad) << "a bar before the event has loaded";
        ASSERT_TRUE(page->composer().addMediaView() && page->composer().addCommView() &&
                    page->composer().inputBar());
        // The load must respect the tab chosen before it landed: the bar of the other tab has to
        // come up hidden.
        EXPECT_EQ(page->composer().addMediaView()->isHidden(), c.commentTabFirst);
        EXPECT_EQ(page->composer().addCommView()->isHidden(), !c.commentTabFirst);
        // Brings the third case back to the timeline tab, so the checks below start from the same
        // state in every case.
        if (c.commentTabFirst) page->selectTab(0);
        EXPECT_EQ(page->composer().addMediaView()->frame(), QRectF(0, c.addBarY, W, R));
        EXPECT_TRUE(page->composer().addCommView()->isHidden());
        page->selectTab(1);
        EXPECT_TRUE(page->composer().addMediaView()->isHidden());
        EXPECT_FALSE(page->composer().addCommView()->isHidden());
        EXPECT_EQ(page->composer().addCommView()->frame(), QRectF(0, H - R, W, R));
        // Above the overlay, with the input bar waiting below the screen.
        const auto& views = page->view()->subviews();
        // Gives a view's position among the subviews. A later subview is drawn over an earlier
        // one, so a greater index means it lies above.
        const auto at = [&](const ui::View* v) {
            return std::find_if(views.begin(), views.end(),
                                [v](const auto& s) { return s.get() == v; }) -
                   views.begin();
        };
        EXPECT_GT(at(page->composer().addMediaView().get()), at(page->composer().overlay().get()));
        EXPECT_GT(at(page->composer().inputBar().get()), at(page->composer().addCommView().get()));
        EXPECT_EQ(page->composer().inputBar()->frame(), QRectF(0, H, W, 150));
        // Each case drops its page before the next one opens, first from the window and then from
        // the fixture.
        window_->setRootViewController(nullptr);
        navigation_.reset();
    }
}

// Sends one comment per case and follows it through the form fields, the list reload, the toasts
// and what is left in the input.
TEST_F(LiveComposeTest, CommentsGoOutEscapedAndWhatTheServerRefusesStaysInTheInput) {
    struct Case {
        const char* name;
        QString text;
        ScriptedServer::Answer answer;
        bool reloads;
        QStringList toasts;
        QString left;  ///< in the input afterwards
    };
    // Mixes plain text with characters that have a meaning in a form: "+" can be read as a space
    // and "&" separates fields. The Chinese characters bring in text outside ASCII.
    const QString typed = QStringLiteral("1+1 人 & 更多");
    // Only the accepted comment reloads the list and empties a filled input. An empty text is
    // still sent, leaving the refusal to the server. A transport failure shows no toast but keeps
    // the text, as a refusal does.
    const std::vector<Case> cases = {
        {"taken", typed, {200, envelope("26")}, true, {}, QString()},
        {"empty, refused",
         QString(),
         {200, envelope("参数错误", 0)},
         false,
         {"参数错误"},
         QString()},
        {"refused", typed, {200, envelope("用户hash不匹配", 0)}, false, {"用户hash不匹配"}, typed},
        // The server's word is shown however it comes, a number as its digits.
        {"refused with a number",
         typed,
         {200, R"({"status":0,"data":403})"},
         false,
         {"403"},
         typed},
        {"transport failure", typed, {500, "oops"}, false, {}, typed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerDetail(entries(2));
        const auto page = open(kReader);
        page->selectTab(1);
        server_.answer("/v2/comment", c.answer);
        // Counted after the page has opened, so that list requests made by then do not pass for
        // the reload.
        const size_t listsBefore = requests("GET", "/v2/comment").size();
        toasts_.clear();
        page->composer().showCommentInput();
        advance(1);
        EXPECT_EQ(page->composer().inputBar()->title()->text(), QStringLiteral("写评论"));
        EXPECT_EQ(page->composer().overlay()->alpha(), 1);
        press(*page, c.text);

        const auto posted = requests("POST", "/v2/comment");
        ASSERT_FALSE(posted.empty());
        const auto& post = posted.back();
        EXPECT_EQ(param(post, "articleid"), "31");
        EXPECT_EQ(param(post, "catid"), "0");
        EXPECT_EQ(param(post, "type"), "live");
        // The expected value is the escaped text, not the typed one, so the escaping must already
        // be done when the field is sent.
        EXPECT_EQ(param(post, "comment"), live::encodeLiveText(c.text).toStdString());
        EXPECT_NE(post.rawQuery.find("hash=h"), std::string::npos);
        EXPECT_EQ(requests("GET", "/v2/comment").size() - listsBefore, c.reloads ? 1u : 0u);
        if (c.reloads) {
            // The list held no comments, and the reload asks for one: 0 loaded plus the new one.
            EXPECT_EQ(param(requests("GET", "/v2/comment").back(), "perpage"), "1");
        }
        EXPECT_EQ(toasts_, c.toasts);
        EXPECT_EQ(page->composer().inputBar()->textView()->text(), c.left);
        // The overlay goes away in every case, even when the text stays in the input for another
        // try.
        EXPECT_EQ(page->composer().overlay()->alpha(), 0);
        window_->setRootViewController(nullptr);
        navigation_.reset();
    }
    // "+" and "&" never reach the form as themselves.
    const std::string sent = live::encodeLiveText(typed).toStdString();
    // Looks at the escaped text itself: "+" has become %2B and "&" has become %26, and the check
    // after these finds no bare "+", "&" or space left.
    EXPECT_NE(sent.find("%2B"), std::string::npos);
    EXPECT_NE(sent.find("%26"), std::string::npos);
    EXPECT_EQ(sent.find_first_of("+& "), std::string::npos);
}

// Opens the input through the real button on the comment bar, then closes it with text inside.
// Unlike a refused comment, which keeps its text, closing discards it and sends nothing.
TEST_F(LiveComposeTest, TheCloseButtonLowersTheInputAndDropsTheText) {
    answerDetail(entries(2));
    const auto page = open(kReader);
    page->selectTab(1);
    // The button is taken as the bar's first subview, so this breaks if another view is put in
    // front of it.
    const auto commentButton =
        std::dynamic_pointer_cast<ui::Button>(page->composer().addCommView()->subviews().front());
    ASSERT_TRUE(commentButton);
    commentButton->sendActionsForControlEvents(ui::Control::TouchUpInside);
    advance(1);
    EXPECT_TRUE(page->composer().inputBar()->textView()->isFirstResponder());
    press(*page, QStringLiteral("不发了"), /*send=*/false);
    EXPECT_FALSE(page->composer().inputBar()->textView()->isFirstResponder());
    EXPECT_EQ(page->composer().inputBar()->textView()->text(), QString());
    EXPECT_EQ(page->composer().overlay()->alpha(), 0);
    EXPECT_TRUE(requests("POST", "/v2/comment").empty());
    // The log covers the whole test: one opening and one closing of the input leave exactly two
    // notifications, "0" and then "1". Loading the page and changing tabs must add none.
    EXPECT_EQ(gestureLog_, (QStringList{"0", "1"}));
}

// Follows an edit through two requests, the save and then the timeline reload. Each case makes one
// of them succeed or fail and checks that the second request, the toast and the entry count agree.
TEST_F(LiveComposeTest, AnEditIsSavedThenTheTimelineReloadsAndOnlyThenSaysSo) {
    struct Case {
        const char* name;
        QString text;
        ScriptedServer::Answer edit;
        ScriptedServer::Answer reload;
        bool reloads;
        QStringList toasts;
        int entriesAfter;
    };
    // Holds one entry where the page starts with two, so the count alone shows whether the
    // reloaded list replaced the old one.
    const std::string reloaded = envelope(QJsonObject{{"details", entries(1)}});
    // A refused save stops before the reload. When the save succeeds but the reload is refused,
    // only the reload's message appears, which shows that the success toast waits for the second
    // answer. A reply of the wrong content type counts as a failure without a message, at either
    // step.
    const std::vector<Case> cases = {
        {"saved",
         "新 的+文字&",
         {200, envelope("修改成功")},
         {200, reloaded},
         true,
         {"修改成功"},
         1},
        {"emptied", "", {200, envelope("修改成功")}, {200, reloaded}, true, {"修改成功"}, 1},
        {"refused", "x", {200, envelope("无权修改", 0)}, {200, reloaded}, false, {"无权修改"}, 2},
        {"edit not text/html",
         "x",
         {200, envelope("修改成功"), "application/json"},
         {200, reloaded},
         false,
         {},
         2},
        {"reload refused",
         "x",
         {200, envelope("修改成功")},
         {200, envelope("出错了", 0)},
         true,
         {"出错了"},
         2},
        {"reload not text/html",
         "x",
         {200, envelope("修改成功")},
         {200, reloaded, "application/json"},
         true,
         {},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerDetail(entries(2));
        const auto page = open(kOwner);
        server_.answer("/v2/live/editdetail", c.edit);
        server_.answer("/v2/live/detailList", c.reload);
        const size_t reloadsBefore = requests("GET", "/v2/live/detailList").size();
        toasts_.clear();
        // What the entry's modify action does: the entry, then the input.
        page->timeline().setEditedEntry(page->timeline().entries().at(1).toMap());
        // The edited entry has been set just before this. The same input bar also writes comments,
        // so the entry has to be in place before the input opens.
        page->composer().showInput();
        advance(1);
        press(*page, c.text);

        const auto edits = requests("POST", "/v2/live/editdetail");
        ASSERT_FALSE(edits.empty());
        // The list runs "2", "1", so the entry at index 1 carries id "1".
        EXPECT_EQ(param(edits.back(), "id"), "1");
        EXPECT_EQ(param(edits.back(), "body"), live::encodeLiveText(c.text).toStdString());
        const auto reloads = requests("GET", "/v2/live/detailList");
        ASSERT_EQ(reloads.size() - reloadsBefore, c.reloads ? 1u : 0u);
        if (c.reloads) {
            // An edit adds no entry, so the reload asks for as many as are loaded, here two, all
            // on the first page. After an upload the page asks for one more.
            EXPECT_EQ(param(reloads.back(), "perpage"), "2");
            EXPECT_EQ(param(reloads.back(), "page"), "1");
        }
        EXPECT_EQ(toasts_, c.toasts);
        EXPECT_EQ(page->timeline().entries().size(), c.entriesAfter);
        // Comments and edits share the input bar, so this makes sure the edited text did not go
        // out as a comment too.
        EXPECT_TRUE(requests("POST", "/v2/comment").empty());
        window_->setRootViewController(nullptr);
        navigation_.reset();
    }
}

TEST_F(LiveComposeTest, TheMenuOpensOnceAndVoiceAndTextOpenTheUploadPageAtOnce) {
    answerDetail(entries(1));
    const auto page = open(kOwner);
    page->composer().showMenu();
    // Kept to compare with the menu found after later openings.
    const auto menu = page->composer().popMenu();
    ASSERT_TRUE(menu);
    advance(1);
    page->composer().showMenu();  // a second tap while it shows
    // Counts the menus among the page's subviews, so a second one laid over the first would be
    // noticed.
    EXPECT_EQ(std::count_if(page->view()->subviews().begin(), page->view()->subviews().end(),
                            [](const auto& v) { return dynamic_cast<live::PopMenu*>(v.get()); }),
              1);
    QStringList titles;
    for (const auto& item : menu->items()) titles << item.title;
    // The order matters as well as the words: choose() picks an item by its position in this list.
    EXPECT_EQ(titles, (QStringList{"照片拍摄", "图片相册", "小视频", "录音", "文字"}));
    // Dismissing must also take the menu out of the page, not just lower it, which the superview
    // check below confirms.
    menu->dismissMenu();
    advance(1);
    EXPECT_FALSE(menu->isShowing());
    EXPECT_FALSE(menu->superview());

    using Mode = MediaUploadViewController::Mode;
    // Recording and text need no picker, so the upload page comes straight after the tap, with no
    // pictures and with the presenting flag clear.
    for (const auto& [item, mode] : {std::pair{3, Mode::Audio}, std::pair{4, Mode::Text}}) {
        SCOPED_TRACE(item);
        choose(*page, item);
        const auto upload = presented<MediaUploadViewController>(*page);
        ASSERT_TRUE(upload);
        EXPECT_EQ(upload->mode(), mode);
        EXPECT_TRUE(upload->imagesArray().empty());
        EXPECT_EQ(page->composer().popMenu(), menu);  // the same menu every time
        EXPECT_FALSE(page->composer().isPresenting());
        // The upload page is removed without animation, so the next round starts with nothing
        // presented and cannot mistake the old page for a new one.
        upload->dismissViewController(false);
        advance(1);
    }
}

// Walks one page through every source in turn. The steps build on each other, so each must leave
// the page with nothing presented and the presenting flag clear before the next begins.
TEST_F(LiveComposeTest, CameraAlbumAndRecorderLeadToTheUploadPageWithTheirPictures) {
    answerDetail(entries(1));
    const auto page = open(kOwner);
    const QDir data(foundation::Paths::dataDir());

    // No camera here: the page says so and stays.
    choose(*page, 0);
    // No camera source has been set yet at this point, so the tap ends in a toast and no picker
    // comes up.
    EXPECT_EQ(toasts_, QStringList{"无法使用相机"});
    EXPECT_FALSE(page->presentedViewController());

    QImage shot(1200, 900, QImage::Format_RGB32);
    shot.fill(Qt::red);
    ASSERT_TRUE(shot.save(data.filePath("shot.png")));
    device::CameraSource::setSource(data.filePath("shot.png"));
    // Cancelled, then taken; picking keeps the keyboard setting off while the camera is up.
    for (const bool take : {false, true}) {
        // The menu is opened again in each round, because cancelling returns to the page. The
        // second round therefore also shows that a cancelled camera can be opened again.
        choose(*page, 0);
        const auto camera = presented<device::ImagePickerController>(*page);
        ASSERT_TRUE(camera);
        EXPECT_EQ(camera->sourceType(), device::ImagePickerController::SourceType::Camera);
        EXPECT_TRUE(page->composer().isPresenting());
        EXPECT_FALSE(ui::KeyboardManager::shared().isEnabled());
        advance(1);
        take ? camera->takePicture() : camera->cancel();
        advance(2);
        // The flag has to clear on both ways out of the camera, cancelled or taken.
        EXPECT_FALSE(page->composer().isPresenting());
    }
    auto upload = presented<MediaUploadViewController>(*page);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->mode(), MediaUploadViewController::Mode::Photo);
    ASSERT_EQ(upload->imagesArray().size(), 1u);
    EXPECT_EQ(upload->imagesArray()[0].size(), shot.size());  // as taken, not scaled
    upload->dismissViewController(false);
    advance(1);

    // The album: at most four, handed on in the order they were ticked.
    const QString album = data.filePath("album");
    QDir().mkpath(album);
    // Each picture gets its own width at the same height, 100 to 140 pixels, so its shape tells
    // which file it came from.
    for (int i = 0; i < 5; ++i) {
        QImage picture(100 + 10 * i, 100, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(QDir(album).filePath(QString("p%1.png").arg(i))));
    }
    device::ImagePickerController::setAlbumDirectory(album);
    choose(*page, 1);
    EXPECT_FALSE(page->composer().isPresenting());  // cleared once the album is up
    const auto picker = presented<device::ImagePickerController>(*page);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->maximumNumberOfSelection(), live::LiveComposer::kMaxAlbumPhotos);
    // Five ticks against a limit of four: the last one, item 3, is ignored, and the selection
    // keeps the order of the ticks rather than that of the files.
    for (const int i : {4, 0, 2, 1, 3}) picker->pickItem(i);
    EXPECT_EQ(picker->selectedItems(), (std::vector<int>{4, 0, 2, 1}));
    picker->finishSelection();
    advance(2);
    upload = presented<MediaUploadViewController>(*page);
    ASSERT_TRUE(upload);
    std::vector<int> shapes;  // the pictures' widths in hundredths of their heights
    // Compares shapes rather than sizes, so the check still holds if the pictures are scaled in
    // proportion. Items 4, 0, 2, 1 are 140, 100, 120 and 110 wide at a height of 100, which gives
    // those same numbers.
    for (const QImage& image : upload->imagesArray())
        shapes.push_back(qRound(100.0 * image.width() / image.height()));
    EXPECT_EQ(shapes, (std::vector<int>{140, 100, 120, 110}));
    upload->dismissViewController(false);
    advance(1);
    // The picker the page comes back to starts with nothing ticked.
    EXPECT_NE(page->composer().albumPicker(), picker);

    // The recorder closed without a clip: the page is itself again once it is back.
    choose(*page, 2);
    const auto recorder = presented<live::LittleVideoController>(*page);
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(page->composer().isPresenting());
    recorder->closeView();
    advance(1);
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_FALSE(page->composer().isPresenting());
    // With a clip, it opens the upload page in its video mode.
    choose(*page, 2);
    // The flag must be up again before the clip arrives, so that its clearing below can be put
    // down to what follows.
    EXPECT_TRUE(page->composer().isPresenting());
    // The recorder is dismissed by the page here, not through closeView(), and the test then posts
    // the clip notification itself. No real recording is needed: one poster image and a path are
    // enough.
    page->dismissViewController(false);
    advance(1);
    QImage poster(320, 240, QImage::Format_RGB32);
    foundation::NotificationCenter::defaultCenter().post(
        common::notifications::kVideoMediaUoload,
        Dict{{"image", foundation::Array{poster}}, {"url", "/tmp/compressed.mp4"}});
    advance(1);
    EXPECT_FALSE(page->composer().isPresenting());
    upload = presented<MediaUploadViewController>(*page);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->mode(), MediaUploadViewController::Mode::Video);
    // The single image is the poster sent with the clip.
    EXPECT_EQ(upload->imagesArray().size(), 1u);
}

// Posts the upload notification once on each tab and checks that the visible tab's list is
// requested exactly once, after a short delay.
TEST_F(LiveComposeTest, AnUploadReloadsTheTabThatIsShowingAMomentLater) {
    answerDetail(entries(2));
    server_.answer("/v2/live/detailList", {200, envelope(QJsonObject{{"details", entries(3)}})});
    server_.answer("/v2/comment", {200, envelope(QJsonArray{})});
    const auto page = open(kOwner);
    for (const bool timeline : {true, false}) {
        SCOPED_TRACE(timeline ? "timeline" : "comments");
        page->selectTab(timeline ? 0 : 1);
        const std::string path = timeline ? "/v2/live/detailList" : "/v2/comment";
        const size_t before = requests("GET", path).size();
        foundation::NotificationCenter::defaultCenter().post(
            common::notifications::kRefreshMediaData);
        // A tenth of a second is too early for the reload, so the count must not have moved.
        // settle() then gives the delay time to run out and the answer time to land.
        advance(0.1);
        EXPECT_EQ(requests("GET", path).size(), before);
        settle();
        ASSERT_EQ(requests("GET", path).size(), before + 1);
        // The reload leaves room for the new item: 2 entries loaded plus 1 gives 3 on the
        // timeline, and 0 comments plus 1 gives 1.
        EXPECT_EQ(param(requests("GET", path).back(), "perpage"), timeline ? "3" : "1");
    }
    // The three entries come from the timeline round, and the comment round after it must leave
    // them in place.
    EXPECT_EQ(page->timeline().entries().size(), 3);
}

}  // namespace
