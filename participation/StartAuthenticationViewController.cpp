/*
 * Collects a name, an ID number and one photo and uploads them together. `viewDidLoad()` builds
 * the fields, the photo area and, apart from the page, the guide view that `openCamera()` lays
 * over each new picker. The picker reports back to the form as its delegate, which keeps the
 * picture in `imageArray_` and shows it in `photoView_`. `submit()` reads the fields and that
 * array, encodes the photo in memory and sends the request. Its three outcome handlers each have
 * to take down the HUD shown before sending.
 */
#include "participation/StartAuthenticationViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/PageBar.h"
#include "common/Refusal.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "participation/NoAuthorizationViewController.h"
#include "participation/ParticipationViews.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

#include <QBuffer>
#include <QDateTime>

namespace participation {

namespace {

/// The photo goes as taken, at full JPEG quality.
constexpr int kPhotoQuality = 100;

/// The frames of one screen width: the submit button, the panel's top and, in panel
/// coordinates, the two fields and the photo.
struct FormLayout {
    // In the coordinates of the page, like `y`; the other frames are relative to a panel.
    QRectF submit;
    double y;
    QRectF realname;
    QRectF cardNumber;
    // Relative to the second panel, not to the one with the fields, which is why its top may equal
    // that of a field.
    QRectF photo;
};

// Widths are compared exactly, and any width but 320 and 414 gets the last layout. The photo is
// centred in a panel 20 narrower than the screen: at 320 its left edge is (320 - 200) / 2 = 60,
// and 60 plus half of 180 gives 150, the middle of a panel 300 wide.
FormLayout layoutFor(double W, double H) {
    if (W == 320) {
        // Only the 320 width has two heights to serve: at 480 the button's top is 410 and the
        // panel's 80, at 568 they are 448 and 90.
        const bool small = H == 480;
        return {QRectF((W - 230) / 2, H - (small ? 70 : 120), 230, 45), small ? 80.0 : 90.0,
                QRectF(25, 12, 260, 45), QRectF(25, 50, 260, 45),
                QRectF((W - 200) / 2, 50, 180, 130)};
    }
    if (W == 414) {
        return {QRectF((W - 300) / 2, H - 160, 300, 50), 120, QRectF(30, 22, 340, 45),
                QRectF(30, 72, 340, 45), QRectF((W - 252) / 2, 66, 232, 171)};
    }
    // 375 wide, and every other width like it.
    return {QRectF((W - 300) / 2, H - 140, 300, 50), 110, QRectF(30, 19, 310, 45),
            QRectF(30, 63, 310, 45), QRectF((W - 229) / 2, 60, 209, 155)};
}

}  // namespace

StartAuthenticationViewController::StartAuthenticationViewController() = default;

void StartAuthenticationViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    imageArray_.clear();
    // Must run before `openCamera()` can be reached, since that method uses the guide view without
    // a test. The view is not added to the page here.
    initCameraTipsImageView();
    common::setTitleLabel(*this, QStringLiteral("认证"));
    common::setBackBarButton(
        *this, common::guard(this, [](StartAuthenticationViewController& page) { page.back(); }));
    view()->setBackgroundColor(common::kPageBackground);
    const FormLayout l = layoutFor(W, H);

    // Height follows width in the ratio 710 to 255: a screen 320 wide gives 300 / 710 * 255, about
    // 108.
    const double entryHeight = (W - 20) / 710 * 255;
    auto entry = ui::make<ui::ImageView>(QRectF(10, l.y, W - 20, entryHeight));
    entry->setBackgroundColor(Qt::transparent);
    entry->setImageNamed(QStringLiteral("authentication_entry"));
    entry->setContentMode(ui::ContentMode::ScaleAspectFill);
    // The two fields are children of this image view, so it has to let touches through to them.
    entry->setUserInteractionEnabled(true);
    view()->addSubview(entry);
    const auto makeField = [&](const QRectF& frame, const QString& placeholder, const QString& id) {
        auto field = ui::make<ui::TextField>(frame);
        field->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
        field->setTextColor(common::kDarkText);
        field->setPlaceholderColor(common::kInactiveTitle);
        field->setBackgroundColor(Qt::transparent);
        field->setPlaceholder(placeholder);
        field->setAccessibilityIdentifier(id);
        entry->addSubview(field);
        return field;
    };
    realname_ = makeField(l.realname, QStringLiteral("真实姓名"), QStringLiteral("identity.name"));
    cardNumber_ =
        makeField(l.cardNumber, QStringLiteral("身份证号"), QStringLiteral("identity.number"));

