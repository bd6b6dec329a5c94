/*
 * Keeps one screen for the whole program, built on first use, whose scale follows from the width
 * chosen.
 */
#include "platform/ui/Screen.h"

namespace ui {

namespace {

Screen& instance() {
    static Screen screen;
    return screen;
}

}  // namespace

const Screen& Screen::main() {
    return instance();
}

void Screen::configure(const QSizeF& points) {
    Screen& screen = instance();
    screen.size_ = points;
    screen.scale_ = points.width() >= 414 ? 3.0 : 2.0;
}

}  // namespace ui
