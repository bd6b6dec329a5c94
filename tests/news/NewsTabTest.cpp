// The news tab root, its channel bar and the city picker: pages by position, bar and pager in
// step, the city change, editor operations and the status-bar strip.

#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedPageTest.h"
#include "tests/support/UITest.h"

#include "common/AppConfig.h"
#include "common/Toast.h"
#include "news/BYDetailsList.h"
#include "news/CityViewController.h"
#include "news/NewsBaseViewController.h"
#include "news/ViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"

#include <nlohmann/json.hpp>

using foundation::Dict;
using foundation::UserDefaults;

namespace {

class NewsTabTest : public testing_support::ScriptedPageTest {
  protected:
    // The lists have to be stored before openTab(), because the tab builds its bar and pages from
    // them. TopBase and then TopList give the visible channels, BottomList the hidden ones, and
    // ColumnList and CityList turn names into channel ids.
    void SetUp() override {
        ScriptedPageTest::SetUp();
        auto& defaults = UserDefaults::standard();
        defaults.setObject(QStringList{"头条", "订阅", "济南"}, "TopBase");
        // "无名" has no channel id: its page stays empty, the later ones keep their positions.
        defaults.setObject(QStringList{"体育", "无名", "时政", "娱乐"}, "TopList");
        defaults.setObject(QStringList{"活动"}, "BottomList");
        defaults.setObject(Dict{{"体育", "4"}, {"时政", "33"}, {"娱乐", "5"}, {"活动", "32"}},
                           "ColumnList");
        defaults.setObject(Dict{{"济南", "8"}, {"青岛", "9"}}, "CityList");
        // These tests look at positions and not at rows, so the articles and slides share one
        // empty successful answer.
        const std::string empty =
            nlohmann::json{{"status", 1}, {"data", nlohmann::json::array()}}.dump();
        server_.answer("/v2/article/list", {200, empty});
        server_.answer("/v2/slide", {200, empty});
        server_.answer("/v2/rock", {200, R"({"status":0,"zovstatus":"0","data":{}})"});
        foundation::NotificationCenter::defaultCenter().addObserver(
            token_, "HiddenSearch", [this](const foundation::Notification&) { ++hiddenSearch_; });
    }
    // The tab sits in a navigation controller as its root. advance(1) lets the start finish before
    // a test touches the bar or pager.
    std::shared_ptr<news::ViewController> openTab() {
        auto tab = std::make_shared<news::ViewController>();
        show(std::make_shared<ui::NavigationController>(tab));
        advance(1);
        return tab;
    }

