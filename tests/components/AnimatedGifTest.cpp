#include "tests/support/UITest.h"

#include "components/AnimatedGif.h"
#include "platform/ui/ImageView.h"

#include <QFile>
#include <QThreadPool>

#include <memory>

namespace {

const QString kRunning = QStringLiteral(ZOVELLE_SOURCE_DIR "/resources/images/rungif.gif");
const QString kAudio = QStringLiteral(ZOVELLE_SOURCE_DIR "/resources/images/audioGif.gif");

std::size_t frameCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    double seconds = 0;
    return components::gifFrames(file.readAll(), seconds).size();
}

class AnimatedGifTest : public testing_support::UITest {
  protected:
    // Waits until the decoding workers have handed back whatever they had (or a bound passes).
    void drain() {
        (void)waitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
        advance(0.1);
    }
};

TEST_F(AnimatedGifTest, FramesOnTheirWayAreDroppedOnceTheViewWantsAnotherGifOrNone) {
    ASSERT_GE(frameCount(kRunning), 2u);
    ASSERT_GE(frameCount(kAudio), 2u);
    ASSERT_NE(frameCount(kRunning), frameCount(kAudio));

    // The view's GIF animates once its frames are ready.
    auto view = ui::make<ui::ImageView>(QRectF(0, 0, 40, 40));
    components::playGifFile(view, kRunning);
    ASSERT_TRUE(waitFor([&] { return view->isAnimating(); }));
    EXPECT_EQ(view->animationImages().size(), frameCount(kRunning));

    // A reused view is stopped before its frames came: they never show.
    auto reused = ui::make<ui::ImageView>(QRectF(0, 0, 40, 40));
    components::playGifFile(reused, kRunning);
    components::stopGif(*reused);
    drain();
    EXPECT_FALSE(reused->isAnimating());

    // Given another GIF meanwhile, the view shows the newer one, whichever is decoded first.
    auto changed = ui::make<ui::ImageView>(QRectF(0, 0, 40, 40));
    components::playGifFile(changed, kRunning);
    components::playGifFile(changed, kAudio);
    ASSERT_TRUE(waitFor([&] { return changed->isAnimating(); }));
    drain();
    EXPECT_EQ(changed->animationImages().size(), frameCount(kAudio));
}

}  // namespace
