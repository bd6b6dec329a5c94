/*
 * Shows a form for a tip-off and posts it to "clue" as a multipart request. initViews builds the
 * fields, the photo strip and the hidden city wheel once, and the page is itself the delegate of
 * the inputs, the strip, the wheel and the photo picker. The labels and fields hold the form's
 * state; the photos lie in imagesArray_, whose order has to match the strip's. Sending runs from
 * publish, which validates and fixes the request id, through a worker thread that encodes the
 * photos, back to send on the main thread, and ends in finishedUploading. uploading_ stays set
 * from publish until the answer, so one send runs at a time.
 */
#include "participation/BreakNewsViewController.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Helper.h"
#include "common/NotificationNames.h"
#include "common/Refusal.h"
#include "common/Toast.h"
#include "components/PhotoBrowerViewController.h"
#include "participation/AlertView.h"
#include "participation/ParticipationStyle.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QUuid>

#include <thread>

namespace participation {

using foundation::Dict;

namespace {

// Doubles as the mark for "no city chosen": showLoaction and validationMessage compare the label's
// text with it, so the label must be given this very constant and no city may bear the same text.
const QString kCityPrompt = QStringLiteral("选择城市");
const QString kTextPrompt = QStringLiteral("请输入您的爆料内容(保密)");
const QString kSendFailed = QStringLiteral("爆料提交失败，请重新提交");
// QImage::save takes a quality from 0 to 100, hence 10 for 0.1.
constexpr int kJpegQuality = 10;  // 0.1
// The wheel's height is used for its start frame, for sliding in and for sliding out; the three
// agree only through this constant.
constexpr double kPickerHeight = 216;
constexpr double kToolBarHeight = 44;
constexpr double kSlide = 0.3;

std::shared_ptr<ui::View> whiteRow(const QRectF& frame) {
    auto row = ui::make<ui::View>(frame);
    row->setBackgroundColor(Qt::white);
    return row;
}

std::shared_ptr<ui::View> divider(const QRectF& frame) {
    auto line = ui::make<ui::Label>(frame);
    line->setBackgroundColor(kFormDivider);
    return line;
}

std::shared_ptr<ui::ImageView> icon(const QRectF& frame, const QString& name) {
    auto view = ui::make<ui::ImageView>(frame);
    view->setImageNamed(name);
    return view;
}

// A row of the city wheel.
class CityCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("CityCell");
    // The label gets no frame here, as the content view has no final size yet; layoutSubviews
    // gives it one.
    CityCell() : ui::TableViewCell(kIdentifier), label(ui::make<ui::Label>()) {
        label->setTextAlignment(Qt::AlignCenter);
        label->setFont(common::largeFont());
        label->setBackgroundColor(Qt::transparent);
        contentView()->addSubview(label);
    }
    // The base class lays out first, so that the label takes the bounds the content view has after
    // that.
    void layoutSubviews() override {
        ui::TableViewCell::layoutSubviews();
        label->setFrame(contentView()->bounds());
    }
    std::shared_ptr<ui::Label> label;
};

// The photos as the upload sends them: JPEG at quality 0.1. Runs on a worker thread.
std::vector<QByteArray> encodePhotos(const std::vector<QImage>& images) {
    // One entry per photo, in the order given. An empty list gives an empty result, and send then
    // adds no file part.
    std::vector<QByteArray> jpegs;
    for (const QImage& image : images) {
        QByteArray bytes;
        // The buffer writes straight into bytes, which has to outlive it; declaring bytes first
        // makes sure of that.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", kJpegQuality);
        jpegs.push_back(std::move(bytes));
    }
    return jpegs;
}

}  // namespace

BreakNewsViewController::BreakNewsViewController() = default;
BreakNewsViewController::~BreakNewsViewController() = default;

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// row number of the wheel is the index into this list, and its first entry is what showLoaction
// preselects.
const QStringList& BreakNewsViewController::cities() {
    static const QStringList list{"济南", "青岛", "淄博", "东营", "烟台", "潍坊",
                                  "济宁", "泰安", "威海", "日照", "莱芜", "临沂",
                                  "德州", "聊城", "滨州", "枣庄", "菏泽"};
    return list;
}

