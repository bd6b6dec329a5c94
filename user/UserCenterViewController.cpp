/*
 * Shows the logged-in user's avatar, nickname, sex and birthday from the dictionary kept in
 * UserDefaults and lets each be changed. A tapped row opens an alert, a sheet or the sliding date
 * picker; their answers reach sendProfile or, for the avatar, the image picker and an upload. The
 * server's answer replaces the stored dictionary and the table is reloaded from it, so a row shows
 * a new value only after the server has answered. Profile requests run one after another through
 * waitingChanges_ and changeUnderWay_. Logging out blanks the stored user, and back posts
 * notifications about what changed.
 */
#include "user/UserCenterViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/PageBar.h"
#include "common/Refusal.h"
#include "common/Toast.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Types.h"
#include "user/UserCenterTableViewCell.h"
#include "user/UserStyle.h"

#include <QBuffer>
#include <QDateTime>

namespace user {

namespace {

const QString kOfflineMy = QStringLiteral("Offline_my");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// The picker and its toolbar slide as one block 260 high (216 + 44).
constexpr double kPickerHeight = 216;
constexpr double kToolbarHeight = 44;
constexpr double kSlideSeconds = 0.3;
constexpr double kToastDelay = 0.5;
constexpr int kAvatarQuality = 10;  // JPEG quality of an uploaded avatar, of 100

bool isShortScreen() {
    return std::abs(ui::Screen::main().height() - 480) < 0.5;
}

// The codes match what the sex sheet sends, its index + 1: 1 and 2 are named here, while 3 and any
// other number fall to the default text.
QString sexText(const foundation::Dict& user) {
    switch (foundation::readInteger(user, QStringLiteral("sex"))) {
        case 1:
            return QStringLiteral("男");
        case 2:
            return QStringLiteral("女");
        default:
            return QStringLiteral("保密");
    }
}

// Shows the toast after kToastDelay instead of at once; the text is captured by value because the
// caller has returned by the time the closure runs.
void toastLater(const QString& text) {
    foundation::RunLoop::main().schedule(kToastDelay, [text] { common::Toast::showText(text); });
}

}  // namespace

UserCenterViewController::UserCenterViewController() = default;

UserCenterViewController::~UserCenterViewController() = default;

// Reads the defaults afresh on each call, so callers see the latest stored answer. With nothing
// stored it gives an empty dictionary rather than no value.
foundation::Dict UserCenterViewController::storedUser() const {
    return foundation::UserDefaults::standard()
        .dictionaryForKey(common::kUserInfoKey)
        .value_or(foundation::Dict());
}

std::optional<QDate> UserCenterViewController::dateFromString(const QString& text) {
    // A calendar day: read and written without a time zone, so it never moves by one.
    const QDate date = QDate::fromString(text, kDateFormat);
    // Empty text, another layout or a day that does not exist, such as 30 February, ends here.
    if (!date.isValid()) return std::nullopt;
    return date;
}

void UserCenterViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    view()->setBackgroundColor(Qt::white);
    const auto page = std::static_pointer_cast<UserCenterViewController>(shared_from_this());

    tableView_ = ui::make<ui::TableView>(QRectF(0, 0, W, H));
    tableView_->showsVerticalScrollIndicator = false;
    // Both pointers share the page's count through `page` but point at one of its bases, so the
    // page must already be owned by a shared_ptr when its view loads.
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    tableView_->setAccessibilityIdentifier(QStringLiteral("account.table"));
    view()->addSubview(tableView_);

    auto footer = ui::make<ui::View>(QRectF(0, 0, W, 100));
    footer->setBackgroundColor(Qt::white);
    auto line = ui::make<ui::Label>(QRectF(15, 0.5, W - 15, 0.5));
    line->setBackgroundColor(Qt::lightGray);
    footer->addSubview(line);
    // On a short screen the button sits 30 higher and ends at 70 instead of 100, the footer's full
    // height.
    auto logout = ui::make<ui::Button>(QRectF(15, isShortScreen() ? 20 : 50, W - 30, 50));
    logout->setBackgroundColor(common::kAccentOrange);
    logout->setTitle(QStringLiteral("退出登录"));
    logout->titleLabel()->setFont(common::largeFont());
    logout->setTitleColor(Qt::white);
    logout->setTitleColor(common::kHighlightedTitle, ui::Control::Highlighted);
    logout->layer().cornerRadius = 5;
    logout->setAccessibilityIdentifier(QStringLiteral("account.logout"));
    logout->addTarget([this](ui::Control&) { signout(); }, ui::Control::TouchUpInside);
    footer->addSubview(logout);
    tableView_->setTableFooterView(footer);

