// The search results in the news tab's rows against a scripted server: the row of every item
// type and what it shows, the gallery's last picture in its third slot, and the video strip whose
// tiles only post "VideoPreview".

#include "tests/support/DevSettings.h"
#include "tests/support/RecordingRouter.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UITest.h"

#include "common/AppConfig.h"
#include "common/NotificationNames.h"
#include "news/NewsListCells.h"
#include "news/SearchViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/RefreshHeader.h"

#include <nlohmann/json.hpp>

using foundation::Dict;
using nlohmann::json;

namespace {

// On the narrow, the middle and the wide screen.
class SearchRowsTest : public testing_support::UITest,
                       public ::testing::WithParamInterface<QSizeF> {
  protected:
    // The parameter is the screen itself, so every check below runs once for each size. A frame
    // given in plain numbers must therefore hold at all three widths, and one that grows with the
    // screen has to be computed from W.
    QSizeF screenSize() const override { return GetParam(); }
    void SetUp() override {
        UITest::SetUp();
        // The API root gets "v2/" appended, which is why the search is answered under
        // "/v2/article/search", while picture() builds on the bare server address.
        ASSERT_FALSE(testing_support::useDevelopmentSettings(
            QString::fromStdString(server_.baseURL()) + "v2/"));
    }
    void TearDown() override {
        // The configuration is static, while server_ lives only as long as this fixture. Without
        // the reset a later test could start with the settings made here.
        common::AppConfig::reset();
        UITest::TearDown();
    }

    // The counterpart of asked(): picture("g1") ends in "img/g1.png", and asked("g1") looks for
    // the path "/img/g1.png". The two patterns must change together.
    std::string picture(const std::string& name) const {
        return server_.baseURL() + "img/" + name + ".png";
    }
    // Tells that a request for the picture reached the server, not that a view shows it. Requests
    // come in asynchronously, so a positive check needs waitFor around it.
    bool asked(const std::string& name) const {
        for (const auto& request : server_.received()) {
            if (request.path == "/img/" + name + ".png") return true;
        }
        return false;
    }

    testing_support::RecordingRouter router_;
    testing_support::ScriptedServer server_;
};

TEST_P(SearchRowsTest, EveryTypeGetsTheNewsTabsRowWithWhatTheSearchShows) {
    const double W = GetParam().width();
    // The array is spelled out because nlohmann::json reads a bare brace list by its shape: a list
    // made only of pairs that start with a string becomes an object.
    const json videos = json::array(
        {{{"id", "v1"}, {"catid", "3"}, {"thumb", ""}, {"title", "甲"}, {"duration", "01:00"}}});
    // The order here fixes the row indexes used below, from 0 for the article to 8 for the banner.
    // A new item belongs at the end, or the indexes have to move with it.
    const json items = json::array({
        {{"type", "article"},
         {"id", "1"},
         {"title", "文章"},
         {"thumb", picture("a")},
         {"date", "12小时前"},
         {"catname", "头条"},
         {"likenum", "12"},
         {"video", "v.mp4"}},
        {{"type", "ad"}, {"id", "2"}, {"thumb", picture("ad")}, {"url", "https://x.test/"}},
        {{"type", "gallery"},
         {"id", "3"},
         {"title", "图集"},
         {"gallery", {picture("g1"), picture("g2"), picture("g3"), picture("g4"), picture("g5")}}},
        {{"type", "video"}, {"id", "4"}, {"videos", videos}},
        {{"type", "photo"},
         {"id", "5"},
         {"title", "影像"},
         {"thumb", ""},
         {"date", "5月9日"},
         {"likenum", "3"}},
        {{"type", "live"},
         {"id", "6"},
         {"title", "直播"},
         {"thumb", ""},
         {"date", "5月9日"},
         {"catname", "直播"},
         {"likenum", "8"}},
        {{"type", "clue"}, {"id", "7"}, {"title", "爆料"}, {"thumb", ""}, {"date", "5月9日"}},
        {{"type", "url"},
         {"id", "8"},
         {"title", "专题"},
         {"thumb", ""},
         {"date", "2024-05-09"},
         {"catname", "专题"},
         {"likenum", "0"},
         {"video", "v.mp4"}},
        {{"type", "top"}, {"title", "横幅"}},
    });
    // Scripted before the page is shown, since showing it is the only step here that can start the
    // search.
    server_.answer("/v2/article/search", {200, json{{"status", 1}, {"data", items}}.dump()});
    auto search = std::make_shared<news::SearchViewController>(QStringLiteral("词"));
    show(search);
    const auto& table = search->tableView();
    // Both must hold before the rows are read: no request is out any more, and the header has
    // finished its refresh.
    ASSERT_TRUE(waitFor([&] {
        return foundation::HttpClient::pendingCount() == 0 &&
               !table->refreshHeader()->isRefreshing();
    }));
    advance(1);
    // Nine items in, nine kept, even the banner that has neither id nor picture. It is an
    // assertion because the row indexes below rely on it.
    ASSERT_EQ(search->dataArray().size(), 9);
    testing_support::keepScreenshot(window_->renderImage(2.0),
                                    QStringLiteral("search-rows-%1").arg(W));
    // Asks the data source itself and not the table's visible cells, so rows below the edge of a
    // small screen can be checked as well.
    const auto row = [&](int index) {
        return table->dataSource()->cellForRowAtIndexPath(*table, {0, index});
    };
    // Yields null when the row has another cell class, so the ASSERT_TRUE on its result is also
    // the check of the row's type.
    const auto standard = [&](int index) {
        return std::dynamic_pointer_cast<news::NewsListTableViewCell>(row(index));
    };

    // An article: the date layout of a relative date, column, count, the video mark.
    const auto article = standard(0);
    ASSERT_TRUE(article);
    EXPECT_EQ(article->title->text(), "文章");
    // The same numbers at every width. The date ends at 135 + 60 = 195, and the dividing line
    // follows 3 points later at 198.
    EXPECT_EQ(article->date->frame(), QRectF(135, 66, 60, 21));
    EXPECT_EQ(article->line->frame(), QRectF(198, 70, 1, 12));
    EXPECT_EQ(article->column->text(), "头条");
    EXPECT_EQ(article->commentNumber->text(), "12");
    EXPECT_FALSE(article->videoImage->isHidden());
    EXPECT_TRUE(article->tipsLabel->isHidden());

    EXPECT_TRUE(std::dynamic_pointer_cast<news::AdvertisementTableViewCell>(row(1)));
    // The gallery's third slot shows its last picture.
    EXPECT_TRUE(std::dynamic_pointer_cast<news::PhotosTableViewCell>(row(2)));
    EXPECT_TRUE(waitFor([&] { return asked("g1") && asked("g2") && asked("g5"); }));
    // Means something only after the wait above: once g1, g2 and g5 have been asked for, a row
    // that also loaded the middle pictures would have shown it.
    EXPECT_FALSE(asked("g3") || asked("g4"));
    EXPECT_TRUE(std::dynamic_pointer_cast<news::YingXLTableViewCell>(row(4)));

    // A live event says "独家" for its date, a tip-off shows none; both carry their tag only.
    const auto live = standard(5);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->date->text(), "独家");
    EXPECT_EQ(live->tipsLabel->text(), "正在直播");
    // The item does send a column name and a count of 8, so it is the type that hides the labels
    // and not missing data.
    EXPECT_TRUE(live->column->isHidden() && live->commentNumber->isHidden());
    const auto clue = standard(6);
    ASSERT_TRUE(clue);
    // Hidden although the item sends a date.
    EXPECT_TRUE(clue->date->isHidden());
    EXPECT_EQ(clue->tipsLabel->text(), "网友爆料");
    EXPECT_FALSE(clue->tipsLabel->isHidden());

