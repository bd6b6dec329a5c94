/*
 * Builds the group's list by turning each EMOJI_PICTOGRAPHS line of the table into an append.
 */
#include "components/EmojiPictographs.h"

namespace components {

QStringList EmojiPictographs::allPictographs() {
    QStringList list;
#define EMOJI_PICTOGRAPHS(name, code) list.append(Emoji::emojiWithCode(code));
#include "components/EmojiTable.inc"
    return list;
}

}  // namespace components