    // The bar above the picker and the picker, both out of sight until the birthday row.
    toolBar_ = ui::make<ui::View>(QRectF(0, H, W, kToolbarHeight));
    toolBar_->setBackgroundColor(common::kDarkOverlay);
    auto done =
        ui::make<ui::Button>(QRectF(W - kToolbarHeight - 12, 0, kToolbarHeight, kToolbarHeight));
    done->setTitle(QStringLiteral("完成"));
    done->titleLabel()->setFont(common::largeFont());
    done->setTitleColor(Qt::white);
    done->setTitleColor(Qt::gray, ui::Control::Highlighted);
    done->setAccessibilityIdentifier(QStringLiteral("account.pickerDone"));
    done->addTarget([this](ui::Control&) { cancelPicker(); }, ui::Control::TouchUpInside);
    toolBar_->addSubview(done);
    view()->addSubview(toolBar_);

    // Starts right under the bar, both below the screen's bottom edge: for H = 568 the bar is at
    // 568 and the picker at 612.
    datePicker_ = ui::make<ui::DatePicker>(QRectF(0, H + kToolbarHeight, W, kPickerHeight));
    datePicker_->setAccessibilityIdentifier(QStringLiteral("account.birthdayPicker"));
    // Nobody is born after today.
    datePicker_->setMaximumDate(QDate::currentDate());
    const std::optional<QDate> birthday =
        dateFromString(foundation::readString(storedUser(), QStringLiteral("birthday")));
    // With no readable birthday the picker opens on today, and the second argument is true in that
    // case alone. The date is set before the target below is added, so this cannot itself send a
    // profile change.
    datePicker_->setDate(birthday.value_or(QDate::currentDate()), !birthday.has_value());
    datePicker_->addTarget([this](ui::Control&) { datePickerValueChanged(); },
                           ui::Control::ValueChanged);
    view()->addSubview(datePicker_);
}

void UserCenterViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        navigation->navigationBar().setTranslucent(false);
    }
    // The button runs back rather than a plain pop, because back also posts what was changed on
    // this page.
    common::setBackBarButton(*this, [this] { back(); });
    common::setTitleLabel(*this, QStringLiteral("账号管理"));
}

void UserCenterViewController::viewWillDisappear(bool animated) {
    // Without this the picker would still be open when the page is shown again after being
    // covered.
    cancelPicker();
    ui::ViewController::viewWillDisappear(animated);
}

// --- Table --------------------------------------------------------------------------------------

std::optional<double> UserCenterViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath&) {
    return isShortScreen() ? 50 : 60;
}

std::shared_ptr<ui::TableViewCell> UserCenterViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    // A recycled cell still carries the state of the row it served before, so both views are
    // switched each time: the avatar row shows the picture, the others the text.
    auto cell = tableView.dequeue<UserCenterTableViewCell>();
    const foundation::Dict user = storedUser();
    const bool avatar = path.row == 0;
    cell->detail()->setHidden(avatar);
    cell->headerImageView()->setHidden(!avatar);
    static const char* const kIds[] = {"account.avatar", "account.nickname", "account.sex",
                                       "account.birthday"};
    // The clamp keeps the index inside the four identifiers: a row of 5 would read the last one,
    // in line with the default case below.
    cell->setAccessibilityIdentifier(QString::fromLatin1(kIds[std::clamp(path.row, 0, 3)]));
    switch (path.row) {
        case 0: {
            cell->title()->setText(QStringLiteral("头像"));
            // The callback gets the image view handed in and captures neither the cell nor the
            // page, so it keeps neither of them alive while a picture loads.
            ui::loadInto(cell->headerImageView(),
                         foundation::readString(user, QStringLiteral("avatar")), QImage(),
                         common::guard(cell->headerImageView().get(),
                                       [](ui::ImageView& view, const QImage& picture) {
                                           view.setImage(picture);
                                       }));
            break;
        }
        case 1:
            cell->title()->setText(QStringLiteral("昵称"));
            cell->detail()->setText(foundation::readString(user, QStringLiteral("nickname")));
            break;
        case 2:
            cell->title()->setText(QStringLiteral("性别"));
            cell->detail()->setText(sexText(user));
            break;
        default:
            cell->title()->setText(QStringLiteral("生日"));
            cell->detail()->setText(foundation::readString(user, QStringLiteral("birthday")));
            break;
    }
    return cell;
}

void UserCenterViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                       const ui::IndexPath& path) {
    tableView.deselectRowAtIndexPath(path, true);
    const auto page = std::static_pointer_cast<UserCenterViewController>(shared_from_this());
    switch (path.row) {
        case 0:
            showSheet();
            break;
        case 1: {
            // The picker would otherwise stay open behind the alert.
            cancelPicker();
            alertView_ = ui::make<ui::AlertView>(QStringLiteral("修改昵称"), QString(),
                                                 std::shared_ptr<ui::AlertViewDelegate>(page, this),
                                                 QStringLiteral("取消"),
                                                 std::vector<QString>{QStringLiteral("确定")});
            // clickedButtonAtIndex tells the alerts apart by comparing addresses with alertView_
            // and logoutAlert_; it does not read the tag.
            alertView_->setTag(0);
            nicknameField_ = ui::make<ui::TextField>(QRectF(0, 0, 240, 30));
            // The current name is only a hint, not the field's text: confirming without typing
            // reads as empty and is turned down in clickedButtonAtIndex.
            nicknameField_->setPlaceholder(
                foundation::readString(storedUser(), QStringLiteral("nickname")));
            nicknameField_->setAccessibilityIdentifier(QStringLiteral("account.nicknameField"));
            alertView_->setAccessoryView(nicknameField_);
            alertView_->show();
            break;
        }
        case 2:
            cancelPicker();
            sexSheet_ = ui::make<ui::ActionSheet>(
                QString(), std::shared_ptr<ui::ActionSheetDelegate>(page, this),
                QStringLiteral("取消"), QString(),
                std::vector<QString>{QStringLiteral("男"), QStringLiteral("女"),
                                     QStringLiteral("保密")});
            sexSheet_->setTag(1);
            // sheet_ follows whichever sheet was shown last, while the answer is told apart by
            // sexSheet_ and avatarSheet_.
            sheet_ = sexSheet_;
            sexSheet_->show();
            break;
        default:
            showPicker();
            break;
    }
}

// --- Birthday picker ----------------------------------------------------------------------------

void UserCenterViewController::showPicker() {
    // Before viewDidLoad there is no picker to move. A repeated call only animates to the same
    // frames again.
    if (!datePicker_) return;
    const double W = view()->bounds().width();
    const double V = view()->bounds().height();
    pickerShown_ = true;
    ui::Animation::animate(kSlideSeconds, [this, W, V] {
        // In a view 568 high the picker goes to 352 and the bar on top of it to 308.
        datePicker_->setFrame(QRectF(0, V - kPickerHeight, W, kPickerHeight));
        toolBar_->setFrame(QRectF(0, V - kPickerHeight - kToolbarHeight, W, kToolbarHeight));
    });
}

void UserCenterViewController::cancelPicker() {
    // Callers need not know whether the picker is open: with it closed, or not yet built, nothing
    // is animated.
    if (!datePicker_ || !pickerShown_) return;
    const double W = view()->bounds().width();
    const double V = view()->bounds().height();
    pickerShown_ = false;
    ui::Animation::animate(kSlideSeconds, [this, W, V] {
        // Both end below the view and still touch each other: at a height of 568 the picker goes
        // to 784 and the bar to 740.
        const double y = V + kPickerHeight;
        datePicker_->setFrame(QRectF(0, y, W, kPickerHeight));
        toolBar_->setFrame(QRectF(0, y - kToolbarHeight, W, kToolbarHeight));
    });
}

void UserCenterViewController::datePickerValueChanged() {
    // The request takes all three fields, so the two not being edited are read from the stored
    // user. This runs on each change of the picker's value, not on "完成", which merely closes the
    // picker.
    const foundation::Dict user = storedUser();
    sendProfile(Change::Birthday, foundation::readString(user, QStringLiteral("nickname")),
                foundation::readString(user, QStringLiteral("sex")),
                datePicker_->date().toString(kDateFormat));
}