// The form is built here and not in viewWillAppear, so typed text and chosen photos survive when
// the page appears again after the picker or the photo browser. The title set here is replaced by
// the one viewWillAppear makes.
void BreakNewsViewController::viewDidLoad() {
    auto title = ui::make<ui::Label>(QRectF(0, 0, 100, 21));
    title->setText(QStringLiteral("爆料"));
    title->setFont(common::largeFont());
    title->setTextAlignment(Qt::AlignCenter);
    navigationItem().titleView = title;
    initViews();
}

// May run many times in the life of the page. It therefore rebuilds just the bar and the
// background and leaves the inputs alone.
void BreakNewsViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    const double W = ui::Screen::main().width();
    view()->setBackgroundColor(kFormBackground);
    auto title = ui::make<ui::Label>(QRectF(0, 0, 100, 21));
    title->setText(QStringLiteral("爆料"));
    title->setFont(common::barTitleFont());
    title->setTextColor(Qt::black);
    title->setTextAlignment(Qt::AlignCenter);
    title->setBackgroundColor(Qt::transparent);
    navigationItem().titleView = title;

    auto close = ui::make<ui::Button>(QRectF(0, 0, 45, 45));
    close->setImage(QStringLiteral("zov_bt_close_a"));
    close->setAccessibilityIdentifier(QStringLiteral("close"));
    close->addTarget(
        common::guard(this, [](BreakNewsViewController& page, ui::Control&) { page.back(); }),
        ui::Control::TouchUpInside);
    navigationItem().leftItems = {close};

    auto submit = ui::make<ui::Button>(QRectF(W - 100, 0, 90, 90));
    submit->setTitle(QStringLiteral("提交"));
    submit->titleLabel()->setFont(common::headingFont());
    submit->setTitleColor(kAccentOrange);
    submit->setTitleColor(kHighlightedTitle, ui::Control::Highlighted);
    submit->setAccessibilityIdentifier(QStringLiteral("publish"));
    submit->addTarget(
        common::guard(this, [](BreakNewsViewController& page, ui::Control&) { page.publish(); }),
        ui::Control::TouchUpInside);
    navigationItem().rightItems = {submit};
}

// Leaves the form without asking, whatever has been typed.
void BreakNewsViewController::back() {
    dismissViewController(true);
}

// --- Layout -------------------------------------------------------------------------------------

