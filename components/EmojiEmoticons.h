#pragma once
// One group of the emoji keyboard's tables: the emoticons (faces and gestures).
// Its list and its operations come from the table components/EmojiTable.inc. A class
// without instances.

#include "components/Emoji.h"

#include <QString>
#include <QStringList>

namespace components {

class EmojiEmoticons {
  public:
    EmojiEmoticons() = delete;

    /// A new list of the group's 76 emoji in ascending code-point order:
    /// U+1F600-U+1F640, U+1F645-U+1F64F.
    [[nodiscard]] static QStringList allEmoticons();

    // One emoji each, in the list's order, named after its Unicode character name; the names
    // and code points are the EMOJI_EMOTICONS lines of components/EmojiTable.inc.
#define EMOJI_EMOTICONS(name, code)        \
    [[nodiscard]] static QString name() {  \
        return Emoji::emojiWithCode(code); \
    }
#include "components/EmojiTable.inc"
};

}  // namespace components
