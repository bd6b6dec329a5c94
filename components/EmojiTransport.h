#pragma once
// One group of the emoji keyboard's tables: the transport (vehicles and travel).
// Its list and its operations come from the table components/EmojiTable.inc. A class
// without instances.

#include "components/Emoji.h"

#include <QString>
#include <QStringList>

namespace components {

class EmojiTransport {
  public:
    EmojiTransport() = delete;

    /// A new list of the group's 37 emoji in ascending code-point order:
    /// U+1F680-U+1F6A4.
    [[nodiscard]] static QStringList allTransport();

    // One emoji each, in the list's order, named after its Unicode character name; the names
    // and code points are the EMOJI_TRANSPORT lines of components/EmojiTable.inc.
#define EMOJI_TRANSPORT(name, code)        \
    [[nodiscard]] static QString name() {  \
        return Emoji::emojiWithCode(code); \
    }
#include "components/EmojiTable.inc"
};

}  // namespace components
