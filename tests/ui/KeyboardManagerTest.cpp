// Keyboard avoidance: a covered input lifted just clear of the keyboard with the keyboard's
// timing and put back, inputs in view left alone, the switches, and the toolbar's "完成".

#include "tests/support/UITest.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

using namespace ui;
using testing_support::EventGenerator;

namespace {

class KeyboardManagerTest : public testing_support::UITest {
  protected:
    void SetUp() override {
        UITest::SetUp();
        // The application makes the manager at launch; each test starts with it in place.
        (void)manager();
        page_ = std::make_shared<ViewController>();
        show(page_);
    }

    void TearDown() override {
        if (Responder* r = window_->firstResponder()) r->resignFirstResponder();
        advance(1);
        manager().setEnabled(true);
        manager().setEnableAutoToolbar(true);
        UITest::TearDown();
    }

    static KeyboardManager& manager() { return KeyboardManager::shared(); }

    // A text field in the page.
    std::shared_ptr<TextField> addField(const QRectF& frame) {
        auto field = make<TextField>(frame);
        page_->view()->addSubview(field);
        return field;
    }

    [[nodiscard]] double pageTop() const { return page_->view()->frame().top(); }
    [[nodiscard]] bool toolbarShown() const {
        return manager().toolbar()->superview() == Keyboard::shared().view().get();
    }

