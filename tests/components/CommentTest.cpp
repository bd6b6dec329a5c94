#include "common/NotificationNames.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"
#include "components/CommListTableViewCell.h"
#include "components/CommListViewController.h"
#include "components/Emoji.h"
#include "components/EmojiEmoticons.h"
#include "components/EmojiMapSymbols.h"
#include "components/EmojiPictographs.h"
#include "components/EmojiTransport.h"
#include "components/ISEmojiView.h"
#include "components/YFInputBar.h"
#include "devserver/DevServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshFooter.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <cmath>
#include <map>

using namespace components;
using common::notifications::CommentCount;
using foundation::Dict;
using testing_support::EventGenerator;
using testing_support::ScriptedServer;

namespace {

const Dict kArticle{{"id", "1002"}, {"catid", "0"}, {"type", "article"}};

std::string listAnswer(int rows, const std::string& prefix) {
    nlohmann::json data = nlohmann::json::array();
    for (int i = 0; i < rows; ++i) {
        data.push_back({{"comment", prefix + std::to_string(i)},
                        {"avatar", ""},
                        {"nickname", "读者"},
                        {"date", "5月10日"}});
    }
    return nlohmann::json{{"status", 1}, {"data", data}}.dump();
}

class CommentTest : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        foundation::NotificationCenter::defaultCenter().addObserver(
            token_, QString(), [this](const foundation::Notification& n) {
                if (n.name.startsWith(common::notifications::kChangeCommentsPrefix)) {
                    posted_ << n.name + "=" + n.object.toString();
                }
            });
    }

    void TearDown() override {
        nav_.reset();
        ScriptedPageTest::TearDown();
    }

    void useServer(const std::string& base) {
        common::AppConfig::set("apiBaseURL", QString::fromStdString(base) + "v2/");
    }

    // Pushes a comment page, as its openers do, on a stack without a bar.
    std::shared_ptr<CommListViewController> open(const Dict& item, CommentCount kind) {
        auto page = std::make_shared<CommListViewController>(item, kind);
        nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        nav_->setNavigationBarHidden(true, false);
        show(nav_);
        nav_->pushViewController(page, false);
        advance(0.5);
        return page;
    }

    [[nodiscard]] std::size_t requestCount() const { return server_.received().size(); }

    // Taps the pretend text field and lets the keyboard and the bar settle.
    void startTyping(const QString& text) {
        EventGenerator::tap(QPointF(165, ui::Screen::main().height() - 25));
        advance(0.5);
        ui::Keyboard::shared().typeText(text);
    }

    std::shared_ptr<ui::NavigationController> nav_;
    QStringList posted_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

TEST_F(CommentTest, LoadMoreAsksForTheNextPageAndAsksForAFailedPageAgain) {
    server_.answer("/v2/comment", {200, listAnswer(10, "a")});
    const auto page =
        open({{"id", "77"}, {"catid", "3"}, {"type", "gallery"}}, CommentCount::Photo);
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 10; }));
    const auto first = server_.last("/v2/comment");
    EXPECT_EQ(first.method, "GET");
    const std::multimap<std::string, std::string> expected{
        {"articleid", "77"}, {"catid", "3"}, {"type", "gallery"}, {"page", "1"}};
    EXPECT_EQ(first.params, expected);  // the item's own type, not the page's

    struct Step {
        ScriptedServer::Answer answer;
        const char* askedPage;
        int rowsAfter;
        int pageAfter;
        const char* toast;
    };
    const Step steps[] = {
        {{500, "down"}, "2", 10, 1, nullptr},
        {{200, R"({"status":0,"data":"服务器忙"})"}, "2", 10, 1, "服务器忙"},
        {{200, listAnswer(2, "b")}, "2", 12, 2, nullptr},
        {{200, listAnswer(0, "")}, "3", 12, 3, nullptr},
        {{200, listAnswer(1, "c")}, "4", 13, 4, nullptr},
    };
    const auto footer = page->tableView()->refreshFooter();
    ASSERT_TRUE(footer);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.askedPage);
        toasts_.clear();
        server_.answer("/v2/comment", step.answer);
        const auto before = requestCount();
        footer->beginRefreshing();
        ASSERT_TRUE(
            waitFor([&] { return requestCount() == before + 1 && !footer->isRefreshing(); }));
        EXPECT_EQ(server_.last("/v2/comment").params.find("page")->second, step.askedPage);
        EXPECT_EQ(page->dataArray().size(), static_cast<qsizetype>(step.rowsAfter));
        EXPECT_EQ(page->page(), step.pageAfter);
        EXPECT_EQ(toasts_, step.toast ? QStringList{step.toast} : QStringList{});
    }
    EXPECT_EQ(footer->state(), ui::RefreshState::Idle);
}

