#pragma once
// One group of the emoji keyboard's tables: the emoticons (faces and gestures).
// Its list is built from code-point ranges; no emoji text is stored for it. A class without
// instances.

#include <QString>
#include <QStringList>

namespace components {

class EmojiEmoticons {
public:
    EmojiEmoticons() = delete;

    /// A new list of the group's 76 emoji in ascending code-point order:
    /// U+1F600-U+1F640, U+1F645-U+1F64F.
    [[nodiscard]] static QStringList allEmoticons();

    // One emoji each, in the list's order, named after its Unicode character name.
    [[nodiscard]] static QString grinningFace();  // U+1F600
    [[nodiscard]] static QString grinningFaceWithSmilingEyes();  // U+1F601
    [[nodiscard]] static QString faceWithTearsOfJoy();  // U+1F602
    [[nodiscard]] static QString smilingFaceWithOpenMouth();  // U+1F603
    [[nodiscard]] static QString smilingFaceWithOpenMouthAndSmilingEyes();  // U+1F604
    [[nodiscard]] static QString smilingFaceWithOpenMouthAndColdSweat();  // U+1F605
    [[nodiscard]] static QString smilingFaceWithOpenMouthAndTightlyClosedEyes();  // U+1F606
    [[nodiscard]] static QString smilingFaceWithHalo();  // U+1F607
    [[nodiscard]] static QString smilingFaceWithHorns();  // U+1F608
    [[nodiscard]] static QString winkingFace();  // U+1F609
    [[nodiscard]] static QString smilingFaceWithSmilingEyes();  // U+1F60A
    [[nodiscard]] static QString faceSavouringDeliciousFood();  // U+1F60B
    [[nodiscard]] static QString relievedFace();  // U+1F60C
    [[nodiscard]] static QString smilingFaceWithHeartShapedEyes();  // U+1F60D
    [[nodiscard]] static QString smilingFaceWithSunglasses();  // U+1F60E
    [[nodiscard]] static QString smirkingFace();  // U+1F60F
    [[nodiscard]] static QString neutralFace();  // U+1F610
    [[nodiscard]] static QString expressionlessFace();  // U+1F611
    [[nodiscard]] static QString unamusedFace();  // U+1F612
    [[nodiscard]] static QString faceWithColdSweat();  // U+1F613
    [[nodiscard]] static QString pensiveFace();  // U+1F614
    [[nodiscard]] static QString confusedFace();  // U+1F615
    [[nodiscard]] static QString confoundedFace();  // U+1F616
    [[nodiscard]] static QString kissingFace();  // U+1F617
    [[nodiscard]] static QString faceThrowingAKiss();  // U+1F618
    [[nodiscard]] static QString kissingFaceWithSmilingEyes();  // U+1F619
    [[nodiscard]] static QString kissingFaceWithClosedEyes();  // U+1F61A
    [[nodiscard]] static QString faceWithStuckOutTongue();  // U+1F61B
    [[nodiscard]] static QString faceWithStuckOutTongueAndWinkingEye();  // U+1F61C
    [[nodiscard]] static QString faceWithStuckOutTongueAndTightlyClosedEyes();  // U+1F61D
    [[nodiscard]] static QString disappointedFace();  // U+1F61E
    [[nodiscard]] static QString worriedFace();  // U+1F61F
    [[nodiscard]] static QString angryFace();  // U+1F620
    [[nodiscard]] static QString poutingFace();  // U+1F621
    [[nodiscard]] static QString cryingFace();  // U+1F622
    [[nodiscard]] static QString perseveringFace();  // U+1F623
    [[nodiscard]] static QString faceWithLookOfTriumph();  // U+1F624
    [[nodiscard]] static QString disappointedButRelievedFace();  // U+1F625
    [[nodiscard]] static QString frowningFaceWithOpenMouth();  // U+1F626
    [[nodiscard]] static QString anguishedFace();  // U+1F627
    [[nodiscard]] static QString fearfulFace();  // U+1F628
    [[nodiscard]] static QString wearyFace();  // U+1F629
    [[nodiscard]] static QString sleepyFace();  // U+1F62A
    [[nodiscard]] static QString tiredFace();  // U+1F62B
    [[nodiscard]] static QString grimacingFace();  // U+1F62C
    [[nodiscard]] static QString loudlyCryingFace();  // U+1F62D
    [[nodiscard]] static QString faceWithOpenMouth();  // U+1F62E
    [[nodiscard]] static QString hushedFace();  // U+1F62F
    [[nodiscard]] static QString faceWithOpenMouthAndColdSweat();  // U+1F630
    [[nodiscard]] static QString faceScreamingInFear();  // U+1F631
    [[nodiscard]] static QString astonishedFace();  // U+1F632
    [[nodiscard]] static QString flushedFace();  // U+1F633
    [[nodiscard]] static QString sleepingFace();  // U+1F634
    [[nodiscard]] static QString dizzyFace();  // U+1F635
    [[nodiscard]] static QString faceWithoutMouth();  // U+1F636
    [[nodiscard]] static QString faceWithMedicalMask();  // U+1F637
    [[nodiscard]] static QString grinningCatFaceWithSmilingEyes();  // U+1F638
    [[nodiscard]] static QString catFaceWithTearsOfJoy();  // U+1F639
    [[nodiscard]] static QString smilingCatFaceWithOpenMouth();  // U+1F63A
    [[nodiscard]] static QString smilingCatFaceWithHeartShapedEyes();  // U+1F63B
    [[nodiscard]] static QString catFaceWithWrySmile();  // U+1F63C
    [[nodiscard]] static QString kissingCatFaceWithClosedEyes();  // U+1F63D
    [[nodiscard]] static QString poutingCatFace();  // U+1F63E
    [[nodiscard]] static QString cryingCatFace();  // U+1F63F
    [[nodiscard]] static QString wearyCatFace();  // U+1F640
    [[nodiscard]] static QString faceWithNoGoodGesture();  // U+1F645
    [[nodiscard]] static QString faceWithOkGesture();  // U+1F646
    [[nodiscard]] static QString personBowingDeeply();  // U+1F647
    [[nodiscard]] static QString seeNoEvilMonkey();  // U+1F648
    [[nodiscard]] static QString hearNoEvilMonkey();  // U+1F649
    [[nodiscard]] static QString speakNoEvilMonkey();  // U+1F64A
    [[nodiscard]] static QString happyPersonRaisingOneHand();  // U+1F64B
    [[nodiscard]] static QString personRaisingBothHandsInCelebration();  // U+1F64C
    [[nodiscard]] static QString personFrowning();  // U+1F64D
    [[nodiscard]] static QString personWithPoutingFace();  // U+1F64E
    [[nodiscard]] static QString personWithFoldedHands();  // U+1F64F
};

}  // namespace components
