/*
 * Builds the prize claim screen in code and posts what the user typed to rock/save. viewDidLoad()
 * creates every control and reads the prize out of the stored draw answer; submit() later reads
 * the text fields made there, so the view must be loaded before it is called. Taps on the button
 * lead to submit(), whose request ends in one of three handlers: accepted, refused or failed. The
 * claiming_ flag links them: it is set before the request is built and cleared first in each
 * handler.
 */
#include "participation/WinningResultViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/PageBar.h"
#include "common/Router.h"
#include "common/Style.h"
#include "common/Toast.h"
#include "participation/ParticipationStyle.h"
#include "participation/ParticipationViews.h"
#include "participation/ShakeStatusViewController.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

#include "common/Helper.h"

namespace participation {

using foundation::Dict;
using foundation::readDict;
using foundation::readString;

// Both arguments are copied into members, so the caller's objects need not outlive the form. The
// control pointers stay null until viewDidLoad().
WinningResultViewController::WinningResultViewController(const QString& secret, const Dict& data)
    : secret_(secret), dataDic_(data) {}

// The order of steps matters, since each frame is worked out from the one above it. With the
// picture at y 20, the title ends at 70, the fields start at 110, 160 and 210, the note at 250 and
// the button at 330. Moving the picture shifts the whole column.
void WinningResultViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    common::setTitleLabel(*this, QStringLiteral("中奖信息提交"));
    // Six characters at 19 points need more than the usual 100 points.
    navigationItem().titleView->setFrame(QRectF(0, 0, 130, 21));
    common::setBackBarButton(
        *this, common::guard(this, [](WinningResultViewController& page) { page.back(); }));
    view()->setBackgroundColor(common::kPageBackground);

    scrollView_ = ui::make<ui::ScrollView>(QRectF(0, 0, W, H));
    scrollView_->setBackgroundColor(Qt::transparent);
    // The form starts below the bar that lies over the page.
    scrollView_->setContentInset({ui::NavigationBar::kHeight, 0, 0, 0});
    // Goes with the inset: an offset of minus the bar's height puts content y 0 just below the bar
    // instead of under it.
    scrollView_->setContentOffset(QPointF(0, -ui::NavigationBar::kHeight));
    view()->addSubview(scrollView_);

    const Dict prize =
        readDict(readDict(dataDic_, QStringLiteral("data")), QStringLiteral("prizeinfo"));
    // The four candidates differ only in origin; the size is 54 by 54 in each, so the choice moves
    // the form without resizing it.
    const QRectF i = byScreen(QRectF(30, 20, 54, 54), QRectF(30, 30, 54, 54),
                              QRectF(30, 50, 54, 54), QRectF(50, 60, 54, 54));
    prizeImageView_ = ui::make<ui::ImageView>(i);
    prizeImageView_->setBackgroundColor(Qt::transparent);
    prizeImageView_->layer().cornerRadius = 8;
    // Aspect fill may run over the square; clipping cuts off that excess and rounds the picture's
    // corners.
    prizeImageView_->setClipsToBounds(true);
    prizeImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    prizeImageView_->setUserInteractionEnabled(true);
    ui::loadInto(prizeImageView_, readString(prize, QStringLiteral("thumb")),
                 ui::namedImage(QStringLiteral("zov_wm_140")),
                 common::guard(prizeImageView_.get(), [](ui::ImageView& view, const QImage& image) {
                     view.setImage(image);
                 }));
    scrollView_->addSubview(prizeImageView_);
    // Starts 10 points right of the picture and level with its top: for a picture at x 30, 30 + 54
    // + 10 = 94.
    const QRectF t(i.x() + i.width() + 10, i.y(), 220, 50);
    resultTitle_ = makeLabel(t, readString(prize, QStringLiteral("title")), common::titleFont(),
                             common::kAccentOrange);
    resultTitle_->setNumberOfLines(2);
    resultTitle_->setAccessibilityIdentifier(QStringLiteral("prize.title"));
    scrollView_->addSubview(resultTitle_);