void BreakNewsViewController::initViews() {
    // Half a row's width, which places the columns of rows 1 and 4. On a screen 320 wide it is
    // 140: the left half ends at 140, the divider takes one point, and the right half runs from
    // 141 to 281, which is the W - 39 of row 1.
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const double half = (W - 40) / 2;
    // shared_from_this needs the page to be owned by a shared_ptr already, so this can't run from
    // the constructor. The delegate pointers below are made from page and this: they share the
    // page's ownership count but point at the delegate interface.
    const auto page = std::static_pointer_cast<BreakNewsViewController>(shared_from_this());
    // The strip made below starts empty, and its indexes are used on this list, so both have to
    // start empty together.
    imagesArray_.clear();

    // The rows stand 64 points lower than their frames say: the scroll view starts under the
    // bar and its content is inset as it would be under a translucent one.
    scrollView_ = ui::make<ui::ScrollView>(QRectF(0, 64, W, H - 64));
    scrollView_->setBackgroundColor(Qt::transparent);
    scrollView_->showsVerticalScrollIndicator = false;
    // Only a screen 480 high is too short for the form. The frame is then 416 high and shows the
    // content from -64 to 352, while the strip ends at 400, so 48 points need scrolling. At 568
    // the view reaches down to 440 and all of it fits.
    scrollView_->setScrollEnabled(H == 480);
    if (H == 480) scrollView_->setContentSize(QSizeF(0, 400));
    // The inset makes -64 the resting offset at the top. Row 1, at y -40, thus stands 24 points
    // below the upper edge of the scroll view. didEndEditing returns to the same offset, so change
    // both together.
    scrollView_->setContentInset(ui::EdgeInsets{64, 0, 0, 0});
    scrollView_->setContentOffset(QPointF(0, -64));
    view()->addSubview(scrollView_);

    // Row 1: name and city.
    auto row1 = whiteRow(QRectF(20, -40, W - 39, 60));
    row1->addSubview(icon(QRectF(20, 18, 16, 22), QStringLiteral("zov_baoliao_name")));
    name_ = ui::make<ui::TextField>(QRectF(45, 15, half - 45, 30));
    name_->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    name_->setPlaceholder(QStringLiteral("真实姓名(保密)"));
    name_->setBackgroundColor(Qt::transparent);
    name_->setDelegate(std::shared_ptr<ui::TextFieldDelegate>(page, this));
    name_->setAccessibilityIdentifier(QStringLiteral("name"));
    row1->addSubview(name_);
    row1->addSubview(divider(QRectF(half, 5, 1, 50)));
    row1->addSubview(icon(QRectF(half + 21, 18, 16, 22), QStringLiteral("zov_baoliao_location")));
    loctionName_ = ui::make<ui::Label>(QRectF(half + 51, 18, half - 50, 20));
    loctionName_->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    loctionName_->setBackgroundColor(Qt::transparent);
    loctionName_->setAccessibilityIdentifier(QStringLiteral("city"));
    // A city stored earlier is taken as it is, without a look into cities(). With none stored, the
    // label shows the prompt in the faint colour, and validationMessage refuses it until a city is
    // chosen.
    const QString currentCity =
        foundation::UserDefaults::standard().stringForKey(QStringLiteral("CurrentCity"));
    if (!currentCity.isEmpty()) {
        loctionName_->setText(currentCity);
    } else {
        loctionName_->setText(kCityPrompt);
        loctionName_->setTextColor(kFaintText);
    }
    row1->addSubview(loctionName_);
    // Has no title or image and is added after the icon and the label, so it lies over them and
    // takes the taps for the whole right half.
    auto cityButton = ui::make<ui::Button>(QRectF(half + 1, 0, half, 60));
    cityButton->setAccessibilityIdentifier(QStringLiteral("cityButton"));
    cityButton->addTarget(common::guard(this, [](BreakNewsViewController& owner,
                                                 ui::Control&) { owner.showLoaction(); }),
                          ui::Control::TouchUpInside);
    row1->addSubview(cityButton);
    scrollView_->addSubview(row1);

    // Row 2: phone.
    auto row2 = whiteRow(QRectF(20, 30, W - 40, 60));
    row2->addSubview(icon(QRectF(20, 18, 16, 22), QStringLiteral("zov_baoliao_phone")));
    phone_ = ui::make<ui::TextField>(QRectF(45, 15, W - 90, 30));
    // Prefilled to save typing; the user can change it, and validationMessage checks whatever
    // stands here at sending.
    phone_->setText(common::Helper::getPhone());
    phone_->setDelegate(std::shared_ptr<ui::TextFieldDelegate>(page, this));
    phone_->setClearButtonMode(ui::TextField::ClearButtonMode::WhileEditing);
    phone_->setPlaceholder(QStringLiteral("您的联系方式(保密)"));
    phone_->setBackgroundColor(Qt::transparent);
    phone_->setAccessibilityIdentifier(QStringLiteral("phone"));
    row2->addSubview(phone_);
    scrollView_->addSubview(row2);

    // Row 3: the text with its placeholder.
    auto row3 = whiteRow(QRectF(20, 100, W - 40, 120));
    contentText_ = ui::make<ui::TextView>(QRectF(10, 5, W - 60, 110));
    contentText_->setDelegate(std::shared_ptr<ui::TextViewDelegate>(page, this));
    contentText_->setFont(common::subtitleFont());
    contentText_->setAccessibilityIdentifier(QStringLiteral("content"));
    textViewPlaceHolder_ = ui::make<ui::Label>(QRectF(7, 3, 200, 30));
    textViewPlaceHolder_->setText(kTextPrompt);
    textViewPlaceHolder_->setTextColor(kFaintText);
    textViewPlaceHolder_->setFont(common::titleFont());
    textViewPlaceHolder_->setBackgroundColor(Qt::transparent);
    // The placeholder lies inside the text view; with interaction on, it would catch the taps
    // meant to start the typing.
    textViewPlaceHolder_->setUserInteractionEnabled(false);
    contentText_->addSubview(textViewPlaceHolder_);
    row3->addSubview(contentText_);
    scrollView_->addSubview(row3);

    // Row 4: the photo sources.
    auto row4 = whiteRow(QRectF(20, 230, W - 40, 60));
    row4->addSubview(divider(QRectF(half, 5, 1, 50)));
    // The tag is the contract with selectImage: 0 is the camera, 1 the album. The order of the two
    // tuples below decides it.
    int tag = 0;
    for (const auto& [frame, image, id] :
         {std::tuple{QRectF(0, 0, half, 60), QStringLiteral("zov_baoliao_cam"),
                     QStringLiteral("camera")},
          std::tuple{QRectF(half + 1, 0, half, 60), QStringLiteral("zov_baoliao_pic"),
                     QStringLiteral("album")}}) {
        auto button = ui::make<ui::Button>(frame);
        button->setImage(image);
        button->setTag(tag);
        button->setAccessibilityIdentifier(id);
        // tag is captured by value, because the loop goes on counting it after the handler is
        // made.
        button->addTarget(common::guard(this, [tag](BreakNewsViewController& owner,
                                                    ui::Control&) { owner.selectImage(tag); }),
                          ui::Control::TouchUpInside);
        row4->addSubview(button);
        ++tag;
    }
    scrollView_->addSubview(row4);

    // Ends at y 400, the content height set above for the 480 screen; a taller strip needs that
    // number raised too.
    unitView_ = ui::make<components::UnitView>(QRectF(20, 300, W - 40, 100));
    unitView_->setDelegate(std::shared_ptr<components::UnitViewDelegate>(page, this));
    unitView_->setAccessibilityIdentifier(QStringLiteral("photoStrip"));
    scrollView_->addSubview(unitView_);

    // Has to come after all the fields are made, since setFonts uses each of them. initPicker
    // follows last, so that the wheel and its bar are added above the scroll view and cover the
    // form when they slide in.
    setFonts();
    initPicker();
}

