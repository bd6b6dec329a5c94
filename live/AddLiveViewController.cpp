/*
 * Lays out and runs a form of one title and one cover, and sends it as a new event or as a change
 * to an existing one. The mode is fixed at construction and decides the vertical shift, the way
 * out and what the request carries. A cover choice arrives as a notification and replaces
 * dataDic_; submit() reads it, or falls back to the edited record when nothing new was chosen. The
 * request's handlers take the HUD down, and a success goes on to answered(), which closes the page
 * and posts the refresh.
 */
#include "live/AddLiveViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/PageBar.h"
#include "common/Refusal.h"
#include "common/Router.h"
#include "common/RowPicture.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "live/LiveCreateStyle.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveRequests.h"
#include "live/SelectCoverViewController.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

#include <QBuffer>
#include <QDateTime>

#include <cmath>

namespace live {

namespace {

using Page = AddLiveViewController;

constexpr int kCoverQuality = 50;  // JPEG quality of an uploaded cover, of 100
constexpr double kEditShift = 64;  // edit mode sits under the outer stack's bar

// One row of the page's table by screen width.
struct WidthRow {
    double W;
    QSizeF preview;
    // The height used to centre the preview in the cover. On the 320 row it is 141 while the
    // preview is 142 high, so the two are kept apart.
    double centring;
    // Measured from the top of the input frame, not of the page.
    double textY;
    double textHeight;
    QSizeF button;
    double buttonFromBottom;  // create mode: the button's y is H minus this
};

constexpr double kShortHeight = 480;

// Widths are compared within half a point because they are doubles. The height matters only at
// 320: a 480-point screen puts the button 70 above the bottom, another height 120.
WidthRow rowFor(double W, double H) {
    if (std::abs(W - 320) < 0.5) {
        const bool shortScreen = std::abs(H - kShortHeight) < 0.5;
        return {320, {253, 142}, 141, 41, 90, {230, 45}, shortScreen ? 70.0 : 120.0};
    }
    if (std::abs(W - 414) < 0.5) return {414, {330, 187}, 187, 53, 117, {300, 50}, 160};
    const WidthRow row{375, {296, 170}, 170, 49, 105, {300, 50}, 140};
    if (std::abs(W - 375) < 0.5) return row;
    // Any other width: the 375 row scaled to it.
    const double k = W / 375;
    // A width of 750 gives k = 2: a preview of 592 by 340 and a button that starts 280 above the
    // bottom.
    return {W,
            row.preview * k,
            row.centring * k,
            row.textY * k,
            row.textHeight * k,
            row.button * k,
            row.buttonFromBottom * k};
}

}  // namespace

AddLiveViewController::AddLiveViewController() = default;

// dataDic_ stays empty until a cover is picked; until then submit() sends the cover URL of this
// record.
AddLiveViewController::AddLiveViewController(foundation::Dict event)
    : mode_(Mode::Edit), modifyDataDic_(std::move(event)) {}

AddLiveViewController::~AddLiveViewController() = default;

AddLiveViewController::Layout AddLiveViewController::layoutFor(double W, double H, bool edit) {
    const WidthRow row = rowFor(W, H);
    const bool shortScreen = std::abs(W - 320) < 0.5 && std::abs(H - kShortHeight) < 0.5;
    // Edit mode takes 64 off here and off the button's y. The input frame hangs on the cover's
    // bottom and the other two frames lie inside a parent, so they need no shift of their own.
    const double coverTop = (shortScreen ? 80.0 : 100.0) - (edit ? kEditShift : 0);
    Layout layout;
    // At 375 this is 355 / 710 * 373 = 186.5, so in create mode the cover runs from 100 to 286.5
    // and the input frame starts at 296.5.
    const double coverHeight = (W - 20) / 710 * 373;
    layout.coverFrame = QRectF(10, coverTop, W - 20, coverHeight);
    // Relative to the cover frame: at 375, x = (355 - 296) / 2 = 29.5 and y = (186.5 - 170) / 2 -
    // 1 = 7.25.
    layout.photoView =
        QRectF((W - 20 - row.preview.width()) / 2, (coverHeight - row.centring) / 2 - 1,
               row.preview.width(), row.preview.height());
    layout.inputFrame = QRectF(10, layout.coverFrame.bottom() + 10, W - 20, (W - 20) / 710 * 330);
    layout.contentText = QRectF(10, row.textY, layout.inputFrame.width() - 20, row.textHeight);
    // On a screen of 375 by 667 this gives 527 in create mode and 463 in edit mode.
    const double buttonY = H - row.buttonFromBottom - (edit ? kEditShift : 0);
    layout.submitButton =
        QRectF((W - row.button.width()) / 2, buttonY, row.button.width(), row.button.height());
    return layout;
}

void AddLiveViewController::viewDidLoad() {
    const bool edit = isEditMode();
    common::setTitleLabel(*this, edit ? QStringLiteral("编辑直播") : QStringLiteral("添加直播"));
    common::setBackBarButton(*this, common::guard(this, [](Page& page) { page.back(); }));
    if (!edit) {
        // Create mode closes its stack with the close image, which has no highlighted look.
        const auto& left = navigationItem().leftItems;
        if (!left.empty()) {
            // The cast is unchecked: it relies on setBackBarButton() having put a ui::Button first
            // among the left items.
            auto button = std::static_pointer_cast<ui::Button>(left.front());
            button->setImage(QString(), ui::Control::Highlighted);
            button->setImage(QStringLiteral("zov_bt_close_a"));
        }
    }
    view()->setBackgroundColor(common::kPageBackground);

    coverFrame_ = ui::make<ui::ImageView>();
    coverFrame_->setImageNamed(QStringLiteral("live_Select_cover"));
    coverFrame_->setUserInteractionEnabled(true);
    view()->addSubview(coverFrame_);
    photoView_ = ui::make<ui::ImageView>();
    photoView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    photoView_->setUserInteractionEnabled(true);
    photoView_->setClipsToBounds(true);
    photoView_->layer().cornerRadius = 10;
    photoView_->setAccessibilityIdentifier(QStringLiteral("addLive.cover"));
    coverFrame_->addSubview(photoView_);
    // Added after photoView_ and given the same frame, so the button lies over the picture and
    // takes the tap.
    coverButton_ = ui::make<ui::Button>();
    coverButton_->setAccessibilityIdentifier(QStringLiteral("addLive.addCover"));
    coverButton_->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.addCover(); }),
                            ui::Control::TouchUpInside);
    coverFrame_->addSubview(coverButton_);

    inputFrame_ = ui::make<ui::ImageView>();
    inputFrame_->setImageNamed(QStringLiteral("live_input"));
    inputFrame_->setUserInteractionEnabled(true);
    view()->addSubview(inputFrame_);
    contentText_ = ui::make<ui::TextView>();
    contentText_->setTextColor(common::kDarkText);
    contentText_->setBackgroundColor(Qt::transparent);
    contentText_->setFont(common::titleFont());
    contentText_->setAccessibilityIdentifier(QStringLiteral("addLive.title"));
    inputFrame_->addSubview(contentText_);

    submitButton_ = ui::make<ui::Button>();
    submitButton_->setBackgroundColor(common::kAccentOrange);
    submitButton_->titleLabel()->setFont(submitFont());
    submitButton_->setTitle(edit ? QStringLiteral("确定") : QStringLiteral("开始直播"));
    submitButton_->setTitleColor(Qt::white);
    submitButton_->setTitleColor(common::kHighlightedTitle, ui::Control::Highlighted);
    submitButton_->setClipsToBounds(true);
    submitButton_->layer().cornerRadius = 10;
    submitButton_->setAccessibilityIdentifier(QStringLiteral("addLive.submit"));
    submitButton_->addTarget(common::guard(this, [](Page& page, ui::Control&) { page.submit(); }),
                             ui::Control::TouchUpInside);
    view()->addSubview(submitButton_);
    // While the title is typed, the keyboard leaves the button in sight as well.
    contentText_->setKeyboardCompanionView(submitButton_);

    // The frames are computed once, from the screen's size and not from the bounds of view().
    const Layout frames = layoutFor(ui::Screen::main().width(), ui::Screen::main().height(), edit);
    coverFrame_->setFrame(frames.coverFrame);
    photoView_->setFrame(frames.photoView);
    coverButton_->setFrame(frames.photoView);
    inputFrame_->setFrame(frames.inputFrame);
    contentText_->setFrame(frames.contentText);
    submitButton_->setFrame(frames.submitButton);

    // The record itself is not changed by what the user types or picks, so its cover URL is still
    // there when submit() needs it.
    if (edit) {
        const QString url = foundation::readString(modifyDataDic_, QStringLiteral("litpic"));
        common::setRowPicture(photoView_, url, QString());
        contentText_->setText(foundation::readString(modifyDataDic_, QStringLiteral("title")));
    }
    // Observed last, because imageSlected() writes to photoView_, which must exist by then. The
    // page holds the subscription as a member for its own lifetime.
    imageSlected_ = foundation::NotificationCenter::defaultCenter().observe(
        common::notifications::kImageSlected,
        common::guard(
            this, [](AddLiveViewController& self, const foundation::Notification& notification) {
                self.imageSlected(notification.object.toMap());
            }));
}