    // A web link and the banner item are article rows without the video mark.
    for (const int index : {7, 8}) {
        const auto other = standard(index);
        ASSERT_TRUE(other) << index;
        // Item 7 sends a video just as the article does, yet gets no mark, so the field alone does
        // not decide it.
        EXPECT_TRUE(other->videoImage->isHidden()) << index;
        EXPECT_TRUE(other->tipsLabel->isHidden()) << index;
        // The banner sends no column name, and its column label stays visible all the same.
        EXPECT_FALSE(other->column->isHidden()) << index;
    }
    // The banner's row grows with the screen: 320 * 9 / 16 + 30 = 210 points on the narrow one,
    // 262.875 on the one 414 wide.
    EXPECT_DOUBLE_EQ(*table->delegate()->heightForRowAtIndexPath(*table, {0, 8}), W * 9 / 16 + 30);

    // The video row's strip: a tile tap posts "VideoPreview" with its item and opens nothing.
    const auto strip = std::dynamic_pointer_cast<news::VideoScrollTableViewCell>(row(3));
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->backgroundColor(), QColor(242, 242, 242));
    // Declared before the subscription, so it is destroyed after it. The callback writes to it by
    // reference.
    QVariant posted;
    const auto subscription = foundation::NotificationCenter::defaultCenter().observe(
        common::notifications::kVideoPreview,
        [&](const foundation::Notification& note) { posted = note.object; });
    // Tile 0 is the only video, "v1". The result is read on the next line without a wait, so the
    // notification has to be delivered within this call.
    strip->scrollVideoView->buttonClick(0);
    EXPECT_EQ(foundation::readString(posted.toMap(), "id"), "v1");
    EXPECT_TRUE(router_.calls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Screens, SearchRowsTest,
                         ::testing::Values(QSizeF(320, 568), QSizeF(375, 667), QSizeF(414, 736)),
                         [](const auto& info) {
                             // The cast drops the decimals: the names become W320, W375 and W414,
                             // and a decimal point is not allowed in a test name.
                             return "W" + std::to_string(static_cast<int>(info.param.width()));
                         });

}  // namespace