    // shared_from_this() requires the form to be held by a shared_ptr already when its view loads;
    // otherwise it throws.
    const auto page = std::static_pointer_cast<WinningResultViewController>(shared_from_this());
    // Captures locals by reference, so it must not be kept beyond viewDidLoad(). Fields are
    // centred: on a screen 320 wide, x is 20 and the right edge 300.
    const auto addField = [&](const QString& placeholder, double y, const QString& id) {
        auto field = ui::make<ui::TextField>(QRectF((W - 280) / 2, y, 280, 30));
        // The aliasing constructor shares the form's reference count while pointing at its
        // TextFieldDelegate part.
        field->setDelegate(std::shared_ptr<ui::TextFieldDelegate>(page, this));
        field->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
        field->setFont(common::bodyFont());
        field->setBackgroundColor(Qt::transparent);
        field->setPlaceholder(placeholder);
        field->setLeftTextInset(8);
        field->setAccessibilityIdentifier(id);
        scrollView_->addSubview(field);
        // Two points wider than the field on either side. It is added after the field and so drawn
        // over it, which is why its background has to be clear.
        auto frame = ui::make<ui::ImageView>(QRectF(field->frame().x() - 2, y, 284, 30));
        frame->setImageNamed(QStringLiteral("zov_shake_input"));
        frame->setBackgroundColor(Qt::transparent);
        scrollView_->addSubview(frame);
        return field;
    };
    realname_ =
        addField(QStringLiteral("真实姓名"), t.y() + t.height() + 40, QStringLiteral("prize.name"));
    phone_ = addField(QStringLiteral("联系电话"), realname_->frame().y() + 30 + 20,
                      QStringLiteral("prize.phone"));
    address_ = addField(QStringLiteral("邮寄地址"), phone_->frame().y() + 30 + 20,
                        QStringLiteral("prize.address"));
    const double below = address_->frame().y() + 30;
    // Right-aligned with the fields: at width 320, x is 320 - 200 - 20 = 100, and the note ends at
    // 300 as they do.
    const QRectF note(W - 200 - (W - 280) / 2, below + 10, 200, 21);
    scrollView_->addSubview(makeLabel(note, QStringLiteral("外地用户如需邮寄奖品需自付邮费"),
                                      common::detailFont(), common::kAccentOrange, Qt::AlignRight));
    auto warning = ui::make<ui::ImageView>(QRectF(note.x() - 14, below + 14, 14, 14));
    warning->setImageNamed(QStringLiteral("zov_shake_warning"));
    warning->setBackgroundColor(Qt::transparent);
    scrollView_->addSubview(warning);
    submitButton_ = makeActionButton(QRectF((W - 280) / 2, below + 90, 280, 40),
                                     QStringLiteral("提 交"), common::largeTitleFont());
    submitButton_->setAccessibilityIdentifier(QStringLiteral("prize.submit"));
    submitButton_->addTarget(
        common::guard(this, [](WinningResultViewController& form, ui::Control&) { form.submit(); }),
        ui::Control::TouchUpInside);
    scrollView_->addSubview(submitButton_);
}

// Set on each start of editing, by comparing the field's identity with phone_, so a new field gets
// the default keyboard unless it is added here.
void WinningResultViewController::didBeginEditing(ui::TextField& textField) {
    textField.setKeyboardType(&textField == phone_.get() ? ui::KeyboardType::NumberPad
                                                         : ui::KeyboardType::Default);
}

void WinningResultViewController::submit() {
    // Only the first empty field is reported, and these returns come before claiming_ is set, so
    // an incomplete form can be submitted again at once.
    if (realname_->text().isEmpty()) {
        common::Toast::showText(QStringLiteral("请填写真实姓名"));
        return;
    }
    if (phone_->text().isEmpty()) {
        common::Toast::showText(QStringLiteral("请填写联系电话"));
        return;
    }
    if (address_->text().isEmpty()) {
        common::Toast::showText(QStringLiteral("请填写邮寄地址"));
        return;
    }
    // One claim at a time: a second tap while the first is out would draw a second answer, and
    // the two could tell success and failure at once.
    if (claiming_) return;
    // Any further way for the request to end must clear this too, or later taps would do nothing.
    claiming_ = true;
    // Without a stored user the dictionary is empty, and the claim is still sent.
    const Dict user = foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{});
    // The claimant is the session's user; the nickname goes along as the server has always
    // received it, and names nobody.
    common::ApiRequest(foundation::HttpMethod::Post, QStringLiteral("rock/save"))
        .param(QStringLiteral("name"), realname_->text())
        .param(QStringLiteral("phone"), phone_->text())
        .param(QStringLiteral("addr"), address_->text())
        .param(QStringLiteral("secret"), secret_)
        .param(QStringLiteral("nickname"), readString(user, QStringLiteral("nickname")))
        .hashInPath()
        .failureForm(common::FailureForm::LogOnly)
        .onSuccess(common::keep(
            this,
            [](WinningResultViewController& form, const QVariant&, const Dict&) {
                // Cleared before the stack check, so it is reset even when the form has been
                // popped and no page is pushed.
                form.claiming_ = false;
                // Only a form still in its stack opens the status page.
                if (form.navigationController() != nullptr) {
                    common::Router::instance().push(std::make_shared<ShakeStatusViewController>(
                        ShakeStatusViewController::Status::Claimed, QString()));
                }
            }))
        .onRefused(
            common::keep(this,
                         [](WinningResultViewController& form, const QVariant&, const Dict&) {
                             form.claiming_ = false;
                             common::Toast::showText(QStringLiteral("信息提交失败，请重新提交"));
                         }))
        .onFailure(common::keep(
            this,
            [](WinningResultViewController& form, const foundation::HttpError& error) {
                form.claiming_ = false;
                // Only an unresolved host gets the server message; every other error code is
                // reported as a network problem.
                common::Toast::showText(error.code == foundation::NetworkError::kCannotFindHost
                                            ? QStringLiteral("服务器似乎出现了问题，请稍后再试")
                                            : QStringLiteral("网络无法连接，请连接后重试"),
                                        2);
            }))
        .send();
}

void WinningResultViewController::back() {
    // Outside a stack this does nothing. Popping does not cancel a claim that is out, so its
    // handlers may still run afterwards.
    if (ui::NavigationController* stack = navigationController()) {
        stack->popViewControllerAnimated(true);
    }
}

}  // namespace participation
