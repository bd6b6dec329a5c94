/*
 * Builds the group's list by turning each EMOJI_MAP_SYMBOLS line of the table into an append.
 */
#include "components/EmojiMapSymbols.h"

namespace components {

QStringList EmojiMapSymbols::allMapSymbols() {
    QStringList list;
#define EMOJI_MAP_SYMBOLS(name, code) list.append(Emoji::emojiWithCode(code));
#include "components/EmojiTable.inc"
    return list;
}

}  // namespace components
