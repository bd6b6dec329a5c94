/*
 * Plays a user typing into text fields and text views and checks the text, the delegate's
 * questions, the control events and the keyboard's notifications. A tap or becomeFirstResponder
 * makes a field the first responder and brings up the shared keyboard; typed characters then go
 * from the keyboard to that field, whose delegate may refuse them. The fixture records
 * notifications in the order they arrive, along with the data of the latest one. The
 * will-notifications come at once and the did-notifications only after the animation, so tests
 * advance time between the two.
 */
#include "tests/support/UITest.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace ui;
using testing_support::EventGenerator;

namespace {

// Keeps at most `limit` characters and records what it was asked.
class LimitingDelegate : public TextFieldDelegate {
  public:
    explicit LimitingDelegate(int limit) : limit_(limit) {}
    bool shouldBeginEditing(TextField&) override { return allowsBegin; }
    bool shouldChangeCharactersInRange(TextField&, TextRange range,
                                       const QString& string) override {
        // Noted before the answer is given, so refused changes appear as well. Typing 8 after "13"
        // is noted as "2,0:8", and deleting the last of four characters as "3,1:".
        asked << QString("%1,%2:%3").arg(range.location).arg(range.length).arg(string);
        // Looks at where the new string would end. With a limit of 4, a character typed at 3 ends
        // at 4 and is allowed, one typed at 4 is refused. Sizes are in UTF-16 units, and a
        // deletion, with its empty string, passes at any position up to the limit.
        return range.location + string.size() <= limit_;
    }
    void didBeginEditing(TextField&) override { asked << "begin"; }
    void didEndEditing(TextField&) override { asked << "end"; }
    bool shouldReturn(TextField&) override {
        asked << "return";
        return true;
    }
    QStringList asked;
    bool allowsBegin = true;

  private:
    int limit_;
};

class TextInputTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        const std::pair<QString, const char*> names[] = {
            {kKeyboardWillShowNotification, "will-show"},
            {kKeyboardDidShowNotification, "did-show"},
            {kKeyboardWillHideNotification, "will-hide"},
            {kKeyboardDidHideNotification, "did-hide"},
            {kKeyboardWillChangeFrameNotification, "will-change"},
        };
        for (const auto& [name, shortName] : names) {
            // The callback holds `this`, so it may run only while the fixture lives; the
            // registration is made for observer_, a member of the fixture.
            foundation::NotificationCenter::defaultCenter().addObserver(
                observer_, name,
                [this, n = QString(shortName)](const foundation::Notification& note) {
                    notes_ << n;
                    // Only the latest data is kept, so a test has to read it before another
                    // notification replaces it.
                    lastInfo_ = note.userInfo;
                });
        }
    }

    std::shared_ptr<TextField> addField(const QRectF& frame) {
        auto field = make<TextField>(frame);
        window_->addSubview(field);
        return field;
    }

    std::shared_ptr<int> observer_ = std::make_shared<int>(0);
    QStringList notes_;
    foundation::Dict lastInfo_;
};

TEST_F(TextInputTest, TapOnAFieldShowsTheKeyboardAlongTheBottom) {
    auto field = addField(QRectF(20, 100, 200, 30));
    QStringList events;
    field->addTarget([&](Control&) { events << "began"; }, Control::EditingDidBegin);
    EventGenerator::tap(*field);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(events, QStringList{"began"});
    EXPECT_EQ(notes_.join(' '), "will-change will-show");
    // The keyboard is 216 points high and covers 451 to 667. It starts just below the screen, at
    // 667, with the same size.
    const QRectF shown(0, 667 - 216, 375, 216);
    EXPECT_EQ(lastInfo_.value("frameEnd").toRectF(), shown);
    EXPECT_EQ(lastInfo_.value("frameBegin").toRectF(), QRectF(0, 667, 375, 216));
    EXPECT_EQ(lastInfo_.value("duration").toDouble(), 0.25);
    EXPECT_EQ(lastInfo_.value("curve").toInt(), 7);
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_EQ(Keyboard::shared().frame(), shown);
    advance(0.25);
    EXPECT_EQ(notes_.join(' '), "will-change will-show did-show");
    // The keyboard sits above the page and takes the touches on it.
    EXPECT_EQ(EventGenerator::windowAt(QPointF(100, 600)), Keyboard::shared().window().get());
    EXPECT_EQ(EventGenerator::windowAt(QPointF(100, 300)), window_.get());
    EXPECT_EQ(Keyboard::shared().view()->className(), "Keyboard");
}

