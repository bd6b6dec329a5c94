#include "user/MEExpandableHeaderView/MEExpandableHeaderView.h"

#include "common/Helper.h"
#include "common/Router.h"
#include "common/Toast.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Types.h"
#include "user/SettingViewController.h"
#include "user/UserCenterViewController.h"
#include "user/UserStyle.h"

#include <cmath>
#include <stdexcept>

namespace user {

namespace {

const QString kLoggedInBackground = QStringLiteral("main_touxiangbeijing_denglu");
const QString kLoggedOutBackground = QStringLiteral("main_touxiangbeijing_weidenglu");
constexpr double kLabelHeight = 25;
constexpr double kBadgeWidth = 106;
constexpr double kBadgeHeight = 27;

bool is(double value, double wanted) {
    return std::abs(value - wanted) < 0.5;
}

// The frames that depend on the screen: the avatar's side and how far below its top the name
// line starts; the gear's place at rest.
struct Metrics {
    double avatarSide;
    double labelOffset;
    QRectF gear;  // at a table offset of 0
    bool gearFollows;
};

Metrics metricsFor(double width, double height) {
    if (is(width, 414)) return {80, 90, QRectF(width - 50, 28, 30, 30), true};
    if (is(width, 375)) return {70, 80, QRectF(width - 50, 28, 30, 30), true};
    if (is(width, 320) && (is(height, 480) || is(height, 568)))
        return {60, 60, QRectF(width - 42, 25, 30, 30), true};
    // Other screens: the 375-point proportions.
    const double side = std::round(70 * width / 375);
    return {side, side + 10, QRectF(width - 50, 28, 30, 30), false};
}

struct BadgeLook {
    QColor background;
    QString icon;
    QString text;
    QColor textColour;
    int tag;
};

}  // namespace

std::shared_ptr<MEExpandableHeaderView> MEExpandableHeaderView::create(
    const QSizeF& size, const QImage& backgroundImage,
    std::vector<std::shared_ptr<ui::View>> pages) {
    if (backgroundImage.isNull())
        throw std::invalid_argument("the header needs a background image");
    for (const auto& page : pages) {
        if (!page) throw std::invalid_argument("every page of the header must be a view");
    }
    auto header = std::make_shared<MEExpandableHeaderView>(size, backgroundImage);
    header->setUpPages(std::move(pages));
    header->setUpContent();
    return header;
}

MEExpandableHeaderView::MEExpandableHeaderView(const QSizeF& size, const QImage& backgroundImage)
    : ui::View(QRectF(QPointF(0, 0), size)),
      originalImage_(backgroundImage),
      originalWidth_(size.width()),
      originalHeight_(size.height()) {
    backgroundImageView_ = ui::make<ui::ImageView>(bounds());
    backgroundImageView_->setImage(originalImage_);
    backgroundImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    backgroundImageView_->setClipsToBounds(true);
    addSubview(backgroundImageView_);
}

void MEExpandableHeaderView::setUpPages(std::vector<std::shared_ptr<ui::View>> pages) {
    const double width = bounds().width();
    const double height = bounds().height();
    pagesScrollView_ = ui::make<ui::ScrollView>(bounds());
    pagesScrollView_->pagingEnabled = true;
    pagesScrollView_->showsHorizontalScrollIndicator = false;
    pagesScrollView_->showsVerticalScrollIndicator = false;
    pagesScrollView_->bounces = pages.size() > 1;
    // Without pages to turn, a drag over the header moves the table it heads.
    pagesScrollView_->setScrollEnabled(pages.size() > 1);
    pagesScrollView_->setBackgroundColor(QColor());
    pagesScrollView_->setDelegate(
        std::static_pointer_cast<MEExpandableHeaderView>(shared_from_this()));
    double x = 0;
    for (const auto& page : pages) {
        page->setCenter(QPointF(x + width / 2, height / 2));
        pagesScrollView_->addSubview(page);
        x += width;
    }
    pagesScrollView_->setContentSize(QSizeF(x, height));
    addSubview(pagesScrollView_);

    if (pages.size() < 2) return;
    pageControl_ = ui::make<ui::PageControl>(QRectF(0, 0, 20, 20));
    pageControl_->setNumberOfPages(static_cast<int>(pages.size()));
    pageControl_->setCurrentPage(0);
    pageControl_->setBackgroundColor(common::kLightShade);
    const QSizeF dots = ui::PageControl::sizeForNumberOfPages(static_cast<int>(pages.size()));
    const double controlWidth = dots.width() + 14;
    const double controlHeight = pageControl_->frame().height();
    pageControl_->setFrame(QRectF((width - dots.width()) / 2, height - (controlHeight + 7),
                                  controlWidth, controlHeight));
    pageControl_->layer().cornerRadius = controlHeight / 2;
    pageControl_->addTarget([this](ui::Control&) { pageControlChanged(); },
                            ui::Control::ValueChanged);
    addSubview(pageControl_);
}

void MEExpandableHeaderView::setUpContent() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const Metrics m = metricsFor(W, H);