    std::shared_ptr<ViewController> page_;
};

TEST_F(KeyboardManagerTest, ACoveredInputIsLiftedJustClearOfTheKeyboardAndPutBack) {
    // The keyboard's top is at 667 - 216 = 451; with the toolbar the covered part starts at 407.
    struct Case {
        const char* name;
        QRectF frame;
        bool toolbar;
        double accessoryHeight;  // the input's own bar over the keys, 0 for none
        bool textView;
        double lift;
    };
    const Case cases[] = {
        {"near the bottom", {20, 600, 200, 30}, true, 0, false, 630 + 10 - 407},
        {"near the bottom, no toolbar", {20, 600, 200, 30}, false, 0, false, 630 + 10 - 451},
        {"a text view under the toolbar only", {20, 380, 300, 40}, true, 0, true, 420 + 10 - 407},
        {"own accessory view, no toolbar", {20, 600, 200, 30}, true, 40, false, 630 + 10 - 411},
        {"just clear already", {20, 367, 200, 30}, true, 0, false, 0},
        {"in view", {20, 100, 200, 30}, true, 0, false, 0},
        {"taller than the room left: its top stays in the window",
         {20, 150, 300, 500},
         true,
         0,
         true,
         150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager().setEnableAutoToolbar(c.toolbar);
        std::shared_ptr<View> input;
        if (c.textView) {
            input = make<TextView>(c.frame);
            page_->view()->addSubview(input);
        } else {
            auto field = addField(c.frame);
            if (c.accessoryHeight > 0)
                field->setInputAccessoryView(make<View>(QRectF(0, 0, 375, c.accessoryHeight)));
            input = field;
        }
        ASSERT_TRUE(input->becomeFirstResponder());
        EXPECT_EQ(manager().liftedBy(), c.lift);
        EXPECT_EQ(pageTop(), -c.lift);  // the model at once ...
        EXPECT_EQ(toolbarShown(), c.toolbar && c.accessoryHeight == 0);
        if (c.lift > 0) {
            advance(Keyboard::kAnimationDuration / 2);  // ... drawn moving with the keyboard
            const double drawnTop = Animation::presented(*page_->view()).center.y() - 667 / 2.0;
            EXPECT_LT(drawnTop, 0);
            EXPECT_GT(drawnTop, -c.lift);
        }
        advance(Keyboard::kAnimationDuration);
        const double barTop = Keyboard::shared().frame().top() -
                              (toolbarShown() ? KeyboardManager::kToolbarHeight : 0);
        const QRectF onScreen = input->convertRectTo(input->bounds(), nullptr);
        if (c.lift == 0) {
            EXPECT_LE(onScreen.bottom() + KeyboardManager::kKeyboardDistance, barTop);
        } else if (onScreen.height() < barTop) {
            EXPECT_EQ(onScreen.bottom() + KeyboardManager::kKeyboardDistance, barTop);
        } else {
            EXPECT_EQ(onScreen.top(), 0);
        }

        input->resignFirstResponder();
        EXPECT_EQ(manager().liftedBy(), 0);
        advance(Keyboard::kAnimationDuration);
        EXPECT_EQ(page_->view()->frame(), window_->bounds());
        input->removeFromSuperview();
    }
}

TEST_F(KeyboardManagerTest, TheLiftFollowsTheInputThatTakesTheKeyboardOver) {
    const auto low = addField({20, 600, 200, 30});
    const auto high = addField({20, 300, 200, 30});
    ASSERT_TRUE(low->becomeFirstResponder());
    advance(0.3);
    EXPECT_EQ(pageTop(), -(630 + 10 - 407));
    ASSERT_TRUE(high->becomeFirstResponder());  // the keyboard stays up
    advance(0.3);
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_EQ(pageTop(), 0);
    ASSERT_TRUE(low->becomeFirstResponder());
    advance(0.3);
    EXPECT_EQ(pageTop(), -(630 + 10 - 407));
}

// A form's button under its input (the input's companion) clears the keyboard with it where both
// fit between the window's top and the keyboard; otherwise the input alone is lifted as far as
// it needs, and the button waits wholly under the keys instead of showing half.
TEST_F(KeyboardManagerTest, TheInputsButtonClearsTheKeyboardOnlyWhereBothFit) {
    // With the toolbar the covered part starts at 667 - 216 - 44 = 407.
    struct Case {
        const char* name;
        QRectF input;
        QRectF button;
        double lift;
    };
    const Case cases[] = {
        {"both fit", {20, 300, 300, 90}, {20, 420, 300, 45}, 465 + 10 - 407},
        {"too far apart, the input in sight: nothing moves",
         {20, 150, 300, 90},
         {20, 560, 300, 45},
         0},
        {"too far apart, the input covered: it alone is lifted",
         {20, 100, 300, 320},
         {20, 560, 300, 45},
         420 + 10 - 407},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = make<TextView>(c.input);
        auto button = make<View>(c.button);
        page_->view()->addSubview(input);
        page_->view()->addSubview(button);
        input->setKeyboardCompanionView(button);
        ASSERT_TRUE(input->becomeFirstResponder());
        advance(Keyboard::kAnimationDuration);
        EXPECT_EQ(manager().liftedBy(), c.lift);
        const double covered = Keyboard::shared().frame().top() - KeyboardManager::kToolbarHeight;
        EXPECT_EQ(covered, 407);
        const QRectF shownButton = button->convertRectTo(button->bounds(), nullptr);
        EXPECT_TRUE(shownButton.bottom() + KeyboardManager::kKeyboardDistance <= covered ||
                    shownButton.top() >= covered)
            << "the button from " << shownButton.top() << " to " << shownButton.bottom();
        EXPECT_LE(input->convertRectTo(input->bounds(), nullptr).bottom() +
                      KeyboardManager::kKeyboardDistance,
                  covered);
        input->resignFirstResponder();
        advance(Keyboard::kAnimationDuration);
        input->removeFromSuperview();
        button->removeFromSuperview();
    }
}

TEST_F(KeyboardManagerTest, UnderANavigationBarOnlyThePageMovesAndTheBarStays) {
    auto page = std::make_shared<ViewController>();
    auto stack = std::make_shared<NavigationController>(page);
    show(stack);
    const QRectF barFrame = stack->navigationBar().frame();
    struct Case {
        const char* name;
        QRectF frame;
        double lift;
    };
    const Case cases[] = {
        {"near the bottom", {20, 600, 200, 30}, 630 + 10 - 407},
        // Taller than the room left: its top stops at the bar's bottom, not the window's top.
        {"tall", {20, 150, 300, 500}, 150 - NavigationBar::kHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = make<TextView>(c.frame);
        page->view()->addSubview(input);
        ASSERT_TRUE(input->becomeFirstResponder());
        advance(Keyboard::kAnimationDuration);
        EXPECT_EQ(manager().liftedBy(), c.lift);
        EXPECT_EQ(page->view()->frame().top(), -c.lift);
        EXPECT_EQ(stack->view()->frame(), window_->bounds());
        EXPECT_EQ(stack->navigationBar().frame(), barFrame);
        input->resignFirstResponder();
        advance(Keyboard::kAnimationDuration);
        EXPECT_EQ(page->view()->frame(), window_->bounds());
        input->removeFromSuperview();
    }
}

TEST_F(KeyboardManagerTest, SwitchedOffItMovesNothingAndShowsNoToolbar) {
    const auto field = addField({20, 600, 200, 30});
    // Switching off while lifted puts the content back and takes the toolbar away.
    ASSERT_TRUE(field->becomeFirstResponder());
    advance(0.3);
    ASSERT_LT(pageTop(), 0);
    manager().setEnabled(false);
    manager().setEnableAutoToolbar(false);
    EXPECT_EQ(pageTop(), 0);
    EXPECT_FALSE(toolbarShown());
    advance(0.3);
    field->resignFirstResponder();
    advance(0.3);

    ASSERT_TRUE(field->becomeFirstResponder());
    advance(0.3);
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_EQ(page_->view()->frame(), window_->bounds());
    EXPECT_FALSE(toolbarShown());
    EXPECT_EQ(manager().liftedBy(), 0);
}

TEST_F(KeyboardManagerTest, TheToolbarsDoneButtonEndsTheEditing) {
    const auto field = addField({20, 600, 200, 30});
    ASSERT_TRUE(field->becomeFirstResponder());
    advance(0.3);
    ASSERT_TRUE(toolbarShown());
    const double barTop = Keyboard::shared().frame().top() - KeyboardManager::kToolbarHeight;
    // A tap on the bar away from its button changes nothing.
    EventGenerator::tap(QPointF(100, barTop + 22));
    EXPECT_TRUE(field->isFirstResponder());
    advance(1);
    EventGenerator::tap(QPointF(375 - 30, barTop + 22));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
    advance(0.3);
    EXPECT_EQ(page_->view()->frame(), window_->bounds());
}

TEST_F(KeyboardManagerTest, APageThatGoesWhileAnotherWindowIsKeyIsNeverTouchedAgain) {
    // The lifted page goes while an alert's window is key (a notification came in the
    // background); when the page's window is key again and the keyboard moves, the manager and
    // the window know nothing of the page's views.
    auto field = addField({20, 600, 200, 30});
    ASSERT_TRUE(field->becomeFirstResponder());
    advance(0.3);
    ASSERT_GT(manager().liftedBy(), 0);
    std::weak_ptr<View> gone = page_->view();

    auto alertWindow = std::make_shared<Window>();
    alertWindow->setWindowLevel(kWindowLevelAlert);
    alertWindow->makeKeyAndVisible();
    window_->setRootViewController(std::make_shared<ViewController>());
    page_.reset();
    field.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(window_->firstResponder(), nullptr);

    alertWindow.reset();
    window_->makeKeyAndVisible();
    // The keyboard moves (a change of input language, a rotation): the manager adjusts.
    const QRectF keys(0, 667 - 216, 375, 216);
    foundation::NotificationCenter::defaultCenter().post(
        kKeyboardWillShowNotification, {},
        {{QStringLiteral("frameEnd"), QVariant(keys)},
         {QStringLiteral("duration"), Keyboard::kAnimationDuration}});
    advance(0.3);
    EXPECT_EQ(manager().liftedBy(), 0);
    EXPECT_EQ(Keyboard::currentInput(), nullptr);
}

// An alert's text field on a small screen: the manager moves no page for it (the toolbar still
// rides on the keys when it is on), the alert stands in the middle of what the keyboard leaves
// and moves back to the middle of the screen when the keyboard goes, and the keys, over the
// alert's dimmed backdrop, type into its field.
class AlertKeyboardTest : public KeyboardManagerTest {
  protected:
    QSizeF screenSize() const override { return {320, 480}; }
};

TEST_F(AlertKeyboardTest, AnAlertsFieldStandsAboveTheKeysWhichTypeIntoIt) {
    for (const bool managed : {true, false}) {
        SCOPED_TRACE(managed ? "manager on" : "manager off");
        manager().setEnabled(managed);
        auto alert = std::make_shared<AlertView>(
            QStringLiteral("举报"), QString(), std::weak_ptr<AlertViewDelegate>(),
            QStringLiteral("取消"), std::vector<QString>{QStringLiteral("确定")});
        auto field = make<TextField>(QRectF(0, 0, 240, 30));
        alert->setAccessoryView(field);
        alert->show();
        advance(0.3);
        View& box = *field->superview();
        // Where a frame draws it: laid out first.
        const auto onScreen = [](const View& view) {
            view.window()->layoutIfNeeded();
            return view.convertRectTo(view.bounds(), nullptr);
        };
        const QRectF centred = onScreen(box);
        EXPECT_EQ(centred.center().y(), 240);

        EventGenerator::tap(onScreen(*field).center());
        ASSERT_TRUE(field->isFirstResponder());
        advance(Keyboard::kAnimationDuration);
        const double covered = Keyboard::coveredTop();
        EXPECT_EQ(covered,
                  480 - Keyboard::kHeight - (managed ? KeyboardManager::kToolbarHeight : 0));
        EXPECT_EQ(toolbarShown(), managed);
        EXPECT_EQ(manager().liftedBy(), 0);
        EXPECT_EQ(alert->frame(), window_->bounds());
        EXPECT_GE(onScreen(box).top(), 0);
        EXPECT_LE(onScreen(box).bottom(), covered);
        EXPECT_EQ(onScreen(box).center().y(), covered / 2);

        View* q = nullptr;
        for (const auto& key : Keyboard::shared().view()->subviews()) {
            if (key->accessibilityIdentifier() == QStringLiteral("key-q")) q = key.get();
        }
        ASSERT_NE(q, nullptr);
        EventGenerator::tap(onScreen(*q).center());
        EXPECT_EQ(field->text(), QStringLiteral("q"));

        field->resignFirstResponder();
        advance(Keyboard::kAnimationDuration);
        EXPECT_EQ(onScreen(box), centred);
        alert->dismissWithClickedButtonIndex(0, false);
        advance(0.3);
    }
}

}  // namespace
