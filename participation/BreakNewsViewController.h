#pragma once
// The tip-off form, presented modally as the root of a plain navigation stack that owns it: a
// true name, a contact phone, a city from a wheel of seventeen, a text and up to three photos
// from the camera or the album, shown in a photo strip where they are previewed or deleted.
// "提交" checks the fields in order and sends everything in one multipart POST "clue"; the
// photos are encoded on a worker thread so that the page never stalls. On success the form
// closes, then shows the server's message, or asks the tip-off list for its confirmation
// ("ShowBreakNewsAlert") while "AlertStatus" is empty. Each tip-off carries an id ("requestid"),
// kept for a retry of the same content, so that the server stores it once however often it is
// sent; a failed send says so and keeps the form.

#include "components/UnitView.h"
#include "platform/device/ImagePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace participation {

class BreakNewsViewController : public ui::ViewController,
                                public ui::TextFieldDelegate,
                                public ui::TextViewDelegate,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public device::ImagePickerControllerDelegate,
                                public components::UnitViewDelegate {
  public:
    static constexpr int kMaxPhotos = 3;

    BreakNewsViewController();
    ~BreakNewsViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void back();
    void initViews();
    void initPicker();
    /// The city button: "济南" when no city was chosen yet, then the wheel comes up.
    void showLoaction();
    /// "完成": the wheel goes down.
    void cancelPicker();
    /// The camera (tag 0) and album (tag 1) buttons.
    void selectImage(int tag);
    /// "提交": the checks in order, then the upload.
    void publish();
    /// Ends editing in the page (the keyboard goes; the wheel stays).
    void endEditing();
    /// A touch on the page outside the inputs ends editing.
    void touchesBegan(const ui::Touches& touches) override;

    /// The seventeen cities of the wheel.
    [[nodiscard]] static const QStringList& cities();
    /// The message of the first check that fails, or an empty text.
    [[nodiscard]] QString validationMessage() const;

    // Wheel -----------------------------------------------------------------------------------
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    // Inputs ----------------------------------------------------------------------------------
    void didBeginEditing(ui::TextField& textField) override;
    void didBeginEditing(ui::TextView& textView) override;
    void didEndEditing(ui::TextView& textView) override;
    void didChange(ui::TextView& textView) override;

    // Pickers and strip -----------------------------------------------------------------------
    void didFinishPickingMedia(device::ImagePickerController& picker,
                               const device::PickedMedia& media) override;
    void didFinishPickingMultipleMedia(device::ImagePickerController& picker,
                                       const std::vector<device::PickedMedia>& media) override;
    void unitCellTouched(int index) override;
    void unitCellTouched_show(int index, const components::UnitImageViews& imageViews) override;

    // State, for tests ------------------------------------------------------------------------
    [[nodiscard]] const std::shared_ptr<ui::TextField>& name() const { return name_; }
    [[nodiscard]] const std::shared_ptr<ui::TextField>& phone() const { return phone_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& loctionName() const { return loctionName_; }
    [[nodiscard]] const std::shared_ptr<ui::TextView>& contentText() const { return contentText_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& textViewPlaceHolder() const {
        return textViewPlaceHolder_;
    }
    [[nodiscard]] const std::shared_ptr<ui::View>& pickerView() const { return pickerView_; }
    [[nodiscard]] const std::shared_ptr<components::UnitView>& unitView() const {
        return unitView_;
    }
    [[nodiscard]] const std::vector<QImage>& imagesArray() const { return imagesArray_; }
    [[nodiscard]] bool isUploading() const { return uploading_; }
    /// Adds a photo as the camera or the album would.
    void addPhoto(const QImage& image);

    UI_CLASS_NAME(BreakNewsViewController)

  private:
    void setFonts();
    void send(const std::vector<QByteArray>& jpegs);
    void finishedUploading(const QVariant& data);

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::TextField> name_;
    std::shared_ptr<ui::Label> loctionName_;
    std::shared_ptr<ui::TextField> phone_;
    std::shared_ptr<ui::TextView> contentText_;
    std::shared_ptr<ui::Label> textViewPlaceHolder_;
    std::shared_ptr<ui::TableView> cityPicker_;
    std::shared_ptr<ui::View> pickerView_;
    std::shared_ptr<ui::View> toolBar_;
    std::shared_ptr<components::UnitView> unitView_;
    std::shared_ptr<device::ImagePickerController> ipc_;
    std::vector<QImage> imagesArray_;
    bool uploading_ = false;
    /// The id the last tip-off was sent with, and what it held; a retry of the same content
    /// keeps the id.
    QString requestId_;
    QString sentContent_;
};

}  // namespace participation
