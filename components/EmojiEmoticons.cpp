/*
 * Builds the group's list by turning each EMOJI_EMOTICONS line of the table into an append.
 */
#include "components/EmojiEmoticons.h"

namespace components {

QStringList EmojiEmoticons::allEmoticons() {
    QStringList list;
#define EMOJI_EMOTICONS(name, code) list.append(Emoji::emojiWithCode(code));
#include "components/EmojiTable.inc"
    return list;
}

}  // namespace components
