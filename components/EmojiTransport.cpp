/*
 * Builds the group's list by turning each EMOJI_TRANSPORT line of the table into an append.
 */
#include "components/EmojiTransport.h"

namespace components {

QStringList EmojiTransport::allTransport() {
    QStringList list;
#define EMOJI_TRANSPORT(name, code) list.append(Emoji::emojiWithCode(code));
#include "components/EmojiTable.inc"
    return list;
}

}  // namespace components
