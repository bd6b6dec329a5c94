// The gallery fetch the lists share: the request, the photo browser through the router, the
// refusal's text, and an answer that comes after the page that asked has gone.

#include "tests/support/AppTest.h"
#include "tests/support/RecordingRouter.h"

#include "common/Gallery.h"
#include "platform/foundation/HttpClient.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace {

// The fixture adds a recording router, so a test can see which pages openGallery() asked for
// without a real page opening.
class GalleryTest : public testing_support::AppTest {
  protected:
    // Waits until no HTTP request is out. A failed ASSERT here returns from this helper alone, so
    // the tests wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void settle() {
        ASSERT_TRUE(waitFor([] { return foundation::HttpClient::pendingCount() == 0; }));
    }

    testing_support::RecordingRouter router_;
};

TEST_F(GalleryTest, TheAnswerOpensThePhotoBrowserAndARefusalSaysWhy) {
    const auto page = std::make_shared<ui::ViewController>();
    server_.answer("/v2/article", {200, R"({"status":1,"data":{"title":"图集"}})"});
    common::openGallery(*page, QStringLiteral("77"));
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_EQ(router_.calls.size(), 1);
    EXPECT_TRUE(router_.calls.front().startsWith("picturePreview"));
    const auto sent = server_.last("/v2/article");
    EXPECT_EQ(sent.params.find("id")->second, "77");
    // The call gives no category, and the request still carries catid, as "0".
    EXPECT_EQ(sent.params.find("catid")->second, "0");
    EXPECT_EQ(sent.params.count("hash"), 1U);

    server_.answer("/v2/article", {200, R"({"status":0,"data":"图集不存在"})"});
    common::openGallery(*page, QStringLiteral("78"));
    ASSERT_NO_FATAL_FAILURE(settle());
    // The count is still the 1 of the first answer: a refusal shows its text as a toast and opens
    // nothing.
    EXPECT_EQ(router_.calls.size(), 1);
    ASSERT_EQ(toasts_.size(), 1U);
    EXPECT_EQ(toasts_.front().text, "图集不存在");
}

TEST_F(GalleryTest, AnAnswerForAPageThatHasGoneOpensNothing) {
    auto page = std::make_shared<ui::ViewController>();
    server_.answer("/v2/article", {200, R"({"status":1,"data":{"title":"图集"}})",
                                   "text/html; charset=utf-8", 200});
    common::openGallery(*page, QStringLiteral("77"));
    // This drops the test's pointer while the request is still out, so the answer finds no page.
    page.reset();
    ASSERT_NO_FATAL_FAILURE(settle());
    EXPECT_TRUE(router_.calls.isEmpty());
}

}  // namespace