TEST_F(CommentTest, InputBarSitsOnTheKeyboardAndDropsBack) {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    auto bar = ui::make<YFInputBar>(QRectF(30, H, 200, 150));
    window_->addSubview(bar);
    EXPECT_EQ(bar->frame(), QRectF(0, H, W, 150));  // always the screen's width from x 0
    EXPECT_EQ(bar->originalFrame(), bar->frame());

    const auto keyboard = [&](const QString& name, double top, double height) {
        foundation::NotificationCenter::defaultCenter().post(
            name, {}, Dict{{"frameEnd", QRectF(0, top, W, height)}, {"duration", 0.25}});
    };
    const auto shownBottom = [&] {
        return ui::Animation::presented(*bar).transform.map(QPointF(0, H + 150)).y();
    };

    keyboard(ui::kKeyboardWillShowNotification, H - 216, 216);
    EXPECT_EQ(bar->frame().bottom(), H - 216);
    EXPECT_EQ(shownBottom(), H + 150);  // rising from rest is animated
    advance(0.3);
    EXPECT_EQ(shownBottom(), H - 216);

    keyboard(ui::kKeyboardWillShowNotification, H - 258, 258);  // another input view
    EXPECT_EQ(shownBottom(), H - 258);                          // at once while raised

    keyboard(ui::kKeyboardWillHideNotification, H, 258);
    advance(0.3);
    EXPECT_EQ(bar->frame(), QRectF(0, H, W, 150));

    keyboard(ui::kKeyboardWillShowNotification, H + 151, 216);  // starts below the bar's bottom
    EXPECT_EQ(bar->frame(), QRectF(0, H, W, 150));
}

TEST_F(CommentTest, KeyboardAvoidanceIsOffWhileThePageShowsSoOnlyTheInputBarRises) {
    server_.answer("/v2/comment", {200, listAnswer(3, "a")});
    auto& manager = ui::KeyboardManager::shared();
    const auto page = open({{"id", "77"}, {"catid", "3"}, {"type", "news"}}, CommentCount::Article);
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_FALSE(manager.isEnableAutoToolbar());

    startTyping(QString());
    ASSERT_TRUE(page->inputBar()->textView()->isFirstResponder());
    const QRectF keyboard = ui::Keyboard::shared().frame();
    EXPECT_EQ(page->inputBar()->convertRectTo(page->inputBar()->bounds(), nullptr).bottom(),
              keyboard.top());
    EXPECT_EQ(nav_->view()->frame(), window_->bounds());
    EXPECT_EQ(page->view()->convertPointTo(QPointF(), nullptr), QPointF(0, 0));
    EXPECT_EQ(manager.toolbar()->superview(), nullptr);

    page->dismissKeyBoard();
    advance(0.5);
    nav_->popViewControllerAnimated(false);
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_TRUE(manager.isEnableAutoToolbar());
}

TEST_F(CommentTest, TypedBarTogglesItsFaceButtonOnly) {
    auto bar = ui::make<YFInputBar>(QRectF(0, ui::Screen::main().height(), 375, 44),
                                    YFInputBar::AccessoryForm{});
    window_->addSubview(bar);
    bar->setClearInputWhenSend(true);
    EXPECT_EQ(bar->sendBtn()->currentTitle(), "完成");
    EXPECT_EQ(bar->sendBtn()->tag(), YFInputBar::kSendButtonTag);
    EXPECT_EQ(bar->closeBtn()->tag(), YFInputBar::kCloseButtonTag);

    std::vector<bool> selected;
    for (int press = 0; press < 3; ++press) {
        EventGenerator::tap(*bar->closeBtn());
        selected.push_back(bar->closeBtn()->isSelected());
    }
    EventGenerator::tap(*bar->sendBtn());
    selected.push_back(bar->closeBtn()->isSelected());
    EXPECT_EQ(selected, (std::vector<bool>{true, false, true, true}));  // keyboard, face, keyboard
}

