// The article page's 50-point action bar: back, favourite, comments with the count, like with
// the count, and share. Favourite, comments and like first ask the server whether the stored
// login still holds; the record ("favorited", "liked") is the truth the buttons show again
// whenever a request ends.

#include "news/NewsDetailViewController.h"

#include "common/ApiRequest.h"
#include "common/NotificationNames.h"
#include "common/Router.h"
#include "common/Toast.h"
#include "components/CatZanButton.h"
#include "components/CommListViewController.h"
#include "components/ComponentStyle.h"
#include "components/PopupPresenter.h"
#include "news/ArticleStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

namespace news {

using common::ApiRequest;
using common::FailureForm;
using components::SamplePopupViewController;
using foundation::Dict;
using foundation::HttpMethod;
using foundation::readString;
using kits::ShareKit;

namespace {

constexpr double kButtonSide = 45;
constexpr double kFavouritePopSeconds = 0.25;
const QString kShareFromClient = QStringLiteral("来自Zovelle客户端");

void toastData(const QVariant& data) {
    if (foundation::isString(data) && !data.toString().isEmpty())
        common::Toast::showText(data.toString());
}

}  // namespace

ArticleShare articleShareFor(int tag, const Dict& data) {
    const bool webPage = readString(data, QStringLiteral("type")) == QStringLiteral("url");
    const QString title = readString(data, QStringLiteral("title"));
    const QString thumb = readString(data, QStringLiteral("thumb"));
    const QString link =
        readString(data, webPage ? QStringLiteral("con") : QStringLiteral("shareurl"));
    const QString description = readString(data, QStringLiteral("description"));
    ArticleShare share;
    share.url = link;
    share.title = title;
    switch (tag) {
        case SamplePopupViewController::kSinaWeibo:
            share.platform = ShareKit::kSinaWeibo;
            share.text = title + link;
            if (!webPage) share.images << thumb;
            break;
        case SamplePopupViewController::kWeChatTimeline:
            share.platform = ShareKit::kWeChatTimeline;
            share.text = webPage ? kShareFromClient : description;
            share.images << thumb;
            break;
        case SamplePopupViewController::kWeChatSession:
            share.platform = ShareKit::kWeChatSession;
            share.text = webPage ? title : description;
            share.images << thumb;
            break;
        case SamplePopupViewController::kQQFriend:
            share.platform = ShareKit::kQQFriend;
            share.text = webPage ? kShareFromClient : description;
            share.images << thumb;
            break;
        default:
            return {};
    }
    // Without a share picture the kit gets none rather than an empty address.
    share.images.removeAll(QString());
    return share;
}

// --- Bar
// ------------------------------------------------------------------------------------------------

std::shared_ptr<ui::Button> NewsDetailViewController::addBarButton(
    const QRectF& frame, const QString& image, void (NewsDetailViewController::*action)()) {
    auto button = ui::make<ui::Button>(frame);
    button->setBackgroundColor(QColor());
    if (!image.isEmpty()) button->setImage(image);
    const std::weak_ptr<ViewController> weak = weak_from_this();
    button->addTarget(
        [weak, action](ui::Control&) {
            if (const auto self = std::static_pointer_cast<NewsDetailViewController>(weak.lock()))
                ((*self).*action)();
        },
        ui::Control::TouchUpInside);
    bottomView_->addSubview(button);
    return button;
}

void NewsDetailViewController::initBottomView() {
    if (bottomView_) return;
    const double width = ui::Screen::main().width();
    const double height = ui::Screen::main().height();
    bottomView_ = ui::make<ui::View>(QRectF(0, height - kBarHeight, width, kBarHeight));
    bottomView_->setBackgroundColor(kBarBackground);
    view()->addSubview(bottomView_);

    auto backButton =
        addBarButton(QRectF(10, 4, kButtonSide, kButtonSide), QStringLiteral("zov_bt_back1_a"),
                     &NewsDetailViewController::back);
    backButton->setImage(QStringLiteral("zov_bt_back1_b"), ui::Control::Highlighted);
    backButton->setAccessibilityIdentifier(QStringLiteral("article.back"));
    // The left end of the bar leads back as well.
    (void)addBarButton(QRectF(0, 0, 65, kBarHeight), QString(), &NewsDetailViewController::back);

    const QString type = readString(dataDic_, QStringLiteral("type"));
    if (type == QStringLiteral("url") || type == QStringLiteral("breaknews")) {
        shareButton_ =
            addBarButton(QRectF(width - 60, 1, kButtonSide, kButtonSide),
                         QStringLiteral("zov_bt_share1_a"), &NewsDetailViewController::share);
        shareButton_->setAccessibilityIdentifier(QStringLiteral("article.share"));
        return;
    }

    const double gap = (width - 245) / 4;
    const double favouriteX = 55 + gap;
    button_2_ = addBarButton(QRectF(favouriteX, 0, kButtonSide, kButtonSide), QString(),
                             &NewsDetailViewController::collect);
    button_2_->setAccessibilityIdentifier(QStringLiteral("article.favourite"));
    showFavouriteFromRecord();

    const double commentsX = favouriteX + kButtonSide + gap;
    auto comments =
        addBarButton(QRectF(commentsX, 0, kButtonSide, kButtonSide),
                     QStringLiteral("zov_bt_com2_a"), &NewsDetailViewController::commentList);
    comments->setAccessibilityIdentifier(QStringLiteral("article.comments"));
    comment_num_ = ui::make<ui::Label>(QRectF(commentsX, 32, kButtonSide, 15));
    comment_num_->setText(readString(dataDic_, QStringLiteral("commentnum")));
    comment_num_->setTextAlignment(Qt::AlignHCenter);
    comment_num_->setFont(ui::systemFont(12));
    comment_num_->setTextColor(kSecondaryText);
    comment_num_->setUserInteractionEnabled(false);
    bottomView_->addSubview(comment_num_);

    const double likeX = commentsX + kButtonSide + gap;
    like_num_ = ui::make<ui::Label>(QRectF(likeX, 32, kButtonSide, 15));
    like_num_->setText(readString(dataDic_, QStringLiteral("likenum")));
    like_num_->setTextAlignment(Qt::AlignHCenter);
    like_num_->setFont(ui::systemFont(12));
    like_num_->setUserInteractionEnabled(false);
    button_4_ = std::make_shared<components::CatZanButton>(
        QRectF(likeX, 0, kButtonSide, kButtonSide), ui::namedImage(QStringLiteral("zov_bt_like_b")),
        ui::namedImage(QStringLiteral("zov_bt_like_a")));
    button_4_->setAccessibilityIdentifier(QStringLiteral("article.like"));
    button_4_->setType(0);
    const std::weak_ptr<ViewController> weak = weak_from_this();
    button_4_->setClickHandler([weak](components::CatZanButton&) {
        if (const auto self = std::static_pointer_cast<NewsDetailViewController>(weak.lock()))
            self->likeClicked();
    });
    bottomView_->addSubview(button_4_);
    bottomView_->addSubview(like_num_);
    showLikeFromRecord();

    shareButton_ =
        addBarButton(QRectF(likeX + kButtonSide + gap, 1, kButtonSide, kButtonSide),
                     QStringLiteral("zov_bt_share1_a"), &NewsDetailViewController::share);
    shareButton_->setAccessibilityIdentifier(QStringLiteral("article.share"));
}

bool NewsDetailViewController::recordFlag(const QString& key) const {
    return foundation::readInteger(dataDic_, key) != 0;
}

// --- Login
// ----------------------------------------------------------------------------------------------

void NewsDetailViewController::checkLogin(std::function<void()> loggedIn,
                                          std::function<void()> loggedOut) {
    // Only "status" counts: the check's answer carries the current hash, which is not stored.
    const std::weak_ptr<ViewController> weak = weak_from_this();
    ApiRequest(HttpMethod::Get, QStringLiteral("user/checkhash"))
        .hashAsParameter()
        .keepStoredToken()
        .failureForm(FailureForm::LogOnly)
        .onSuccess([loggedIn = std::move(loggedIn)](const QVariant&, const Dict&) { loggedIn(); })
        .onRefused([loggedOut](const QVariant&, const Dict&) { loggedOut(); })
        .onFailure([weak](const foundation::HttpError&) {
            // Nothing was asked of the server: the buttons show the record again.
            const auto self = std::static_pointer_cast<NewsDetailViewController>(weak.lock());
            if (!self || !self->bottomView_) return;
            self->likeInFlight_ = false;
            self->favouriteInFlight_ = false;
            if (self->button_4_) {
                self->button_4_->setUserInteractionEnabled(true);
                self->showLikeFromRecord();
            }
            if (self->button_2_) self->showFavouriteFromRecord();
        })
        .send();
}

void NewsDetailViewController::presentLogin(std::function<void()> loggedIn) {
    common::Router::instance().presentLogin(*this, std::move(loggedIn));
}

void NewsDetailViewController::showLog() {
    isShowPhoto_ = true;
    presentLogin({});
}

void NewsDetailViewController::back() {
    isShowPhoto_ = selfType_.toLongLong() != 0;
    if (ui::NavigationController* navigation = navigationController())
        (void)navigation->popViewControllerAnimated(true);
}

// --- Like
// -------------------------------------------------------------------------------------------------

void NewsDetailViewController::likeClicked() {
    // One request at a time: the button takes no taps until the answer.
    likeInFlight_ = true;
    button_4_->setUserInteractionEnabled(false);
    const std::weak_ptr<ViewController> weak = weak_from_this();
    const auto page = [weak] {
        return std::static_pointer_cast<NewsDetailViewController>(weak.lock());
    };
    checkLogin(
        [page] {
            if (const auto self = page(); self && !self->isGone()) self->sendLike();
        },
        [page] {
            const auto self = page();
            if (!self || self->isGone()) return;
            self->likeInFlight_ = false;
            self->button_4_->setUserInteractionEnabled(true);
            self->showLikeFromRecord();
            self->showLog();
        });
}

void NewsDetailViewController::sendLike() {
    const bool liked = recordFlag(QStringLiteral("liked"));
    const std::weak_ptr<ViewController> weak = weak_from_this();
    const auto page = [weak] {
        const auto self = std::static_pointer_cast<NewsDetailViewController>(weak.lock());
        return self && !self->isGone() ? self : nullptr;
    };
    const auto done = [](const std::shared_ptr<NewsDetailViewController>& self) {
        self->likeInFlight_ = false;
        self->button_4_->setUserInteractionEnabled(true);
        self->showLikeFromRecord();
    };
    ApiRequest(liked ? HttpMethod::Delete : HttpMethod::Put, QStringLiteral("article/like"))
        .hashInPath()
        .param(QStringLiteral("id"), readString(dataDic_, QStringLiteral("id")))
        .param(QStringLiteral("catid"), readString(dataDic_, QStringLiteral("catid")))
        .param(QStringLiteral("type"), readString(dataDic_, QStringLiteral("type")))
        .failureForm(FailureForm::LogOnly)
        .onSuccess([page, done, liked](const QVariant& data, const Dict&) {
            const auto self = page();
            if (!self) return;
            self->dataDic_.insert(QStringLiteral("liked"),
                                  liked ? QStringLiteral("0") : QStringLiteral("1"));
            self->like_num_->setText(QString::number(foundation::integerValue(data)));
            done(self);
        })
        // A refused or lost request leaves the record as it was, and the button shows it again.
        .onRefused([page, done](const QVariant& data, const Dict&) {
            toastData(data);
            if (const auto self = page()) done(self);
        })
        .onFailure([page, done](const foundation::HttpError&) {
            if (const auto self = page()) done(self);
        })
        .send();
}

void NewsDetailViewController::showLikeFromRecord() {
    const bool liked = recordFlag(QStringLiteral("liked"));
    button_4_->setIsZan(liked);
    like_num_->setTextColor(liked ? kAccentOrange : kSecondaryText);
}

// --- Favourite
// ------------------------------------------------------------------------------------------------

void NewsDetailViewController::collect() {
    if (favouriteInFlight_) return;
    favouriteInFlight_ = true;
    const auto page = self();
    checkLogin(
        [page] {
            if (page->isGone()) return;
            // The look flips at once; the answer settles it to what the server keeps.
            page->button_2_->setImage(
                QStringLiteral("zov_bt_fav2_%1").arg(2 - page->favButtonStatus_ % 2));
            page->popFavouriteButton();
            ++page->favButtonStatus_;
            page->sendFavourite();
        },
        [page] {
            page->favouriteInFlight_ = false;
            if (page->isGone()) return;
            page->isShowPhoto_ = true;
            page->presentLogin({});
        });
}

void NewsDetailViewController::sendFavourite() {
    const bool favorited = recordFlag(QStringLiteral("favorited"));
    const auto page = self();
    ApiRequest request(favorited ? HttpMethod::Delete : HttpMethod::Post,
                       QStringLiteral("favorite"));
    request.hashInPath().param(QStringLiteral("articleid"),
                               readString(dataDic_, QStringLiteral("id")));
    if (!favorited) {
        const bool video = !readString(dataDic_, QStringLiteral("video")).isEmpty();
        request.param(QStringLiteral("title"), readString(dataDic_, QStringLiteral("title")))
            .param(QStringLiteral("catid"), readString(dataDic_, QStringLiteral("catid")))
            .param(QStringLiteral("type"),
                   video ? QStringLiteral("videoarticle") : QStringLiteral("article"))
            .param(QStringLiteral("url"), readString(dataDic_, QStringLiteral("url")));
    }
    request.failureForm(FailureForm::LogOnly)
        .onSuccess([page, favorited](const QVariant&, const Dict&) {
            page->favouriteInFlight_ = false;
            if (page->isGone()) return;
            page->dataDic_.insert(QStringLiteral("favorited"),
                                  favorited ? QStringLiteral("0") : QStringLiteral("1"));
            page->showFavouriteFromRecord();
            common::Toast::showText(favorited ? QStringLiteral("取消收藏")
                                              : QStringLiteral("收藏成功"));
        })
        .onRefused([page](const QVariant&, const Dict&) {
            page->favouriteInFlight_ = false;
            if (!page->isGone()) page->showFavouriteFromRecord();
        })
        .onFailure([page](const foundation::HttpError&) {
            page->favouriteInFlight_ = false;
            if (!page->isGone()) page->showFavouriteFromRecord();
        })
        .send();
}

void NewsDetailViewController::showFavouriteFromRecord() {
    favButtonStatus_ = recordFlag(QStringLiteral("favorited")) ? 1 : 0;
    button_2_->setImage(favButtonStatus_ == 1 ? QStringLiteral("zov_bt_fav2_2")
                                              : QStringLiteral("zov_bt_fav2_1"));
}

void NewsDetailViewController::popFavouriteButton() {
    const auto button = button_2_;
    ui::Animation::removeAll(button.get());
    ui::Animation::performWithoutAnimation(
        [button] { button->setTransform(QTransform::fromScale(0.1, 0.1)); });
    ui::Animation::animateKeyframes(
        kFavouritePopSeconds, 0, ui::Animation::CurveLinear,
        [button] {
            ui::Animation::addKeyframe(
                0, 0.5, [button] { button->setTransform(QTransform::fromScale(1.0, 1.0)); });
            ui::Animation::addKeyframe(
                0.5, 0.5, [button] { button->setTransform(QTransform::fromScale(1.5, 1.5)); });
        },
        [button](bool) { button->setTransform(QTransform()); });
}

// --- Comments
// --------------------------------------------------------------------------------------------------

void NewsDetailViewController::commentList() {
    const auto page = self();
    checkLogin(
        [page] {
            if (page->isGone()) return;
            page->isShowPhoto_ = true;
            if (ui::NavigationController* navigation = page->navigationController()) {
                navigation->pushViewController(std::make_shared<components::CommListViewController>(
                                                   page->dataDic_, QStringLiteral("article")),
                                               true);
            }
        },
        [page] {
            if (page->isGone()) return;
            page->isShowPhoto_ = true;
            page->presentLogin({});
        });
}

// --- Share
// ------------------------------------------------------------------------------------------------------

void NewsDetailViewController::setControlsInert(bool inert) {
    if (bottomView_) bottomView_->setUserInteractionEnabled(!inert);
    if (tableView_) tableView_->setUserInteractionEnabled(!inert);
}

void NewsDetailViewController::share() {
    isShowPhoto_ = true;
    setControlsInert(true);
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("0"));
    auto popup = std::make_shared<SamplePopupViewController>();
    popup->setDelegate(std::static_pointer_cast<components::SamplePopupViewDelegate>(self()));
    const std::weak_ptr<ViewController> weak = weak_from_this();
    components::PopupPresenter::presentPopup(*this, popup, true, [weak] {
        const auto self = std::static_pointer_cast<NewsDetailViewController>(weak.lock());
        if (self && self->singleTap_) self->singleTap_->setEnabled(false);
    });
}

