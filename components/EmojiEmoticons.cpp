#include "components/EmojiEmoticons.h"

#include "components/Emoji.h"

#include <array>

namespace components {

namespace {

struct Range {
    int first;
    int last;
};

constexpr std::array<Range, 2> kRanges{{
    {0x1F600, 0x1F640},
    {0x1F645, 0x1F64F},
}};

}  // namespace

QStringList EmojiEmoticons::allEmoticons() {
    QStringList list;
    list.reserve(76);
    for (const Range& range : kRanges) {
        for (int code = range.first; code <= range.last; ++code) {
            list.append(Emoji::emojiWithCode(code));
        }
    }
    return list;
}

QString EmojiEmoticons::grinningFace() {
    return QStringLiteral(u"\U0001F600");
}

QString EmojiEmoticons::grinningFaceWithSmilingEyes() {
    return QStringLiteral(u"\U0001F601");
}

QString EmojiEmoticons::faceWithTearsOfJoy() {
    return QStringLiteral(u"\U0001F602");
}

QString EmojiEmoticons::smilingFaceWithOpenMouth() {
    return QStringLiteral(u"\U0001F603");
}

QString EmojiEmoticons::smilingFaceWithOpenMouthAndSmilingEyes() {
    return QStringLiteral(u"\U0001F604");
}

QString EmojiEmoticons::smilingFaceWithOpenMouthAndColdSweat() {
    return QStringLiteral(u"\U0001F605");
}

QString EmojiEmoticons::smilingFaceWithOpenMouthAndTightlyClosedEyes() {
    return QStringLiteral(u"\U0001F606");
}

QString EmojiEmoticons::smilingFaceWithHalo() {
    return QStringLiteral(u"\U0001F607");
}

QString EmojiEmoticons::smilingFaceWithHorns() {
    return QStringLiteral(u"\U0001F608");
}

QString EmojiEmoticons::winkingFace() {
    return QStringLiteral(u"\U0001F609");
}

QString EmojiEmoticons::smilingFaceWithSmilingEyes() {
    return QStringLiteral(u"\U0001F60A");
}

QString EmojiEmoticons::faceSavouringDeliciousFood() {
    return QStringLiteral(u"\U0001F60B");
}

QString EmojiEmoticons::relievedFace() {
    return QStringLiteral(u"\U0001F60C");
}

QString EmojiEmoticons::smilingFaceWithHeartShapedEyes() {
    return QStringLiteral(u"\U0001F60D");
}

QString EmojiEmoticons::smilingFaceWithSunglasses() {
    return QStringLiteral(u"\U0001F60E");
}

QString EmojiEmoticons::smirkingFace() {
    return QStringLiteral(u"\U0001F60F");
}

QString EmojiEmoticons::neutralFace() {
    return QStringLiteral(u"\U0001F610");
}

QString EmojiEmoticons::expressionlessFace() {
    return QStringLiteral(u"\U0001F611");
}

QString EmojiEmoticons::unamusedFace() {
    return QStringLiteral(u"\U0001F612");
}

QString EmojiEmoticons::faceWithColdSweat() {
    return QStringLiteral(u"\U0001F613");
}

QString EmojiEmoticons::pensiveFace() {
    return QStringLiteral(u"\U0001F614");
}

QString EmojiEmoticons::confusedFace() {
    return QStringLiteral(u"\U0001F615");
}

QString EmojiEmoticons::confoundedFace() {
    return QStringLiteral(u"\U0001F616");
}

QString EmojiEmoticons::kissingFace() {
    return QStringLiteral(u"\U0001F617");
}

QString EmojiEmoticons::faceThrowingAKiss() {
    return QStringLiteral(u"\U0001F618");
}

QString EmojiEmoticons::kissingFaceWithSmilingEyes() {
    return QStringLiteral(u"\U0001F619");
}

QString EmojiEmoticons::kissingFaceWithClosedEyes() {
    return QStringLiteral(u"\U0001F61A");
}

QString EmojiEmoticons::faceWithStuckOutTongue() {
    return QStringLiteral(u"\U0001F61B");
}

QString EmojiEmoticons::faceWithStuckOutTongueAndWinkingEye() {
    return QStringLiteral(u"\U0001F61C");
}

QString EmojiEmoticons::faceWithStuckOutTongueAndTightlyClosedEyes() {
    return QStringLiteral(u"\U0001F61D");
}

QString EmojiEmoticons::disappointedFace() {
    return QStringLiteral(u"\U0001F61E");
}

QString EmojiEmoticons::worriedFace() {
    return QStringLiteral(u"\U0001F61F");
}

QString EmojiEmoticons::angryFace() {
    return QStringLiteral(u"\U0001F620");
}

QString EmojiEmoticons::poutingFace() {
    return QStringLiteral(u"\U0001F621");
}

QString EmojiEmoticons::cryingFace() {
    return QStringLiteral(u"\U0001F622");
}

QString EmojiEmoticons::perseveringFace() {
    return QStringLiteral(u"\U0001F623");
}

QString EmojiEmoticons::faceWithLookOfTriumph() {
    return QStringLiteral(u"\U0001F624");
}

QString EmojiEmoticons::disappointedButRelievedFace() {
    return QStringLiteral(u"\U0001F625");
}

QString EmojiEmoticons::frowningFaceWithOpenMouth() {
    return QStringLiteral(u"\U0001F626");
}

QString EmojiEmoticons::anguishedFace() {
    return QStringLiteral(u"\U0001F627");
}

QString EmojiEmoticons::fearfulFace() {
    return QStringLiteral(u"\U0001F628");
}

QString EmojiEmoticons::wearyFace() {
    return QStringLiteral(u"\U0001F629");
}

QString EmojiEmoticons::sleepyFace() {
    return QStringLiteral(u"\U0001F62A");
}

QString EmojiEmoticons::tiredFace() {
    return QStringLiteral(u"\U0001F62B");
}

QString EmojiEmoticons::grimacingFace() {
    return QStringLiteral(u"\U0001F62C");
}

QString EmojiEmoticons::loudlyCryingFace() {
    return QStringLiteral(u"\U0001F62D");
}

QString EmojiEmoticons::faceWithOpenMouth() {
    return QStringLiteral(u"\U0001F62E");
}

QString EmojiEmoticons::hushedFace() {
    return QStringLiteral(u"\U0001F62F");
}

QString EmojiEmoticons::faceWithOpenMouthAndColdSweat() {
    return QStringLiteral(u"\U0001F630");
}

QString EmojiEmoticons::faceScreamingInFear() {
    return QStringLiteral(u"\U0001F631");
}

QString EmojiEmoticons::astonishedFace() {
    return QStringLiteral(u"\U0001F632");
}

QString EmojiEmoticons::flushedFace() {
    return QStringLiteral(u"\U0001F633");
}

QString EmojiEmoticons::sleepingFace() {
    return QStringLiteral(u"\U0001F634");
}

QString EmojiEmoticons::dizzyFace() {
    return QStringLiteral(u"\U0001F635");
}

QString EmojiEmoticons::faceWithoutMouth() {
    return QStringLiteral(u"\U0001F636");
}

QString EmojiEmoticons::faceWithMedicalMask() {
    return QStringLiteral(u"\U0001F637");
}

QString EmojiEmoticons::grinningCatFaceWithSmilingEyes() {
    return QStringLiteral(u"\U0001F638");
}

QString EmojiEmoticons::catFaceWithTearsOfJoy() {
    return QStringLiteral(u"\U0001F639");
}

QString EmojiEmoticons::smilingCatFaceWithOpenMouth() {
    return QStringLiteral(u"\U0001F63A");
}

QString EmojiEmoticons::smilingCatFaceWithHeartShapedEyes() {
    return QStringLiteral(u"\U0001F63B");
}

QString EmojiEmoticons::catFaceWithWrySmile() {
    return QStringLiteral(u"\U0001F63C");
}

QString EmojiEmoticons::kissingCatFaceWithClosedEyes() {
    return QStringLiteral(u"\U0001F63D");
}

QString EmojiEmoticons::poutingCatFace() {
    return QStringLiteral(u"\U0001F63E");
}

QString EmojiEmoticons::cryingCatFace() {
    return QStringLiteral(u"\U0001F63F");
}

QString EmojiEmoticons::wearyCatFace() {
    return QStringLiteral(u"\U0001F640");
}

QString EmojiEmoticons::faceWithNoGoodGesture() {
    return QStringLiteral(u"\U0001F645");
}

QString EmojiEmoticons::faceWithOkGesture() {
    return QStringLiteral(u"\U0001F646");
}

QString EmojiEmoticons::personBowingDeeply() {
    return QStringLiteral(u"\U0001F647");
}

QString EmojiEmoticons::seeNoEvilMonkey() {
    return QStringLiteral(u"\U0001F648");
}

QString EmojiEmoticons::hearNoEvilMonkey() {
    return QStringLiteral(u"\U0001F649");
}

QString EmojiEmoticons::speakNoEvilMonkey() {
    return QStringLiteral(u"\U0001F64A");
}

QString EmojiEmoticons::happyPersonRaisingOneHand() {
    return QStringLiteral(u"\U0001F64B");
}

QString EmojiEmoticons::personRaisingBothHandsInCelebration() {
    return QStringLiteral(u"\U0001F64C");
}

QString EmojiEmoticons::personFrowning() {
    return QStringLiteral(u"\U0001F64D");
}

QString EmojiEmoticons::personWithPoutingFace() {
    return QStringLiteral(u"\U0001F64E");
}

QString EmojiEmoticons::personWithFoldedHands() {
    return QStringLiteral(u"\U0001F64F");
}

}  // namespace components
