#pragma once
// The edit menu: a small dark bubble of commands ("拷贝" and the like) above a target rectangle,
// in a window of its own; a tap outside it closes it. It posts
// "UIMenuControllerWillHideMenuNotification" when it hides.

#include "platform/ui/Window.h"

#include <functional>
#include <memory>

namespace ui {

class EditMenu {
  public:
    struct Item {
        QString title;
        std::function<void()> action;
    };

    static EditMenu& shared();
    /// Shows the items above a rectangle of a view.
    void show(const std::vector<Item>& items, const QRectF& targetRect, const View& inView);
    void hide();
    [[nodiscard]] bool isVisible() const { return window_ != nullptr; }
    [[nodiscard]] std::vector<QString> titles() const;

  private:
    std::shared_ptr<Window> window_;
    std::vector<Item> items_;
};

/// The general pasteboard (the system clipboard).
class Pasteboard {
  public:
    static void setString(const QString& text);
    [[nodiscard]] static QString string();
};

}  // namespace ui
