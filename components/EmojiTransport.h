#pragma once
// One group of the emoji keyboard's tables: the transport (vehicles and travel).
// Its list is built from code-point ranges; no emoji text is stored for it. A class without
// instances.

#include <QString>
#include <QStringList>

namespace components {

class EmojiTransport {
public:
    EmojiTransport() = delete;

    /// A new list of the group's 37 emoji in ascending code-point order:
    /// U+1F680-U+1F6A4.
    [[nodiscard]] static QStringList allTransport();

    // One emoji each, in the list's order, named after its Unicode character name.
    [[nodiscard]] static QString rocket();  // U+1F680
    [[nodiscard]] static QString helicopter();  // U+1F681
    [[nodiscard]] static QString steamLocomotive();  // U+1F682
    [[nodiscard]] static QString railwayCar();  // U+1F683
    [[nodiscard]] static QString highSpeedTrain();  // U+1F684
    [[nodiscard]] static QString highSpeedTrainWithBulletNose();  // U+1F685
    [[nodiscard]] static QString train();  // U+1F686
    [[nodiscard]] static QString metro();  // U+1F687
    [[nodiscard]] static QString lightRail();  // U+1F688
    [[nodiscard]] static QString station();  // U+1F689
    [[nodiscard]] static QString tram();  // U+1F68A
    [[nodiscard]] static QString tramCar();  // U+1F68B
    [[nodiscard]] static QString bus();  // U+1F68C
    [[nodiscard]] static QString oncomingBus();  // U+1F68D
    [[nodiscard]] static QString trolleybus();  // U+1F68E
    [[nodiscard]] static QString busStop();  // U+1F68F
    [[nodiscard]] static QString minibus();  // U+1F690
    [[nodiscard]] static QString ambulance();  // U+1F691
    [[nodiscard]] static QString fireEngine();  // U+1F692
    [[nodiscard]] static QString policeCar();  // U+1F693
    [[nodiscard]] static QString oncomingPoliceCar();  // U+1F694
    [[nodiscard]] static QString taxi();  // U+1F695
    [[nodiscard]] static QString oncomingTaxi();  // U+1F696
    [[nodiscard]] static QString automobile();  // U+1F697
    [[nodiscard]] static QString oncomingAutomobile();  // U+1F698
    [[nodiscard]] static QString recreationalVehicle();  // U+1F699
    [[nodiscard]] static QString deliveryTruck();  // U+1F69A
    [[nodiscard]] static QString articulatedLorry();  // U+1F69B
    [[nodiscard]] static QString tractor();  // U+1F69C
    [[nodiscard]] static QString monorail();  // U+1F69D
    [[nodiscard]] static QString mountainRailway();  // U+1F69E
    [[nodiscard]] static QString suspensionRailway();  // U+1F69F
    [[nodiscard]] static QString mountainCableway();  // U+1F6A0
    [[nodiscard]] static QString aerialTramway();  // U+1F6A1
    [[nodiscard]] static QString ship();  // U+1F6A2
    [[nodiscard]] static QString rowboat();  // U+1F6A3
    [[nodiscard]] static QString speedboat();  // U+1F6A4
};

}  // namespace components
