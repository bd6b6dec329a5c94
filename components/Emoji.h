#pragma once
// The emoji of the emoji keyboard as strings: a code point turned into its four-byte UTF-8 form,
// and the four groups joined into one list. A class without instances.

#include <QString>
#include <QStringList>

namespace components {

class Emoji {
  public:
    Emoji() = delete;

    /// The string of a code point from U+10000 to U+3FFFF, built from its four UTF-8 bytes; the
    /// first byte carries no bits of the code point, so higher planes come out wrong.
    [[nodiscard]] static QString emojiWithCode(int code);
    /// A new list of every group in this order: emoticons, map symbols, pictographs, transport
    /// (76 + 33 + 533 + 37 = 679 strings).
    [[nodiscard]] static QStringList allEmoji();
};

}  // namespace components