    settingButton_ = ui::make<ui::Button>(m.gear);
    settingButton_->setImage(QStringLiteral("main_setting"));
    settingButton_->setBackgroundColor(QColor());
    settingButton_->setAccessibilityIdentifier(QStringLiteral("me.settings"));
    settingButton_->addTarget([this](ui::Control&) { setting(); }, ui::Control::TouchUpInside);
    addSubview(settingButton_);

    const QRectF avatar((originalWidth_ - m.avatarSide) / 2,
                        (originalHeight_ - m.avatarSide) / 2 - 25, m.avatarSide, m.avatarSide);
    username_ = ui::make<ui::Label>(QRectF(20, avatar.y() + m.labelOffset, W - 40, kLabelHeight));
    username_->setBackgroundColor(QColor());
    username_->setTextAlignment(Qt::AlignCenter);
    username_->setFont(common::titleFont());
    pagesScrollView_->addSubview(username_);

    topHeaderView_ = ui::make<PAImageView>(avatar, Qt::white, Qt::lightGray);
    pagesScrollView_->addSubview(topHeaderView_);

    mySettingButton_ = ui::make<ui::Button>(avatar);
    mySettingButton_->setBackgroundColor(QColor());
    mySettingButton_->setAccessibilityIdentifier(QStringLiteral("me.account"));
    mySettingButton_->addTarget([this](ui::Control&) { mySetting(); }, ui::Control::TouchUpInside);
    pagesScrollView_->addSubview(mySettingButton_);

    const QRectF badge((W - kBadgeWidth) / 2, username_->frame().bottom() + 5, kBadgeWidth,
                       kBadgeHeight);
    authenticationBg_ = ui::make<ui::View>(badge);
    authenticationBg_->layer().cornerRadius = kBadgeHeight / 2;
    pagesScrollView_->addSubview(authenticationBg_);
    authenticationStatusImg_ = ui::make<ui::ImageView>(QRectF(1, 1, 25, 25));
    authenticationBg_->addSubview(authenticationStatusImg_);
    authenticationStatus_ = ui::make<ui::Label>(QRectF(25, 0, 80, kBadgeHeight));
    authenticationStatus_->setBackgroundColor(QColor());
    authenticationStatus_->setTextAlignment(Qt::AlignCenter);
    authenticationStatus_->setFont(common::bodyFont());
    authenticationBg_->addSubview(authenticationStatus_);

    authenButton_ = ui::make<ui::Button>(badge);
    authenButton_->setBackgroundColor(QColor());
    authenButton_->addTarget([this](ui::Control& sender) { authentication(sender.tag()); },
                             ui::Control::TouchUpInside);
    pagesScrollView_->addSubview(authenButton_);

    refreshView();
}