    testing_support::RecordingRouter router_;  // what the tab opens goes nowhere
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    // Counts the posts since SetUp. Opening or swiping may post as well, so tests note the value
    // just before the step they check and compare with that.
    int hiddenSearch_ = 0;
};

TEST_F(NewsTabTest, EveryPositionKeepsItsPageEvenWhenAChannelHasNone) {
    const auto tab = openTab();
    EXPECT_EQ(tab->listBar()->visibleItemList(),
              QStringList({"头条", "订阅", "济南", "体育", "无名", "时政", "娱乐"}));
    // Eight slots: three from TopBase, four from TopList and one hidden column. The channel
    // without an id has a slot too, but an empty one.
    ASSERT_EQ(tab->pages().size(), 8u);
    EXPECT_FALSE(tab->pageAt(4)) << "no page for a channel without id";
    // The slot after the empty one. If the page without an id were left out, this channel would be
    // at 4 and each later button would open its neighbour's page.
    const auto politics = std::dynamic_pointer_cast<news::NewsBaseViewController>(tab->pageAt(5));
    ASSERT_TRUE(politics);
    EXPECT_EQ(politics->listCid(), "33");
    EXPECT_EQ(std::dynamic_pointer_cast<news::NewsBaseViewController>(tab->pageAt(7))->listCid(),
              "32")
        << "hidden columns too";
    // Seven visible channels at 375 each. The hidden column has a page in slot 7 but no room in
    // the pager.
    EXPECT_EQ(tab->mainScroller()->contentSize().width(), 7 * 375);
    EXPECT_TRUE(tab->pageAt(0)->view()->superview()) << "page 0 is shown at start";
    // The page object exists from the start, but its view joins the pager when its position is
    // first opened.
    EXPECT_FALSE(politics->view()->superview());

    // The bar opens the page of its position.
    tab->listBar()->itemClickByScrollerWithIndex(5);
    EXPECT_EQ(tab->currentIndex(), 5);
    // Position and offset stay tied: page 5 lies at 5 * 375 = 1875, and its view must be placed at
    // the same x or the pager would show an empty area.
    EXPECT_EQ(tab->mainScroller()->contentOffset().x(), 5 * 375);
    EXPECT_EQ(politics->view()->superview(), tab->mainScroller().get());
    EXPECT_EQ(politics->view()->frame().x(), 5 * 375);
    tab->listBar()->itemClickByScrollerWithIndex(4);  // the empty slot: nothing to show, no crash
    EXPECT_EQ(tab->currentIndex(), 4);
}

TEST_F(NewsTabTest, SwipingThePagerMovesTheBarAndTheOtherWayRound) {
    const auto tab = openTab();
    // The offset alone stands for the finger; the delegate call after it is what ends the swipe.
    // An offset of 1125 divided by 375 gives position 3.
    tab->mainScroller()->setContentOffset(QPointF(3 * 375, 0));
    tab->scrollViewDidEndDecelerating(*tab->mainScroller());
    EXPECT_EQ(tab->currentIndex(), 3);
    EXPECT_EQ(tab->listBar()->btnSelect(), tab->listBar()->btnLists()[3].get());
    // The highlight behind the button slides to its place, so its frame is compared after the
    // animation. It starts 10 to the left of the button.
    advance(1);
    EXPECT_EQ(tab->listBar()->btnBackView()->frame().x(),
              tab->listBar()->btnLists()[3]->frame().x() - 10);
    const int before = hiddenSearch_;
    tab->listBar()->itemClickByScrollerWithIndex(0);
    EXPECT_EQ(hiddenSearch_, before) << "the headline keeps its search bar";
    tab->listBar()->itemClickByScrollerWithIndex(2);
    EXPECT_EQ(hiddenSearch_, before + 1);
}

TEST_F(NewsTabTest, CityChangeRebuildsTheBarAndSwitchesTheCityPage) {
    const auto tab = openTab();
    const auto city = std::dynamic_pointer_cast<news::NewsBaseViewController>(tab->pageAt(2));
    ASSERT_TRUE(city);
    // The new base list must be stored before the post, since the bar is rebuilt from the store
    // when the notification arrives.
    UserDefaults::standard().setObject(QStringList{"头条", "订阅", "青岛"}, "TopBase");
    foundation::NotificationCenter::defaultCenter().post("ChangeTopList",
                                                         Dict{{"cid", "9"}, {"type", "nofirst"}});
    EXPECT_EQ(tab->listBar()->visibleItemList()[2], "青岛");
    EXPECT_EQ(tab->currentIndex(), 2);
    // The page object is the one fetched before the change: the city page is switched to channel 9
    // in place and not replaced.
    EXPECT_EQ(city->listCid(), "9");
    EXPECT_EQ(city->view()->superview(), tab->mainScroller().get());
    // After the rebuild the same rule closes the headline search for pages 2 and later.
    const int before = hiddenSearch_;
    tab->listBar()->itemClickByScrollerWithIndex(3);
    EXPECT_EQ(hiddenSearch_, before + 1);
}

TEST_F(NewsTabTest, EditorOperationsOnUnknownNamesChangeNothing) {
    const auto tab = openTab();
    const auto bar = tab->listBar();
    // The first argument selects the operation: 3 removes a channel and 4 adds one. An unknown
    // name must leave both the names and the buttons at seven, as the two lists are matched by
    // index.
    bar->operationFromBlock(3, "不存在", 0);
    bar->operationFromBlock(1, "不存在", 4);
    EXPECT_EQ(bar->visibleItemList().size(), 7);
    EXPECT_EQ(bar->btnLists().size(), 7u);
    EXPECT_EQ(bar->btnLists()[0]->titleForState(ui::Control::Normal), "头条");

    // The channel to be removed is selected first, so the removal has to find a new selection.
    tab->listBar()->itemClickByScrollerWithIndex(3);
    bar->operationFromBlock(3, "体育", 0);  // removing the selected channel selects the first
    EXPECT_EQ(tab->currentIndex(), 0);
    EXPECT_EQ(bar->visibleItemList().indexOf("体育"), -1);
    // The restored channel goes to the end although the index passed is 0. Name and button are
    // both checked there, since they must move together.
    bar->operationFromBlock(4, "体育", 0);
    EXPECT_EQ(bar->visibleItemList().last(), "体育");
    EXPECT_EQ(bar->btnLists().back()->titleForState(ui::Control::Normal), "体育");
}

TEST_F(NewsTabTest, EditorTilesStoreTheOrderAndReportToTheBar) {
    const auto tab = openTab();
    const auto& editor = *tab->detailsList();
    // The editor shows the four TopList channels; the three of TopBase have no tiles and so cannot
    // be moved or hidden.
    ASSERT_EQ(editor.topView().size(), 4u);
    ASSERT_EQ(editor.bottomView().size(), 1u);
    EXPECT_FALSE(tab->deleteBar()->sortBtn()->isSelected());
    // Each click toggles sort mode. The button names the next action, so it reads 完成 while sorting
    // and 编辑 afterwards.
    tab->deleteBar()->sortBtnClick(*tab->deleteBar()->sortBtn());
    EXPECT_EQ(tab->deleteBar()->sortBtn()->titleForState(ui::Control::Normal), "完成");
    EXPECT_TRUE(editor.topView()[0]->isSortMode());
    // In sort mode a tap moves a visible column to the front of the hidden ones.
    editor.topView()[1]->operationWithoutHidBtn();
    EXPECT_EQ(UserDefaults::standard().objectForKey("TopList").toStringList(),
              QStringList({"体育", "时政", "娱乐"}));
    EXPECT_EQ(UserDefaults::standard().objectForKey("BottomList").toStringList(),
              QStringList({"无名", "活动"}));
    EXPECT_EQ(tab->listBar()->visibleItemList().indexOf("无名"), -1);
    tab->deleteBar()->sortBtnClick(*tab->deleteBar()->sortBtn());
    EXPECT_EQ(tab->deleteBar()->sortBtn()->titleForState(ui::Control::Normal), "编辑");
    EXPECT_TRUE(tab->deleteBar()->hitText()->isHidden());
}

TEST_F(NewsTabTest, StatusStripScrollsTheVisiblePageToItsTop) {
    const auto tab = openTab();
    const auto headline = std::dynamic_pointer_cast<news::NewsBaseViewController>(tab->pageAt(0));
    tab->addStatusView(headline->tableView().get(), true);
    ASSERT_TRUE(tab->statusButton());
    EXPECT_EQ(tab->statusButton()->superview(), tab->view().get())
        << "under the status bar, not inside the touched view";
    // The scripted page has no articles, so the content is made taller by hand to give the offset
    // of 900 a place to scroll back from.
    headline->tableView()->setContentSize(QSizeF(375, 3000));
    headline->tableView()->setContentOffset(QPointF(0, 900));
    tab->scrollToTop();
    advance(1);
    // For the headline the top is offset 44, not 0, which leaves the search bar scrolled out of
    // sight.
    EXPECT_EQ(headline->tableView()->contentOffset().y(), 44)
        << "the headline stops under its search bar";
    // Passing false takes the strip away again, even though another view is named than the one it
    // was made for.
    tab->addStatusView(tab->view().get(), false);
    EXPECT_FALSE(tab->statusButton());
}

class CityPickerTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        // Toasts go into a list instead of onto the screen. The function captures this fixture, so
        // TearDown has to reset it before the fixture is gone.
        common::Toast::setPresenter([this](const QString& text, double) { toasts_ << text; });
        UserDefaults::standard().setObject(Dict{{"济南", "8"}, {"青岛", "9"}}, "CityList");
        foundation::NotificationCenter::defaultCenter().addObserver(
            token_, "ChangeTopList",
            [this](const foundation::Notification& n) { posted_.push_back(n.object.toMap()); });
        picker_ = std::make_shared<news::CityViewController>();
        show(std::make_shared<ui::NavigationController>(picker_));
    }
    void TearDown() override {
        common::Toast::setPresenter(nullptr);
        UITest::TearDown();
    }
    // Section 0 holds the located city, section 1 the cities to choose from.
    void tapRow(int section, int row) {
        picker_->didSelectRowAtIndexPath(*picker_->tableView(), {section, row});
    }

    std::shared_ptr<news::CityViewController> picker_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    // The payloads of ChangeTopList in order of arrival; an empty list means the tap changed no
    // city.
    std::vector<Dict> posted_;
    QStringList toasts_;
};