TEST_F(CommentTest, PostedCommentArrivesEscapedShowsUnchangedAndReportsTheCount) {
    QTemporaryDir dir;
    devserver::DevServer dev(dir.path().toStdString());
    const int port = dev.start();
    useServer("http://127.0.0.1:" + std::to_string(port) + "/");
    httplib::Client http("127.0.0.1", port);
    const auto login = http.Post(
        "/v2/user/login",
        httplib::Params{{"phone", "13800000001"}, {"password", "zovelle123"}, {"pushkey", ""}});
    ASSERT_TRUE(login);
    const QString hash =
        QString::fromStdString(nlohmann::json::parse(login->body)["hash"].get<std::string>());
    foundation::UserDefaults::standard().setObject(Dict{{"hash", hash}, {"nickname", "泉城小李"}},
                                                   common::kUserInfoKey);

    // An article whose sample has no comments.
    const auto page =
        open(Dict{{"id", "1018"}, {"catid", "8"}, {"type", "article"}}, CommentCount::Article);
    ASSERT_TRUE(waitFor([&] { return page->tipsView()->alpha() == 1; }));  // no comments yet
    EXPECT_TRUE(page->dataArray().isEmpty());

    startTyping("1+1 & 你");
    const auto& bar = page->inputBar();
    EXPECT_EQ(page->overView()->alpha(), 1);
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(bar->frame().bottom(), ui::Keyboard::shared().frame().top());

    EventGenerator::tap(*bar->sendBtn());
    EXPECT_EQ(bar->textView()->text(), "");  // emptied and resigned on send
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(page->overView()->alpha(), 0);
    ASSERT_TRUE(
        waitFor([&] { return page->numDic().has_value() && page->dataArray().size() == 1; }));

    // The server received (and stores) the percent-escaped text.
    const auto listed = http.Get("/v2/comment?articleid=1018&type=article&page=1");
    ASSERT_TRUE(listed);
    const auto record = nlohmann::json::parse(listed->body)["data"][0];
    EXPECT_EQ(record["comment"], "1%2B1%20%26%20%E4%BD%A0");
    EXPECT_NE(common::Helper::verificationIsLogin(), hash);  // renewed by the answer

    page->tableView()->layoutIfNeeded();
    const auto cell = std::dynamic_pointer_cast<CommListTableViewCell>(
        page->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->content()->text(), "1+1 & 你");
    EXPECT_TRUE(cell->date()->text().startsWith("泉城小李  "));
    EXPECT_TRUE(cell->deleteButton()->isHidden());
    EXPECT_EQ(page->tableView()->rectForRowAtIndexPath({0, 0}).height(),
              cell->bgView()->frame().bottom());  // row and card agree
    advance(0.5);
    EXPECT_EQ(page->tipsView()->alpha(), 0);

    EXPECT_TRUE(posted_.isEmpty());
    nav_->popViewControllerAnimated(false);
    EXPECT_EQ(posted_, QStringList{"ChangeComments_article=1"});
    dev.stop();
}

TEST_F(CommentTest, FailedPostKeepsTheTextAndEmptyOrClosedSendsNothing) {
    server_.answer("/v2/comment", {200, listAnswer(0, "")});
    const auto page = open(kArticle, CommentCount::Article);
    ASSERT_TRUE(waitFor([&] { return page->tipsView()->alpha() == 1; }));
    const auto& bar = page->inputBar();

    struct Case {
        ScriptedServer::Answer answer;
        QStringList toasts;
    };
    const Case failures[] = {
        {{500, "down"}, {}},
        {{200, R"({"status":0,"data":"用户hash不匹配"})"}, {"用户hash不匹配"}},
    };
    for (const Case& c : failures) {
        toasts_.clear();
        server_.answer("/v2/comment", c.answer);
        const auto before = requestCount();
        startTyping("值得再发一次");
        EventGenerator::tap(*bar->sendBtn());
        EXPECT_FALSE(ui::Keyboard::shared().isVisible());
        ASSERT_TRUE(waitFor(
            [&] { return requestCount() == before + 1 && !bar->textView()->text().isEmpty(); }));
        EXPECT_EQ(server_.last("/v2/comment").method, "POST");
        EXPECT_EQ(bar->textView()->text(), "值得再发一次");  // kept for another try
        EXPECT_EQ(toasts_, c.toasts);
        bar->textView()->setText("");
    }

    // An empty text is refused here; the close button throws the text away. Neither sends.
    toasts_.clear();
    const auto before = requestCount();
    startTyping("");
    EventGenerator::tap(*bar->sendBtn());
    EXPECT_EQ(toasts_, QStringList{"评论内容不能为空"});
    startTyping("算了");
    EventGenerator::tap(*bar->closeBtn());
    EXPECT_EQ(bar->textView()->text(), "");
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    advance(0.5);
    EXPECT_EQ(page->overView()->alpha(), 0);
    EXPECT_EQ(requestCount(), before);

    nav_->popViewControllerAnimated(false);
    EXPECT_TRUE(posted_.isEmpty());  // no successful post
}