// A choice replaces the previous one as a whole, and the flag stays set from then on: submit() no
// longer uses the record's cover, even if the same picture was chosen again.
void AddLiveViewController::imageSlected(const foundation::Dict& choice) {
    isSelectNewImage_ = true;
    dataDic_ = choice;
    if (foundation::readInteger(dataDic_, QStringLiteral("type")) != 0) {
        // Drops a cover still loading for this view, which could otherwise arrive later and
        // replace the user's own picture.
        ui::ImageCache::shared().cancel(photoView_.get());
        photoView_->setAlpha(1);
        photoView_->setImage(dataDic_.value(QStringLiteral("image")).value<QImage>());
    } else {
        common::setRowPicture(photoView_, foundation::readString(dataDic_, QStringLiteral("image")),
                              QStringLiteral("zov_wm_140"));
    }
}

void AddLiveViewController::addCover() {
    common::Router::instance().push(std::make_shared<SelectCoverViewController>(mode_));
}

// Without a navigation controller, edit mode does nothing here.
void AddLiveViewController::back() {
    if (isEditMode()) {
        if (ui::NavigationController* navigation = navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
    } else {
        dismissViewController(true);
    }
}

// The cover is checked before the title, and the first check that fails ends the call with one
// toast, before a request is built.
void AddLiveViewController::submit() {
    const QString title = contentText_->text();
    const QString coverType = foundation::readString(dataDic_, QStringLiteral("type"));
    const bool edit = isEditMode();
    // The type is tested as text: the "0" of a default cover is not empty and passes, so what
    // stops here is a page with no choice yet. Edit mode skips the test because the record brings
    // its own cover.
    if (!edit && coverType.isEmpty()) {
        common::Toast::showText(QStringLiteral("请添加封面"));
        return;
    }
    if (title.isEmpty()) {
        common::Toast::showText(QStringLiteral("请添加标题"));
        return;
    }
    const bool ownPicture = foundation::readInteger(dataDic_, QStringLiteral("type")) != 0;
    QString imageURL;
    std::optional<foundation::FilePart> cover;
    // One source is used per request: an edit with no new choice sends the record's URL again, an
    // own picture goes as a file with an empty URL, and a default cover goes as its URL with no
    // file.
    if (edit && !isSelectNewImage_) {
        imageURL = foundation::readString(modifyDataDic_, QStringLiteral("litpic"));
    } else if (ownPicture) {
        const double W = ui::Screen::main().width();
        // The size asked for is twice the screen's width at 16:9, with one added to the height:
        // 750 by 422.875 at a width of 375.
        const QImage drawn = common::Helper::imageCompressForSize(
            dataDic_.value(QStringLiteral("image")).value<QImage>(),
            QSizeF(2 * W, W * 9 / 16 * 2 + 1));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // This runs before the HUD is shown, so a picture that cannot be drawn or encoded leaves
        // no HUD to take down.
        if (drawn.isNull() || !drawn.save(&buffer, "JPEG", kCoverQuality)) return;
        const QString name =
            foundation::formatDate(static_cast<double>(QDateTime::currentSecsSinceEpoch()),
                                   QStringLiteral("yyyyMMddHHmmss")) +
            QStringLiteral(".jpg");
        cover = foundation::FilePart{QStringLiteral("filedata"), name, QStringLiteral("image/jpg"),
                                     jpeg};
    } else {
        imageURL = foundation::readString(dataDic_, QStringLiteral("image"));
    }
    // Only edit mode passes an id; create mode passes std::nullopt through the same form.
    auto request = eventFormRequest(
        edit ? std::optional<QVariant>(modifyDataDic_.value(QStringLiteral("id"))) : std::nullopt,
        title, imageURL, cover);
    request.failureForm(common::FailureForm::Silent);
    // Each of the three handlers below must remove this HUD, or it would stay up after that
    // outcome.
    common::Helper::showHUD(QStringLiteral("努力上传中"));
    // The answer is handled also after the page closed: its toast still shows.
    request
        .onSuccess(common::keep(this,
                                [](AddLiveViewController& self, const QVariant& data,
                                   const foundation::Dict& envelope) {
                                    common::Helper::removeHUD();
                                    self.answered(data, envelope);
                                }))
        .onRefused(
            common::keep(this,
                         [](AddLiveViewController&, const QVariant& data, const foundation::Dict&) {
                             common::Helper::removeHUD();
                             common::showRefusal(data, common::RefusalText::AnyText);
                         }))
        .onFailure(
            common::keep(this, [](AddLiveViewController&,
                                  const foundation::HttpError&) { common::Helper::removeHUD(); }))
        .send();
}

// Reached only from the success handler, after the HUD is gone. If there is no navigation
// controller, the edit branch skips the pop but still posts the refresh.
void AddLiveViewController::answered(const QVariant& data, const foundation::Dict&) {
    auto& center = foundation::NotificationCenter::defaultCenter();
    if (isEditMode()) {
        if (ui::NavigationController* navigation = navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
        center.post(common::notifications::kRefreshMainLiveData, QString());
        return;
    }
    const foundation::Dict live = data.toMap();
    // The detail page is pushed from the completion, once this modal stack is gone, so that it
    // does not land under or inside it. The completion captures live by value and does not use the
    // page, which may no longer exist by then.
    dismissViewController(true, [live] {
        common::Router::instance().push(std::make_shared<LiveDetailViewController>(
            foundation::readString(live, QStringLiteral("id")),
            foundation::readString(live, QStringLiteral("litpic")), live));
        foundation::NotificationCenter::defaultCenter().post(
            common::notifications::kRefreshMainLiveData, QStringLiteral("finish"));
    });
}

}  // namespace live
