/*
 * Helpers for text inputs that count characters as grapheme clusters, not UTF-16 units, and clear
 * a responder from the visible windows.
 */
#include "platform/ui/TextInput.h"

#include "platform/ui/Window.h"

#include <QTextBoundaryFinder>

namespace ui {

int lastCharacterLength(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // For "ab" the last boundary before the end is 1, giving a length of 1.
    const qsizetype start = finder.toPreviousBoundary();
    return static_cast<int>(text.size() - (start < 0 ? 0 : start));
}

QString maskedText(const QString& text) {
    int count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0) ++count;
    // Empty text gives an empty string.
    return QString(count, QChar(0x2022));
}

void dropFirstResponder(const Responder* responder) {
    for (Window* window : Window::visibleWindows()) {
        if (window->firstResponder() == responder) window->forgetResponder(responder);
    }
}

}  // namespace ui
