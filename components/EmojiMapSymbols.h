#pragma once
// One group of the emoji keyboard's tables: the map symbols (signs, traffic and facilities).
// Its list and its operations come from the table components/EmojiTable.inc. A class
// without instances.

#include "components/Emoji.h"

#include <QString>
#include <QStringList>

namespace components {

class EmojiMapSymbols {
  public:
    EmojiMapSymbols() = delete;

    /// A new list of the group's 33 emoji in ascending code-point order:
    /// U+1F6A5-U+1F6C5.
    [[nodiscard]] static QStringList allMapSymbols();

    // One emoji each, in the list's order, named after its Unicode character name; the names
    // and code points are the EMOJI_MAP_SYMBOLS lines of components/EmojiTable.inc.
#define EMOJI_MAP_SYMBOLS(name, code)      \
    [[nodiscard]] static QString name() {  \
        return Emoji::emojiWithCode(code); \
    }
#include "components/EmojiTable.inc"
};

}  // namespace components
