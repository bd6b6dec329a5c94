#include "components/EmojiMapSymbols.h"

#include "components/Emoji.h"

#include <array>

namespace components {

namespace {

struct Range {
    int first;
    int last;
};

constexpr std::array<Range, 1> kRanges{{
    {0x1F6A5, 0x1F6C5},
}};

}  // namespace

QStringList EmojiMapSymbols::allMapSymbols() {
    QStringList list;
    list.reserve(33);
    for (const Range& range : kRanges) {
        for (int code = range.first; code <= range.last; ++code) {
            list.append(Emoji::emojiWithCode(code));
        }
    }
    return list;
}

QString EmojiMapSymbols::horizontalTrafficLight() {
    return QStringLiteral(u"\U0001F6A5");
}

QString EmojiMapSymbols::verticalTrafficLight() {
    return QStringLiteral(u"\U0001F6A6");
}

QString EmojiMapSymbols::constructionSign() {
    return QStringLiteral(u"\U0001F6A7");
}

QString EmojiMapSymbols::policeCarsRevolvingLight() {
    return QStringLiteral(u"\U0001F6A8");
}

QString EmojiMapSymbols::triangularFlagOnPost() {
    return QStringLiteral(u"\U0001F6A9");
}

QString EmojiMapSymbols::door() {
    return QStringLiteral(u"\U0001F6AA");
}

QString EmojiMapSymbols::noEntrySign() {
    return QStringLiteral(u"\U0001F6AB");
}

QString EmojiMapSymbols::smokingSymbol() {
    return QStringLiteral(u"\U0001F6AC");
}

QString EmojiMapSymbols::noSmokingSymbol() {
    return QStringLiteral(u"\U0001F6AD");
}

QString EmojiMapSymbols::putLitterInItsPlaceSymbol() {
    return QStringLiteral(u"\U0001F6AE");
}

QString EmojiMapSymbols::doNotLitterSymbol() {
    return QStringLiteral(u"\U0001F6AF");
}

QString EmojiMapSymbols::potableWaterSymbol() {
    return QStringLiteral(u"\U0001F6B0");
}

QString EmojiMapSymbols::nonPotableWaterSymbol() {
    return QStringLiteral(u"\U0001F6B1");
}

QString EmojiMapSymbols::bicycle() {
    return QStringLiteral(u"\U0001F6B2");
}

QString EmojiMapSymbols::noBicycles() {
    return QStringLiteral(u"\U0001F6B3");
}

QString EmojiMapSymbols::bicyclist() {
    return QStringLiteral(u"\U0001F6B4");
}

QString EmojiMapSymbols::mountainBicyclist() {
    return QStringLiteral(u"\U0001F6B5");
}

QString EmojiMapSymbols::pedestrian() {
    return QStringLiteral(u"\U0001F6B6");
}

QString EmojiMapSymbols::noPedestrians() {
    return QStringLiteral(u"\U0001F6B7");
}

QString EmojiMapSymbols::childrenCrossing() {
    return QStringLiteral(u"\U0001F6B8");
}

QString EmojiMapSymbols::mensSymbol() {
    return QStringLiteral(u"\U0001F6B9");
}

QString EmojiMapSymbols::womensSymbol() {
    return QStringLiteral(u"\U0001F6BA");
}

QString EmojiMapSymbols::restroom() {
    return QStringLiteral(u"\U0001F6BB");
}

QString EmojiMapSymbols::babySymbol() {
    return QStringLiteral(u"\U0001F6BC");
}

QString EmojiMapSymbols::toilet() {
    return QStringLiteral(u"\U0001F6BD");
}

QString EmojiMapSymbols::waterCloset() {
    return QStringLiteral(u"\U0001F6BE");
}

QString EmojiMapSymbols::shower() {
    return QStringLiteral(u"\U0001F6BF");
}

QString EmojiMapSymbols::bath() {
    return QStringLiteral(u"\U0001F6C0");
}

QString EmojiMapSymbols::bathtub() {
    return QStringLiteral(u"\U0001F6C1");
}

QString EmojiMapSymbols::passportControl() {
    return QStringLiteral(u"\U0001F6C2");
}

QString EmojiMapSymbols::customs() {
    return QStringLiteral(u"\U0001F6C3");
}

QString EmojiMapSymbols::baggageClaim() {
    return QStringLiteral(u"\U0001F6C4");
}

QString EmojiMapSymbols::leftLuggage() {
    return QStringLiteral(u"\U0001F6C5");
}

}  // namespace components
