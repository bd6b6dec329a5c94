/*
 * Turns code points into strings and joins the group lists.
 */
#include "components/Emoji.h"

#include "components/EmojiEmoticons.h"
#include "components/EmojiMapSymbols.h"
#include "components/EmojiPictographs.h"
#include "components/EmojiTransport.h"

#include <QByteArray>

namespace components {

QString Emoji::emojiWithCode(int code) {
    // The lower 18 bits are split into three groups of six, each behind the marker 0x80: U+1F600
    // gives F0 9F 98 80.
    const char bytes[] = {
        static_cast<char>(0xF0),
        static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
        static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
        static_cast<char>(0x80 | (code & 0x3F)),
    };
    return QString::fromUtf8(bytes, sizeof bytes);
}

QStringList Emoji::allEmoji() {
    QStringList list = EmojiEmoticons::allEmoticons();
    list.append(EmojiMapSymbols::allMapSymbols());
    list.append(EmojiPictographs::allPictographs());
    list.append(EmojiTransport::allTransport());
    return list;
}

}  // namespace components
