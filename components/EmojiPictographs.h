#pragma once
// One group of the emoji keyboard's tables: the pictographs (weather, food, animals, objects).
// Its list and its operations come from the table components/EmojiTable.inc. A class
// without instances.

#include "components/Emoji.h"

#include <QString>
#include <QStringList>

namespace components {

class EmojiPictographs {
  public:
    EmojiPictographs() = delete;

    /// A new list of the group's 533 emoji in ascending code-point order:
    /// U+1F300-U+1F320, U+1F330-U+1F335, U+1F337-U+1F37C, U+1F380-U+1F393, U+1F3A0-U+1F3C4,
    /// U+1F3C6-U+1F3CA, U+1F3E0-U+1F3F0, U+1F400-U+1F4FC without U+1F43F, U+1F441, U+1F4F8,
    /// U+1F500-U+1F53D, U+1F540-U+1F543, U+1F550-U+1F567, U+1F5FB-U+1F5FF.
    [[nodiscard]] static QStringList allPictographs();

    // One emoji each, in the list's order, named after its Unicode character name; the names
    // and code points are the EMOJI_PICTOGRAPHS lines of components/EmojiTable.inc.
#define EMOJI_PICTOGRAPHS(name, code)      \
    [[nodiscard]] static QString name() {  \
        return Emoji::emojiWithCode(code); \
    }
#include "components/EmojiTable.inc"
};

}  // namespace components