void BreakNewsViewController::setFonts() {
    const double H = ui::Screen::main().height();
    // Just the two short screens get a smaller font, 13 at a height of 480 and 14 at 568; on
    // others the fonts set in initViews stay.
    if (H != 480 && H != 568) return;
    const QFont font = formFont(H == 480 ? 13 : 14);
    name_->setFont(font);
    loctionName_->setFont(font);
    phone_->setFont(font);
    textViewPlaceHolder_->setFont(font);
    contentText_->setFont(font);
}

// --- City wheel ---------------------------------------------------------------------------------

void BreakNewsViewController::initPicker() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    const auto page = std::static_pointer_cast<BreakNewsViewController>(shared_from_this());
    // Starts at y = H, just below the visible screen, until showLoaction slides it up. It is a
    // child of the page's view and not of the scroll view, so it doesn't scroll with the form.
    pickerView_ = ui::make<ui::View>(QRectF(0, H, W, kPickerHeight));
    pickerView_->setBackgroundColor(Qt::white);
    pickerView_->setClipsToBounds(true);
    cityPicker_ = ui::make<ui::TableView>(QRectF(0, 0, W, kPickerHeight));
    cityPicker_->setBackgroundColor(Qt::transparent);
    cityPicker_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    cityPicker_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    cityPicker_->setAccessibilityIdentifier(QStringLiteral("cityPicker"));
    pickerView_->addSubview(cityPicker_);
    view()->addSubview(pickerView_);

    // The bar is a sibling of the wheel, not part of it, so showLoaction and cancelPicker have to
    // move both.
    toolBar_ = ui::make<ui::View>(QRectF(0, H, W, kToolBarHeight));
    toolBar_->setBackgroundColor(common::kDarkOverlay);
    auto done = ui::make<ui::Button>(QRectF(W - 54, 0, 44, 44));
    done->setTitle(QStringLiteral("完成"));
    done->titleLabel()->setFont(common::largeFont());
    done->setTitleColor(Qt::white);
    done->setTitleColor(common::kBarGrey, ui::Control::Highlighted);
    done->setAccessibilityIdentifier(QStringLiteral("pickerDone"));
    done->addTarget(common::guard(this, [](BreakNewsViewController& owner,
                                           ui::Control&) { owner.cancelPicker(); }),
                    ui::Control::TouchUpInside);
    toolBar_->addSubview(done);
    view()->addSubview(toolBar_);
}