    // Stacked 10 below the first panel, in the ratio 710 to 459. On a 320 by 480 screen it runs
    // from about 198 to 392, which leaves the submit button at 410 free.
    auto photoPanel =
        ui::make<ui::ImageView>(QRectF(10, l.y + entryHeight + 10, W - 20, (W - 20) / 710 * 459));
    photoPanel->setBackgroundColor(Qt::transparent);
    photoPanel->setImageNamed(QStringLiteral("authentication_photography"));
    photoPanel->setContentMode(ui::ContentMode::ScaleAspectFill);
    photoPanel->setUserInteractionEnabled(true);
    view()->addSubview(photoPanel);
    photoView_ = ui::make<ui::ImageView>(l.photo);
    photoView_->setBackgroundColor(Qt::transparent);
    photoView_->setImageNamed(QStringLiteral("authentication_photography_photo"));
    photoView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    photoView_->setUserInteractionEnabled(true);
    photoView_->setClipsToBounds(true);
    photoView_->setAccessibilityIdentifier(QStringLiteral("identity.photo"));
    photoPanel->addSubview(photoView_);
    // Transparent, with the photo's frame and added after it, so a tap on the photo opens the
    // camera, also to replace a picture already taken.
    auto camera = ui::make<ui::Button>(l.photo);
    camera->setBackgroundColor(Qt::transparent);
    camera->setAccessibilityIdentifier(QStringLiteral("identity.camera"));
    camera->addTarget(common::guard(this, [](StartAuthenticationViewController& form,
                                             ui::Control&) { form.openCamera(); }),
                      ui::Control::TouchUpInside);
    photoPanel->addSubview(camera);

    auto submit = makeActionButton(l.submit, QStringLiteral("提交审核"), common::largeTitleFont());
    submit->setAccessibilityIdentifier(QStringLiteral("identity.submit"));
    submit->addTarget(common::guard(this, [](StartAuthenticationViewController& form,
                                             ui::Control&) { form.submit(); }),
                      ui::Control::TouchUpInside);
    view()->addSubview(submit);
}

void StartAuthenticationViewController::initCameraTipsImageView() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    cameraTipsView_ = ui::make<ui::View>(QRectF(0, 0, W, H));
    cameraTipsView_->setBackgroundColor(common::withAlpha(Qt::black, 0.4));
    cameraTipsView_->setAccessibilityIdentifier(QStringLiteral("identity.guide"));
    cameraTipsView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        common::guard(this, [](StartAuthenticationViewController& form, ui::GestureRecognizer&) {
            form.singleTap();
        })));
    // Keeps the guide's ratio of 660 to 792 with a margin of 20 on each side. At a width of 320 it
    // is 280 wide and 336 high, and on a height of 568 its top is at 116.
    const double h = (W - 40) / 660 * 792;
    auto guide = ui::make<ui::ImageView>(QRectF(20, (H - h) / 2, W - 40, h));
    guide->setImageNamed(QStringLiteral("authentication_photograph"));
    cameraTipsView_->addSubview(guide);
}

void StartAuthenticationViewController::singleTap() {
    // The guide only becomes transparent and stays in the picker's view; `openCamera()` makes it
    // visible again.
    ui::Animation::animate(common::kFadeDuration, [this] { cameraTipsView_->setAlpha(0); });
}

void StartAuthenticationViewController::openCamera() {
    using Picker = device::ImagePickerController;
    // Asked before anything is created, so a device without a camera gets the text and the form
    // stays as it was.
    if (!Picker::isSourceTypeAvailable(Picker::SourceType::Camera)) {
        common::Toast::showText(QStringLiteral("无法使用相机"));
        return;
    }
    // Needs the form to be owned by a shared pointer already, as it is once it has been created
    // for a stack.
    const auto form =
        std::static_pointer_cast<StartAuthenticationViewController>(shared_from_this());
    picker_ = std::make_shared<Picker>(Picker::SourceType::Camera);
    // This pointer shares ownership with `form` but points to the form's delegate base, so no
    // second owner of the same object arises.
    picker_->setDelegate(std::shared_ptr<device::ImagePickerControllerDelegate>(form, this));
    picker_->setVideoQuality(Picker::VideoQuality::High);
    // One guide view serves each picker in turn, and a tap during an earlier use has left its
    // alpha at 0.
    cameraTipsView_->setAlpha(1);
    picker_->view()->addSubview(cameraTipsView_);
    presentViewController(picker_, true);
}