TEST_F(CityPickerTest, ChoosingACityRewritesTheBaseAndPostsItsChannel) {
    // The picker offers its full list of 17 cities although CityList knows just two, so a city
    // without a channel id can be tapped.
    EXPECT_EQ(picker_->numberOfRowsInSection(*picker_->tableView(), 1), 17);
    tapRow(1, 1);
    // TopBase was not stored in SetUp, so the picker has to write all three entries, with the
    // chosen city in the third place.
    EXPECT_EQ(UserDefaults::standard().objectForKey("TopBase").toStringList(),
              QStringList({"头条", "订阅", "青岛"}));
    ASSERT_EQ(posted_.size(), 1u);
    EXPECT_EQ(posted_[0], (Dict{{"cid", "9"}, {"type", "nofirst"}}));
    EXPECT_TRUE(UserDefaults::standard().stringForKey("CurrentCity").isEmpty())
        << "the located city stays";
}

TEST_F(CityPickerTest, TheLocatedCityRow) {
    tapRow(0, 0);  // location failed
    EXPECT_EQ(toasts_, QStringList({"定位失败，请选择其他城市"}));
    EXPECT_TRUE(posted_.empty());
    // Stored while the picker is already open: the tap itself must read the located city, not a
    // value kept from the start.
    UserDefaults::standard().setObject(QString("上海"), "CurrentCity");
    tapRow(0, 0);  // outside the list: the default city
    ASSERT_EQ(posted_.size(), 1u);
    // 上海 has no entry in CityList, so the channel falls back to 8, and the bar must then say 济南 so
    // that name and channel agree.
    EXPECT_EQ(posted_[0], (Dict{{"cid", "8"}, {"type", "nofirst"}}));
    EXPECT_EQ(UserDefaults::standard().objectForKey("TopBase").toStringList()[2], "济南");
    tapRow(1, 5);  // 潍坊 is missing from this table: it still gets a channel
    EXPECT_EQ(foundation::readString(posted_.back(), "cid"), "8");
}

}  // namespace
