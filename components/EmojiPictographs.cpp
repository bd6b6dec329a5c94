#include "components/EmojiPictographs.h"

#include "components/Emoji.h"

#include <array>

namespace components {

namespace {

struct Range {
    int first;
    int last;
};

constexpr std::array<Range, 15> kRanges{{
    {0x1F300, 0x1F320},
    {0x1F330, 0x1F335},
    {0x1F337, 0x1F37C},
    {0x1F380, 0x1F393},
    {0x1F3A0, 0x1F3C4},
    {0x1F3C6, 0x1F3CA},
    {0x1F3E0, 0x1F3F0},
    {0x1F400, 0x1F43E},
    {0x1F440, 0x1F440},
    {0x1F442, 0x1F4F7},
    {0x1F4F9, 0x1F4FC},
    {0x1F500, 0x1F53D},
    {0x1F540, 0x1F543},
    {0x1F550, 0x1F567},
    {0x1F5FB, 0x1F5FF},
}};

}  // namespace

QStringList EmojiPictographs::allPictographs() {
    QStringList list;
    list.reserve(533);
    for (const Range& range : kRanges) {
        for (int code = range.first; code <= range.last; ++code) {
            list.append(Emoji::emojiWithCode(code));
        }
    }
    return list;
}

QString EmojiPictographs::cyclone() {
    return QStringLiteral(u"\U0001F300");
}

QString EmojiPictographs::foggy() {
    return QStringLiteral(u"\U0001F301");
}

QString EmojiPictographs::closedUmbrella() {
    return QStringLiteral(u"\U0001F302");
}

QString EmojiPictographs::nightWithStars() {
    return QStringLiteral(u"\U0001F303");
}

QString EmojiPictographs::sunriseOverMountains() {
    return QStringLiteral(u"\U0001F304");
}

QString EmojiPictographs::sunrise() {
    return QStringLiteral(u"\U0001F305");
}

QString EmojiPictographs::cityscapeAtDusk() {
    return QStringLiteral(u"\U0001F306");
}

QString EmojiPictographs::sunsetOverBuildings() {
    return QStringLiteral(u"\U0001F307");
}

QString EmojiPictographs::rainbow() {
    return QStringLiteral(u"\U0001F308");
}

QString EmojiPictographs::bridgeAtNight() {
    return QStringLiteral(u"\U0001F309");
}

QString EmojiPictographs::waterWave() {
    return QStringLiteral(u"\U0001F30A");
}

QString EmojiPictographs::volcano() {
    return QStringLiteral(u"\U0001F30B");
}

QString EmojiPictographs::milkyWay() {
    return QStringLiteral(u"\U0001F30C");
}

QString EmojiPictographs::earthGlobeEuropeAfrica() {
    return QStringLiteral(u"\U0001F30D");
}

QString EmojiPictographs::earthGlobeAmericas() {
    return QStringLiteral(u"\U0001F30E");
}

QString EmojiPictographs::earthGlobeAsiaAustralia() {
    return QStringLiteral(u"\U0001F30F");
}

QString EmojiPictographs::globeWithMeridians() {
    return QStringLiteral(u"\U0001F310");
}

QString EmojiPictographs::newMoonSymbol() {
    return QStringLiteral(u"\U0001F311");
}

QString EmojiPictographs::waxingCrescentMoonSymbol() {
    return QStringLiteral(u"\U0001F312");
}

QString EmojiPictographs::firstQuarterMoonSymbol() {
    return QStringLiteral(u"\U0001F313");
}

QString EmojiPictographs::waxingGibbousMoonSymbol() {
    return QStringLiteral(u"\U0001F314");
}

QString EmojiPictographs::fullMoonSymbol() {
    return QStringLiteral(u"\U0001F315");
}

QString EmojiPictographs::waningGibbousMoonSymbol() {
    return QStringLiteral(u"\U0001F316");
}

QString EmojiPictographs::lastQuarterMoonSymbol() {
    return QStringLiteral(u"\U0001F317");
}

QString EmojiPictographs::waningCrescentMoonSymbol() {
    return QStringLiteral(u"\U0001F318");
}

QString EmojiPictographs::crescentMoon() {
    return QStringLiteral(u"\U0001F319");
}

QString EmojiPictographs::newMoonWithFace() {
    return QStringLiteral(u"\U0001F31A");
}

QString EmojiPictographs::firstQuarterMoonWithFace() {
    return QStringLiteral(u"\U0001F31B");
}

QString EmojiPictographs::lastQuarterMoonWithFace() {
    return QStringLiteral(u"\U0001F31C");
}

QString EmojiPictographs::fullMoonWithFace() {
    return QStringLiteral(u"\U0001F31D");
}

QString EmojiPictographs::sunWithFace() {
    return QStringLiteral(u"\U0001F31E");
}

QString EmojiPictographs::glowingStar() {
    return QStringLiteral(u"\U0001F31F");
}

QString EmojiPictographs::shootingStar() {
    return QStringLiteral(u"\U0001F320");
}

QString EmojiPictographs::chestnut() {
    return QStringLiteral(u"\U0001F330");
}

QString EmojiPictographs::seedling() {
    return QStringLiteral(u"\U0001F331");
}

QString EmojiPictographs::evergreenTree() {
    return QStringLiteral(u"\U0001F332");
}

QString EmojiPictographs::deciduousTree() {
    return QStringLiteral(u"\U0001F333");
}

QString EmojiPictographs::palmTree() {
    return QStringLiteral(u"\U0001F334");
}

QString EmojiPictographs::cactus() {
    return QStringLiteral(u"\U0001F335");
}

QString EmojiPictographs::tulip() {
    return QStringLiteral(u"\U0001F337");
}

QString EmojiPictographs::cherryBlossom() {
    return QStringLiteral(u"\U0001F338");
}

QString EmojiPictographs::rose() {
    return QStringLiteral(u"\U0001F339");
}

QString EmojiPictographs::hibiscus() {
    return QStringLiteral(u"\U0001F33A");
}

QString EmojiPictographs::sunflower() {
    return QStringLiteral(u"\U0001F33B");
}

QString EmojiPictographs::blossom() {
    return QStringLiteral(u"\U0001F33C");
}

QString EmojiPictographs::earOfMaize() {
    return QStringLiteral(u"\U0001F33D");
}

QString EmojiPictographs::earOfRice() {
    return QStringLiteral(u"\U0001F33E");
}

QString EmojiPictographs::herb() {
    return QStringLiteral(u"\U0001F33F");
}

QString EmojiPictographs::fourLeafClover() {
    return QStringLiteral(u"\U0001F340");
}

QString EmojiPictographs::mapleLeaf() {
    return QStringLiteral(u"\U0001F341");
}

QString EmojiPictographs::fallenLeaf() {
    return QStringLiteral(u"\U0001F342");
}

QString EmojiPictographs::leafFlutteringInWind() {
    return QStringLiteral(u"\U0001F343");
}

QString EmojiPictographs::mushroom() {
    return QStringLiteral(u"\U0001F344");
}

QString EmojiPictographs::tomato() {
    return QStringLiteral(u"\U0001F345");
}

QString EmojiPictographs::aubergine() {
    return QStringLiteral(u"\U0001F346");
}

QString EmojiPictographs::grapes() {
    return QStringLiteral(u"\U0001F347");
}

QString EmojiPictographs::melon() {
    return QStringLiteral(u"\U0001F348");
}

QString EmojiPictographs::watermelon() {
    return QStringLiteral(u"\U0001F349");
}

QString EmojiPictographs::tangerine() {
    return QStringLiteral(u"\U0001F34A");
}

QString EmojiPictographs::lemon() {
    return QStringLiteral(u"\U0001F34B");
}

QString EmojiPictographs::banana() {
    return QStringLiteral(u"\U0001F34C");
}

QString EmojiPictographs::pineapple() {
    return QStringLiteral(u"\U0001F34D");
}

QString EmojiPictographs::redApple() {
    return QStringLiteral(u"\U0001F34E");
}

QString EmojiPictographs::greenApple() {
    return QStringLiteral(u"\U0001F34F");
}

QString EmojiPictographs::pear() {
    return QStringLiteral(u"\U0001F350");
}

QString EmojiPictographs::peach() {
    return QStringLiteral(u"\U0001F351");
}

QString EmojiPictographs::cherries() {
    return QStringLiteral(u"\U0001F352");
}

QString EmojiPictographs::strawberry() {
    return QStringLiteral(u"\U0001F353");
}

QString EmojiPictographs::hamburger() {
    return QStringLiteral(u"\U0001F354");
}

QString EmojiPictographs::sliceOfPizza() {
    return QStringLiteral(u"\U0001F355");
}

QString EmojiPictographs::meatOnBone() {
    return QStringLiteral(u"\U0001F356");
}

QString EmojiPictographs::poultryLeg() {
    return QStringLiteral(u"\U0001F357");
}

QString EmojiPictographs::riceCracker() {
    return QStringLiteral(u"\U0001F358");
}

QString EmojiPictographs::riceBall() {
    return QStringLiteral(u"\U0001F359");
}

QString EmojiPictographs::cookedRice() {
    return QStringLiteral(u"\U0001F35A");
}

QString EmojiPictographs::curryAndRice() {
    return QStringLiteral(u"\U0001F35B");
}

QString EmojiPictographs::steamingBowl() {
    return QStringLiteral(u"\U0001F35C");
}

QString EmojiPictographs::spaghetti() {
    return QStringLiteral(u"\U0001F35D");
}

QString EmojiPictographs::bread() {
    return QStringLiteral(u"\U0001F35E");
}

QString EmojiPictographs::frenchFries() {
    return QStringLiteral(u"\U0001F35F");
}

QString EmojiPictographs::roastedSweetPotato() {
    return QStringLiteral(u"\U0001F360");
}

QString EmojiPictographs::dango() {
    return QStringLiteral(u"\U0001F361");
}

QString EmojiPictographs::oden() {
    return QStringLiteral(u"\U0001F362");
}

QString EmojiPictographs::sushi() {
    return QStringLiteral(u"\U0001F363");
}

QString EmojiPictographs::friedShrimp() {
    return QStringLiteral(u"\U0001F364");
}

QString EmojiPictographs::fishCakeWithSwirlDesign() {
    return QStringLiteral(u"\U0001F365");
}

QString EmojiPictographs::softIceCream() {
    return QStringLiteral(u"\U0001F366");
}

QString EmojiPictographs::shavedIce() {
    return QStringLiteral(u"\U0001F367");
}

QString EmojiPictographs::iceCream() {
    return QStringLiteral(u"\U0001F368");
}

QString EmojiPictographs::doughnut() {
    return QStringLiteral(u"\U0001F369");
}

QString EmojiPictographs::cookie() {
    return QStringLiteral(u"\U0001F36A");
}

QString EmojiPictographs::chocolateBar() {
    return QStringLiteral(u"\U0001F36B");
}

QString EmojiPictographs::candy() {
    return QStringLiteral(u"\U0001F36C");
}

QString EmojiPictographs::lollipop() {
    return QStringLiteral(u"\U0001F36D");
}

QString EmojiPictographs::custard() {
    return QStringLiteral(u"\U0001F36E");
}

QString EmojiPictographs::honeyPot() {
    return QStringLiteral(u"\U0001F36F");
}

QString EmojiPictographs::shortcake() {
    return QStringLiteral(u"\U0001F370");
}

QString EmojiPictographs::bentoBox() {
    return QStringLiteral(u"\U0001F371");
}

QString EmojiPictographs::potOfFood() {
    return QStringLiteral(u"\U0001F372");
}

QString EmojiPictographs::cooking() {
    return QStringLiteral(u"\U0001F373");
}

QString EmojiPictographs::forkAndKnife() {
    return QStringLiteral(u"\U0001F374");
}

QString EmojiPictographs::teacupWithoutHandle() {
    return QStringLiteral(u"\U0001F375");
}

QString EmojiPictographs::sakeBottleAndCup() {
    return QStringLiteral(u"\U0001F376");
}

QString EmojiPictographs::wineGlass() {
    return QStringLiteral(u"\U0001F377");
}

QString EmojiPictographs::cocktailGlass() {
    return QStringLiteral(u"\U0001F378");
}

QString EmojiPictographs::tropicalDrink() {
    return QStringLiteral(u"\U0001F379");
}

QString EmojiPictographs::beerMug() {
    return QStringLiteral(u"\U0001F37A");
}

QString EmojiPictographs::clinkingBeerMugs() {
    return QStringLiteral(u"\U0001F37B");
}

QString EmojiPictographs::babyBottle() {
    return QStringLiteral(u"\U0001F37C");
}

QString EmojiPictographs::ribbon() {
    return QStringLiteral(u"\U0001F380");
}

QString EmojiPictographs::wrappedPresent() {
    return QStringLiteral(u"\U0001F381");
}

QString EmojiPictographs::birthdayCake() {
    return QStringLiteral(u"\U0001F382");
}

QString EmojiPictographs::jackOLantern() {
    return QStringLiteral(u"\U0001F383");
}

QString EmojiPictographs::christmasTree() {
    return QStringLiteral(u"\U0001F384");
}

QString EmojiPictographs::fatherChristmas() {
    return QStringLiteral(u"\U0001F385");
}

QString EmojiPictographs::fireworks() {
    return QStringLiteral(u"\U0001F386");
}

QString EmojiPictographs::fireworkSparkler() {
    return QStringLiteral(u"\U0001F387");
}

QString EmojiPictographs::balloon() {
    return QStringLiteral(u"\U0001F388");
}

QString EmojiPictographs::partyPopper() {
    return QStringLiteral(u"\U0001F389");
}

QString EmojiPictographs::confettiBall() {
    return QStringLiteral(u"\U0001F38A");
}

QString EmojiPictographs::tanabataTree() {
    return QStringLiteral(u"\U0001F38B");
}

QString EmojiPictographs::crossedFlags() {
    return QStringLiteral(u"\U0001F38C");
}

QString EmojiPictographs::pineDecoration() {
    return QStringLiteral(u"\U0001F38D");
}

QString EmojiPictographs::japaneseDolls() {
    return QStringLiteral(u"\U0001F38E");
}

QString EmojiPictographs::carpStreamer() {
    return QStringLiteral(u"\U0001F38F");
}

QString EmojiPictographs::windChime() {
    return QStringLiteral(u"\U0001F390");
}

QString EmojiPictographs::moonViewingCeremony() {
    return QStringLiteral(u"\U0001F391");
}

QString EmojiPictographs::schoolSatchel() {
    return QStringLiteral(u"\U0001F392");
}

QString EmojiPictographs::graduationCap() {
    return QStringLiteral(u"\U0001F393");
}

QString EmojiPictographs::carouselHorse() {
    return QStringLiteral(u"\U0001F3A0");
}

QString EmojiPictographs::ferrisWheel() {
    return QStringLiteral(u"\U0001F3A1");
}

QString EmojiPictographs::rollerCoaster() {
    return QStringLiteral(u"\U0001F3A2");
}

QString EmojiPictographs::fishingPoleAndFish() {
    return QStringLiteral(u"\U0001F3A3");
}

QString EmojiPictographs::microphone() {
    return QStringLiteral(u"\U0001F3A4");
}

QString EmojiPictographs::movieCamera() {
    return QStringLiteral(u"\U0001F3A5");
}

QString EmojiPictographs::cinema() {
    return QStringLiteral(u"\U0001F3A6");
}

QString EmojiPictographs::headphone() {
    return QStringLiteral(u"\U0001F3A7");
}

QString EmojiPictographs::artistPalette() {
    return QStringLiteral(u"\U0001F3A8");
}

QString EmojiPictographs::topHat() {
    return QStringLiteral(u"\U0001F3A9");
}

QString EmojiPictographs::circusTent() {
    return QStringLiteral(u"\U0001F3AA");
}

QString EmojiPictographs::ticket() {
    return QStringLiteral(u"\U0001F3AB");
}

QString EmojiPictographs::clapperBoard() {
    return QStringLiteral(u"\U0001F3AC");
}

QString EmojiPictographs::performingArts() {
    return QStringLiteral(u"\U0001F3AD");
}

QString EmojiPictographs::videoGame() {
    return QStringLiteral(u"\U0001F3AE");
}

QString EmojiPictographs::directHit() {
    return QStringLiteral(u"\U0001F3AF");
}

QString EmojiPictographs::slotMachine() {
    return QStringLiteral(u"\U0001F3B0");
}

QString EmojiPictographs::billiards() {
    return QStringLiteral(u"\U0001F3B1");
}

QString EmojiPictographs::gameDie() {
    return QStringLiteral(u"\U0001F3B2");
}

QString EmojiPictographs::bowling() {
    return QStringLiteral(u"\U0001F3B3");
}

QString EmojiPictographs::flowerPlayingCards() {
    return QStringLiteral(u"\U0001F3B4");
}

QString EmojiPictographs::musicalNote() {
    return QStringLiteral(u"\U0001F3B5");
}

QString EmojiPictographs::multipleMusicalNotes() {
    return QStringLiteral(u"\U0001F3B6");
}

QString EmojiPictographs::saxophone() {
    return QStringLiteral(u"\U0001F3B7");
}

QString EmojiPictographs::guitar() {
    return QStringLiteral(u"\U0001F3B8");
}

QString EmojiPictographs::musicalKeyboard() {
    return QStringLiteral(u"\U0001F3B9");
}

QString EmojiPictographs::trumpet() {
    return QStringLiteral(u"\U0001F3BA");
}

QString EmojiPictographs::violin() {
    return QStringLiteral(u"\U0001F3BB");
}

QString EmojiPictographs::musicalScore() {
    return QStringLiteral(u"\U0001F3BC");
}

QString EmojiPictographs::runningShirtWithSash() {
    return QStringLiteral(u"\U0001F3BD");
}

QString EmojiPictographs::tennisRacquetAndBall() {
    return QStringLiteral(u"\U0001F3BE");
}

QString EmojiPictographs::skiAndSkiBoot() {
    return QStringLiteral(u"\U0001F3BF");
}

QString EmojiPictographs::basketballAndHoop() {
    return QStringLiteral(u"\U0001F3C0");
}

QString EmojiPictographs::chequeredFlag() {
    return QStringLiteral(u"\U0001F3C1");
}

QString EmojiPictographs::snowboarder() {
    return QStringLiteral(u"\U0001F3C2");
}

QString EmojiPictographs::runner() {
    return QStringLiteral(u"\U0001F3C3");
}

QString EmojiPictographs::surfer() {
    return QStringLiteral(u"\U0001F3C4");
}

QString EmojiPictographs::trophy() {
    return QStringLiteral(u"\U0001F3C6");
}

QString EmojiPictographs::horseRacing() {
    return QStringLiteral(u"\U0001F3C7");
}

QString EmojiPictographs::americanFootball() {
    return QStringLiteral(u"\U0001F3C8");
}

QString EmojiPictographs::rugbyFootball() {
    return QStringLiteral(u"\U0001F3C9");
}

QString EmojiPictographs::swimmer() {
    return QStringLiteral(u"\U0001F3CA");
}

QString EmojiPictographs::houseBuilding() {
    return QStringLiteral(u"\U0001F3E0");
}

QString EmojiPictographs::houseWithGarden() {
    return QStringLiteral(u"\U0001F3E1");
}

QString EmojiPictographs::officeBuilding() {
    return QStringLiteral(u"\U0001F3E2");
}

QString EmojiPictographs::japanesePostOffice() {
    return QStringLiteral(u"\U0001F3E3");
}

QString EmojiPictographs::europeanPostOffice() {
    return QStringLiteral(u"\U0001F3E4");
}

QString EmojiPictographs::hospital() {
    return QStringLiteral(u"\U0001F3E5");
}

QString EmojiPictographs::bank() {
    return QStringLiteral(u"\U0001F3E6");
}

QString EmojiPictographs::automatedTellerMachine() {
    return QStringLiteral(u"\U0001F3E7");
}

QString EmojiPictographs::hotel() {
    return QStringLiteral(u"\U0001F3E8");
}

QString EmojiPictographs::loveHotel() {
    return QStringLiteral(u"\U0001F3E9");
}

QString EmojiPictographs::convenienceStore() {
    return QStringLiteral(u"\U0001F3EA");
}

QString EmojiPictographs::school() {
    return QStringLiteral(u"\U0001F3EB");
}

QString EmojiPictographs::departmentStore() {
    return QStringLiteral(u"\U0001F3EC");
}

QString EmojiPictographs::factory() {
    return QStringLiteral(u"\U0001F3ED");
}

QString EmojiPictographs::izakayaLantern() {
    return QStringLiteral(u"\U0001F3EE");
}

QString EmojiPictographs::japaneseCastle() {
    return QStringLiteral(u"\U0001F3EF");
}

QString EmojiPictographs::europeanCastle() {
    return QStringLiteral(u"\U0001F3F0");
}

QString EmojiPictographs::rat() {
    return QStringLiteral(u"\U0001F400");
}

QString EmojiPictographs::mouse() {
    return QStringLiteral(u"\U0001F401");
}

QString EmojiPictographs::ox() {
    return QStringLiteral(u"\U0001F402");
}

QString EmojiPictographs::waterBuffalo() {
    return QStringLiteral(u"\U0001F403");
}

QString EmojiPictographs::cow() {
    return QStringLiteral(u"\U0001F404");
}

QString EmojiPictographs::tiger() {
    return QStringLiteral(u"\U0001F405");
}

QString EmojiPictographs::leopard() {
    return QStringLiteral(u"\U0001F406");
}

QString EmojiPictographs::rabbit() {
    return QStringLiteral(u"\U0001F407");
}

QString EmojiPictographs::cat() {
    return QStringLiteral(u"\U0001F408");
}

QString EmojiPictographs::dragon() {
    return QStringLiteral(u"\U0001F409");
}

QString EmojiPictographs::crocodile() {
    return QStringLiteral(u"\U0001F40A");
}

QString EmojiPictographs::whale() {
    return QStringLiteral(u"\U0001F40B");
}

QString EmojiPictographs::snail() {
    return QStringLiteral(u"\U0001F40C");
}

QString EmojiPictographs::snake() {
    return QStringLiteral(u"\U0001F40D");
}

QString EmojiPictographs::horse() {
    return QStringLiteral(u"\U0001F40E");
}

QString EmojiPictographs::ram() {
    return QStringLiteral(u"\U0001F40F");
}

QString EmojiPictographs::goat() {
    return QStringLiteral(u"\U0001F410");
}

QString EmojiPictographs::sheep() {
    return QStringLiteral(u"\U0001F411");
}

QString EmojiPictographs::monkey() {
    return QStringLiteral(u"\U0001F412");
}

QString EmojiPictographs::rooster() {
    return QStringLiteral(u"\U0001F413");
}

QString EmojiPictographs::chicken() {
    return QStringLiteral(u"\U0001F414");
}

QString EmojiPictographs::dog() {
    return QStringLiteral(u"\U0001F415");
}

QString EmojiPictographs::pig() {
    return QStringLiteral(u"\U0001F416");
}

QString EmojiPictographs::boar() {
    return QStringLiteral(u"\U0001F417");
}

QString EmojiPictographs::elephant() {
    return QStringLiteral(u"\U0001F418");
}

QString EmojiPictographs::octopus() {
    return QStringLiteral(u"\U0001F419");
}

QString EmojiPictographs::spiralShell() {
    return QStringLiteral(u"\U0001F41A");
}

QString EmojiPictographs::bug() {
    return QStringLiteral(u"\U0001F41B");
}

QString EmojiPictographs::ant() {
    return QStringLiteral(u"\U0001F41C");
}

QString EmojiPictographs::honeybee() {
    return QStringLiteral(u"\U0001F41D");
}

QString EmojiPictographs::ladyBeetle() {
    return QStringLiteral(u"\U0001F41E");
}

QString EmojiPictographs::fish() {
    return QStringLiteral(u"\U0001F41F");
}

QString EmojiPictographs::tropicalFish() {
    return QStringLiteral(u"\U0001F420");
}

QString EmojiPictographs::blowfish() {
    return QStringLiteral(u"\U0001F421");
}

QString EmojiPictographs::turtle() {
    return QStringLiteral(u"\U0001F422");
}

QString EmojiPictographs::hatchingChick() {
    return QStringLiteral(u"\U0001F423");
}

QString EmojiPictographs::babyChick() {
    return QStringLiteral(u"\U0001F424");
}

QString EmojiPictographs::frontFacingBabyChick() {
    return QStringLiteral(u"\U0001F425");
}

QString EmojiPictographs::bird() {
    return QStringLiteral(u"\U0001F426");
}

QString EmojiPictographs::penguin() {
    return QStringLiteral(u"\U0001F427");
}

QString EmojiPictographs::koala() {
    return QStringLiteral(u"\U0001F428");
}

QString EmojiPictographs::poodle() {
    return QStringLiteral(u"\U0001F429");
}

QString EmojiPictographs::dromedaryCamel() {
    return QStringLiteral(u"\U0001F42A");
}

QString EmojiPictographs::bactrianCamel() {
    return QStringLiteral(u"\U0001F42B");
}

QString EmojiPictographs::dolphin() {
    return QStringLiteral(u"\U0001F42C");
}

QString EmojiPictographs::mouseFace() {
    return QStringLiteral(u"\U0001F42D");
}

QString EmojiPictographs::cowFace() {
    return QStringLiteral(u"\U0001F42E");
}

QString EmojiPictographs::tigerFace() {
    return QStringLiteral(u"\U0001F42F");
}

QString EmojiPictographs::rabbitFace() {
    return QStringLiteral(u"\U0001F430");
}

QString EmojiPictographs::catFace() {
    return QStringLiteral(u"\U0001F431");
}

QString EmojiPictographs::dragonFace() {
    return QStringLiteral(u"\U0001F432");
}

QString EmojiPictographs::spoutingWhale() {
    return QStringLiteral(u"\U0001F433");
}

QString EmojiPictographs::horseFace() {
    return QStringLiteral(u"\U0001F434");
}

QString EmojiPictographs::monkeyFace() {
    return QStringLiteral(u"\U0001F435");
}

QString EmojiPictographs::dogFace() {
    return QStringLiteral(u"\U0001F436");
}

QString EmojiPictographs::pigFace() {
    return QStringLiteral(u"\U0001F437");
}

QString EmojiPictographs::frogFace() {
    return QStringLiteral(u"\U0001F438");
}

QString EmojiPictographs::hamsterFace() {
    return QStringLiteral(u"\U0001F439");
}

QString EmojiPictographs::wolfFace() {
    return QStringLiteral(u"\U0001F43A");
}

QString EmojiPictographs::bearFace() {
    return QStringLiteral(u"\U0001F43B");
}

QString EmojiPictographs::pandaFace() {
    return QStringLiteral(u"\U0001F43C");
}

QString EmojiPictographs::pigNose() {
    return QStringLiteral(u"\U0001F43D");
}

QString EmojiPictographs::pawPrints() {
    return QStringLiteral(u"\U0001F43E");
}

QString EmojiPictographs::eyes() {
    return QStringLiteral(u"\U0001F440");
}

QString EmojiPictographs::ear() {
    return QStringLiteral(u"\U0001F442");
}

QString EmojiPictographs::nose() {
    return QStringLiteral(u"\U0001F443");
}

QString EmojiPictographs::mouth() {
    return QStringLiteral(u"\U0001F444");
}

QString EmojiPictographs::tongue() {
    return QStringLiteral(u"\U0001F445");
}

QString EmojiPictographs::whiteUpPointingBackhandIndex() {
    return QStringLiteral(u"\U0001F446");
}

QString EmojiPictographs::whiteDownPointingBackhandIndex() {
    return QStringLiteral(u"\U0001F447");
}

QString EmojiPictographs::whiteLeftPointingBackhandIndex() {
    return QStringLiteral(u"\U0001F448");
}

QString EmojiPictographs::whiteRightPointingBackhandIndex() {
    return QStringLiteral(u"\U0001F449");
}

QString EmojiPictographs::fistedHandSign() {
    return QStringLiteral(u"\U0001F44A");
}

QString EmojiPictographs::wavingHandSign() {
    return QStringLiteral(u"\U0001F44B");
}

QString EmojiPictographs::okHandSign() {
    return QStringLiteral(u"\U0001F44C");
}

QString EmojiPictographs::thumbsUpSign() {
    return QStringLiteral(u"\U0001F44D");
}

QString EmojiPictographs::thumbsDownSign() {
    return QStringLiteral(u"\U0001F44E");
}

QString EmojiPictographs::clappingHandsSign() {
    return QStringLiteral(u"\U0001F44F");
}

QString EmojiPictographs::openHandsSign() {
    return QStringLiteral(u"\U0001F450");
}

QString EmojiPictographs::crown() {
    return QStringLiteral(u"\U0001F451");
}

QString EmojiPictographs::womansHat() {
    return QStringLiteral(u"\U0001F452");
}

QString EmojiPictographs::eyeglasses() {
    return QStringLiteral(u"\U0001F453");
}

QString EmojiPictographs::necktie() {
    return QStringLiteral(u"\U0001F454");
}

QString EmojiPictographs::tShirt() {
    return QStringLiteral(u"\U0001F455");
}

QString EmojiPictographs::jeans() {
    return QStringLiteral(u"\U0001F456");
}

QString EmojiPictographs::dress() {
    return QStringLiteral(u"\U0001F457");
}

QString EmojiPictographs::kimono() {
    return QStringLiteral(u"\U0001F458");
}

QString EmojiPictographs::bikini() {
    return QStringLiteral(u"\U0001F459");
}

QString EmojiPictographs::womansClothes() {
    return QStringLiteral(u"\U0001F45A");
}

QString EmojiPictographs::purse() {
    return QStringLiteral(u"\U0001F45B");
}

QString EmojiPictographs::handbag() {
    return QStringLiteral(u"\U0001F45C");
}

QString EmojiPictographs::pouch() {
    return QStringLiteral(u"\U0001F45D");
}

QString EmojiPictographs::mansShoe() {
    return QStringLiteral(u"\U0001F45E");
}

QString EmojiPictographs::athleticShoe() {
    return QStringLiteral(u"\U0001F45F");
}

QString EmojiPictographs::highHeeledShoe() {
    return QStringLiteral(u"\U0001F460");
}

QString EmojiPictographs::womansSandal() {
    return QStringLiteral(u"\U0001F461");
}

QString EmojiPictographs::womansBoots() {
    return QStringLiteral(u"\U0001F462");
}

QString EmojiPictographs::footprints() {
    return QStringLiteral(u"\U0001F463");
}

QString EmojiPictographs::bustInSilhouette() {
    return QStringLiteral(u"\U0001F464");
}

QString EmojiPictographs::bustsInSilhouette() {
    return QStringLiteral(u"\U0001F465");
}

QString EmojiPictographs::boy() {
    return QStringLiteral(u"\U0001F466");
}

QString EmojiPictographs::girl() {
    return QStringLiteral(u"\U0001F467");
}

QString EmojiPictographs::man() {
    return QStringLiteral(u"\U0001F468");
}

QString EmojiPictographs::woman() {
    return QStringLiteral(u"\U0001F469");
}

QString EmojiPictographs::family() {
    return QStringLiteral(u"\U0001F46A");
}

QString EmojiPictographs::manAndWomanHoldingHands() {
    return QStringLiteral(u"\U0001F46B");
}

QString EmojiPictographs::twoMenHoldingHands() {
    return QStringLiteral(u"\U0001F46C");
}

QString EmojiPictographs::twoWomenHoldingHands() {
    return QStringLiteral(u"\U0001F46D");
}

QString EmojiPictographs::policeOfficer() {
    return QStringLiteral(u"\U0001F46E");
}

QString EmojiPictographs::womanWithBunnyEars() {
    return QStringLiteral(u"\U0001F46F");
}

QString EmojiPictographs::brideWithVeil() {
    return QStringLiteral(u"\U0001F470");
}

QString EmojiPictographs::personWithBlondHair() {
    return QStringLiteral(u"\U0001F471");
}

QString EmojiPictographs::manWithGuaPiMao() {
    return QStringLiteral(u"\U0001F472");
}

QString EmojiPictographs::manWithTurban() {
    return QStringLiteral(u"\U0001F473");
}

QString EmojiPictographs::olderMan() {
    return QStringLiteral(u"\U0001F474");
}

QString EmojiPictographs::olderWoman() {
    return QStringLiteral(u"\U0001F475");
}

QString EmojiPictographs::baby() {
    return QStringLiteral(u"\U0001F476");
}

QString EmojiPictographs::constructionWorker() {
    return QStringLiteral(u"\U0001F477");
}

QString EmojiPictographs::princess() {
    return QStringLiteral(u"\U0001F478");
}

QString EmojiPictographs::japaneseOgre() {
    return QStringLiteral(u"\U0001F479");
}

QString EmojiPictographs::japaneseGoblin() {
    return QStringLiteral(u"\U0001F47A");
}

QString EmojiPictographs::ghost() {
    return QStringLiteral(u"\U0001F47B");
}

QString EmojiPictographs::babyAngel() {
    return QStringLiteral(u"\U0001F47C");
}

QString EmojiPictographs::extraterrestrialAlien() {
    return QStringLiteral(u"\U0001F47D");
}

QString EmojiPictographs::alienMonster() {
    return QStringLiteral(u"\U0001F47E");
}

QString EmojiPictographs::imp() {
    return QStringLiteral(u"\U0001F47F");
}

QString EmojiPictographs::skull() {
    return QStringLiteral(u"\U0001F480");
}

QString EmojiPictographs::informationDeskPerson() {
    return QStringLiteral(u"\U0001F481");
}

QString EmojiPictographs::guardsman() {
    return QStringLiteral(u"\U0001F482");
}

QString EmojiPictographs::dancer() {
    return QStringLiteral(u"\U0001F483");
}

QString EmojiPictographs::lipstick() {
    return QStringLiteral(u"\U0001F484");
}

QString EmojiPictographs::nailPolish() {
    return QStringLiteral(u"\U0001F485");
}

QString EmojiPictographs::faceMassage() {
    return QStringLiteral(u"\U0001F486");
}

QString EmojiPictographs::haircut() {
    return QStringLiteral(u"\U0001F487");
}

QString EmojiPictographs::barberPole() {
    return QStringLiteral(u"\U0001F488");
}

QString EmojiPictographs::syringe() {
    return QStringLiteral(u"\U0001F489");
}

QString EmojiPictographs::pill() {
    return QStringLiteral(u"\U0001F48A");
}

QString EmojiPictographs::kissMark() {
    return QStringLiteral(u"\U0001F48B");
}

QString EmojiPictographs::loveLetter() {
    return QStringLiteral(u"\U0001F48C");
}

QString EmojiPictographs::ring() {
    return QStringLiteral(u"\U0001F48D");
}

QString EmojiPictographs::gemStone() {
    return QStringLiteral(u"\U0001F48E");
}

QString EmojiPictographs::kiss() {
    return QStringLiteral(u"\U0001F48F");
}

QString EmojiPictographs::bouquet() {
    return QStringLiteral(u"\U0001F490");
}

QString EmojiPictographs::coupleWithHeart() {
    return QStringLiteral(u"\U0001F491");
}

QString EmojiPictographs::wedding() {
    return QStringLiteral(u"\U0001F492");
}

QString EmojiPictographs::beatingHeart() {
    return QStringLiteral(u"\U0001F493");
}

QString EmojiPictographs::brokenHeart() {
    return QStringLiteral(u"\U0001F494");
}

QString EmojiPictographs::twoHearts() {
    return QStringLiteral(u"\U0001F495");
}

QString EmojiPictographs::sparklingHeart() {
    return QStringLiteral(u"\U0001F496");
}

QString EmojiPictographs::growingHeart() {
    return QStringLiteral(u"\U0001F497");
}

QString EmojiPictographs::heartWithArrow() {
    return QStringLiteral(u"\U0001F498");
}

QString EmojiPictographs::blueHeart() {
    return QStringLiteral(u"\U0001F499");
}

QString EmojiPictographs::greenHeart() {
    return QStringLiteral(u"\U0001F49A");
}

QString EmojiPictographs::yellowHeart() {
    return QStringLiteral(u"\U0001F49B");
}

QString EmojiPictographs::purpleHeart() {
    return QStringLiteral(u"\U0001F49C");
}

QString EmojiPictographs::heartWithRibbon() {
    return QStringLiteral(u"\U0001F49D");
}

QString EmojiPictographs::revolvingHearts() {
    return QStringLiteral(u"\U0001F49E");
}

QString EmojiPictographs::heartDecoration() {
    return QStringLiteral(u"\U0001F49F");
}

QString EmojiPictographs::diamondShapeWithADotInside() {
    return QStringLiteral(u"\U0001F4A0");
}

QString EmojiPictographs::electricLightBulb() {
    return QStringLiteral(u"\U0001F4A1");
}

QString EmojiPictographs::angerSymbol() {
    return QStringLiteral(u"\U0001F4A2");
}

QString EmojiPictographs::bomb() {
    return QStringLiteral(u"\U0001F4A3");
}

QString EmojiPictographs::sleepingSymbol() {
    return QStringLiteral(u"\U0001F4A4");
}

QString EmojiPictographs::collisionSymbol() {
    return QStringLiteral(u"\U0001F4A5");
}

QString EmojiPictographs::splashingSweatSymbol() {
    return QStringLiteral(u"\U0001F4A6");
}

QString EmojiPictographs::droplet() {
    return QStringLiteral(u"\U0001F4A7");
}

QString EmojiPictographs::dashSymbol() {
    return QStringLiteral(u"\U0001F4A8");
}

QString EmojiPictographs::pileOfPoo() {
    return QStringLiteral(u"\U0001F4A9");
}

QString EmojiPictographs::flexedBiceps() {
    return QStringLiteral(u"\U0001F4AA");
}

QString EmojiPictographs::dizzySymbol() {
    return QStringLiteral(u"\U0001F4AB");
}

QString EmojiPictographs::speechBalloon() {
    return QStringLiteral(u"\U0001F4AC");
}

QString EmojiPictographs::thoughtBalloon() {
    return QStringLiteral(u"\U0001F4AD");
}

QString EmojiPictographs::whiteFlower() {
    return QStringLiteral(u"\U0001F4AE");
}

QString EmojiPictographs::hundredPointsSymbol() {
    return QStringLiteral(u"\U0001F4AF");
}

QString EmojiPictographs::moneyBag() {
    return QStringLiteral(u"\U0001F4B0");
}

QString EmojiPictographs::currencyExchange() {
    return QStringLiteral(u"\U0001F4B1");
}

QString EmojiPictographs::heavyDollarSign() {
    return QStringLiteral(u"\U0001F4B2");
}

QString EmojiPictographs::creditCard() {
    return QStringLiteral(u"\U0001F4B3");
}

QString EmojiPictographs::banknoteWithYenSign() {
    return QStringLiteral(u"\U0001F4B4");
}

QString EmojiPictographs::banknoteWithDollarSign() {
    return QStringLiteral(u"\U0001F4B5");
}

QString EmojiPictographs::banknoteWithEuroSign() {
    return QStringLiteral(u"\U0001F4B6");
}

QString EmojiPictographs::banknoteWithPoundSign() {
    return QStringLiteral(u"\U0001F4B7");
}

QString EmojiPictographs::moneyWithWings() {
    return QStringLiteral(u"\U0001F4B8");
}

QString EmojiPictographs::chartWithUpwardsTrendAndYenSign() {
    return QStringLiteral(u"\U0001F4B9");
}

QString EmojiPictographs::seat() {
    return QStringLiteral(u"\U0001F4BA");
}

QString EmojiPictographs::personalComputer() {
    return QStringLiteral(u"\U0001F4BB");
}

QString EmojiPictographs::briefcase() {
    return QStringLiteral(u"\U0001F4BC");
}

QString EmojiPictographs::minidisc() {
    return QStringLiteral(u"\U0001F4BD");
}

QString EmojiPictographs::floppyDisk() {
    return QStringLiteral(u"\U0001F4BE");
}

QString EmojiPictographs::opticalDisc() {
    return QStringLiteral(u"\U0001F4BF");
}

QString EmojiPictographs::dvd() {
    return QStringLiteral(u"\U0001F4C0");
}

QString EmojiPictographs::fileFolder() {
    return QStringLiteral(u"\U0001F4C1");
}

QString EmojiPictographs::openFileFolder() {
    return QStringLiteral(u"\U0001F4C2");
}

QString EmojiPictographs::pageWithCurl() {
    return QStringLiteral(u"\U0001F4C3");
}

QString EmojiPictographs::pageFacingUp() {
    return QStringLiteral(u"\U0001F4C4");
}

QString EmojiPictographs::calendar() {
    return QStringLiteral(u"\U0001F4C5");
}

QString EmojiPictographs::tearOffCalendar() {
    return QStringLiteral(u"\U0001F4C6");
}

QString EmojiPictographs::cardIndex() {
    return QStringLiteral(u"\U0001F4C7");
}

QString EmojiPictographs::chartWithUpwardsTrend() {
    return QStringLiteral(u"\U0001F4C8");
}

QString EmojiPictographs::chartWithDownwardsTrend() {
    return QStringLiteral(u"\U0001F4C9");
}

QString EmojiPictographs::barChart() {
    return QStringLiteral(u"\U0001F4CA");
}

QString EmojiPictographs::clipboard() {
    return QStringLiteral(u"\U0001F4CB");
}

QString EmojiPictographs::pushpin() {
    return QStringLiteral(u"\U0001F4CC");
}

QString EmojiPictographs::roundPushpin() {
    return QStringLiteral(u"\U0001F4CD");
}

QString EmojiPictographs::paperclip() {
    return QStringLiteral(u"\U0001F4CE");
}

QString EmojiPictographs::straightRuler() {
    return QStringLiteral(u"\U0001F4CF");
}

QString EmojiPictographs::triangularRuler() {
    return QStringLiteral(u"\U0001F4D0");
}

QString EmojiPictographs::bookmarkTabs() {
    return QStringLiteral(u"\U0001F4D1");
}

QString EmojiPictographs::ledger() {
    return QStringLiteral(u"\U0001F4D2");
}

QString EmojiPictographs::notebook() {
    return QStringLiteral(u"\U0001F4D3");
}

QString EmojiPictographs::notebookWithDecorativeCover() {
    return QStringLiteral(u"\U0001F4D4");
}

QString EmojiPictographs::closedBook() {
    return QStringLiteral(u"\U0001F4D5");
}

QString EmojiPictographs::openBook() {
    return QStringLiteral(u"\U0001F4D6");
}

QString EmojiPictographs::greenBook() {
    return QStringLiteral(u"\U0001F4D7");
}

QString EmojiPictographs::blueBook() {
    return QStringLiteral(u"\U0001F4D8");
}

QString EmojiPictographs::orangeBook() {
    return QStringLiteral(u"\U0001F4D9");
}

QString EmojiPictographs::books() {
    return QStringLiteral(u"\U0001F4DA");
}

QString EmojiPictographs::nameBadge() {
    return QStringLiteral(u"\U0001F4DB");
}

QString EmojiPictographs::scroll() {
    return QStringLiteral(u"\U0001F4DC");
}

QString EmojiPictographs::memo() {
    return QStringLiteral(u"\U0001F4DD");
}

QString EmojiPictographs::telephoneReceiver() {
    return QStringLiteral(u"\U0001F4DE");
}

QString EmojiPictographs::pager() {
    return QStringLiteral(u"\U0001F4DF");
}

QString EmojiPictographs::faxMachine() {
    return QStringLiteral(u"\U0001F4E0");
}

QString EmojiPictographs::satelliteAntenna() {
    return QStringLiteral(u"\U0001F4E1");
}

QString EmojiPictographs::publicAddressLoudspeaker() {
    return QStringLiteral(u"\U0001F4E2");
}

QString EmojiPictographs::cheeringMegaphone() {
    return QStringLiteral(u"\U0001F4E3");
}

QString EmojiPictographs::outboxTray() {
    return QStringLiteral(u"\U0001F4E4");
}

QString EmojiPictographs::inboxTray() {
    return QStringLiteral(u"\U0001F4E5");
}

QString EmojiPictographs::package() {
    return QStringLiteral(u"\U0001F4E6");
}

QString EmojiPictographs::eMailSymbol() {
    return QStringLiteral(u"\U0001F4E7");
}

QString EmojiPictographs::incomingEnvelope() {
    return QStringLiteral(u"\U0001F4E8");
}

QString EmojiPictographs::envelopeWithDownwardsArrowAbove() {
    return QStringLiteral(u"\U0001F4E9");
}

QString EmojiPictographs::closedMailboxWithLoweredFlag() {
    return QStringLiteral(u"\U0001F4EA");
}

QString EmojiPictographs::closedMailboxWithRaisedFlag() {
    return QStringLiteral(u"\U0001F4EB");
}

QString EmojiPictographs::openMailboxWithRaisedFlag() {
    return QStringLiteral(u"\U0001F4EC");
}

QString EmojiPictographs::openMailboxWithLoweredFlag() {
    return QStringLiteral(u"\U0001F4ED");
}

QString EmojiPictographs::postbox() {
    return QStringLiteral(u"\U0001F4EE");
}

QString EmojiPictographs::postalHorn() {
    return QStringLiteral(u"\U0001F4EF");
}

QString EmojiPictographs::newspaper() {
    return QStringLiteral(u"\U0001F4F0");
}

QString EmojiPictographs::mobilePhone() {
    return QStringLiteral(u"\U0001F4F1");
}

QString EmojiPictographs::mobilePhoneWithRightwardsArrowAtLeft() {
    return QStringLiteral(u"\U0001F4F2");
}

QString EmojiPictographs::vibrationMode() {
    return QStringLiteral(u"\U0001F4F3");
}

QString EmojiPictographs::mobilePhoneOff() {
    return QStringLiteral(u"\U0001F4F4");
}

QString EmojiPictographs::noMobilePhones() {
    return QStringLiteral(u"\U0001F4F5");
}

QString EmojiPictographs::antennaWithBars() {
    return QStringLiteral(u"\U0001F4F6");
}

QString EmojiPictographs::camera() {
    return QStringLiteral(u"\U0001F4F7");
}

QString EmojiPictographs::videoCamera() {
    return QStringLiteral(u"\U0001F4F9");
}

QString EmojiPictographs::television() {
    return QStringLiteral(u"\U0001F4FA");
}

QString EmojiPictographs::radio() {
    return QStringLiteral(u"\U0001F4FB");
}

QString EmojiPictographs::videocassette() {
    return QStringLiteral(u"\U0001F4FC");
}

QString EmojiPictographs::twistedRightwardsArrows() {
    return QStringLiteral(u"\U0001F500");
}

QString EmojiPictographs::clockwiseRightwardsAndLeftwardsOpenCircleArrows() {
    return QStringLiteral(u"\U0001F501");
}

QString EmojiPictographs::clockwiseRightwardsAndLeftwardsOpenCircleArrowsWithCircledOneOverlay() {
    return QStringLiteral(u"\U0001F502");
}

QString EmojiPictographs::clockwiseDownwardsAndUpwardsOpenCircleArrows() {
    return QStringLiteral(u"\U0001F503");
}

QString EmojiPictographs::anticlockwiseDownwardsAndUpwardsOpenCircleArrows() {
    return QStringLiteral(u"\U0001F504");
}

QString EmojiPictographs::lowBrightnessSymbol() {
    return QStringLiteral(u"\U0001F505");
}

QString EmojiPictographs::highBrightnessSymbol() {
    return QStringLiteral(u"\U0001F506");
}

QString EmojiPictographs::speakerWithCancellationStroke() {
    return QStringLiteral(u"\U0001F507");
}

QString EmojiPictographs::speaker() {
    return QStringLiteral(u"\U0001F508");
}

QString EmojiPictographs::speakerWithOneSoundWave() {
    return QStringLiteral(u"\U0001F509");
}

QString EmojiPictographs::speakerWithThreeSoundWaves() {
    return QStringLiteral(u"\U0001F50A");
}

QString EmojiPictographs::battery() {
    return QStringLiteral(u"\U0001F50B");
}

QString EmojiPictographs::electricPlug() {
    return QStringLiteral(u"\U0001F50C");
}

QString EmojiPictographs::leftPointingMagnifyingGlass() {
    return QStringLiteral(u"\U0001F50D");
}

QString EmojiPictographs::rightPointingMagnifyingGlass() {
    return QStringLiteral(u"\U0001F50E");
}

QString EmojiPictographs::lockWithInkPen() {
    return QStringLiteral(u"\U0001F50F");
}

QString EmojiPictographs::closedLockWithKey() {
    return QStringLiteral(u"\U0001F510");
}

QString EmojiPictographs::key() {
    return QStringLiteral(u"\U0001F511");
}

QString EmojiPictographs::lock() {
    return QStringLiteral(u"\U0001F512");
}

QString EmojiPictographs::openLock() {
    return QStringLiteral(u"\U0001F513");
}

QString EmojiPictographs::bell() {
    return QStringLiteral(u"\U0001F514");
}

QString EmojiPictographs::bellWithCancellationStroke() {
    return QStringLiteral(u"\U0001F515");
}

QString EmojiPictographs::bookmark() {
    return QStringLiteral(u"\U0001F516");
}

QString EmojiPictographs::linkSymbol() {
    return QStringLiteral(u"\U0001F517");
}

QString EmojiPictographs::radioButton() {
    return QStringLiteral(u"\U0001F518");
}

QString EmojiPictographs::backWithLeftwardsArrowAbove() {
    return QStringLiteral(u"\U0001F519");
}

QString EmojiPictographs::endWithLeftwardsArrowAbove() {
    return QStringLiteral(u"\U0001F51A");
}

QString EmojiPictographs::onWithExclamationMarkWithLeftRightArrowAbove() {
    return QStringLiteral(u"\U0001F51B");
}

QString EmojiPictographs::soonWithRightwardsArrowAbove() {
    return QStringLiteral(u"\U0001F51C");
}

QString EmojiPictographs::topWithUpwardsArrowAbove() {
    return QStringLiteral(u"\U0001F51D");
}

QString EmojiPictographs::noOneUnderEighteenSymbol() {
    return QStringLiteral(u"\U0001F51E");
}

QString EmojiPictographs::keycapTen() {
    return QStringLiteral(u"\U0001F51F");
}

QString EmojiPictographs::inputSymbolForLatinCapitalLetters() {
    return QStringLiteral(u"\U0001F520");
}

QString EmojiPictographs::inputSymbolForLatinSmallLetters() {
    return QStringLiteral(u"\U0001F521");
}

QString EmojiPictographs::inputSymbolForNumbers() {
    return QStringLiteral(u"\U0001F522");
}

QString EmojiPictographs::inputSymbolForSymbols() {
    return QStringLiteral(u"\U0001F523");
}

QString EmojiPictographs::inputSymbolForLatinLetters() {
    return QStringLiteral(u"\U0001F524");
}

QString EmojiPictographs::fire() {
    return QStringLiteral(u"\U0001F525");
}

QString EmojiPictographs::electricTorch() {
    return QStringLiteral(u"\U0001F526");
}

QString EmojiPictographs::wrench() {
    return QStringLiteral(u"\U0001F527");
}

QString EmojiPictographs::hammer() {
    return QStringLiteral(u"\U0001F528");
}

QString EmojiPictographs::nutAndBolt() {
    return QStringLiteral(u"\U0001F529");
}

QString EmojiPictographs::hocho() {
    return QStringLiteral(u"\U0001F52A");
}

QString EmojiPictographs::pistol() {
    return QStringLiteral(u"\U0001F52B");
}

QString EmojiPictographs::microscope() {
    return QStringLiteral(u"\U0001F52C");
}

QString EmojiPictographs::telescope() {
    return QStringLiteral(u"\U0001F52D");
}

QString EmojiPictographs::crystalBall() {
    return QStringLiteral(u"\U0001F52E");
}

QString EmojiPictographs::sixPointedStarWithMiddleDot() {
    return QStringLiteral(u"\U0001F52F");
}

QString EmojiPictographs::japaneseSymbolForBeginner() {
    return QStringLiteral(u"\U0001F530");
}

QString EmojiPictographs::tridentEmblem() {
    return QStringLiteral(u"\U0001F531");
}

QString EmojiPictographs::blackSquareButton() {
    return QStringLiteral(u"\U0001F532");
}

QString EmojiPictographs::whiteSquareButton() {
    return QStringLiteral(u"\U0001F533");
}

QString EmojiPictographs::largeRedCircle() {
    return QStringLiteral(u"\U0001F534");
}

QString EmojiPictographs::largeBlueCircle() {
    return QStringLiteral(u"\U0001F535");
}

QString EmojiPictographs::largeOrangeDiamond() {
    return QStringLiteral(u"\U0001F536");
}

QString EmojiPictographs::largeBlueDiamond() {
    return QStringLiteral(u"\U0001F537");
}

QString EmojiPictographs::smallOrangeDiamond() {
    return QStringLiteral(u"\U0001F538");
}

QString EmojiPictographs::smallBlueDiamond() {
    return QStringLiteral(u"\U0001F539");
}

QString EmojiPictographs::upPointingRedTriangle() {
    return QStringLiteral(u"\U0001F53A");
}

QString EmojiPictographs::downPointingRedTriangle() {
    return QStringLiteral(u"\U0001F53B");
}

QString EmojiPictographs::upPointingSmallRedTriangle() {
    return QStringLiteral(u"\U0001F53C");
}

QString EmojiPictographs::downPointingSmallRedTriangle() {
    return QStringLiteral(u"\U0001F53D");
}

QString EmojiPictographs::circledCrossPommee() {
    return QStringLiteral(u"\U0001F540");
}

QString EmojiPictographs::crossPommeeWithHalfCircleBelow() {
    return QStringLiteral(u"\U0001F541");
}

QString EmojiPictographs::crossPommee() {
    return QStringLiteral(u"\U0001F542");
}

QString EmojiPictographs::notchedLeftSemicircleWithThreeDots() {
    return QStringLiteral(u"\U0001F543");
}

QString EmojiPictographs::clockFaceOneOclock() {
    return QStringLiteral(u"\U0001F550");
}

QString EmojiPictographs::clockFaceTwoOclock() {
    return QStringLiteral(u"\U0001F551");
}

QString EmojiPictographs::clockFaceThreeOclock() {
    return QStringLiteral(u"\U0001F552");
}

QString EmojiPictographs::clockFaceFourOclock() {
    return QStringLiteral(u"\U0001F553");
}

QString EmojiPictographs::clockFaceFiveOclock() {
    return QStringLiteral(u"\U0001F554");
}

QString EmojiPictographs::clockFaceSixOclock() {
    return QStringLiteral(u"\U0001F555");
}

QString EmojiPictographs::clockFaceSevenOclock() {
    return QStringLiteral(u"\U0001F556");
}

QString EmojiPictographs::clockFaceEightOclock() {
    return QStringLiteral(u"\U0001F557");
}

QString EmojiPictographs::clockFaceNineOclock() {
    return QStringLiteral(u"\U0001F558");
}

QString EmojiPictographs::clockFaceTenOclock() {
    return QStringLiteral(u"\U0001F559");
}

QString EmojiPictographs::clockFaceElevenOclock() {
    return QStringLiteral(u"\U0001F55A");
}

QString EmojiPictographs::clockFaceTwelveOclock() {
    return QStringLiteral(u"\U0001F55B");
}

QString EmojiPictographs::clockFaceOneThirty() {
    return QStringLiteral(u"\U0001F55C");
}

QString EmojiPictographs::clockFaceTwoThirty() {
    return QStringLiteral(u"\U0001F55D");
}

QString EmojiPictographs::clockFaceThreeThirty() {
    return QStringLiteral(u"\U0001F55E");
}

QString EmojiPictographs::clockFaceFourThirty() {
    return QStringLiteral(u"\U0001F55F");
}

QString EmojiPictographs::clockFaceFiveThirty() {
    return QStringLiteral(u"\U0001F560");
}

QString EmojiPictographs::clockFaceSixThirty() {
    return QStringLiteral(u"\U0001F561");
}

QString EmojiPictographs::clockFaceSevenThirty() {
    return QStringLiteral(u"\U0001F562");
}

QString EmojiPictographs::clockFaceEightThirty() {
    return QStringLiteral(u"\U0001F563");
}

QString EmojiPictographs::clockFaceNineThirty() {
    return QStringLiteral(u"\U0001F564");
}

QString EmojiPictographs::clockFaceTenThirty() {
    return QStringLiteral(u"\U0001F565");
}

QString EmojiPictographs::clockFaceElevenThirty() {
    return QStringLiteral(u"\U0001F566");
}

QString EmojiPictographs::clockFaceTwelveThirty() {
    return QStringLiteral(u"\U0001F567");
}

QString EmojiPictographs::mountFuji() {
    return QStringLiteral(u"\U0001F5FB");
}

QString EmojiPictographs::tokyoTower() {
    return QStringLiteral(u"\U0001F5FC");
}

QString EmojiPictographs::statueOfLiberty() {
    return QStringLiteral(u"\U0001F5FD");
}

QString EmojiPictographs::silhouetteOfJapan() {
    return QStringLiteral(u"\U0001F5FE");
}

QString EmojiPictographs::moyai() {
    return QStringLiteral(u"\U0001F5FF");
}

}  // namespace components