void MEExpandableHeaderView::refreshView() {
    const foundation::Dict user = foundation::UserDefaults::standard()
                                      .dictionaryForKey(common::kUserInfoKey)
                                      .value_or(foundation::Dict());
    const QString nickname = foundation::readString(user, QStringLiteral("nickname"));
    const bool loggedIn = !nickname.isEmpty();
    const bool verified = foundation::readInteger(user, QStringLiteral("role")) == 1;

    topHeaderView_->setImageURL(foundation::readString(user, QStringLiteral("avatar")));
    backgroundImageView_->setImageNamed(loggedIn ? kLoggedInBackground : kLoggedOutBackground);
    if (backgroundImageView_->image().isNull()) backgroundImageView_->setImage(originalImage_);
    username_->setText(loggedIn ? nickname : QStringLiteral("未登录游客"));
    username_->setTextColor(loggedIn ? QColor(Qt::white) : common::kPaperBackground);

    BadgeLook look;
    if (!loggedIn) {
        look = {common::kInactiveTitle, QStringLiteral("main_renzheng_i"),
                QStringLiteral("来登录吧"), Qt::white, kLogIn};
    } else if (verified) {
        look = {kVerifiedBadge, QStringLiteral("main_renzheng_v"), QStringLiteral("认证用户"),
                kVerifiedText, kVerified};
    } else {
        look = {common::kHighlightedTitle, QStringLiteral("main_renzheng_p"),
                QStringLiteral("普通用户"), kOrdinaryText, kApply};
    }
    authenticationBg_->setBackgroundColor(look.background);
    authenticationStatusImg_->setImageNamed(look.icon);
    authenticationStatus_->setText(look.text);
    authenticationStatus_->setTextColor(look.textColour);
    authenButton_->setTag(look.tag);
    authenButton_->setAccessibilityIdentifier(
        look.tag == kLogIn ? QStringLiteral("me.login") : QStringLiteral("me.authorization"));
}

void MEExpandableHeaderView::refreshName() {
    const foundation::Dict user = foundation::UserDefaults::standard()
                                      .dictionaryForKey(common::kUserInfoKey)
                                      .value_or(foundation::Dict());
    username_->setText(foundation::readString(user, QStringLiteral("nickname")));
}

std::optional<QRectF> MEExpandableHeaderView::settingFrame(double y) const {
    const Metrics m = metricsFor(ui::Screen::main().width(), ui::Screen::main().height());
    if (!m.gearFollows) return std::nullopt;
    return m.gear.translated(0, y);
}

void MEExpandableHeaderView::offsetDidUpdate(const QPointF& offset) {
    const double y = offset.y();
    if (y > 0) return;
    const QTransform shift = QTransform::fromTranslate(0, y / 2);
    const double scale = (originalHeight_ - y) / originalHeight_;
    // Scaled about its centre and moved up by half the pull, the picture's top edge stays at the
    // top of what the table shows.
    backgroundImageView_->setTransform(QTransform::fromScale(scale, scale) * shift);
    pagesScrollView_->setTransform(shift);
    if (const auto gear = settingFrame(y)) settingButton_->setFrame(*gear);
}

void MEExpandableHeaderView::setting() {
    common::Router::instance().push(std::make_shared<SettingViewController>());
}

void MEExpandableHeaderView::mySetting() {
    common::Router::instance().loginGate(
        [] { common::Router::instance().push(std::make_shared<UserCenterViewController>()); });
}

void MEExpandableHeaderView::authentication(int tag) {
    switch (tag) {
        case kLogIn:
            common::Router::instance().loginPreview();
            break;
        case kVerified:
            common::Toast::showText(QStringLiteral("您已经是认证用户"));
            break;
        case kApply:
            common::Router::instance().authorizationPreview();
            break;
        default:
            break;
    }
}

void MEExpandableHeaderView::pageControlChanged() {
    if (!pageControl_) return;
    pagesScrollView_->setContentOffset(QPointF(bounds().width() * pageControl_->currentPage(), 0),
                                       true);
}

void MEExpandableHeaderView::scrollViewDidEndDragging(ui::ScrollView& scrollView,
                                                      bool willDecelerate) {
    if (!willDecelerate) scrollViewDidEndScrolling(scrollView);
}

void MEExpandableHeaderView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    scrollViewDidEndScrolling(scrollView);
}

void MEExpandableHeaderView::scrollViewDidEndScrolling(ui::ScrollView& scrollView) {
    if (!pageControl_ || bounds().width() <= 0) return;
    pageControl_->setCurrentPage(
        static_cast<int>(scrollView.contentOffset().x() / bounds().width()));
}

}  // namespace user
