#include "platform/ui/AlertView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kSheetRow = 57;

QFont font(double points, bool bold = false) {
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(static_cast<int>(points));
    f.setBold(bold);
    return f;
}

double textHeight(const QString& text, const QFont& f, double width) {
    if (text.isEmpty()) return 0;
    return QFontMetricsF(f).boundingRect(QRectF(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignHCenter, text).height();
}

std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
    static std::vector<std::shared_ptr<AlertView>> list;
    return list;
}

// A tappable row of an alert or sheet: shows a title and reports its index.
class ChoiceButton : public View {
public:
    ChoiceButton(QString title, int index, std::function<void(int)> tapped, QColor color, bool bold)
        : title_(std::move(title)), index_(index), tapped_(std::move(tapped)), color_(color), bold_(bold) {}
    [[nodiscard]] QString className() const override { return QStringLiteral("AlertButton"); }
    [[nodiscard]] QString displayedText() const override { return title_; }
    [[nodiscard]] bool isControl() const override { return true; }
    void touchesBegan(const Touches&) override { pressed_ = true; }
    void touchesCancelled(const Touches&) override { pressed_ = false; }
    void touchesEnded(const Touches& touches) override {
        const bool inside = !touches.empty() && bounds().contains(touches.front()->locationIn(this));
        pressed_ = false;
        if (inside && tapped_) tapped_(index_);
    }
    void draw(QPainter& painter, const QRectF& rect) override {
        painter.save();
        if (pressed_) painter.fillRect(rect, QColor(0, 0, 0, 25));
        painter.setPen(QColor(0, 0, 0, 40));
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.setPen(color_);
        painter.setFont(font(17, bold_));
        painter.drawText(rect, Qt::AlignCenter, title_);
        painter.restore();
    }

private:
    QString title_;
    int index_;
    std::function<void(int)> tapped_;
    QColor color_;
    bool bold_;
    bool pressed_ = false;
};

std::shared_ptr<Window> overlayWindow() {
    auto window = std::make_shared<Window>();
    window->setWindowLevel(kWindowLevelAlert);
    window->setBackgroundColor(QColor(0, 0, 0, 100));
    return window;
}

}  // namespace

// --- AlertView -----------------------------------------------------------------------------

AlertView::AlertView(QString title, QString message, std::weak_ptr<AlertViewDelegate> delegate,
                     QString cancelButtonTitle, std::vector<QString> otherButtonTitles)
    : View(Screen::main().bounds()),
      title_(std::move(title)),
      message_(std::move(message)),
      delegate_(std::move(delegate)) {
    if (!cancelButtonTitle.isEmpty()) {
        cancelIndex_ = 0;
        buttons_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return shownAlerts(); }

void AlertView::setAccessoryView(const std::shared_ptr<View>& view) {
    if (accessory_) accessory_->removeFromSuperview();
    accessory_ = view;
    if (accessory_) addSubview(accessory_);
    setNeedsLayout();
}

void AlertView::show() {
    if (window_) return;
    const auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool cancel = static_cast<int>(i) == cancelIndex_;
        const std::weak_ptr<AlertView> weak = self;
        addSubview(make<ChoiceButton>(buttons_[i], static_cast<int>(i),
                                      [weak](int index) {
                                          if (const auto a = weak.lock()) a->dismissWithClickedButtonIndex(index, true);
                                      },
                                      QColor(0, 122, 255), cancel));
    }
    window_ = overlayWindow();
    setFrame(window_->bounds());
    window_->addSubview(self);
    window_->makeKeyAndVisible();
    shownAlerts().push_back(self);
    Animation::performWithoutAnimation([this] { setTransform(QTransform::fromScale(1.15, 1.15)); setAlpha(0); });
    Animation::animate(0.2, [this] { setTransform(QTransform()); setAlpha(1); });
}

void AlertView::dismissWithClickedButtonIndex(int index, bool) {
    if (!window_) return;
    const auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (const auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, index);
    if (const auto d = delegate_.lock()) d->willDismissWithButtonIndex(*this, index);
    Window::closeLater(std::move(window_));
    window_.reset();
    std::erase(shownAlerts(), self);
    // The key window goes back to the topmost normal window.
    for (Window* w : Window::visibleWindows()) {
        if (w->windowLevel() <= kWindowLevelNormal) w->makeKeyAndVisible();
    }
    if (const auto d = delegate_.lock()) d->didDismissWithButtonIndex(*this, index);
    if (onDismiss) onDismiss(index);
}

