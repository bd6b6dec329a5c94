#pragma once
// The page on which a verified reporter creates a live event (`Mode::Create`: the root of its own
// modal stack, from the reporter gate) or edits one of their own (`Mode::Edit`, with the event's
// record: pushed by the user's list). A title and a cover, nothing else: the cover comes from the
// cover picker through "imageSlected"; a create or edit that succeeds posts "refreshMainLiveData"
// ("finish" after a create, an empty text after an edit).

#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"
#include "platform/ui/ViewController.h"

#include <QRectF>
#include <QString>

#include <memory>

namespace ui {
class Button;
class ImageView;
class TextView;
}  // namespace ui

namespace live {

class AddLiveViewController : public ui::ViewController {
  public:
    /// The frames of the page on a screen of W x H points.
    struct Layout {
        QRectF coverFrame;
        QRectF photoView;  ///< in the cover frame; the cover button has the same frame
        QRectF inputFrame;
        QRectF contentText;  ///< in the input frame
        QRectF submitButton;
    };

    /// Whether the page creates an event or edits one.
    enum class Mode { Create, Edit };

    /// Create mode.
    AddLiveViewController();
    /// Edit mode for the event `event` ("id", "title", "litpic").
    explicit AddLiveViewController(foundation::Dict event);
    ~AddLiveViewController() override;

    /// The page's frames: the tables of 320, 375 and 414 points; other widths scale the 375 one.
    [[nodiscard]] static Layout layoutFor(double W, double H, bool edit);

    void viewDidLoad() override;

    /// Takes a cover choice {"image", "type"} ("0": a default cover's URL, "1": a picture).
    void imageSlected(const foundation::Dict& choice);
    /// Pushes the cover picker.
    void addCover();
    /// Checks the title and cover and sends the event.
    void submit();
    /// Create mode closes the modal stack; edit mode pops the page.
    void back();

    [[nodiscard]] bool isEditMode() const { return mode_ == Mode::Edit; }
    [[nodiscard]] Mode mode() const { return mode_; }
    /// Edit mode: the event being edited.
    [[nodiscard]] const foundation::Dict& event() const { return modifyDataDic_; }
    [[nodiscard]] const foundation::Dict& dataDic() const { return dataDic_; }
    [[nodiscard]] bool isSelectNewImage() const { return isSelectNewImage_; }
    [[nodiscard]] const std::shared_ptr<ui::TextView>& contentText() const { return contentText_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& photoView() const { return photoView_; }
    UI_CLASS_NAME(AddLiveViewController)

  private:
    void answered(const QVariant& data, const foundation::Dict& envelope);

    Mode mode_ = Mode::Create;
    foundation::Dict modifyDataDic_;
    foundation::Dict dataDic_;
    bool isSelectNewImage_ = false;
    std::shared_ptr<ui::ImageView> coverFrame_;
    std::shared_ptr<ui::ImageView> photoView_;
    std::shared_ptr<ui::Button> coverButton_;
    std::shared_ptr<ui::ImageView> inputFrame_;
    std::shared_ptr<ui::TextView> contentText_;
    std::shared_ptr<ui::Button> submitButton_;
    foundation::Subscription imageSlected_;
};

}  // namespace live