// --- Alerts and sheets --------------------------------------------------------------------------

void UserCenterViewController::clickedButtonAtIndex(ui::AlertView& alert, int index) {
    // The handler counts the cancel button as 0 and the listed titles from 1, so 1 is "退出" here
    // and "确定" in the nickname alert.
    if (&alert == logoutAlert_.get()) {
        if (index == 1) logOut();
        return;
    }
    // An alert that is neither of the two remembered ones is ignored.
    if (&alert != alertView_.get()) return;
    // The alert's field gives the keyboard back as the alert goes.
    if (nicknameField_) nicknameField_->resignFirstResponder();
    if (index != 1) return;
    const QString nickname = nicknameField_ ? nicknameField_->text() : QString();
    if (nickname.isEmpty()) {
        toastLater(QStringLiteral("修改失败，请填写昵称"));
        return;
    }
    const foundation::Dict user = storedUser();
    sendProfile(Change::Nickname, nickname, foundation::readString(user, QStringLiteral("sex")),
                foundation::readString(user, QStringLiteral("birthday")));
}

void UserCenterViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    if (&sheet == sexSheet_.get()) {
        // Index 0, 1 or 2 stands for "男", "女" or "保密" and is sent as 1, 2 or 3, the codes sexText
        // reads; "女" at index 1 gives "2". Any other index sends nothing.
        if (index < 0 || index > 2) return;
        const foundation::Dict user = storedUser();
        sendProfile(Change::Sex, foundation::readString(user, QStringLiteral("nickname")),
                    QString::number(index + 1),
                    foundation::readString(user, QStringLiteral("birthday")));
    } else if (&sheet == avatarSheet_.get()) {
        // The order is that of the titles given in showSheet; any other index opens nothing.
        if (index == 0) {
            openPicker(device::ImagePickerController::SourceType::Camera);
        } else if (index == 1) {
            openPicker(device::ImagePickerController::SourceType::SavedPhotosAlbum);
        }
    }
}

// --- Profile changes ----------------------------------------------------------------------------

void UserCenterViewController::sendProfile(Change change, const QString& nickname,
                                           const QString& sex, const QString& birthday) {
    // Number and user are fixed when the change is made, not when it is sent: a queued request may
    // go out after a logout or another login, and its answer is checked against both.
    const quint64 id = ++sentChanges_;
    const QString sentUser = common::Helper::storedUserId();
    // One request per change, one at a time, so that the server keeps the last change made.
    const auto next = [](UserCenterViewController& self) {
        // The flag drops first, so that with an empty queue the next change is sent at once;
        // otherwise the waiting send raises it again.
        self.changeUnderWay_ = false;
        if (self.waitingChanges_.empty()) return;
        // Taken out of the queue before it runs: if send were answered at once and came back to
        // next, that call would find the following change, not this one.
        auto send = std::move(self.waitingChanges_.front());
        self.waitingChanges_.pop_front();
        send();
    };
    // The closure copies its values, since it may wait in the queue long after sendProfile has
    // returned.
    auto send = [this, id, sentUser, change, nickname, sex, birthday, next] {
        changeUnderWay_ = true;
        common::ApiRequest(foundation::HttpMethod::Put, QStringLiteral("user"))
            .hashInPath()
            .params({{QStringLiteral("nickname"), nickname},
                     {QStringLiteral("sex"), sex},
                     {QStringLiteral("birthday"), birthday}})
            .onSuccess(common::keep(
                this,
                [id, sentUser, change, next](UserCenterViewController& self, const QVariant& data,
                                             const foundation::Dict&) {
                    // None is stored once another user (or nobody) is logged in.
                    if (id > self.appliedChange_ && common::Helper::storedUserId() == sentUser) {
                        // Numbers only grow, so once change 3 is applied an answer to change 2
                        // would be ignored and could not put older data back.
                        self.appliedChange_ = id;
                        self.storeAnswer(data);
                        if (change == Change::Nickname) {
                            // Remembered for back, which chooses its notification by it.
                            self.isModifyName_ = true;
                            self.tableView_->reloadRowsAtIndexPaths({ui::IndexPath{0, 1}});
                            toastLater(QStringLiteral("修改成功"));
                        } else {
                            self.tableView_->reloadData();
                        }
                    }
                    // Called whether or not the answer was stored, and after a refusal or a
                    // failure too; a path without it would leave changeUnderWay_ set and the queue
                    // stuck.
                    next(self);
                }))
            .onRefused(common::keep(this,
                                    [next](UserCenterViewController& self, const QVariant& data,
                                           const foundation::Dict&) {
                                        common::showRefusal(data);
                                        next(self);
                                    }))
            .onFailure(common::keep(this, [next](UserCenterViewController& self,
                                                 const foundation::HttpError&) { next(self); }))
            .send();
    };
    // A change made while a request is out waits its turn; the running request starts it through
    // next.
    if (changeUnderWay_) {
        waitingChanges_.push_back(std::move(send));
    } else {
        send();
    }
}