void BreakNewsViewController::showLoaction() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    // The prompt gives way to the first city at once, so that closing the wheel without a tap on a
    // row still leaves a valid choice. A city already shown is kept.
    if (loctionName_->text() == kCityPrompt) {
        loctionName_->setText(cities().first());
        loctionName_->setTextColor(Qt::black);
    }
    // The keyboard and the wheel both take the bottom of the screen, so the inputs give up the
    // focus before the wheel comes in.
    endEditing();
    ui::Animation::animate(kSlide, [this, W, H] {
        // On a screen 568 high the wheel goes to y 352 and its bar, 44 high, to 308, right on top
        // of it.
        pickerView_->setFrame(QRectF(0, H - kPickerHeight, W, kPickerHeight));
        toolBar_->setFrame(QRectF(0, H - kPickerHeight - kToolBarHeight, W, kToolBarHeight));
    });
    cityPicker_->reloadData();
}

void BreakNewsViewController::cancelPicker() {
    const double W = ui::Screen::main().width();
    // Far enough down to hide the bar as well, which stands 44 above the wheel. With a view 568
    // high the wheel goes to 784 and the bar to 740, both below the edge. Calling this with the
    // wheel already hidden does no harm, and both didBeginEditing methods rely on that. There is
    // no choice to commit, since a tap on a row has already set the label.
    const double y = view()->bounds().height() + kPickerHeight;
    ui::Animation::animate(kSlide, [this, W, y] {
        pickerView_->setFrame(QRectF(0, y, W, kPickerHeight));
        toolBar_->setFrame(QRectF(0, y - kToolBarHeight, W, kToolBarHeight));
    });
}

int BreakNewsViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(cities().size());
}

std::shared_ptr<ui::TableViewCell> BreakNewsViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    auto cell = tableView.dequeue<CityCell>();
    // value() gives an empty text for a row outside the list, where at() would assert.
    cell->label->setText(cities().value(path.row));
    return cell;
}

void BreakNewsViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
    // The tap writes the city straight into the label, which publish reads; the wheel stays open
    // until the done button or an input closes it. The colour needs no change here, because
    // showLoaction has already turned a faint prompt black.
    if (path.row >= 0 && path.row < cities().size()) loctionName_->setText(cities().at(path.row));
}

// --- Inputs -------------------------------------------------------------------------------------

void BreakNewsViewController::endEditing() {
    // Which input has the focus isn't recorded, so all three are told to give it up.
    name_->resignFirstResponder();
    phone_->resignFirstResponder();
    contentText_->resignFirstResponder();
}

// A touch on the page outside the inputs puts the keyboard away.
void BreakNewsViewController::touchesBegan(const ui::Touches& touches) {
    endEditing();
    ui::ViewController::touchesBegan(touches);
}

void BreakNewsViewController::didBeginEditing(ui::TextField& textField) {
    // Counterpart of the endEditing call in showLoaction: the wheel leaves when the keyboard
    // comes.
    cancelPicker();
    // One delegate serves both fields, so the phone field is told apart by its address.
    textField.setKeyboardType(&textField == phone_.get() ? ui::KeyboardType::NumberPad
                                                         : ui::KeyboardType::Default);
}