TEST_F(TextInputTest, TypedTextGoesInCharacterByCharacterAsTheDelegateAllows) {
    auto field = addField(QRectF(20, 100, 200, 30));
    auto delegate = std::make_shared<LimitingDelegate>(4);
    field->setDelegate(delegate);
    int changes = 0;
    field->addTarget([&](Control&) { ++changes; }, Control::EditingChanged);
    // A delegate that refuses leaves the field without focus, so no keyboard comes up and typed
    // text has nowhere to go.
    delegate->allowsBegin = false;
    EventGenerator::tap(*field);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_FALSE(Keyboard::shared().typeText("1"));  // nothing is first responder
    delegate->allowsBegin = true;
    ASSERT_TRUE(field->becomeFirstResponder());
    // Typing still returns true although the fifth character is refused: the result says that
    // there was a field to type into, not that all the text went in.
    EXPECT_TRUE(Keyboard::shared().typeText("13800"));
    EXPECT_EQ(field->text(), "1380");
    EXPECT_EQ(changes, 4);
    // Skips the leading "begin". The last question, "4,0:0", is the refused one, which is why five
    // were asked and only four changes counted.
    EXPECT_EQ(delegate->asked.mid(1).join(' '), "0,0:1 1,0:3 2,0:8 3,0:0 4,0:0");
    Keyboard::shared().deleteBackward();
    EXPECT_EQ(field->text(), "138");
    EXPECT_EQ(delegate->asked.last(), "3,1:");
    // A character made of several code points goes and comes back as one.
    field->setText(QString());
    // A thumb and a skin tone are two code points of two UTF-16 units each. The four units just
    // fit the limit, arrive as one change and are deleted as one range, "0,4:".
    Keyboard::shared().typeText(QStringLiteral("👍🏽"));
    EXPECT_EQ(field->text(), QStringLiteral("👍🏽"));
    Keyboard::shared().deleteBackward();
    EXPECT_EQ(delegate->asked.last(), "0,4:");
    EXPECT_EQ(field->text(), "");
    Keyboard::shared().pressReturn();
    EXPECT_EQ(delegate->asked.last(), "return");
    // Text set in code tells nobody.
    field->setText("x");
    // Four digits, one deletion, the emoji and its deletion make seven. Neither of the two setText
    // calls adds to the count.
    EXPECT_EQ(changes, 7);
}

// The on-screen keys, tapped with a finger: letters (shift gives one capital), the space bar,
// the delete key and a return key named for the field's return type; a number field gets a
// number pad instead of letters.
TEST_F(TextInputTest, TappedKeysTypeDeleteAndReturnAndNumberFieldsGetANumberPad) {
    // Searches the keyboard's direct subviews and gives null for a key that the current layout
    // lacks. Look a key up again after each tap, since shift and the layout keys change which ones
    // are there.
    const auto keyNamed = [](const QString& id) -> View* {
        for (const auto& view : Keyboard::shared().view()->subviews()) {
            if (view->accessibilityIdentifier() == QStringLiteral("key-") + id) return view.get();
        }
        return nullptr;
    };
    const auto tapKey = [&](const QString& id) {
        View* key = keyNamed(id);
        // A failed ASSERT leaves only this lambda, so the loops wrap their calls in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_NE(key, nullptr) << id.toStdString();
        EventGenerator::tap(key->convertPointTo(key->bounds().center(), nullptr));
    };
    auto field = addField(QRectF(20, 100, 200, 30));
    field->setReturnKeyType(ReturnKeyType::Search);
    auto delegate = std::make_shared<LimitingDelegate>(20);
    field->setDelegate(delegate);
    EventGenerator::tap(*field);
    // Lets the keyboard finish coming up, so that the keys are at their final places when their
    // centres are worked out.
    advance(0.25);
    ASSERT_NE(keyNamed("return"), nullptr);
    EXPECT_EQ(static_cast<Button*>(keyNamed("return"))->titleLabel()->text(),
              QStringLiteral("搜索"));
    // Shift renames the letter keys to capitals for one letter: "Q" is found, then "i" is small
    // again. The "x" is typed only to be deleted.
    for (const char* key : {"shift", "Q", "i", "space", "n", "x", "delete", "g"}) {
        ASSERT_NO_FATAL_FAILURE(tapKey(QString::fromLatin1(key)));
    }
    EXPECT_EQ(field->text(), "Qi ng");
    EXPECT_NE(keyNamed("q"), nullptr);  // after one capital the letters are small again
    tapKey(QStringLiteral("return"));
    EXPECT_EQ(delegate->asked.last(), "return");
    // The digits and signs behind "123", and back.
    tapKey(QStringLiteral("symbols"));
    tapKey(QStringLiteral("7"));
    tapKey(QStringLiteral("letters"));
    // Found only if "letters" really brought the letter keys back.
    tapKey(QStringLiteral("a"));
    EXPECT_EQ(field->text(), "Qi ng7a");

    auto phone = addField(QRectF(20, 200, 200, 30));
    phone->setKeyboardType(KeyboardType::NumberPad);
    EventGenerator::tap(*phone);
    advance(0.25);
    // The pad replaces the letters and has no return key, so it cannot end the editing by itself.
    EXPECT_EQ(keyNamed("q"), nullptr);
    EXPECT_EQ(keyNamed("return"), nullptr);
    for (const char* key : {"1", "3", "8", "0", "delete", "9"}) {
        ASSERT_NO_FATAL_FAILURE(tapKey(QString::fromLatin1(key)));
    }
    EXPECT_EQ(phone->text(), "1389");
    // The pad's three columns span the keyboard's width, with the same margin at both ends.
    EXPECT_NEAR(keyNamed("3")->frame().right() + keyNamed("1")->frame().left(), 375, 1);
}