void NewsDetailViewController::dismissPopup() {
    setControlsInert(false);
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kIsGesture,
                                                         QStringLiteral("1"));
    isShowPhoto_ = false;
    const std::weak_ptr<ViewController> weak = weak_from_this();
    components::PopupPresenter::dismissPopup(*this, true, [weak] {
        const auto self = std::static_pointer_cast<NewsDetailViewController>(weak.lock());
        if (self && self->singleTap_ && !self->followingLinks_) self->singleTap_->setEnabled(true);
    });
    checkNetworkChange();
}

void NewsDetailViewController::ButtonClick(int tag, ui::Button&) {
    // Closing the card may release it, and with it the hold it has on this page.
    const auto keep = self();
    dismissPopup();
    const ArticleShare share = articleShareFor(tag, dataDic_);
    if (share.platform == 0) return;
    ShareKit::ShareContent content;
    content.text = share.text;
    content.images = share.images;
    content.url = share.url;
    content.title = share.title;
    const int platform = share.platform;
    ShareKit::shared().share(platform, content,
                             [platform](ShareKit::ShareState state, const QString&) {
                                 if (state == ShareKit::ShareState::Success) {
                                     common::Toast::showText(QStringLiteral("分享成功"));
                                     ShareKit::shared().cancelAuthorize(platform);
                                 } else if (state == ShareKit::ShareState::Fail) {
                                     common::Toast::showText(QStringLiteral("分享失败"));
                                 }
                             });
}

}  // namespace news
