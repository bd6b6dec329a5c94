#pragma once
// Test-only access to the article page's inner state: what it was opened with and what the server
// sent, its parts' views, its flags and the steps tests drive directly.

#include "news/NewsDetailViewController.h"

#include "components/KRVideoPlayerController.h"
#include "platform/ui/TableView.h"

namespace news {

class ArticlePageAccess {
  public:
    using Page = NewsDetailViewController;

    static const foundation::Dict& target(const Page& page) { return page.target_; }
    /// The server's article or tip-off; empty until it came.
    static const foundation::Dict& article(const Page& page) { return page.article_; }
    /// What the header shows.
    static const foundation::Dict& record(const Page& page) { return page.record(); }

    static const std::shared_ptr<ui::WebView>& webView(const Page& page) {
        return page.web().webView();
    }
    static const std::shared_ptr<ui::View>& overView(const Page& page) {
        return page.web().overView();
    }
    static const std::shared_ptr<ui::Label>& titleLabel(const Page& page) {
        return page.web().titleLabel();
    }
    static const std::shared_ptr<ui::Label>& detailLabel(const Page& page) {
        return page.web().detailLabel();
    }
    static const std::shared_ptr<ui::ImageView>& videoImageView(const Page& page) {
        return page.video().poster();
    }
    static const std::shared_ptr<ui::Button>& playButton(const Page& page) {
        return page.video().playButton();
    }
    static std::shared_ptr<components::KRVideoPlayerController> videoController(const Page& page) {
        return page.video().controller();
    }
    static const std::shared_ptr<ui::TapGestureRecognizer>& singleTap(const Page& page) {
        return page.web().pictureTap();
    }
    /// The action bar; none until the page's content request was answered.
    static const std::shared_ptr<components::ArticleActionBar>& actionBar(const Page& page) {
        return page.actionBar();
    }
    static std::shared_ptr<ui::View> bottomView(const Page& page) {
        return page.actionBar() ? page.actionBar()->view() : nullptr;
    }
    static const std::shared_ptr<ui::TableView>& tableView(const Page& page) {
        return page.related().table();
    }
    static const foundation::Array& dataArray(const Page& page) { return page.related().items(); }
    static const foundation::Array& imagesArray(const Page& page) { return page.web().pictures(); }
    static bool isShowPhoto(const Page& page) { return page.isShowPhoto_; }
    static bool isFirst(const Page& page) { return page.web().firstLoadDone(); }
    static bool isFollowingLinks(const Page& page) { return page.web().followingLinks(); }
    static int headerHeight(const Page& page) { return page.web().headerHeight(); }

    static void handleSingleTap(Page& page, const QPointF& documentPoint) {
        page.web().handleSingleTap(documentPoint);
    }
    static void playVideo(Page& page) { page.video().play(); }
};

}  // namespace news
