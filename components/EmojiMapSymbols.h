#pragma once
// One group of the emoji keyboard's tables: the map symbols (signs, traffic and facilities).
// Its list is built from code-point ranges; no emoji text is stored for it. A class without
// instances.

#include <QString>
#include <QStringList>

namespace components {

class EmojiMapSymbols {
public:
    EmojiMapSymbols() = delete;

    /// A new list of the group's 33 emoji in ascending code-point order:
    /// U+1F6A5-U+1F6C5.
    [[nodiscard]] static QStringList allMapSymbols();

    // One emoji each, in the list's order, named after its Unicode character name.
    [[nodiscard]] static QString horizontalTrafficLight();  // U+1F6A5
    [[nodiscard]] static QString verticalTrafficLight();  // U+1F6A6
    [[nodiscard]] static QString constructionSign();  // U+1F6A7
    [[nodiscard]] static QString policeCarsRevolvingLight();  // U+1F6A8
    [[nodiscard]] static QString triangularFlagOnPost();  // U+1F6A9
    [[nodiscard]] static QString door();  // U+1F6AA
    [[nodiscard]] static QString noEntrySign();  // U+1F6AB
    [[nodiscard]] static QString smokingSymbol();  // U+1F6AC
    [[nodiscard]] static QString noSmokingSymbol();  // U+1F6AD
    [[nodiscard]] static QString putLitterInItsPlaceSymbol();  // U+1F6AE
    [[nodiscard]] static QString doNotLitterSymbol();  // U+1F6AF
    [[nodiscard]] static QString potableWaterSymbol();  // U+1F6B0
    [[nodiscard]] static QString nonPotableWaterSymbol();  // U+1F6B1
    [[nodiscard]] static QString bicycle();  // U+1F6B2
    [[nodiscard]] static QString noBicycles();  // U+1F6B3
    [[nodiscard]] static QString bicyclist();  // U+1F6B4
    [[nodiscard]] static QString mountainBicyclist();  // U+1F6B5
    [[nodiscard]] static QString pedestrian();  // U+1F6B6
    [[nodiscard]] static QString noPedestrians();  // U+1F6B7
    [[nodiscard]] static QString childrenCrossing();  // U+1F6B8
    [[nodiscard]] static QString mensSymbol();  // U+1F6B9
    [[nodiscard]] static QString womensSymbol();  // U+1F6BA
    [[nodiscard]] static QString restroom();  // U+1F6BB
    [[nodiscard]] static QString babySymbol();  // U+1F6BC
    [[nodiscard]] static QString toilet();  // U+1F6BD
    [[nodiscard]] static QString waterCloset();  // U+1F6BE
    [[nodiscard]] static QString shower();  // U+1F6BF
    [[nodiscard]] static QString bath();  // U+1F6C0
    [[nodiscard]] static QString bathtub();  // U+1F6C1
    [[nodiscard]] static QString passportControl();  // U+1F6C2
    [[nodiscard]] static QString customs();  // U+1F6C3
    [[nodiscard]] static QString baggageClaim();  // U+1F6C4
    [[nodiscard]] static QString leftLuggage();  // U+1F6C5
};

}  // namespace components
