#pragma once
// The account page ("账号管理"), pushed by the router after the login check and owned by the
// outer navigation stack: the avatar (from the album or the camera, uploaded at once), the
// nickname (an alert), the sex (a sheet) and the birthday (a date picker that sends every change),
// and the logout. Each accepted change replaces the stored user record with the server's. Leaving
// tells the "me" tab what changed: "RefreshMyView" after a new avatar, "RefreshMyName" after a
// new nickname alone.

#include "platform/device/ImagePickerController.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QDate>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace user {

class UserCenterViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::AlertViewDelegate,
                                 public ui::ActionSheetDelegate,
                                 public device::ImagePickerControllerDelegate {
  public:
    UserCenterViewController();
    ~UserCenterViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    /// Leaves the page and tells the "me" tab what changed.
    void back();
    /// Asks whether to log out.
    void signout();
    /// The avatar sheet: camera or album.
    void showSheet();
    void showPicker();
    void cancelPicker();
    /// Sends the picker's date as the new birthday.
    void datePickerValueChanged();

    /// A "yyyy-MM-dd" text as a date; nothing for an empty or malformed text.
    [[nodiscard]] static std::optional<QDate> dateFromString(const QString& text);

    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void didFinishPickingMedia(device::ImagePickerController& picker,
                               const device::PickedMedia& media) override;
    void didCancel(device::ImagePickerController& picker) override;

    int numberOfRowsInSection(ui::TableView&, int) override { return 4; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    [[nodiscard]] const std::shared_ptr<ui::DatePicker>& datePicker() const { return datePicker_; }
    [[nodiscard]] const std::shared_ptr<ui::View>& toolBar() const { return toolBar_; }
    [[nodiscard]] const std::shared_ptr<ui::AlertView>& alertView() const { return alertView_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& nicknameField() const {
        return nicknameField_;
    }
    [[nodiscard]] const std::shared_ptr<ui::ActionSheet>& sheet() const { return sheet_; }
    [[nodiscard]] const std::shared_ptr<device::ImagePickerController>& imagePicker() const {
        return picker_;
    }
    [[nodiscard]] bool isPickerShown() const { return pickerShown_; }
    [[nodiscard]] bool isModifyName() const { return isModifyName_; }
    [[nodiscard]] bool isModifyImage() const { return isModifyImage_; }
    UI_CLASS_NAME(UserCenterViewController)

  private:
    enum class Change { Nickname, Sex, Birthday };

    [[nodiscard]] foundation::Dict storedUser() const;
    void sendProfile(Change change, const QString& nickname, const QString& sex,
                     const QString& birthday);
    void storeAnswer(const QVariant& data);
    void openPicker(device::ImagePickerController::SourceType source);
    void logOut();
    void loggedOut();

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::DatePicker> datePicker_;
    std::shared_ptr<ui::View> toolBar_;
    std::shared_ptr<ui::AlertView> alertView_;
    std::shared_ptr<ui::TextField> nicknameField_;
    std::shared_ptr<ui::AlertView> logoutAlert_;
    std::shared_ptr<ui::ActionSheet> sheet_;
    std::shared_ptr<ui::ActionSheet> avatarSheet_;
    std::shared_ptr<ui::ActionSheet> sexSheet_;
    std::shared_ptr<device::ImagePickerController> picker_;
    bool isModifyName_ = false;
    bool isModifyImage_ = false;
    bool pickerShown_ = false;
    bool uploading_ = false;
    bool loggingOut_ = false;
    quint64 sentChanges_ = 0;    ///< profile changes sent
    quint64 appliedChange_ = 0;  ///< the latest change whose answer was stored
    /// Changes waiting for the one under way: the server takes them in the order they were made.
    std::deque<std::function<void()>> waitingChanges_;
    bool changeUnderWay_ = false;
};

}  // namespace user
