// The main thread while the tip-off form takes and sends camera-sized photos, run by hand:
//   build/tests/test_participation --gtest_also_run_disabled_tests
//   --gtest_filter='*TipOffUploadBench*'
// Three 4000 x 3000 photos are added, then sent against a scripted server, five rounds. Printed
// per round: the longest a photo's adding kept the main thread, and the longest the main thread
// was kept from its events between the tap on "提交" and the answer (goal: under 50 ms each). On
// a busy machine a gap between two ticks also holds the time the thread waited for a processor,
// ready to run: that is not the page's doing and is taken off.

#include "tests/support/ScriptedPageTest.h"
#include "tests/support/ScriptedServer.h"

#include "common/NotificationNames.h"
#include "participation/AlertView.h"
#include "participation/BreakNewsViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace foundation;
using participation::BreakNewsViewController;

namespace {

// Nanoseconds the calling thread has waited for a processor while ready to run (the kernel's
// run-queue wait; 0 where the kernel does not tell).
qint64 runQueueWaitNs() {
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

class TipOffUploadBench : public testing_support::ScriptedPageTest {
  protected:
    void SetUp() override {
        ScriptedPageTest::SetUp();
        UserDefaults::standard().setObject(Dict{{"id", "1"}, {"hash", "h1"}}, "UserInfo");
        UserDefaults::standard().setObject(QString(), participation::kAlertStatusKey);
        alerts_ = NotificationCenter::defaultCenter().observe(
            common::notifications::kShowBreakNewsAlert, [this](const Notification&) { ++shown_; });
        server_.answer("/v2/clue", {200, R"({"status":1,"hash":"h1","data":"爆料成功"})"});
    }
    void TearDown() override {
        closeAlerts();
        ScriptedPageTest::TearDown();
    }

    int shown_ = 0;
    Subscription alerts_;
};

TEST_F(TipOffUploadBench, DISABLED_CameraPhotosAddedAndSent) {
    constexpr int kRounds = 5;
    std::vector<double> adds;
    std::vector<double> blocks;
    for (int round = 0; round < kRounds; ++round) {
        auto form = std::make_shared<BreakNewsViewController>();
        show(form);
        double slowestAdd = 0;
        for (const QColor& colour :
             {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200)}) {
            QImage photo(4000, 3000, QImage::Format_RGB32);
            photo.fill(colour);
            const qint64 waitedBefore = runQueueWaitNs();
            QElapsedTimer timer;
            timer.start();
            form->addPhoto(photo);
            slowestAdd = std::max(slowestAdd,
                                  (timer.nsecsElapsed() - (runQueueWaitNs() - waitedBefore)) / 1e6);
        }
        advance(1);
        form->name()->setText("王先生");
        form->phone()->setText("13800000001");
        form->loctionName()->setText("济南");
        form->contentText()->setText("路口信号灯故障");

        QElapsedTimer clock;
        double longest = 0;
        qint64 last = 0;
        qint64 lastWaited = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 waited = runQueueWaitNs();
            longest = std::max(longest, ((now - last) - (waited - lastWaited)) / 1e6);
            last = now;
            lastWaited = waited;
        });
        clock.start();
        probe.start();
        const qint64 waitedBefore = runQueueWaitNs();
        QElapsedTimer tap;
        tap.start();
        const int before = shown_;
        form->publish();
        const double publishMs = (tap.nsecsElapsed() - (runQueueWaitNs() - waitedBefore)) / 1e6;
        last = clock.nsecsElapsed();
        lastWaited = runQueueWaitNs();
        ASSERT_TRUE(waitFor([&] { return shown_ > before; }, 30));
        probe.stop();
        closeAlerts();
        adds.push_back(slowestAdd);
        blocks.push_back(std::max(longest, publishMs));
        std::printf(
            "round %d: adding a photo %.1f ms at most; longest main-thread block from the "
            "tap to the answer %.1f ms\n",
            round + 1, adds.back(), blocks.back());
    }
    std::sort(adds.begin(), adds.end());
    std::sort(blocks.begin(), blocks.end());
    std::printf(
        "[ tip-off upload, %d rounds: photo add median %.1f ms, worst %.1f ms; main-thread "
        "block median %.1f ms, worst %.1f ms (goal under 50 ms) ]\n",
        kRounds, adds[kRounds / 2], adds.back(), blocks[kRounds / 2], blocks.back());
    EXPECT_LT(adds.back(), 50.0);
    EXPECT_LT(blocks.back(), 50.0);
}

}  // namespace