void UserCenterViewController::storeAnswer(const QVariant& data) {
    // An answer that is not a dictionary leaves the stored user as it was.
    if (!foundation::isDict(data)) return;
    auto& defaults = foundation::UserDefaults::standard();
    // The entry is replaced, not merged: a key the answer lacks is gone afterwards.
    defaults.removeObjectForKey(common::kUserInfoKey);
    defaults.setObject(data, common::kUserInfoKey);
}

// --- Avatar -------------------------------------------------------------------------------------

void UserCenterViewController::showSheet() {
    cancelPicker();
    const auto page = std::static_pointer_cast<UserCenterViewController>(shared_from_this());
    avatarSheet_ = ui::make<ui::ActionSheet>(
        QStringLiteral("选择头像"), std::shared_ptr<ui::ActionSheetDelegate>(page, this),
        QStringLiteral("取消"), QString(),
        std::vector<QString>{QStringLiteral("拍照"), QStringLiteral("从手机相册选取")});
    avatarSheet_->setTag(0);
    sheet_ = avatarSheet_;
    avatarSheet_->show();
}

void UserCenterViewController::openPicker(device::ImagePickerController::SourceType source) {
    // Checked before the picker is made, so an unavailable source is never presented.
    if (!device::ImagePickerController::isSourceTypeAvailable(source)) {
        common::Toast::showText(QStringLiteral("无法使用相机"));
        return;
    }
    const auto page = std::static_pointer_cast<UserCenterViewController>(shared_from_this());
    picker_ = std::make_shared<device::ImagePickerController>(source);
    picker_->setDelegate(std::shared_ptr<device::ImagePickerControllerDelegate>(page, this));
    picker_->setVideoQuality(device::ImagePickerController::VideoQuality::Medium);
    presentViewController(picker_, true);
}

void UserCenterViewController::didCancel(device::ImagePickerController&) {
    dismissViewController(true);
}

void UserCenterViewController::didFinishPickingMedia(device::ImagePickerController&,
                                                     const device::PickedMedia& media) {
    // A second pick can come while the first is still uploading; it is dropped, so only one upload
    // runs at a time.
    if (uploading_ || media.originalImage.isNull()) return;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding returns before uploading_ is set, so it does not block the next pick.
    if (!media.originalImage.save(&buffer, "JPEG", kAvatarQuality)) return;
    uploading_ = true;
    // The name is the current time to the second: fourteen digits and the ending.
    const QString name =
        foundation::formatDate(static_cast<double>(QDateTime::currentSecsSinceEpoch()),
                               QStringLiteral("yyyyMMddHHmmss")) +
        QStringLiteral(".jpg");
    // The picker stays up until the answer comes.
    common::ApiRequest(foundation::HttpMethod::Post, QStringLiteral("user/avatar"))
        .hashInPath()
        .acceptOnlyTextHtml()
        .file(foundation::FilePart{QStringLiteral("filedata"), name, QStringLiteral("image/jpg"),
                                   jpeg})
        .failureForm(common::FailureForm::Silent)
        .onSuccess(common::keep(
            this,
            [](UserCenterViewController& self, const QVariant& data, const foundation::Dict&) {
                // Cleared in all three outcomes, or didFinishPickingMedia would drop every later
                // pick.
                self.uploading_ = false;
                self.isModifyImage_ = true;
                self.storeAnswer(data);
                self.dismissViewController(true);
                // Comes after storeAnswer, because the avatar row reads its picture's address from
                // the stored user.
                self.tableView_->reloadData();
            }))
        .onRefused(common::keep(
            this,
            [](UserCenterViewController& self, const QVariant& data, const foundation::Dict&) {
                self.uploading_ = false;
                common::showRefusal(data, common::RefusalText::AnyText);
                self.dismissViewController(true);
            }))
        .onFailure(common::keep(this,
                                [](UserCenterViewController& self, const foundation::HttpError&) {
                                    // A failed upload is said, not passed over in silence.
                                    self.uploading_ = false;
                                    self.dismissViewController(true);
                                    common::Toast::showText(
                                        QStringLiteral("头像上传失败，请稍后重试"));
                                }))
        .send();
}

