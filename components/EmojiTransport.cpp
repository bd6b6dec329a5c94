#include "components/EmojiTransport.h"

#include "components/Emoji.h"

#include <array>

namespace components {

namespace {

struct Range {
    int first;
    int last;
};

constexpr std::array<Range, 1> kRanges{{
    {0x1F680, 0x1F6A4},
}};

}  // namespace

QStringList EmojiTransport::allTransport() {
    QStringList list;
    list.reserve(37);
    for (const Range& range : kRanges) {
        for (int code = range.first; code <= range.last; ++code) {
            list.append(Emoji::emojiWithCode(code));
        }
    }
    return list;
}

QString EmojiTransport::rocket() {
    return QStringLiteral(u"\U0001F680");
}

QString EmojiTransport::helicopter() {
    return QStringLiteral(u"\U0001F681");
}

QString EmojiTransport::steamLocomotive() {
    return QStringLiteral(u"\U0001F682");
}

QString EmojiTransport::railwayCar() {
    return QStringLiteral(u"\U0001F683");
}

QString EmojiTransport::highSpeedTrain() {
    return QStringLiteral(u"\U0001F684");
}

QString EmojiTransport::highSpeedTrainWithBulletNose() {
    return QStringLiteral(u"\U0001F685");
}

QString EmojiTransport::train() {
    return QStringLiteral(u"\U0001F686");
}

QString EmojiTransport::metro() {
    return QStringLiteral(u"\U0001F687");
}

QString EmojiTransport::lightRail() {
    return QStringLiteral(u"\U0001F688");
}

QString EmojiTransport::station() {
    return QStringLiteral(u"\U0001F689");
}

QString EmojiTransport::tram() {
    return QStringLiteral(u"\U0001F68A");
}

QString EmojiTransport::tramCar() {
    return QStringLiteral(u"\U0001F68B");
}

QString EmojiTransport::bus() {
    return QStringLiteral(u"\U0001F68C");
}

QString EmojiTransport::oncomingBus() {
    return QStringLiteral(u"\U0001F68D");
}

QString EmojiTransport::trolleybus() {
    return QStringLiteral(u"\U0001F68E");
}

QString EmojiTransport::busStop() {
    return QStringLiteral(u"\U0001F68F");
}

QString EmojiTransport::minibus() {
    return QStringLiteral(u"\U0001F690");
}

QString EmojiTransport::ambulance() {
    return QStringLiteral(u"\U0001F691");
}

QString EmojiTransport::fireEngine() {
    return QStringLiteral(u"\U0001F692");
}

QString EmojiTransport::policeCar() {
    return QStringLiteral(u"\U0001F693");
}

QString EmojiTransport::oncomingPoliceCar() {
    return QStringLiteral(u"\U0001F694");
}

QString EmojiTransport::taxi() {
    return QStringLiteral(u"\U0001F695");
}

QString EmojiTransport::oncomingTaxi() {
    return QStringLiteral(u"\U0001F696");
}

QString EmojiTransport::automobile() {
    return QStringLiteral(u"\U0001F697");
}

QString EmojiTransport::oncomingAutomobile() {
    return QStringLiteral(u"\U0001F698");
}

QString EmojiTransport::recreationalVehicle() {
    return QStringLiteral(u"\U0001F699");
}

QString EmojiTransport::deliveryTruck() {
    return QStringLiteral(u"\U0001F69A");
}

QString EmojiTransport::articulatedLorry() {
    return QStringLiteral(u"\U0001F69B");
}

QString EmojiTransport::tractor() {
    return QStringLiteral(u"\U0001F69C");
}

QString EmojiTransport::monorail() {
    return QStringLiteral(u"\U0001F69D");
}

QString EmojiTransport::mountainRailway() {
    return QStringLiteral(u"\U0001F69E");
}

QString EmojiTransport::suspensionRailway() {
    return QStringLiteral(u"\U0001F69F");
}

QString EmojiTransport::mountainCableway() {
    return QStringLiteral(u"\U0001F6A0");
}

QString EmojiTransport::aerialTramway() {
    return QStringLiteral(u"\U0001F6A1");
}

QString EmojiTransport::ship() {
    return QStringLiteral(u"\U0001F6A2");
}

QString EmojiTransport::rowboat() {
    return QStringLiteral(u"\U0001F6A3");
}

QString EmojiTransport::speedboat() {
    return QStringLiteral(u"\U0001F6A4");
}

}  // namespace components