void BreakNewsViewController::didBeginEditing(ui::TextView& textView) {
    cancelPicker();
    textView.setKeyboardType(ui::KeyboardType::Default);
    // Paired with didEndEditing, which switches scrolling on again; the form on the 480 screen
    // would otherwise stay fixed.
    if (ui::Screen::main().height() == 480) scrollView_->setScrollEnabled(false);
}

void BreakNewsViewController::didEndEditing(ui::TextView&) {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    if (H == 480) scrollView_->setScrollEnabled(true);
    // The same frame and resting offset as in initViews, so the form is back in its place after
    // the typing, however far it had been scrolled.
    scrollView_->setFrame(QRectF(0, 64, W, H - 64));
    scrollView_->setContentOffset(QPointF(0, -64), true);
}

void BreakNewsViewController::didChange(ui::TextView& textView) {
    // The placeholder is never hidden, just given an empty text, and gets the prompt back once the
    // user has deleted everything.
    textViewPlaceHolder_->setText(textView.text().isEmpty() ? kTextPrompt : QString());
}

// --- Photos -------------------------------------------------------------------------------------

void BreakNewsViewController::selectImage(int tag) {
    // Checked before the picker opens, so that nobody picks a photo that addPhoto would then drop.
    if (static_cast<int>(imagesArray_.size()) >= kMaxPhotos) {
        common::Toast::showText(QStringLiteral("最多上传3张图片"));
        return;
    }
    const auto page = std::static_pointer_cast<BreakNewsViewController>(shared_from_this());
    const auto source = tag == 0 ? device::ImagePickerController::SourceType::Camera
                                 : device::ImagePickerController::SourceType::SavedPhotosAlbum;
    if (!device::ImagePickerController::isSourceTypeAvailable(source)) {
        common::Toast::showText(QStringLiteral("无法使用相机"));
        return;
    }
    // Each call makes a new picker with the source fixed at creation; the member replaces the one
    // of the call before.
    ipc_ = std::make_shared<device::ImagePickerController>(source);
    ipc_->setDelegate(std::shared_ptr<device::ImagePickerControllerDelegate>(page, this));
    if (tag == 0) {
        ipc_->setVideoQuality(device::ImagePickerController::VideoQuality::Medium);
    } else {
        // Album pictures come at the screen's size; at most the photos still missing.
        const auto& screen = ui::Screen::main();
        // The check at the top has returned for a full list, so this is at least one.
        ipc_->setMaximumNumberOfSelection(kMaxPhotos - static_cast<int>(imagesArray_.size()));
        // The longer side in pixels, not points: a screen of 320 x 568 at scale 2 gives 1136.
        ipc_->setPickedImageSide(
            static_cast<int>(std::max(screen.width(), screen.height()) * screen.scale()));
    }
    presentViewController(ipc_, true);
}

void BreakNewsViewController::addPhoto(const QImage& image) {
    // The limit is tested here again because several album pictures can arrive in one call. Null
    // images and any beyond the limit are dropped without a message.
    if (image.isNull() || static_cast<int>(imagesArray_.size()) >= kMaxPhotos) return;
    // The strip shows a small copy; the photo itself is kept for the upload.
    const int side =
        static_cast<int>(components::UnitView::itemSide() * ui::Screen::main().scale());
    // Scaled until the shorter side fills the square, so the copy may be longer than side: 4000 x
    // 3000 with a side of 150 becomes 200 x 150. The fast transformation will do for a copy this
    // small.
    const QImage thumbnail =
        image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
    // The unit and the photo are added together and in this order only here, which keeps the
    // strip's index equal to the index in imagesArray_.
    unitView_->addNewUnit(thumbnail, QString());
    imagesArray_.push_back(image);
}