void StartAuthenticationViewController::didFinishPickingMedia(device::ImagePickerController& picker,
                                                              const device::PickedMedia& media) {
    // Without a picture nothing changes: an earlier photo is kept and the picker is not dismissed.
    if (media.originalImage.isNull()) return;
    // Emptying the array first keeps it at one picture at most, so `submit()` can take the front
    // one as the latest.
    imageArray_.clear();
    imageArray_.push_back(media.originalImage);
    photoView_->setImage(media.originalImage);
    picker.dismissViewController(true);
}

void StartAuthenticationViewController::didCancel(device::ImagePickerController& picker) {
    // `imageArray_` is not touched, so cancelling a retake keeps the earlier photo.
    picker.dismissViewController(true);
}

void StartAuthenticationViewController::touchesBegan(const ui::Touches& touches) {
    (void)touches;
    // Drops the keyboard when the page is touched; the tests cover a call before `viewDidLoad()`
    // has made the fields.
    if (realname_) realname_->resignFirstResponder();
    if (cardNumber_) cardNumber_->resignFirstResponder();
}

void StartAuthenticationViewController::submit() {
    // The first gap found ends the check, so one text is shown at a time. Only emptiness is
    // tested; the number's form is not looked at.
    if (realname_->text().isEmpty()) {
        common::Toast::showText(QStringLiteral("请填写您的真实姓名"));
        return;
    }
    if (cardNumber_->text().isEmpty()) {
        common::Toast::showText(QStringLiteral("请填写您的身份证号"));
        return;
    }
    if (imageArray_.empty()) {
        common::Toast::showText(QStringLiteral("请拍摄验证照片"));
        return;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Encoding comes before the HUD, so giving up here leaves none on the screen.
    if (!imageArray_.front().save(&buffer, "JPEG", kPhotoQuality)) return;
    // The name is made from the current second, fourteen digits and ".jpg", so two uploads within
    // one second carry the same name.
    const QString fileName =
        foundation::formatDate(static_cast<double>(QDateTime::currentSecsSinceEpoch()),
                               QStringLiteral("yyyyMMddHHmmss")) +
        QStringLiteral(".jpg");
    common::Helper::showHUD(QStringLiteral("努力上传中"));
    // Any answer that reads as an envelope counts, whatever content type it is labelled with: an
    // application the server stored is never shown as failed.
    common::ApiRequest(foundation::HttpMethod::Post, QStringLiteral("identity"))
        .hashInPath()
        .param(QStringLiteral("name"), realname_->text())
        .param(QStringLiteral("idcode"), cardNumber_->text())
        .file(foundation::FilePart{QStringLiteral("filedata"), fileName,
                                   QStringLiteral("image/jpg"), jpeg})
        .failureForm(common::FailureForm::Silent)
        .onSuccess(common::keep(this,
                                [](StartAuthenticationViewController& form, const QVariant& data,
                                   const foundation::Dict&) {
                                    // Comes before the test of the stack, because the HUD has to
                                    // go even when the form was popped during the upload.
                                    common::Helper::removeHUD();
                                    // Only a form still in its stack opens the status page.
                                    if (form.navigationController() != nullptr) {
                                        common::Router::instance().push(
                                            std::make_shared<NoAuthorizationViewController>(
                                                NoAuthorizationViewController::Status::Submitted));
                                    }
                                    // The success value may be something other than text; then the
                                    // status page appears without a toast.
                                    if (foundation::isString(data))
                                        common::Toast::showText(data.toString());
                                }))
        .onRefused([](const QVariant& data, const foundation::Dict&) {
            // Neither this handler nor the one for failures touches the form, so the entries and
            // the photo remain for another try. A failure just removes the HUD and shows no text
            // here.
            common::Helper::removeHUD();
            common::showRefusal(data, common::RefusalText::AnyText);
        })
        .onFailure([](const foundation::HttpError&) { common::Helper::removeHUD(); })
        .send();
}

void StartAuthenticationViewController::back() {
    // Does nothing for a form outside a stack. An upload under way is not cancelled here; its
    // answer is still handled as set out in `submit()`.
    if (ui::NavigationController* stack = navigationController()) {
        stack->popViewControllerAnimated(true);
    }
}

}  // namespace participation
