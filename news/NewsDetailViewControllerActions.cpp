// The article page's 50-point action bar (back, favourite, comments, like and share; back and
// share only for tip-offs and web pages) and what the page does around it: leaving, being
// covered by the comment page, the login page or the share card, and what goes inert while the
// card is up.

#include "news/NewsDetailViewController.h"

#include "components/ArticleActionBar.h"
#include "news/ArticleStyle.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace news {

using components::ArticleActionBar;
using components::ArticleActionBarOptions;
using components::SamplePopupViewController;
using components::SharePopupState;
using foundation::Dict;
using foundation::readString;
using kits::ShareKit;

namespace {

const QString kShareFromClient = QStringLiteral("来自Zovelle客户端");

}  // namespace

ArticleShare articleShareFor(int tag, const Dict& data) {
    if (readString(data, QStringLiteral("type")) != QStringLiteral("url"))
        return components::recordShareFor(tag, data);
    // A web page shares its own address, with the client's name where the record has no text.
    const QString title = readString(data, QStringLiteral("title"));
    const QString link = readString(data, QStringLiteral("con"));
    ArticleShare share;
    switch (tag) {
        case SamplePopupViewController::kSinaWeibo:
            share.platform = ShareKit::kSinaWeibo;
            share.text = title + link;
            break;
        case SamplePopupViewController::kWeChatTimeline:
            share.platform = ShareKit::kWeChatTimeline;
            share.text = kShareFromClient;
            break;
        case SamplePopupViewController::kWeChatSession:
            share.platform = ShareKit::kWeChatSession;
            share.text = title;
            break;
        case SamplePopupViewController::kQQFriend:
            share.platform = ShareKit::kQQFriend;
            share.text = kShareFromClient;
            break;
        default:
            return {};
    }
    if (const QString thumb = readString(data, QStringLiteral("thumb"));
        !thumb.isEmpty() && tag != SamplePopupViewController::kSinaWeibo)
        share.images << thumb;
    share.url = link;
    share.title = title;
    return share;
}

void NewsDetailViewController::initBottomView() {
    if (actionBar_) return;
    const bool shortBar = kind_ == DetailKind::Url || kind_ == DetailKind::BreakNews;
    ArticleActionBarOptions options = ArticleActionBarOptions::light();
    options.idPrefix = QStringLiteral("article");
    options.commentKind = common::notifications::CommentCount::Article;
    options.favourite = !shortBar;
    options.commentsAndLike = !shortBar;
    if (shortBar) options.shareInset = 60;
    options.favouriteType = readString(record(), QStringLiteral("video")).isEmpty()
                                ? QStringLiteral("article")
                                : QStringLiteral("videoarticle");
    options.shareFor = articleShareFor;
    actionBar_ = ArticleActionBar::create(
        self(), std::static_pointer_cast<components::ArticleActionBarHost>(self()),
        std::move(options), record());
    const auto& bar = actionBar_->view();
    bar->setFrame(QRectF(0, ui::Screen::main().height() - kBarHeight, ui::Screen::main().width(),
                         kBarHeight));
    view()->addSubview(bar);
    // A tap beside the share card closes it; touches on related rows and pictures pass by.
    actionBar_->closeCardOnTapBeside();
}

void NewsDetailViewController::back() {
    isShowPhoto_ = false;
    if (ui::NavigationController* navigation = navigationController())
        (void)navigation->popViewControllerAnimated(true);
}

void NewsDetailViewController::barWillCoverPage() {
    isShowPhoto_ = true;
}

void NewsDetailViewController::setControlsInert(bool inert) {
    if (actionBar_) actionBar_->view()->setUserInteractionEnabled(!inert);
    if (related_) related_->setInert(inert);
}

void NewsDetailViewController::sharePopupChanged(SharePopupState state) {
    switch (state) {
        case SharePopupState::Opening:
            setControlsInert(true);
            break;
        case SharePopupState::Open:
            // While the card is up, taps on the article's pictures open nothing.
            if (web_) web_->setPictureTapsEnabled(false);
            break;
        case SharePopupState::Closing:
            setControlsInert(false);
            isShowPhoto_ = false;
            if (video_) video_->checkNetwork();
            break;
        case SharePopupState::Closed:
            if (web_) web_->setPictureTapsEnabled(true);
            break;
    }
}

}  // namespace news