void BreakNewsViewController::didFinishPickingMedia(device::ImagePickerController&,
                                                    const device::PickedMedia& media) {
    // A null image adds nothing, but the picker is closed all the same.
    addPhoto(media.originalImage);
    dismissViewController(true);
}

void BreakNewsViewController::didFinishPickingMultipleMedia(
    device::ImagePickerController&, const std::vector<device::PickedMedia>& media) {
    // The photos keep the order in which the picker lists them; addPhoto itself stops taking them
    // at the limit.
    for (const auto& one : media) addPhoto(one.originalImage);
    dismissViewController(true);
}

void BreakNewsViewController::unitCellTouched(int index) {
    // Later photos move down by one: taking index 1 from A, B, C leaves A, C. An index outside the
    // list changes nothing. The removal also alters the content publish compares, so the next send
    // gets a new request id.
    if (index < 0 || index >= static_cast<int>(imagesArray_.size())) return;
    imagesArray_.erase(imagesArray_.begin() + index);
}

void BreakNewsViewController::unitCellTouched_show(int index, const components::UnitImageViews&) {
    if (index < 0 || index >= static_cast<int>(imagesArray_.size())) return;
    // The whole list goes to the browser in the strip's order, so the touched index serves as the
    // page number.
    foundation::Array photos;
    for (const QImage& image : imagesArray_) photos.append(QVariant::fromValue(image));
    auto browser = components::PhotoBrowerViewController::createWithPhotos(photos);
    browser->setCurrentPage(index);
    browser->setPhotoIsData(true);
    presentViewController(browser, true);
}

// --- Submission ---------------------------------------------------------------------------------

QString BreakNewsViewController::validationMessage() const {
    // The checks go one by one and the first that fails gives the message; an empty result means
    // the form may be sent. The empty phone is tested before the length of 11 so that it gets its
    // own wording.
    if (name_->text().isEmpty()) return QStringLiteral("请输入您的真实姓名以方便我们联系");
    if (phone_->text().isEmpty()) return QStringLiteral("请输入手机号以方便我们联系");
    if (phone_->text().size() != 11) return QStringLiteral("手机号码不正确，请重新输入");
    if (loctionName_->text().isEmpty() || loctionName_->text() == kCityPrompt)
        return QStringLiteral("请选择地点以方便我们联系");
    if (contentText_->text().isEmpty()) return QStringLiteral("请输入爆料内容以方便我们核实");
    return {};
}