TEST_F(TextInputTest, SecureEntryShowsDotsInPlaceOfTheText) {
    auto field = addField(QRectF(20, 100, 200, 30));
    field->setPlaceholder("密码");
    EXPECT_EQ(field->displayedText(), "密码");
    field->setSecureTextEntry(true);
    field->becomeFirstResponder();
    Keyboard::shared().typeText("pa55");
    EXPECT_EQ(field->text(), "pa55");
    // One bullet for each character typed. Only what is displayed changes; text() still gives the
    // real characters.
    EXPECT_EQ(field->displayedText(), QString(4, QChar(0x2022)));
    EXPECT_FALSE(field->renderImage(1).isNull());
}

// The clear button shows only while a field with text is edited, and a tap on it empties the
// field (through the delegate, like typing) and keeps it edited; a tap there on a field without
// the button, or before editing began, is a plain tap.
TEST_F(TextInputTest, TheClearButtonEmptiesTheFieldWhileItIsEdited) {
    auto field = addField(QRectF(20, 100, 200, 30));
    auto plain = addField(QRectF(20, 200, 200, 30));
    // In screen coordinates, x = 208 and y = 115. Within the field that is 188 and 15, inside the
    // button, which covers 176 to 195 across.
    const QPointF rightEnd(20 + 200 - 12, 115);
    field->setClearButtonMode(TextField::ClearButtonMode::WhileEditing);
    const auto delegate = std::make_shared<LimitingDelegate>(20);
    field->setDelegate(delegate);
    int changes = 0;
    field->addTarget([&](Control&) { ++changes; }, Control::EditingChanged);
    field->setText("13800000001");
    EXPECT_FALSE(field->isClearButtonShown());
    // The rectangle can be asked for while the button is hidden. It ends 5 points from the field's
    // right edge and is centred in the 30 points of height.
    EXPECT_EQ(field->clearButtonRect(), QRectF(200 - 5 - 19, 15 - 9.5, 19, 19));

    EventGenerator::tap(rightEnd);  // the first tap begins editing only
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(field->text(), "13800000001");
    EXPECT_TRUE(field->isClearButtonShown());
    // Drawn now because the next tap removes both text and button; the pixel checks below need a
    // picture from before it.
    const QImage withButton = field->renderImage(1);

    EventGenerator::tap(rightEnd);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(changes, 1);
    // Clearing asks the delegate once, for all 11 characters, and therefore counts as one change.
    EXPECT_EQ(delegate->asked.value(delegate->asked.size() - 1), "0,11:");
    EXPECT_FALSE(field->isClearButtonShown());
    // The grey disc of the button is drawn while it shows, and gone with the text.
    const QPoint onTheDisc(200 - 5 - 19 + 3, 15);
    EXPECT_EQ(withButton.pixelColor(onTheDisc), QColor(178, 178, 184));
    EXPECT_NE(field->renderImage(1).pixelColor(onTheDisc), QColor(178, 178, 184));

    // A tap in the middle of the text leaves it.
    Keyboard::shared().typeText("abc");
    EventGenerator::tap(*field);
    EXPECT_EQ(field->text(), "abc");

    plain->setText("kept");
    // The first tap only begins editing. The second lands on the same spot in a field already
    // being edited, where a clear button would have emptied it.
    EventGenerator::tap(QPointF(rightEnd.x(), 215));
    EventGenerator::tap(QPointF(rightEnd.x(), 215));
    EXPECT_TRUE(plain->isEditing());
    EXPECT_EQ(plain->text(), "kept");
    EXPECT_FALSE(plain->isClearButtonShown());
}

