/*
 * Shows a row of commands in a window of its own and closes it again. An EditMenu holds at most
 * one menu, so showing another hides the last. The window gets a MenuCover over its whole area and
 * the bubble on top; a touch that ends on the cover or on a command leads to hide, which gives up
 * the window and the items. Pasteboard is separate and only passes text to and from the clipboard.
 */
#include "platform/ui/EditMenu.h"

#include "platform/foundation/NotificationCenter.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

namespace ui {

namespace {

constexpr double kHeight = 36;
constexpr double kPadding = 14;

QFont menuFont() {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(14);
    return font;
}

// One command of the bubble.
class MenuItemView : public View {
  public:
    MenuItemView(const QRectF& frame, QString title, std::function<void()> tapped)
        : View(frame), title_(std::move(title)), tapped_(std::move(tapped)) {}
    UI_CLASS_NAME(EditMenuItem)
    [[nodiscard]] QString displayedText() const override { return title_; }
    void touchesEnded(const Touches&) override {
        if (tapped_) tapped_();
    }
    void draw(QPainter& painter, const QRectF& rect) override {
        painter.save();
        painter.setPen(Qt::white);
        painter.setFont(menuFont());
        painter.drawText(rect, Qt::AlignCenter, title_);
        painter.restore();
    }

  private:
    QString title_;
    std::function<void()> tapped_;
};

// The transparent cover of the menu's window: a touch outside the bubble closes the menu.
class MenuCover : public View {
  public:
    explicit MenuCover(const QRectF& frame) : View(frame) {}
    void touchesEnded(const Touches&) override { EditMenu::shared().hide(); }
};

}  // namespace

EditMenu& EditMenu::shared() {
    static EditMenu menu;
    return menu;
}

void EditMenu::show(const std::vector<Item>& items, const QRectF& targetRect, const View& inView) {
    hide();
    items_ = items;
    window_ = std::make_shared<Window>();
    window_->setWindowLevel(kWindowLevelAlert - 1);
    auto cover = make<MenuCover>(window_->bounds());
    // Added before the bubble so that it lies beneath and does not cover the commands.
    window_->addSubview(cover);
    const QFontMetricsF metrics(menuFont());
    double width = 0;
    for (const Item& item : items_) width += metrics.horizontalAdvance(item.title) + 2 * kPadding;
    const QRectF target = inView.convertRectTo(targetRect, nullptr);
    double top = target.top() - kHeight - 6;
    // A target starting at 50 would put the bubble at 50 - 36 - 6 = 8, too near the top edge, so
    // it goes below the target instead.
    if (top < 20) top = target.bottom() + 6;
    // Centred on the target but kept 4 points from the window's edge: a centre at 30 with a bubble
    // 120 wide gives -30, which becomes 4.
    const double left =
        std::clamp(target.center().x() - width / 2, 4.0, window_->bounds().width() - width - 4);
    auto bubble = make<View>(QRectF(left, top, width, kHeight));
    bubble->setBackgroundColor(QColor(30, 30, 30, 235));
    bubble->layer().cornerRadius = 7;
    double x = 0;
    for (const Item& item : items_) {
        const double w = metrics.horizontalAdvance(item.title) + 2 * kPadding;
        const auto action = item.action;
        // The action is captured by value because hide clears items_ before it runs. Hiding first
        // also lets the action open another menu without having it closed again.
        bubble->addSubview(make<MenuItemView>(QRectF(x, 0, w, kHeight), item.title, [action] {
            EditMenu::shared().hide();
            if (action) action();
        }));
        x += w;
    }
    window_->addSubview(bubble);
    window_->setHidden(false);
}

void EditMenu::hide() {
    if (!window_) return;
    foundation::NotificationCenter::defaultCenter().post(
        QStringLiteral("UIMenuControllerWillHideMenuNotification"));
    // This can run inside a touch handler of a view in this very window, so the window is handed
    // on to be closed later rather than released here.
    Window::closeLater(std::move(window_));
    window_.reset();
    items_.clear();
}

std::vector<QString> EditMenu::titles() const {
    std::vector<QString> list;
    for (const Item& item : items_) list.push_back(item.title);
    return list;
}

void Pasteboard::setString(const QString& text) {
    if (QGuiApplication::clipboard() != nullptr) QGuiApplication::clipboard()->setText(text);
}

QString Pasteboard::string() {
    return QGuiApplication::clipboard() != nullptr ? QGuiApplication::clipboard()->text()
                                                   : QString();
}

}  // namespace ui
