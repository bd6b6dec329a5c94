/*
 * Lays out three captioned picture buttons in one row and turns taps into delegate calls. The
 * constructor reads a local table whose rows give a button's field, image, caption and member
 * function; a tap runs that function, which locks the weak delegate and does nothing once it is
 * gone.
 */
#include "components/SelectView.h"

#include "components/ComponentStyle.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace components {

namespace {

constexpr double kSide = 63;
constexpr double kTop = 28;
constexpr double kCaptionTop = 103;

}  // namespace

SelectView::SelectView(const QRectF& frame) : ui::View(frame) {
    setBackgroundColor(kPanelBackground);
    // Four equal gaps share what the buttons leave of the screen's width, not of the frame's. At
    // 375 that is (375 - 189) / 4 = 46.5, so the buttons start at 46.5, 156 and 265.5.
    const float l = static_cast<float>((ui::Screen::main().width() - 3 * kSide) / 4);
    struct Choice {
        std::shared_ptr<ui::Button>* button;
        const char* image;
        const char* caption;
        void (SelectView::*action)();
    };
    const Choice choices[] = {
        {&photoButton_, "publish_album", "照片相册", &SelectView::pickPhoto},
        {&cameraButton_, "publish_photograph", "照片拍摄", &SelectView::camera_photo},
        {&cameraChatButton_, "publish_video", "小视频", &SelectView::pickVideo},
    };
    double x = l;
    for (const Choice& choice : choices) {
        auto button = ui::make<ui::Button>(QRectF(x, kTop, kSide, kSide));
        button->setBackgroundImage(QString::fromLatin1(choice.image));
        // The action is copied into the closure because the table it comes from ends with the
        // constructor.
        button->addTarget([this, action = choice.action](ui::Control&) { (this->*action)(); },
                          ui::Control::TouchUpInside);
        addSubview(button);
        *choice.button = button;
        auto caption = ui::make<ui::Label>(QRectF(x, kCaptionTop, kSide, 21));
        caption->setText(QString::fromUtf8(choice.caption));
        caption->setTextColor(kDarkText);
        caption->setTextAlignment(Qt::AlignCenter);
        caption->setFont(common::bodyFont());
        caption->setBackgroundColor(Qt::transparent);
        addSubview(caption);
        x += kSide + l;
    }
}

void SelectView::pickPhoto() {
    if (auto delegate = delegate_.lock()) delegate->pickPhoto();
}

void SelectView::camera_photo() {
    if (auto delegate = delegate_.lock()) delegate->camera_photo();
}

void SelectView::pickVideo() {
    if (auto delegate = delegate_.lock()) delegate->pickVideo();
}

void SelectView::camera_video() {
    if (auto delegate = delegate_.lock()) delegate->camera_video();
}

void SelectView::location() {
    if (auto delegate = delegate_.lock()) delegate->location();
}

}  // namespace components
