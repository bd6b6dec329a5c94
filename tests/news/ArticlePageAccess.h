#pragma once
// Test-only access to the article page's inner state: what it was opened with and what the server
// sent, its views, its flags and the steps tests drive directly.

#include "news/NewsDetailViewController.h"

#include "components/EmbeddedPlayer.h"

namespace news {

class ArticlePageAccess {
  public:
    using Page = NewsDetailViewController;

    static const foundation::Dict& target(const Page& page) { return page.target_; }
    /// The server's article or tip-off; empty until it came.
    static const foundation::Dict& article(const Page& page) { return page.article_; }
    /// What the header shows.
    static const foundation::Dict& record(const Page& page) { return page.record(); }
    static const QString& selfType(const Page& page) { return page.selfType_; }

    static const std::shared_ptr<ui::WebView>& webView(const Page& page) { return page.webView_; }
    static const std::shared_ptr<ui::View>& overView(const Page& page) { return page.overView_; }
    static const std::shared_ptr<ui::Label>& titleLabel(const Page& page) {
        return page.titleLabel_;
    }
    static const std::shared_ptr<ui::Label>& detailLabel(const Page& page) { return page.detail_; }
    static const std::shared_ptr<ui::ImageView>& videoImageView(const Page& page) {
        return page.videoImageView_;
    }
    static const std::shared_ptr<ui::Button>& playButton(const Page& page) {
        return page.playButton_;
    }
    static std::shared_ptr<components::KRVideoPlayerController> videoController(const Page& page) {
        return page.player_ ? page.player_->controller() : nullptr;
    }
    static const std::shared_ptr<ui::TapGestureRecognizer>& singleTap(const Page& page) {
        return page.singleTap_;
    }
    /// The action bar; none until the page's content request was answered.
    static const std::shared_ptr<components::ArticleActionBar>& actionBar(const Page& page) {
        return page.actionBar_;
    }
    static std::shared_ptr<ui::View> bottomView(const Page& page) {
        return page.actionBar_ ? page.actionBar_->view() : nullptr;
    }
    static const std::shared_ptr<ui::TableView>& tableView(const Page& page) {
        return page.tableView_;
    }
    static const foundation::Array& dataArray(const Page& page) { return page.dataArray_; }
    static const foundation::Array& imagesArray(const Page& page) { return page.imagesArray_; }
    static bool isShowPhoto(const Page& page) { return page.isShowPhoto_; }
    static bool isFirst(const Page& page) { return page.isFirst_; }
    static bool isFollowingLinks(const Page& page) { return page.followingLinks_; }
    static int headerHeight(const Page& page) { return page.headerHeight_; }

    static void handleSingleTap(Page& page, const QPointF& documentPoint) {
        page.handleSingleTap(documentPoint);
    }
    static void playVideo(Page& page) { page.playVideo(); }
};

}  // namespace news