// --- Emoji keyboard and tables ----------------------------------------------------------------

class RecordingEmojiDelegate : public ISEmojiViewDelegate {
  public:
    void didSelectEmoji(ISEmojiView&, const QString& emoji) override { events << emoji; }
    void didPressDeleteButton(ISEmojiView&, ui::Button&) override { events << "delete"; }
    void didSendButton(ISEmojiView&, ui::Button&) override { events << "send"; }
    QStringList events;
};

TEST_F(CommentTest, EmojiKeyboardPagesFollowTheScreenWidth) {
    struct Case {
        double width;
        int pages;
        std::vector<int> emojiPerPage;
        int deletes;
        char32_t lastEmoji;
    };
    const Case cases[] = {
        {320, 5, {27, 27, 27, 27, 27}, 5, U'\U0001F319'},
        {375, 5, {31, 31, 31, 31, 12}, 4, U'\U0001F31A'},
        {414, 4, {35, 35, 35, 31}, 3, U'\U0001F31A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ui::Screen::configure(QSizeF(c.width, 667));
        const auto keyboard = ui::make<ISEmojiView>(QRectF(0, 0, c.width, 216));
        EXPECT_EQ(keyboard->pageControl()->numberOfPages(), c.pages);
        EXPECT_EQ(keyboard->emojis().size(), 679);
        const int columns = static_cast<int>(c.width / 43);

        std::vector<int> perPage(c.pages, 0);
        int deletes = 0;
        QString last;
        QString firstEmoji;
        for (const auto& child : keyboard->scrollView()->subviews()) {
            const auto button = std::dynamic_pointer_cast<ui::Button>(child);
            ASSERT_TRUE(button);
            const int page = static_cast<int>(std::floor(button->frame().x() / c.width));
            if (button->currentTitle().isEmpty()) {
                ++deletes;  // the last cell of a page
                EXPECT_EQ(button->frame().topLeft(),
                          QPointF(page * c.width + (columns - 1) * 43 + 5, 3 * 40 + 5));
            } else {
                ++perPage[page];
                if (firstEmoji.isEmpty()) firstEmoji = button->currentTitle();
                last = button->currentTitle();
            }
        }
        EXPECT_EQ(perPage, c.emojiPerPage);
        EXPECT_EQ(deletes, c.deletes);
        EXPECT_EQ(firstEmoji, QString::fromUcs4(U"\U0001F600"));
        EXPECT_EQ(last, QString::fromUcs4(&c.lastEmoji, 1));
    }
}

TEST_F(CommentTest, EmojiKeyboardPagesAndHandsTapsToItsDelegate) {
    const double W = ui::Screen::main().width();
    const auto keyboard = ui::make<ISEmojiView>(QRectF(0, 0, W, 216));
    window_->addSubview(keyboard);
    const auto delegate = std::make_shared<RecordingEmojiDelegate>();
    keyboard->setDelegate(delegate);

    keyboard->scrollView()->setContentOffset(QPointF(W * 0.4, 0));
    EXPECT_EQ(keyboard->pageControl()->currentPage(), 0);
    keyboard->scrollView()->setContentOffset(QPointF(W * 0.6, 0));
    EXPECT_EQ(keyboard->pageControl()->currentPage(), 1);
    keyboard->pageControl()->setCurrentPage(3);
    keyboard->pageControl()->sendActionsForControlEvents(ui::Control::ValueChanged);
    advance(0.5);
    EXPECT_EQ(keyboard->scrollView()->contentOffset(), QPointF(3 * W, 0));
    keyboard->scrollView()->setContentOffset(QPointF(0, 0));

    const auto& buttons = keyboard->scrollView()->subviews();
    const auto emoji = std::static_pointer_cast<ui::Button>(buttons.front());
    const auto deleteKey = std::static_pointer_cast<ui::Button>(buttons.at(31));  // 8 x 4 cells
    EventGenerator::tap(*emoji);
    EventGenerator::tap(*deleteKey);
    EventGenerator::tap(*keyboard->sendButton());
    EXPECT_EQ(delegate->events, (QStringList{QString::fromUcs4(U"\U0001F600"), "delete", "send"}));
    advance(0.5);
    EXPECT_TRUE(emoji->transform().isIdentity());  // the pulse leaves no scale behind
}

TEST_F(CommentTest, EmojiTablesInTheirOrder) {
    EXPECT_EQ(Emoji::emojiWithCode(0x1F600).toUtf8(), QByteArray("\xF0\x9F\x98\x80"));
    const QStringList all = Emoji::allEmoji();
    ASSERT_EQ(all.size(), 679);
    const std::pair<int, char32_t> entries[] = {
        {0, 0x1F600}, {75, 0x1F64F}, {76, 0x1F6A5}, {109, 0x1F300}, {678, 0x1F6A4}};
    for (const auto& [index, code] : entries)
        EXPECT_EQ(all[index], QString::fromUcs4(&code, 1)) << index;

    const auto lacks = [](const QStringList& list, char32_t first, char32_t last) {
        for (char32_t code = first; code <= last; ++code) {
            if (list.contains(QString::fromUcs4(&code, 1))) return false;
        }
        return true;
    };
    EXPECT_TRUE(lacks(EmojiEmoticons::allEmoticons(), 0x1F641, 0x1F644));
    const QStringList pictographs = EmojiPictographs::allPictographs();
    EXPECT_EQ(pictographs.size(), 533);
    for (const auto& [first, last] :
         std::vector<std::pair<char32_t, char32_t>>{{0x1F321, 0x1F32F},
                                                    {0x1F336, 0x1F336},
                                                    {0x1F43F, 0x1F43F},
                                                    {0x1F441, 0x1F441},
                                                    {0x1F4F8, 0x1F4F8},
                                                    {0x1F568, 0x1F5FA}}) {
        EXPECT_TRUE(lacks(pictographs, first, last)) << std::hex << static_cast<unsigned>(first);
    }

    // Named operations return their list's entry.
    EXPECT_EQ(EmojiEmoticons::smilingFaceWithHeartShapedEyes(), EmojiEmoticons::allEmoticons()[13]);
    EXPECT_EQ(EmojiEmoticons::personWithFoldedHands(), EmojiEmoticons::allEmoticons().last());
    EXPECT_EQ(EmojiMapSymbols::horizontalTrafficLight(), EmojiMapSymbols::allMapSymbols().first());
    EXPECT_EQ(EmojiPictographs::hundredPointsSymbol(), QString::fromUcs4(U"\U0001F4AF"));
    EXPECT_EQ(EmojiPictographs::moyai(), pictographs.last());
    EXPECT_EQ(EmojiTransport::speedboat(), EmojiTransport::allTransport().last());
}

// Draws the comment page with comments and the input bar on the keyboard, for a person to look
// at (written to /tmp).
TEST_F(CommentTest, ScreenshotOfThePageWhileTyping) {
    nlohmann::json data = nlohmann::json::array();
    const char* texts[] = {"家门口就有一个，晚饭后去走走很舒服。",
                           "希望多装几个遮阳棚，夏天中午太晒了%2C%20谢谢",
                           "1%2B1%20%26%20%E4%BD%A0",
                           "这种小公园比大广场实用多了，带孩子去过两次，滑梯有点少，"
                           "希望以后能多加几个适合小朋友的设施。"};
    for (const char* text : texts) {
        data.push_back({{"comment", text},
                        {"avatar", ""},
                        {"nickname", "泉城小李"},
                        {"date", "2026-05-10 08:17"}});
    }
    server_.answer("/v2/comment", {200, nlohmann::json{{"status", 1}, {"data", data}}.dump()});
    const auto page = open(kArticle, CommentCount::Article);
    ASSERT_TRUE(waitFor([&] { return page->dataArray().size() == 4; }));
    startTyping("说得对");
    advance(1);
    const QImage shot = ui::Compositor::renderScreen(2);
    EXPECT_EQ(shot.size(), QSize(750, 1334));
    EXPECT_TRUE(testing_support::keepScreenshot(shot, "comment-page-typing"));
}

}  // namespace