void BreakNewsViewController::publish() {
    // A second tap during an upload is ignored. The flag is set only after validation has passed,
    // so a refused form can be corrected and sent at once; the answer handlers in send clear it.
    if (uploading_) return;
    const QString message = validationMessage();
    if (!message.isEmpty()) {
        common::Toast::showText(message, 2);
        return;
    }
    uploading_ = true;
    // A tip-off is sent with an id of its own, the same for a retry of the same content, so
    // that a retry after a lost answer is stored once; changed content is a new tip-off.
    QString content = name_->text() + QChar(0) + phone_->text() + QChar(0) + loctionName_->text() +
                      QChar(0) + contentText_->text();
    // The zero characters keep the parts apart: without them "ab" and "c" would read the same as
    // "a" and "bc". cacheKey stands for a photo without reading its pixels; copies of one QImage
    // share it, while the same picture picked anew has another key and counts as changed content.
    for (const QImage& image : imagesArray_)
        content += QChar(0) + QString::number(image.cacheKey());
    // The id and the content it belongs to are replaced together. After a failed send both stay,
    // so an unchanged form goes out under the old id.
    if (requestId_.isEmpty() || content != sentContent_) {
        requestId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sentContent_ = content;
    }
    // Stays up through encoding and sending. Each way out has to remove it: the three answer
    // handlers, and the branch below for a page that is gone.
    common::Helper::showHUD(QStringLiteral("努力上传中"));
    // The photos are encoded on a worker: a camera photo of 4000 x 3000 takes far longer than a
    // frame. The page is only touched again back on the main thread, if it still lives.
    const std::weak_ptr<BreakNewsViewController> weak =
        std::static_pointer_cast<BreakNewsViewController>(shared_from_this());
    // The worker has its own copy of the list, so changes to imagesArray_ can't disturb it. It
    // holds the page weakly and locks it only on the main thread, so it neither keeps a closed
    // page alive nor destroys one on the wrong thread. The application object as receiver and the
    // queued connection bring the result to the main thread's event loop.
    std::thread([weak, images = imagesArray_] {
        auto jpegs = std::make_shared<std::vector<QByteArray>>(encodePhotos(images));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, jpegs] {
                // With the page gone nothing is sent, and as no answer handler will run, the HUD
                // is removed here.
                if (const auto page = weak.lock()) {
                    page->send(*jpegs);
                } else {
                    common::Helper::removeHUD();
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

void BreakNewsViewController::send(const std::vector<QByteArray>& jpegs) {
    // Made once per send from the current second, as fourteen digits and ".jpg"; every photo of
    // the send carries this name.
    const QString fileName =
        foundation::formatDate(static_cast<double>(QDateTime::currentSecsSinceEpoch()),
                               QStringLiteral("yyyyMMddHHmmss")) +
        QStringLiteral(".jpg");
    // The texts go as typed. Any answer that reads as the usual envelope counts, whatever its
    // content type: a stored tip-off is never reported as failed for its label.
    common::ApiRequest request(foundation::HttpMethod::Post, QStringLiteral("clue"));
    request.multipart()
        .hashInPath()
        .param(QStringLiteral("nickname"), name_->text())
        .param(QStringLiteral("location"), loctionName_->text())
        .param(QStringLiteral("body"), contentText_->text())
        .param(QStringLiteral("phone"), phone_->text())
        .param(QStringLiteral("requestid"), requestId_);
    // Each photo is a part of its own under the same field name, in the strip's order.
    for (const QByteArray& jpeg : jpegs)
        request.file(foundation::FilePart{QStringLiteral("filedata[]"), fileName,
                                          QStringLiteral("image/jpg"), jpeg});
    // Every outcome first removes the HUD and clears uploading_, and only then shows its result,
    // so the form can be sent again after a refusal or a failure. A new outcome has to do the
    // same, or publish would ignore all further taps.
    request
        .onSuccess(
            common::keep(this,
                         [](BreakNewsViewController& page, const QVariant& data, const Dict&) {
                             common::Helper::removeHUD();
                             page.uploading_ = false;
                             page.finishedUploading(data);
                         }))
        .onRefused(
            common::keep(this,
                         [](BreakNewsViewController& page, const QVariant& data, const Dict&) {
                             common::Helper::removeHUD();
                             page.uploading_ = false;
                             common::showRefusal(data, common::openLoginPage, kSendFailed);
                         }))
        .onFailure(
            common::keep(this,
                         [](BreakNewsViewController& page, const foundation::HttpError& error) {
                             common::Helper::removeHUD();
                             page.uploading_ = false;
                             // The three usual failures have their toast already; any other (the
                             // connection dropped before the answer) says so too, so that the user
                             // knows to send again.
                             if (common::networkErrorText(error.code).isEmpty())
                                 common::Toast::showText(kSendFailed, 2);
                         }))
        .send();
}

void BreakNewsViewController::finishedUploading(const QVariant& data) {
    endEditing();
    // The text is taken out before the dismissal, and the completion captures it alone and not the
    // page, which may be gone by then.
    const QString text = data.toString();
    dismissViewController(true, [text] {
        // With a status stored, the server's text appears as a toast. With none, the notification
        // makes the tip-off list show its confirmation alert. Both wait for the dismissal to
        // finish, so that they don't appear over the closing form.
        const QString status = foundation::UserDefaults::standard().stringForKey(kAlertStatusKey);
        if (!status.isEmpty()) {
            common::Toast::showText(text);
        } else {
            foundation::NotificationCenter::defaultCenter().post(
                common::notifications::kShowBreakNewsAlert, QVariant());
        }
    });
}

}  // namespace participation