TEST_F(TextInputTest, ResigningHidesTheKeyboard) {
    auto field = addField(QRectF(20, 100, 200, 30));
    auto delegate = std::make_shared<LimitingDelegate>(10);
    field->setDelegate(delegate);
    field->becomeFirstResponder();
    // Lets the did-show notification arrive before the list is cleared, so that it does not turn
    // up among those for hiding.
    advance(0.3);
    notes_.clear();
    field->resignFirstResponder();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(delegate->asked.join(' '), "begin end");
    EXPECT_EQ(notes_.join(' '), "will-change will-hide");
    EXPECT_EQ(lastInfo_.value("frameEnd").toRectF(), QRectF(0, 667, 375, 216));
    // The keyboard counts as gone as soon as hiding begins, while its window is hidden only after
    // the animation, as checked below.
    EXPECT_FALSE(Keyboard::shared().isVisible());
    advance(0.25);
    EXPECT_EQ(notes_.last(), "did-hide");
    EXPECT_TRUE(Keyboard::shared().window()->isHidden());
    EXPECT_FALSE(Keyboard::shared().typeText("x"));
}

TEST_F(TextInputTest, MovingToAnotherFieldKeepsTheKeyboardUp) {
    auto first = addField(QRectF(20, 100, 200, 30));
    auto second = addField(QRectF(20, 150, 200, 30));
    EventGenerator::tap(*first);
    advance(0.3);
    notes_.clear();
    EventGenerator::tap(*second);
    EXPECT_TRUE(second->isFirstResponder());
    EXPECT_FALSE(first->isEditing());
    // Focus passes straight from one field to the other. The keyboard keeps its height and so has
    // nothing to announce.
    EXPECT_TRUE(notes_.isEmpty());
    EXPECT_TRUE(Keyboard::shared().isVisible());

    // A field with its own input view changes the keyboard's height to that view's.
    auto picker = make<View>(QRectF(0, 0, 375, 260));
    // Set while the other field is being edited, so it takes effect with the tap that follows.
    first->setInputView(picker);
    EventGenerator::tap(*first);
    EXPECT_EQ(notes_.join(' '), "will-change will-show");
    // The input view's own height, 260, takes the place of 216, so the top edge moves up to 407.
    EXPECT_EQ(lastInfo_.value("frameEnd").toRectF(), QRectF(0, 667 - 260, 375, 260));
    EXPECT_EQ(picker->superview(), Keyboard::shared().view().get());
}

TEST_F(TextInputTest, LeavingTheWindowWhileEditingHidesTheKeyboard) {
    auto container = make<View>(QRectF(0, 0, 375, 300));
    window_->addSubview(container);
    auto field = make<TextField>(QRectF(20, 100, 200, 30));
    container->addSubview(field);
    field->becomeFirstResponder();
    // It is the parent that leaves the window, not the field itself, so the focus must be given up
    // for everything below the removed view. The local pointer keeps the field alive for the
    // checks.
    container->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window_->firstResponder(), nullptr);
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextInputTest, TextViewTakesTypingAndLineFeedsAfterATap) {
    struct Delegate : TextViewDelegate {
        void didChange(TextView&) override { ++changes; }
        int changes = 0;
    };
    auto delegate = std::make_shared<Delegate>();
    auto view = make<TextView>(QRectF(20, 100, 300, 100));
    view->setDelegate(delegate);
    window_->addSubview(view);
    EventGenerator::tap(*view);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    Keyboard::shared().typeText("甲\n乙");
    EXPECT_EQ(view->text(), "甲\n乙");
    // Each of the three characters counts as a change of its own, the line feed included, which a
    // text view takes as text.
    EXPECT_EQ(delegate->changes, 3);
    EXPECT_EQ(view->displayedText(), "甲\n乙");
}

}  // namespace
