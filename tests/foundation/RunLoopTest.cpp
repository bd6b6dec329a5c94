/*
 * Checks the run loop, its timers and the notification centre, for the most part on a clock that
 * the tests move by hand. Work is scheduled on the shared main loop, advance() carries the clock
 * forward, and the expectations read what has run and how long it is until the next task. One test
 * changes to the real clock and waits instead. The observer tests tie each callback to a
 * shared_ptr, whose release takes the observer away.
 */
#include "tests/support/PlatformTest.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <QStringList>

using namespace foundation;

namespace {

class RunLoopTest : public testing_support::PlatformTest {};

TEST_F(RunLoopTest, AdvanceRunsDueTasksInOrderWithTheClockAtTheirDueTime) {
    RunLoop& loop = RunLoop::main();
    const double start = loop.now();
    QStringList order;
    // b and c share a due time and a is scheduled between them, so the expected order covers both
    // sorting by due time and first-come order on a tie.
    loop.schedule(2.0, [&] { order << QStringLiteral("b@%1").arg(loop.now() - start); });
    loop.schedule(1.0, [&] { order << QStringLiteral("a@%1").arg(loop.now() - start); });
    loop.schedule(2.0, [&] { order << QStringLiteral("c@%1").arg(loop.now() - start); });
    const auto late = loop.schedule(5.0, [&] { order << QStringLiteral("late"); });

    advance(1.5);
    EXPECT_EQ(order.join(' '), "a@1");
    advance(1.0);
    EXPECT_EQ(order.join(' '), "a@1 b@2 c@2");
    EXPECT_DOUBLE_EQ(loop.now() - start, 2.5);
    ASSERT_TRUE(loop.nextDueIn().has_value());
    // The result is a delay from now, not a time: late is due at 5.0 and the clock stands at 2.5.
    EXPECT_DOUBLE_EQ(*loop.nextDueIn(), 2.5);
    loop.cancel(late);
    advance(10);
    EXPECT_EQ(order.join(' '), "a@1 b@2 c@2");
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerIntervalAndStopsWithItsOwner) {
    int fired = 0;
    auto timer = Timer::scheduled(1.0, true, [&] { ++fired; });
    advance(0.5);
    EXPECT_EQ(fired, 0);
    // The clock goes from 0.5 to 60.5 and passes the fire times 1 to 60, so one long step must
    // fire each of them instead of merging them.
    advance(60.0);
    EXPECT_EQ(fired, 60);
    timer.reset();
    advance(10.0);
    EXPECT_EQ(fired, 60);
}

TEST_F(RunLoopTest, NextDuePassesOverRepeatingTimersSlowerThanTheGivenPeriod) {
    RunLoop& loop = RunLoop::main();
    // Two slow loops out of step: one of them is always due within 0.1 s.
    Timer slowA;
    Timer slowB;
    slowA.start(0.2, true, [] {});
    // At 0.15 slowA is due at 0.2 and slowB will first be due at 0.35, which leaves 0.05 s to the
    // next task.
    advance(0.15);
    slowB.start(0.2, true, [] {});
    ASSERT_TRUE(loop.nextDueIn().has_value());
    EXPECT_NEAR(*loop.nextDueIn(), 0.05, 1e-6);
    EXPECT_FALSE(loop.nextDueIn(0.1).has_value());
    advance(0.25);  // the loops' later steps are passed over too
    EXPECT_FALSE(loop.nextDueIn(0.1).has_value());

    // A one-shot task and a fast repeating timer still count.
    loop.schedule(0.5, [] {});
    ASSERT_TRUE(loop.nextDueIn(0.1).has_value());
    EXPECT_NEAR(*loop.nextDueIn(0.1), 0.5, 1e-6);
    Timer fast;
    fast.start(1.0 / 30, true, [] {});
    ASSERT_TRUE(loop.nextDueIn(0.1).has_value());
    EXPECT_NEAR(*loop.nextDueIn(0.1), 1.0 / 30, 1e-6);
    fast.stop();
    slowA.stop();
    slowB.stop();
    EXPECT_NEAR(*loop.nextDueIn(0.1), 0.5, 1e-6);
}

TEST_F(RunLoopTest, TimerMayStopOrRestartItselfFromItsCallback) {
    Timer timer;
    int fired = 0;
    timer.start(1.0, true, [&] {
        if (++fired == 3) timer.stop();
    });
    advance(10.0);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer.isActive());

    int once = 0;
    timer.start(3.0, false, [&] { ++once; });
    advance(2.0);
    // The restart at 2.0 moves the fire time from 3.0 to 5.0, so nothing has fired at 4.0.
    timer.start(3.0, false, [&] { ++once; });  // restarting moves the fire time
    advance(2.0);
    EXPECT_EQ(once, 0);
    advance(1.0);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(timer.isActive());
}

TEST_F(RunLoopTest, RealClockRunsScheduledTasks) {
    RunLoop::main().useRealClock();
    bool ran = false;
    RunLoop::main().schedule(0.02, [&] { ran = true; });
    EXPECT_TRUE(waitFor([&] { return ran; }));
}

TEST_F(RunLoopTest, ObserversGoAwayWithTheirOwner) {
    auto& center = NotificationCenter::defaultCenter();
    // The int's value is of no use; the pointer only gives the observers an owner whose lifetime
    // can be ended.
    auto page = std::make_shared<int>(0);
    int sender = 0;
    QStringList heard;
    center.addObserver(page, "IsGesture",
                       [&](const Notification& n) { heard << n.object.toString(); });
    center.addObserver(
        page, "Filtered", [&](const Notification&) { heard << "filtered"; }, &sender);

    center.post("IsGesture", QStringLiteral("0"));
    center.post("Other", QStringLiteral("x"));
    center.post("Filtered", {}, {}, nullptr);  // not from the named sender
    center.post("Filtered", {}, {}, &sender);
    EXPECT_EQ(heard.join(','), "0,filtered");

    page.reset();
    center.post("IsGesture", QStringLiteral("1"));
    EXPECT_EQ(heard.join(','), "0,filtered");
    EXPECT_EQ(center.observerCount("IsGesture"), 0);
}

TEST_F(RunLoopTest, ObserverRemovedDuringAPostIsNotCalled) {
    auto& center = NotificationCenter::defaultCenter();
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    int secondCalls = 0;
    // Both observers are registered when the post begins, so it has to notice an owner that goes
    // away halfway through.
    center.addObserver(first, "Close", [&](const Notification&) { second.reset(); });
    center.addObserver(second, "Close", [&](const Notification&) { ++secondCalls; });
    center.post("Close");
    EXPECT_EQ(secondCalls, 0);
    center.removeObserver(first.get());
}

}  // namespace
