// The news lists' records as tables: routes of rows and slides, row heights per screen width,
// the article row's date layout and the offline keys of the channels.

#include "news/ContentRouting.h"

#include <gtest/gtest.h>

using foundation::Dict;
using news::Route;
using news::RowKind;

namespace {

// Holds more keys than its route carries: the "article" case below expects id 11 to arrive as con
// and thumb to be dropped. Dictionaries are compared whole, so an extra key in the target fails
// just as a missing one does.
const Dict kArticle{{"type", "article"},        {"id", "11"},          {"catid", "4"},
                    {"title", "标题"},          {"url", "http://a/1"}, {"video", "http://v/1.mp4"},
                    {"thumb", "http://t/1.png"}};

// One row of the table. The kind decides which of the last two fields is read: target for Detail,
// id for Gallery and Live, neither for None, so a None case leaves both empty.
struct ItemRouteCase {
    // Becomes part of the test's name once the generator below has cleaned it, so two cases must
    // still differ after spaces turn into underscores.
    const char* name;
    Dict item;
    Route::Kind kind;
    Dict target;  ///< the DetailTarget of a Detail route
    QString id;   ///< the id of a Gallery or Live route
};

class ItemRoutes : public ::testing::TestWithParam<ItemRouteCase> {};

TEST_P(ItemRoutes, RowOpensWhatItsTypeNames) {
    const auto& c = GetParam();
    const Route route = news::routeForItem(c.item);
    EXPECT_EQ(route.kind, c.kind);
    // The target need not keep the item's own type or keys: the ad expects type "url", its url as
    // con and its shareicon as thumb, while the clue expects type "breaknews" and an empty video
    // that its item never had.
    if (c.kind == Route::Kind::Detail) {
        EXPECT_EQ(route.target, c.target);
    }
    if (c.kind == Route::Kind::Gallery || c.kind == Route::Kind::Live) {
        EXPECT_EQ(route.id, c.id);
    }
}

// Each type has its own mapping, and a type without one is taken as a web link: "special" keeps
// its type and passes its url on as con. The links with file, javascript and ios schemes expect
// None, whether the row is an ad or a plain link.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemRoutes,
    ::testing::Values(
        ItemRouteCase{"article",
                      kArticle,
                      Route::Kind::Detail,
                      Dict{{"type", "article"},
                           {"con", "11"},
                           {"catid", "4"},
                           {"video", "http://v/1.mp4"},
                           {"title", "标题"},
                           {"url", "http://a/1"}},
                      {}},
        ItemRouteCase{"ad",
                      Dict{{"type", "ad"},
                           {"url", "https://ad/x"},
                           {"title", "广告"},
                           {"shareicon", "http://s.png"}},
                      Route::Kind::Detail,
                      Dict{{"type", "url"},
                           {"con", "https://ad/x"},
                           {"title", "广告"},
                           {"thumb", "http://s.png"}},
                      {}},
        ItemRouteCase{"gallery keeps no catid",
                      Dict{{"type", "gallery"}, {"id", "7"}, {"catid", "33"}},
                      Route::Kind::Gallery,
                      {},
                      "7"},
        ItemRouteCase{"photo", Dict{{"type", "photo"}, {"id", "8"}}, Route::Kind::Gallery, {}, "8"},
        ItemRouteCase{
            "video row itself", Dict{{"type", "video"}, {"id", "9"}}, Route::Kind::None, {}, {}},
        ItemRouteCase{"live",
                      Dict{{"type", "live"}, {"id", "5"}, {"thumb", "http://t.png"}},
                      Route::Kind::Live,
                      {},
                      "5"},
        ItemRouteCase{"clue ignores its url",
                      Dict{{"type", "clue"}, {"id", "3"}, {"url", "http://x"}},
                      Route::Kind::Detail,
                      Dict{{"type", "breaknews"}, {"con", "3"}, {"video", ""}},
                      {}},
        ItemRouteCase{"unknown type is a web link",
                      Dict{{"type", "special"},
                           {"url", "http://w/p"},
                           {"title", "专题"},
                           {"thumb", "http://t"}},
                      Route::Kind::Detail,
                      Dict{{"type", "special"},
                           {"con", "http://w/p"},
                           {"title", "专题"},
                           {"thumb", "http://t"}},
                      {}},
        ItemRouteCase{"web link of another scheme",
                      Dict{{"type", "url"}, {"url", "file:///etc/passwd"}},
                      Route::Kind::None,
                      {},
                      {}},
        ItemRouteCase{"ad with a script link",
                      Dict{{"type", "ad"}, {"url", "javascript:alert(1)"}},
                      Route::Kind::None,
                      {},
                      {}},
        ItemRouteCase{"web link to the bridge scheme",
                      Dict{{"type", "url"}, {"url", "ios:openLoginView:"}},
                      Route::Kind::None,
                      {},
                      {}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "gallery
        // keeps no catid" becomes "gallery_keeps_no_catid".
        std::string name = info.param.name;
        for (char& c : name) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char may hold for bytes above 127.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// Every list refuses the links a web page may not open, whichever way its column builds the
// target; an openable link opens in all of them.
TEST(ItemRoutes, EveryListOpensOnlyLinksThatMayBeOpened) {
    using news::ItemList;
    // Only the kind is compared, since the target may differ from list to list. The "top" item has
    // no url at all and must end as None, like a refused scheme.
    const struct {
        Dict item;
        Route::Kind kind;
    } cases[] = {
        {Dict{{"type", "url"}, {"url", "file:///etc/passwd"}}, Route::Kind::None},
        {Dict{{"type", "special"}, {"url", "ios:openLoginView:"}}, Route::Kind::None},
        {Dict{{"type", "ad"}, {"url", "javascript:alert(1)"}}, Route::Kind::None},
        {Dict{{"type", "top"}}, Route::Kind::None},
        {Dict{{"type", "url"}, {"url", "https://w/p"}}, Route::Kind::Detail},
        {Dict{{"type", "ad"}, {"url", "http://ad/x"}}, Route::Kind::Detail},
    };
    // Six items in three lists give 18 checks. A new list has to be added here by hand, as the
    // loop names its values.
    for (const ItemList list : {ItemList::Channel, ItemList::Related, ItemList::Search}) {
        for (const auto& c : cases) {
            // EXPECT lets the loop run on after a mismatch, so one run reports each failing pair.
            // The cases have no names, hence the list's number and the item as JSON in the
            // message.
            EXPECT_EQ(news::routeForItem(c.item, list).kind, c.kind)
                << static_cast<int>(list) << " " << foundation::toJson(c.item).constData();
        }
    }
}

// Slides use other keys than rows: con holds the id or the link, and img the picture, where a row
// has id, url and thumb.
TEST(SlideRoutes, GalleryLiveAndEveryOtherKind) {
    EXPECT_EQ(news::routeForSlide(Dict{{"type", "gallery"}, {"con", "1003"}}).id, "1003");
    // A live slide hands its picture on beside the route's id, so the route is kept to check more
    // than one field.
    const Route live =
        news::routeForSlide(Dict{{"type", "live"}, {"con", "52"}, {"img", "http://i.png"}});
    EXPECT_EQ(live.kind, Route::Kind::Live);
    EXPECT_EQ(live.image, "http://i.png");
    const Route article = news::routeForSlide(Dict{{"type", "article"},
                                                   {"con", "1001"},
                                                   {"img", "http://i.png"},
                                                   {"title", "t"},
                                                   {"video", ""}});
    // The slide has no catid, so the target gets "0". Its img arrives as thumb, a key the article
    // row's target leaves out.
    EXPECT_EQ(article.target, (Dict{{"type", "article"},
                                    {"con", "1001"},
                                    {"catid", "0"},
                                    {"video", ""},
                                    {"title", "t"},
                                    {"thumb", "http://i.png"}}));
    // For a url slide the link is con itself, so the scheme check has to read con: https opens,
    // data does not.
    EXPECT_EQ(news::routeForSlide(Dict{{"type", "url"}, {"con", "https://w/n"}}).kind,
              Route::Kind::Detail);
    EXPECT_EQ(news::routeForSlide(Dict{{"type", "url"}, {"con", "data:text/html,x"}}).kind,
              Route::Kind::None);
}

struct HeightCase {
    double width;
    RowKind kind;
    double height;
};

class RowHeights : public ::testing::TestWithParam<HeightCase> {};

// The video heights divide by 3.3 and come out inexact, so the comparison allows the last few bits
// to differ with the order of the arithmetic.
TEST_P(RowHeights, PerScreenWidth) {
    EXPECT_DOUBLE_EQ(news::rowHeight(GetParam().kind, GetParam().width), GetParam().height);
}

// Video is (width - 30) / 3.3 * 0.75 + 65, about 143.4 at 375. Top is width * 9 / 16, so 375 gives
// 210.9375, and Photo adds 75 to that. Gallery, Ad, Live and Other are expected as plain
// constants, each tried at one width.
INSTANTIATE_TEST_SUITE_P(
    Table, RowHeights,
    ::testing::Values(HeightCase{320, RowKind::Video, 290 / 3.3 * 0.75 + 65},
                      HeightCase{375, RowKind::Video, 345 / 3.3 * 0.75 + 65},
                      HeightCase{414, RowKind::Video, 384 / 3.3 * 0.75 + 65},
                      HeightCase{320, RowKind::Top, 180}, HeightCase{375, RowKind::Top, 210.9375},
                      HeightCase{414, RowKind::Top, 232.875},
                      HeightCase{375, RowKind::Photo, 210.9375 + 75},
                      HeightCase{414, RowKind::Gallery, 130}, HeightCase{320, RowKind::Ad, 100},
                      HeightCase{375, RowKind::Live, 100}, HeightCase{414, RowKind::Other, 100}));

TEST(RowKinds, UnknownTypesTakeTheStandardRow) {
    // A link has no row kind of its own, though routing does know it: the look of a row and what
    // it opens are decided separately.
    EXPECT_EQ(news::rowKindFor("url"), RowKind::Other);
    EXPECT_EQ(news::rowKindFor("Article"), RowKind::Other) << "types compare exactly";
    using news::ItemList;
    using news::RowCell;
    // The cell depends on the kind and the list together: Clue is Tagged in a channel but Undated
    // in the search.
    EXPECT_EQ(news::rowCellFor(RowKind::Other, ItemList::Channel), RowCell::Standard);
    EXPECT_EQ(news::rowCellFor(RowKind::Clue, ItemList::Channel), RowCell::Tagged);
    EXPECT_EQ(news::rowCellFor(RowKind::Photo, ItemList::Channel), RowCell::Photo);
    // The search shows the banner item as a standard row, and tags its own way.
    EXPECT_EQ(news::rowCellFor(RowKind::Top, ItemList::Search), RowCell::Standard);
    EXPECT_EQ(news::rowCellFor(RowKind::Live, ItemList::Search), RowCell::Exclusive);
    EXPECT_EQ(news::rowCellFor(RowKind::Clue, ItemList::Search), RowCell::Undated);
}

// The arguments are the text, its measured width and the screen width. The form of the text picks
// the label's width, and the line and the column name are placed from the label's right edge.
TEST(DateLayout, ThreeFormsOfTheDate) {
    // Four characters give a fixed width of 50, whatever was measured. The label ends at 135 + 50
    // = 185, the line follows 6 later at 191 and the column 9 after that at 200.
    const auto four = news::articleDateLayout("5月9日", 38, 375);
    EXPECT_EQ(four.date, QRectF(135, 66, 50, 21));
    EXPECT_EQ(four.line.x(), 191);
    EXPECT_EQ(four.column.x(), 200);
    // This text also ends like the relative form tested next, which would put the line at 198.
    const auto fourAgo = news::articleDateLayout("3天之前", 48, 375);
    EXPECT_EQ(fourAgo.line.x(), 191) << "the 4-character test comes first";
    // Five characters ending in 前 give a width of 60: the label ends at 195, the line comes 3
    // later and the column 9 after the line.
    const auto ago = news::articleDateLayout("35分钟前", 50, 375);
    EXPECT_EQ(ago.date, QRectF(135, 66, 60, 21));
    EXPECT_EQ(ago.line.x(), 198);
    EXPECT_EQ(ago.column.x(), 207);
    // Any other form: the row's own 42-point label, or one as wide as a longer text with the
    // line and the column after it, closer on a 320-point screen.
    const auto full = news::articleDateLayout("2024-05-03 11:45", 95.3, 375);
    EXPECT_EQ(full.date, QRectF(135, 66, 96, 21));
    EXPECT_EQ(full.line.x(), 237);
    EXPECT_EQ(full.column.x(), 246);
    // The label keeps its 96 points, and only the gaps shrink: 3 to the line instead of 6, then 5
    // to the column instead of 9.
    const auto fullNarrow = news::articleDateLayout("2024-05-03 11:45", 95.3, 320);
    EXPECT_EQ(fullNarrow.date, full.date);
    EXPECT_EQ(fullNarrow.line.x(), 234);
    EXPECT_EQ(fullNarrow.column.x(), 239);
    const auto narrow = news::articleDateLayout("今天", 24, 375);
    EXPECT_EQ(narrow.date, QRectF(135, 66, 42, 21));
    EXPECT_EQ(narrow.line.x(), 178);
    EXPECT_EQ(narrow.column.x(), 187);
    // The tagged rows use the same widths of 50, 60 and the rounded-up text, but need no screen
    // width.
    EXPECT_EQ(news::tagRowDateFrame("今天下午", 48).width(), 50);
    EXPECT_EQ(news::tagRowDateFrame("10分钟前", 55).width(), 60);
    EXPECT_EQ(news::tagRowDateFrame("2024-05-03 11:45", 95.3).width(), 96);
}

TEST(OfflineKeys, ListKeysCompareIdsAsNumbersBannerKeysAsText) {
    using news::ChannelKind;
    EXPECT_EQ(news::offlineListKey(ChannelKind::Headline, "0"), "Offline_toutiao");
    EXPECT_EQ(news::offlineListKey(ChannelKind::City, "9"), "Offline_city");
    // "033" finds the key of 33 here, while the banner lookup below returns an empty key for the
    // same id.
    EXPECT_EQ(news::offlineListKey(ChannelKind::Column, "033"), "Offline_shizheng");
    EXPECT_EQ(news::offlineListKey(ChannelKind::Pushed, "28"), "Offline_zimeiti");
    // An id without an offline list gives an empty key, not another channel's.
    EXPECT_EQ(news::offlineListKey(ChannelKind::Column, "12"), "");
    EXPECT_EQ(news::offlineBannerKey(ChannelKind::Column, "033"), "");
    EXPECT_EQ(news::offlineBannerKey(ChannelKind::Column, "4"), "Offline_tiyu_banner");
    EXPECT_EQ(news::offlineBannerKey(ChannelKind::City, "9"), "Offline_city_banner");
    // Having a list key does not imply a banner key: 28 has a list key as a pushed channel, but no
    // banner key as a column.
    EXPECT_EQ(news::offlineBannerKey(ChannelKind::Column, "28"), "");
    EXPECT_TRUE(news::isBannerChannel(ChannelKind::Column, "44"));
    // Read as a number "04" would be 4, which has a banner key above; compared as text it matches
    // nothing.
    EXPECT_FALSE(news::isBannerChannel(ChannelKind::Column, "04"));
    EXPECT_TRUE(news::isBannerChannel(ChannelKind::City, "9"));
}

}  // namespace