// --- Logout and leaving -------------------------------------------------------------------------

void UserCenterViewController::signout() {
    const auto page = std::static_pointer_cast<UserCenterViewController>(shared_from_this());
    // This only asks; logOut sends the request once clickedButtonAtIndex sees button 1.
    logoutAlert_ = ui::make<ui::AlertView>(
        QString(), QStringLiteral("退出登录?"), std::shared_ptr<ui::AlertViewDelegate>(page, this),
        QStringLiteral("取消"), std::vector<QString>{QStringLiteral("退出")});
    logoutAlert_->setTag(1);
    logoutAlert_->show();
}

void UserCenterViewController::logOut() {
    // A second confirmation while the request is out is ignored. Success leaves the flag set
    // because the page is then left; refusal and failure clear it so that logging out can be tried
    // again.
    if (loggingOut_) return;
    loggingOut_ = true;
    common::ApiRequest(foundation::HttpMethod::Post, QStringLiteral("user/logout"))
        .hashInPath()
        .onSuccess(common::keep(this, [](UserCenterViewController& self, const QVariant&,
                                         const foundation::Dict&) { self.loggedOut(); }))
        .onRefused(common::keep(
            this,
            [](UserCenterViewController& self, const QVariant& data, const foundation::Dict&) {
                self.loggingOut_ = false;
                // The server no longer knows the session: there is nothing left to end there.
                common::showRefusal(data, [&self] { self.loggedOut(); });
            }))
        .onFailure(
            common::keep(this, [](UserCenterViewController& self,
                                  const foundation::HttpError&) { self.loggingOut_ = false; }))
        .send();
}

// Ends the login on the device in a fixed order: the share accounts are revoked, the stored user
// is blanked, and only then is the notification posted, so that a listener reading the defaults
// finds the logged-out state.
void UserCenterViewController::loggedOut() {
    kits::ShareKit& kit = kits::ShareKit::shared();
    for (const int platform :
         {kits::ShareKit::kWeChatSession, kits::ShareKit::kSinaWeibo, kits::ShareKit::kQQAccount}) {
        kit.cancelAuthorize(platform);
    }
    auto& defaults = foundation::UserDefaults::standard();
    defaults.removeObjectForKey(common::kUserInfoKey);
    // The six fields stay present but blank, so a reader still finds the entry and no value of the
    // former user.
    defaults.setObject(foundation::Dict{{QStringLiteral("avatar"), QString()},
                                        {QStringLiteral("phone"), QString()},
                                        {QStringLiteral("nickname"), QString()},
                                        {QStringLiteral("hash"), QString()},
                                        {QStringLiteral("sex"), QString()},
                                        {QStringLiteral("birthday"), QString()}},
                       common::kUserInfoKey);
    // Removed along with the user, so that what was saved under this key does not carry over to
    // the next login.
    defaults.removeObjectForKey(kOfflineMy);
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kRefreshMyView);
    // If an avatar was uploaded on this page, back posts kRefreshMyView a second time.
    back();
}

void UserCenterViewController::back() {
    ui::NavigationController* navigation = navigationController();
    // Only the top page may pop; otherwise a second call, after a quick double tap for instance,
    // could take away the page beneath.
    if (!navigation || navigation->topViewController().get() != this) return;
    navigation->popViewControllerAnimated(true);
    auto& center = foundation::NotificationCenter::defaultCenter();
    // At most one notification goes out: with avatar and nickname both changed it is
    // kRefreshMyView alone, and a changed sex or birthday posts none.
    if (isModifyImage_) {
        center.post(common::notifications::kRefreshMyView);
    } else if (isModifyName_) {
        center.post(common::notifications::kRefreshMyName);
    }
}

}  // namespace user
