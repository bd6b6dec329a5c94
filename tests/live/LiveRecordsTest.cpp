/*
 * Checks how live events are read from loosely typed records and which requests are sent for them.
 * The first tests feed JSON literals to plain functions that give names, owners, cell kinds,
 * picture proportions and list lengths. The later ones log in, send requests to a scripted server
 * and inspect what arrived there. The two halves meet in the list lengths, which go out as
 * perpage, and in the text encoding, which must survive the round trip. The login hash is shared
 * state: a reply can replace it, so the order of requests within a test matters.
 */
#include "tests/support/AppTest.h"

#include "live/LiveRecords.h"
#include "live/LiveRequests.h"

#include <QJsonDocument>

using namespace foundation;
using testing_support::ScriptedServer;

namespace {

// Text that doesn't parse gives an empty map and no error, so a typo in a literal behaves like a
// record without fields.
Dict json(const char* text) {
    return QJsonDocument::fromJson(text).toVariant().toMap();
}

TEST(LiveRecords, NamesIdsAndOwnersReadLeniently) {
    struct Case {
        const char* record;
        const char* name;
        const char* id;
        bool ownedBy7;
    };
    // Ids are accepted as strings or numbers, and a missing one reads as an empty string. A
    // liverolename that isn't empty wins over the nickname.
    const Case cases[] = {
        {R"({"id":"12","liverolename":"","nickname":"n","uid":"7"})", "n", "12", true},
        {R"({"id":12,"nickname":"n","uid":7})", "n", "12", true},
        {R"({"id":"3","liverolename":"r","nickname":"n","uid":"8"})", "r", "3", false},
        {R"({"liverolename":"","nickname":""})", "", "", false},
        {R"({"uid":""})", "", "", false},
    };
    for (const Case& c : cases) {
        const Dict record = json(c.record);
        EXPECT_EQ(live::displayName(record), c.name) << c.record;
        EXPECT_EQ(live::recordId(record), c.id) << c.record;
        EXPECT_EQ(live::isOwnedBy(record, "7"), c.ownedBy7) << c.record;
    }
    // Nobody logged in owns nothing, not even a record without an author.
    EXPECT_FALSE(live::isOwnedBy(json(R"({"uid":""})"), ""));
}

TEST(LiveRecords, EntriesChooseTheirCellByTypeAndPictureCount) {
    struct Case {
        const char* entry;
        live::EntryType type;
        int pictureCell;
    };
    // The picture cell is chosen by count and stops at 4, so five pictures still get 4. A body
    // that isn't a list keeps the type Pictures but yields no pictures, hence 0.
    const Case cases[] = {
        {R"({"type":"1","body":"a"})", live::EntryType::Text, 0},
        {R"({"type":9,"body":"a"})", live::EntryType::Text, 0},
        {R"({"type":"2","body":[{"url":"a"}]})", live::EntryType::Pictures, 1},
        {R"({"type":2,"body":[{"url":"a"},{"url":"b"}]})", live::EntryType::Pictures, 2},
        {R"({"type":"2","body":[{"url":"a"},{"url":"b"},{"url":"c"}]})", live::EntryType::Pictures,
         3},
        {R"({"type":"2","body":[{"url":"a"},{"url":"b"},{"url":"c"},{"url":"d"},{"url":"e"}]})",
         live::EntryType::Pictures, 4},
        {R"({"type":"2","body":"not a list"})", live::EntryType::Pictures, 0},
        {R"({"type":"3","body":"v.mp4"})", live::EntryType::Video, 0},
        {R"({"type":"4","body":"a.mp3"})", live::EntryType::Voice, 0},
    };
    for (const Case& c : cases) {
        const Dict entry = json(c.entry);
        EXPECT_EQ(live::entryType(entry), c.type) << c.entry;
        EXPECT_EQ(live::pictureCellKind(live::entryPictures(entry).size()), c.pictureCell)
            << c.entry;
    }
    EXPECT_EQ(live::entryPictureURLs(json(R"({"type":"2","body":[{"url":"a"},{"url":"b"}]})")),
              QStringList({"a", "b"}));
}

TEST(LiveRecords, APictureWithoutASizeTakesAFourByThreeBox) {
    // The ratio is width over height. Both must be usable: a width of 0 or a missing height gives
    // 4:3, since the other number alone says nothing about the shape.
    EXPECT_DOUBLE_EQ(live::pictureAspect(json(R"({"width":0,"height":300})")), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(live::pictureAspect(json(R"({"width":"640"})")), 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(live::pictureAspect(json(R"({"width":"640","height":"480"})")), 4.0 / 3.0);
    // 300 / 600 is 0.5; a portrait picture gives a ratio below 1.
    EXPECT_DOUBLE_EQ(live::pictureAspect(json(R"({"width":300,"height":600})")), 0.5);
}

TEST(LiveRecords, AGifPosterIsAnimated) {
    EXPECT_TRUE(live::hasAnimatedPoster(json(R"({"poster":"http://h/p.gif"})")));
    EXPECT_FALSE(live::hasAnimatedPoster(json(R"({"poster":"http://h/p.jpg"})")));
    EXPECT_FALSE(live::hasAnimatedPoster(json(R"({})")));
}

TEST(LiveRecords, PerpageGrowsWithTheList) {
    // The list is loaded again from page one, so its length has to cover what is already shown:
    // one more for a refresh, 15 more for loading further, and the same number after a caption
    // edit, which adds no entry. An empty list still asks for 1.
    EXPECT_EQ(live::perpageForRefresh(10), 11);
    EXPECT_EQ(live::perpageForMore(10), 25);
    EXPECT_EQ(live::perpageAfterCaptionEdit(10), 10);
    EXPECT_EQ(live::perpageForRefresh(0), 1);
}

class LiveRequestsTest : public testing_support::AppTest {
  protected:
    // A success, a refusal and a failure all end the wait, since the tests look at what was sent.
    // The callbacks refer to the local flag, so the function has to stay until one has run. If the
    // wait times out, the ASSERT leaves this helper but not the calling test.
    void sendAndWait(common::ApiRequest request) {
        bool done = false;
        request.onSuccess([&](const QVariant&, const Dict&) { done = true; })
            .onRefused([&](const QVariant&, const Dict&) { done = true; })
            .onFailure([&](const HttpError&) { done = true; });
        request.send();
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
};

TEST_F(LiveRequestsTest, FreeTextGoesOutEscapedAndReadsBackUnchanged) {
    logIn({{"id", "7"}, {"hash", "h1"}});
    server_.answer("/v2/live/word", {200, R"({"status":1,"data":"ok"})"});
    const QString typed = QStringLiteral("a+b & c 直播");
    sendAndWait(live::uploadTextRequest("5", "r1", typed));
    const auto sent = server_.last("/v2/live/word");
    // The hash travels in the query string, apart from the fields of the form.
    EXPECT_EQ(sent.rawQuery, "hash=h1");
    EXPECT_EQ(sent.params.find("liveid")->second, "5");
    const std::string body = sent.params.find("body")->second;
    // The text is still escaped after the server has parsed the form. Spaces go out as %20 and a
    // typed plus as %2B, so no bare plus is left that decoding could mistake for a space.
    EXPECT_EQ(body, "a%2Bb%20%26%20c%20%E7%9B%B4%E6%92%AD");
    EXPECT_EQ(live::decodeLiveText(QString::fromStdString(body)), typed);
    // A stored text whose spaces came back as "+" reads as spaces.
    EXPECT_EQ(live::decodeLiveText("a+b%2Bc"), "a b+c");
}

TEST_F(LiveRequestsTest, TimelineAndCommentsAskPageOneAndChooseTheirLength) {
    logIn({{"id", "7"}, {"hash", "h1"}});
    server_.answer("/v2/live/detailList", {200, R"({"status":1,"hash":"h2","data":{}})"});
    server_.answer("/v2/comment", {200, R"({"status":1,"hash":"h3","data":[]})"});

    common::PagedList timelineList(live::timelineListOptions("5"));
    // With 10 entries shown, perpageForMore gives 25, and the page stays 1: the longer list
    // replaces the old one instead of adding a second page.
    timelineList.refresh(live::perpageForMore(10), {});
    ASSERT_TRUE(waitFor([&] { return !timelineList.loading(); }));
    const auto timeline = server_.last("/v2/live/detailList");
    EXPECT_EQ(timeline.params.find("multiimg")->second, "1");
    EXPECT_EQ(timeline.params.find("hash")->second, "h1");
    EXPECT_EQ(timeline.params.find("page")->second, "1");
    EXPECT_EQ(timeline.params.find("perpage")->second, "25");
    EXPECT_EQ(timeline.params.find("id")->second, "5");
    // The request went out with h1, and the hash in its reply has taken its place as the login.
    EXPECT_EQ(common::Helper::verificationIsLogin(), "h2");

    sendAndWait(live::commentsRequest("5", live::perpageForRefresh(3)));
    const auto comments = server_.last("/v2/comment");
    // The comments are asked for without the login hash, and the h3 in their reply is ignored, so
    // h2 from the timeline stays valid below.
    EXPECT_EQ(comments.params.count("hash"), 0u);
    EXPECT_EQ(comments.params.find("type")->second, "live");
    EXPECT_EQ(comments.params.find("catid")->second, "0");
    EXPECT_EQ(comments.params.find("articleid")->second, "5");
    // Three comments shown plus one for the refresh makes 4.
    EXPECT_EQ(comments.params.find("perpage")->second, "4");
    EXPECT_EQ(common::Helper::verificationIsLogin(), "h2");  // the comments renew nothing
}

TEST_F(LiveRequestsTest, EventListsAndDeletesNameTheirPaths) {
    logIn({{"id", "7"}, {"hash", "h1"}});
    // The option paths are relative; the requests reach the server under /v2/.
    EXPECT_EQ(live::eventListOptions(live::EventList::Mine).path, "live/my");
    EXPECT_EQ(live::eventListOptions(live::EventList::All).path, "live");
    EXPECT_TRUE(live::eventListOptions(live::EventList::All).moveRepeatedItems);

    server_.answer("/v2/live", {200, R"({"status":1,"data":"ok"})"});
    sendAndWait(live::deleteEventRequest("42"));
    const auto sent = server_.last("/v2/live");
    // The event list and the deletion share the path /v2/live, so the method is what tells them
    // apart.
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.params.find("id")->second, "42");
    EXPECT_EQ(sent.params.find("hash")->second, "h1");
}

}  // namespace