void AlertView::layoutSubviews() {
    const double inner = kAlertWidth - 32;
    double h = 20 + textHeight(title_, font(17, true), inner);
    if (!message_.isEmpty()) h += 4 + textHeight(message_, font(13), inner);
    h += 20;
    double accessoryHeight = 0;
    if (accessory_) accessoryHeight = accessory_->bounds().height() + 8;
    const bool sideBySide = buttons_.size() == 2;
    const double buttonsHeight = sideBySide ? kButtonHeight : kButtonHeight * static_cast<double>(buttons_.size());
    const double total = h + accessoryHeight + buttonsHeight;
    box_ = QRectF((bounds().width() - kAlertWidth) / 2, (bounds().height() - total) / 2, kAlertWidth, total);
    if (accessory_) {
        const QSizeF s = accessory_->bounds().size();
        accessory_->setFrame(QRectF(box_.left() + (kAlertWidth - s.width()) / 2, box_.top() + h, s.width(), s.height()));
    }
    std::size_t i = 0;
    for (const auto& child : subviews()) {
        if (child == accessory_) continue;
        const double top = box_.top() + h + accessoryHeight;
        if (sideBySide) {
            child->setFrame(QRectF(box_.left() + kAlertWidth / 2 * static_cast<double>(i), top, kAlertWidth / 2, kButtonHeight));
        } else {
            child->setFrame(QRectF(box_.left(), top + kButtonHeight * static_cast<double>(i), kAlertWidth, kButtonHeight));
        }
        ++i;
    }
}

void AlertView::draw(QPainter& painter, const QRectF&) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 248, 248, 245));
    painter.drawRoundedRect(box_, 13, 13);
    const double inner = kAlertWidth - 32;
    double y = box_.top() + 20;
    painter.setPen(Qt::black);
    painter.setFont(font(17, true));
    const double th = textHeight(title_, font(17, true), inner);
    painter.drawText(QRectF(box_.left() + 16, y, inner, th), Qt::AlignHCenter | Qt::TextWordWrap, title_);
    y += th + 4;
    if (!message_.isEmpty()) {
        painter.setFont(font(13));
        painter.drawText(QRectF(box_.left() + 16, y, inner, textHeight(message_, font(13), inner)),
                         Qt::AlignHCenter | Qt::TextWordWrap, message_);
    }
    painter.restore();
}

// --- ActionSheet ---------------------------------------------------------------------------

ActionSheet::ActionSheet(QString title, std::weak_ptr<ActionSheetDelegate> delegate,
                         QString cancelButtonTitle, QString destructiveButtonTitle,
                         std::vector<QString> otherButtonTitles)
    : View(Screen::main().bounds()), title_(std::move(title)), delegate_(std::move(delegate)) {
    if (!destructiveButtonTitle.isEmpty()) {
        destructiveIndex_ = 0;
        buttons_.push_back(std::move(destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) buttons_.push_back(std::move(t));
    if (!cancelButtonTitle.isEmpty()) {
        cancelIndex_ = static_cast<int>(buttons_.size());
        buttons_.push_back(std::move(cancelButtonTitle));
    }
}

void ActionSheet::show() {
    if (window_) return;
    const auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const int index = static_cast<int>(i);
        const std::weak_ptr<ActionSheet> weak = self;
        addSubview(make<ChoiceButton>(buttons_[i], index,
                                      [weak](int tapped) {
                                          if (const auto s = weak.lock()) s->dismissWithClickedButtonIndex(tapped, true);
                                      },
                                      index == destructiveIndex_ ? QColor(255, 59, 48) : QColor(0, 122, 255),
                                      index == cancelIndex_));
    }
    window_ = overlayWindow();
    setFrame(window_->bounds());
    window_->addSubview(self);
    window_->makeKeyAndVisible();
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool) {
    if (!window_) return;
    const auto keep = shared_from_this();
    Window::closeLater(std::move(window_));
    window_.reset();
    for (Window* w : Window::visibleWindows()) {
        if (w->windowLevel() <= kWindowLevelNormal) w->makeKeyAndVisible();
    }
    if (const auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, index);
    if (onClick) onClick(index);
}

void ActionSheet::layoutSubviews() {
    const double titleHeight = title_.isEmpty() ? 0 : 44;
    const double total = titleHeight + kSheetRow * static_cast<double>(buttons_.size()) + 8;
    sheet_ = QRectF(8, bounds().height() - total - 8, bounds().width() - 16, total);
    double y = sheet_.top() + titleHeight;
    for (std::size_t i = 0; i < subviews().size(); ++i) {
        if (static_cast<int>(i) == cancelIndex_) y += 8;
        subviews()[i]->setFrame(QRectF(sheet_.left(), y, sheet_.width(), kSheetRow));
        y += kSheetRow;
    }
}

void ActionSheet::draw(QPainter& painter, const QRectF&) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 248, 248, 245));
    const double cancelTop = cancelIndex_ >= 0 ? sheet_.bottom() - kSheetRow : sheet_.bottom();
    painter.drawRoundedRect(QRectF(sheet_.left(), sheet_.top(), sheet_.width(), cancelTop - sheet_.top() - (cancelIndex_ >= 0 ? 8 : 0)), 13, 13);
    if (cancelIndex_ >= 0) painter.drawRoundedRect(QRectF(sheet_.left(), cancelTop, sheet_.width(), kSheetRow), 13, 13);
    if (!title_.isEmpty()) {
        painter.setPen(QColor(143, 143, 143));
        painter.setFont(font(13));
        painter.drawText(QRectF(sheet_.left(), sheet_.top(), sheet_.width(), 44), Qt::AlignCenter, title_);
    }
    painter.restore();
}

}  // namespace ui
