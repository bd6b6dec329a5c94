// Frames redrawn in part must show exactly what a whole redraw of the same views shows: each
// scenario changes a screen frame by frame, and every frame the kept screen is compared pixel for
// pixel with the screen drawn whole.

#include "tests/support/UITest.h"

#include "platform/av/MoviePlayerView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshGifHeader.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <QPainter>
#include <QThreadPool>

#include <functional>
#include <numbers>

namespace {

using namespace ui;
using testing_support::UITest;

QImage picture(QSize size, QColor from, QColor to) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::black);
    painter.drawEllipse(image.rect().adjusted(2, 2, -2, -2));
    return image;
}

// A screen with something of every kind: a list in a scroll view, text, pictures, a turned
// card with a child, a video, and a half-transparent bar over part of it.
struct Scene {
    std::shared_ptr<View> root;
    std::shared_ptr<Label> title;
    std::shared_ptr<View> box;
    std::shared_ptr<ScrollView> list;
    std::vector<std::shared_ptr<Label>> rows;
    std::shared_ptr<View> card;
    std::shared_ptr<View> cardChild;
    std::shared_ptr<ImageView> image;
    std::shared_ptr<av::MoviePlayerView> video;
    std::shared_ptr<View> overlay;
    std::shared_ptr<Label> underOverlay;

    explicit Scene(View& parent) {
        root = make<View>(parent.bounds());
        root->setBackgroundColor(Qt::white);
        parent.addSubview(root);

        title = make<Label>(QRectF(16, 24, 200, 22));
        title->setText(QStringLiteral("看电视 Channel 1"));
        root->addSubview(title);

        box = make<View>(QRectF(230, 20, 60, 40));
        box->setBackgroundColor(QColor(255, 120, 0));
        box->layer().cornerRadius = 8;
        box->layer().borderWidth = 1.5;
        box->layer().borderColor = Qt::darkGray;
        root->addSubview(box);

        list = make<ScrollView>(QRectF(0, 70, 375, 220));
        list->setBackgroundColor(QColor(240, 240, 240));
        list->setContentSize(QSizeF(375, 40 * 20));
        for (int i = 0; i < 20; ++i) {
            auto row = make<Label>(QRectF(12, 40.0 * i + 4, 351, 32));
            row->setText(QStringLiteral("第%1行 row %1").arg(i));
            row->setBackgroundColor(i % 2 ? Qt::white : QColor(225, 235, 250));
            list->addSubview(row);
            rows.push_back(row);
        }
        root->addSubview(list);

        card = make<View>(QRectF(40, 320, 120, 80));
        card->setBackgroundColor(QColor(60, 160, 90));
        card->layer().shadowOpacity = 0.5;
        cardChild = make<View>(QRectF(20, 20, 40, 30));
        cardChild->setBackgroundColor(QColor(30, 30, 200));
        card->addSubview(cardChild);
        root->addSubview(card);

        image = make<ImageView>(QRectF(200, 320, 120, 90));
        image->setImage(picture(QSize(240, 180), Qt::yellow, Qt::magenta));
        root->addSubview(image);

        video = make<av::MoviePlayerView>();
        video->setFrame(QRectF(20, 440, 200, 112.5));
        video->setBackgroundColor(Qt::black);
        root->addSubview(video);

        underOverlay = make<Label>(QRectF(240, 470, 120, 30));
        underOverlay->setText(QStringLiteral("0:00"));
        root->addSubview(underOverlay);

        overlay = make<View>(QRectF(0, 460, 375, 60));
        overlay->setBackgroundColor(QColor(0, 0, 0, 110));
        root->addSubview(overlay);
    }
};

class PartialRedrawTest : public UITest {
  protected:
    // Runs `frames` frames, calling `step` before each, and compares every frame drawn in part
    // with the whole screen. Returns how many frames were drawn in part.
    int compareFrames(const char* name, int frames, const std::function<void(int)>& step) {
        const double scale = Screen::main().scale();
        const QSize pixels(qRound(Screen::main().width() * scale),
                           qRound(Screen::main().height() * scale));
        // Pictures are kept at their drawn size from their third drawing on: both ways of drawing
        // start from there.
        for (int i = 0; i < 3; ++i) (void)Compositor::renderScreen(scale);
        (void)buffer_.renderFrame(pixels, scale);
        int partial = 0;
        for (int frame = 0; frame < frames; ++frame) {
            step(frame);
            advance(1.0 / 60);
            (void)buffer_.renderFrame(pixels, scale);
            if (!buffer_.lastFrameWasWhole()) ++partial;
            const QImage whole = Compositor::renderScreen(scale);
            const QImage& kept = buffer_.image();
            EXPECT_EQ(kept.size(), whole.size());
            int differing = 0;
            QPoint first(-1, -1);
            for (int y = 0; y < whole.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(kept.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
                for (int x = 0; x < whole.width(); ++x) {
                    if (a[x] == b[x]) continue;
                    if (differing++ == 0) first = QPoint(x, y);
                }
            }
            EXPECT_EQ(differing, 0) << name << ", frame " << frame << ": first at (" << first.x()
                                    << ", " << first.y() << ")";
            if (differing != 0) {
                testing_support::keepScreenshot(kept, QStringLiteral("partial-%1-kept").arg(name));
                testing_support::keepScreenshot(whole,
                                                QStringLiteral("partial-%1-whole").arg(name));
                break;
            }
        }
        return partial;
    }

    ScreenBuffer buffer_;
};

TEST_F(PartialRedrawTest, EveryFrameDrawnInPartIsTheWholeScreen) {
    struct Case {
        const char* name;
        int frames;
        std::function<void(Scene&, int)> step;
        bool partial;  // at least some frames are drawn in part
    };
    const QImage videoFrame = picture(QSize(320, 180), Qt::cyan, Qt::darkBlue);
    const std::vector<Case> cases = {
        {"text", 6,
         [](Scene& s, int f) {
             s.title->setText(QStringLiteral("看电视 Channel %1%2").arg(f).arg(f % 2 ? "gy" : ""));
         },
         true},
        {"move", 8,
         [](Scene& s, int f) { s.box->setFrame(QRectF(230 - 13.5 * f, 20 + 7.25 * f, 60, 40)); },
         true},
        {"hide and show", 4, [](Scene& s, int f) { s.card->setHidden(f % 2 == 0); }, true},
        {"remove", 2,
         [](Scene& s, int f) {
             if (f == 0) s.image->removeFromSuperview();
             if (f == 1) s.cardChild->removeFromSuperview();
         },
         true},
        {"add below others", 2,
         [](Scene& s, int f) {
             if (f != 0) return;
             auto under = make<View>(QRectF(0, 450, 375, 90));
             under->setBackgroundColor(Qt::red);
             s.root->insertSubviewBelow(under, s.video.get());
         },
         true},
        {"alpha animation", 20,
         [](Scene& s, int f) {
             if (f == 0)
                 Animation::animate(0.25, 0, Animation::CurveLinear,
                                    [&] { s.card->setAlpha(0.2); });
         },
         true},
        {"scroll", 10, [](Scene& s, int f) { s.list->setContentOffset(QPointF(0, 17.5 * f)); },
         true},
        {"nested rotation", 12,
         [](Scene& s, int f) {
             s.card->setTransform(QTransform().rotate(7.5 * f));
             s.cardChild->setTransform(QTransform().rotate(-20.0 * f).scale(1 + 0.05 * f, 1));
         },
         true},
        {"video frames", 8,
         [&](Scene& s, int f) {
             QImage frame = videoFrame;
             frame.fill(QColor::fromHsv(f * 40, 200, 220));
             s.video->setFrameImage(f % 3 == 2 ? QImage() : frame);
         },
         true},
        {"under a see-through bar", 6,
         [](Scene& s, int f) {
             s.underOverlay->setText(QStringLiteral("0:%1").arg(f * 7, 2, 10, QChar('0')));
             s.underOverlay->setTextColor(f % 2 ? Qt::red : Qt::black);
         },
         true},
        {"opaque child under its parent's border", 4,
         [](Scene& s, int f) {
             if (f == 0) {
                 s.card->layer().borderWidth = 3;
                 s.card->layer().borderColor = Qt::red;
                 s.cardChild->setFrame(QRectF(0, 0, 50, 40));
             }
             s.cardChild->setBackgroundColor(QColor::fromHsv(f * 50, 255, 200));
         },
         true},
        {"picture and layer", 4,
         [](Scene& s, int f) {
             s.image->setContentMode(f % 2 ? ContentMode::ScaleAspectFill : ContentMode::Center);
             s.box->layer().cornerRadius = 4.0 * f;
             s.box->setBackgroundColor(QColor::fromHsv(f * 60, 255, 255));
         },
         true},
        {"cover over the screen", 4,
         [](Scene& s, int f) {
             static std::shared_ptr<View> cover;
             if (f == 0) {
                 cover = make<View>(s.root->bounds());
                 cover->setBackgroundColor(Qt::white);
                 s.root->addSubview(cover);
             }
             s.title->setText(QStringLiteral("看电视 Channel %1").arg(f));
             if (f == 2) cover->removeFromSuperview();
             if (f == 3) cover.reset();
         },
         true},
        {"refresh header whose text changes", 8,
         [](Scene& s, int f) {
             // Above a list that does not clip: in sight from the start. Its picture stands
             // beside the labels' text and moves with it.
             static std::shared_ptr<RefreshGifHeader> header;
             if (f == 0) {
                 header = make<RefreshGifHeader>();
                 QImage still(24, 24, QImage::Format_ARGB32_Premultiplied);
                 still.fill(QColor(20, 160, 60));
                 header->setImages({still}, RefreshState::Idle);
                 header->setImages({still}, RefreshState::Refreshing);
                 s.list->setRefreshHeader(header);
             }
             if (f == 1) s.list->setContentOffset(QPointF(0, -30));
             if (f == 3) header->beginRefreshing();
             if (f == 6) header->setLastUpdatedTimeLabelHidden(true);
             if (f == 7) {
                 s.list->setRefreshHeader(nullptr);
                 header.reset();
             }
         },
         true},
        {"order", 2,
         [](Scene& s, int f) {
             if (f == 0) s.root->bringSubviewToFront(s.box.get());
             if (f == 1) s.list->sendSubviewToBack(s.rows[1].get());
         },
         false},
    };
    for (const Case& c : cases) {
        Scene scene(*window_);
        const int partial =
            compareFrames(c.name, c.frames, [&](int frame) { c.step(scene, frame); });
        if (c.partial) {
            EXPECT_GT(partial, 0) << c.name << ": every frame drawn whole";
        }
        scene.root->removeFromSuperview();
        advance(1);
    }
}

TEST_F(PartialRedrawTest, PushAndPopTransitionsMatchTheWholeScreen) {
    auto first = std::make_shared<ViewController>();
    first->view()->setBackgroundColor(Qt::white);
    auto nav = std::make_shared<NavigationController>(first);
    show(nav);
    Scene scene(*first->view());
    auto second = std::make_shared<ViewController>();
    second->view()->setBackgroundColor(QColor(250, 240, 200));
    auto label = make<Label>(QRectF(20, 100, 300, 40));
    label->setText(QStringLiteral("第二页 second page"));
    second->view()->addSubview(label);

    // Frames drawn in part are what is compared: a transition drawn whole every frame proves
    // nothing.
    const int pushed = compareFrames("push", 40, [&](int frame) {
        if (frame == 0) nav->pushViewController(second, true);
        if (frame == 30) label->setText(QStringLiteral("第二页 changed"));
    });
    EXPECT_GT(pushed, 0) << "every frame of the push drawn whole";
    const int popped = compareFrames("pop", 40, [&](int frame) {
        if (frame == 0) nav->popViewControllerAnimated(true);
        if (frame == 30) scene.title->setText(QStringLiteral("back"));
    });
    EXPECT_GT(popped, 0) << "every frame of the pop drawn whole";
}

// Only what changed is drawn: a label's new text and a video's new frame redraw a small part.
TEST_F(PartialRedrawTest, SmallChangesRedrawSmallParts) {
    Scene scene(*window_);
    const double scale = Screen::main().scale();
    const QSize pixels(qRound(375 * scale), qRound(667 * scale));
    (void)buffer_.renderFrame(pixels, scale);
    EXPECT_TRUE(buffer_.lastFrameWasWhole());
    EXPECT_TRUE(buffer_.renderFrame(pixels, scale).isEmpty()) << "nothing changed";

    scene.title->setText(QStringLiteral("新的"));
    QRegion region = buffer_.renderFrame(pixels, scale);
    EXPECT_FALSE(buffer_.lastFrameWasWhole());
    EXPECT_TRUE(
        region.boundingRect().contains(QRect(16 * scale, 24 * scale, 200 * scale, 22 * scale)));
    EXPECT_LT(region.boundingRect().width() * region.boundingRect().height(),
              pixels.width() * pixels.height() / 20);

    scene.video->setFrameImage(picture(QSize(320, 180), Qt::red, Qt::blue));
    region = buffer_.renderFrame(pixels, scale);
    EXPECT_TRUE(
        region.boundingRect().contains(QRect(20 * scale, 440 * scale, 200 * scale, 112 * scale)));
    EXPECT_FALSE(region.intersects(QRect(0, 0, pixels.width(), 300 * scale)));

    // A change whose place is not known draws everything.
    Compositor::redrawEverything();
    (void)buffer_.renderFrame(pixels, scale);
    EXPECT_TRUE(buffer_.lastFrameWasWhole());
}

// The first frame drawn into an image made ahead on a worker shows the screen as one drawn into
// a new image; an image made ahead at another size is not drawn into.
TEST_F(PartialRedrawTest, TheFirstFrameInAnImageMadeAheadIsTheWholeScreen) {
    Scene scene(*window_);
    const double scale = Screen::main().scale();
    const QSize pixels(qRound(375 * scale), qRound(667 * scale));
    for (int i = 0; i < 3; ++i) (void)Compositor::renderScreen(scale);
    const QImage whole = Compositor::renderScreen(scale);
    for (const QSize ahead : {pixels, QSize(320, 480)}) {
        ScreenBuffer buffer;
        buffer.prepare(ahead);
        QThreadPool::globalInstance()->waitForDone();
        (void)buffer.renderFrame(pixels, scale);
        EXPECT_TRUE(buffer.lastFrameWasWhole());
        EXPECT_EQ(buffer.image().size(), pixels);
        EXPECT_TRUE(buffer.image() == whole)
            << "made ahead at " << ahead.width() << "x" << ahead.height();
    }
}

// A subview that hides all of its superview with an opaque colour hides the subviews before it:
// they are not drawn. One that lets anything through (see-through, rounded, turned, off whole
// pixels, not quite covering) does not.
TEST_F(PartialRedrawTest, ViewsUnderAnOpaqueCoverAreNotDrawn) {
    struct Counted : View {
        int draws = 0;
        void draw(QPainter& painter, const QRectF& rect) override {
            ++draws;
            painter.fillRect(rect, Qt::red);
        }
    };
    struct Case {
        const char* name;
        std::function<void(View&)> change;
        bool hides;
    };
    const std::vector<Case> cases = {
        {"opaque", [](View&) {}, true},
        {"see-through colour", [](View& c) { c.setBackgroundColor(QColor(255, 255, 255, 254)); },
         false},
        {"half transparent", [](View& c) { c.setAlpha(0.5); }, false},
        {"rounded", [](View& c) { c.layer().cornerRadius = 2; }, false},
        {"turned", [](View& c) { c.setTransform(QTransform().rotate(1)); }, false},
        {"off whole pixels", [](View& c) { c.setFrame(c.frame().adjusted(-0.25, -0.25, 0, 0)); },
         false},
        {"short of the edge", [](View& c) { c.setFrame(c.frame().adjusted(0, 0, 0, -1)); }, false},
    };
    for (const Case& c : cases) {
        auto root = make<View>(window_->bounds());
        root->setBackgroundColor(Qt::black);
        window_->addSubview(root);
        auto below = make<Counted>();
        below->setFrame(QRectF(10, 10, 100, 100));
        root->addSubview(below);
        auto cover = make<View>(root->bounds());
        cover->setBackgroundColor(Qt::white);
        root->addSubview(cover);
        c.change(*cover);
        const QImage frame = Compositor::renderScreen(Screen::main().scale());
        EXPECT_EQ(below->draws == 0, c.hides) << c.name;
        if (c.hides) {
            EXPECT_EQ(frame.pixel(QPoint(100, 100)), qRgb(255, 255, 255)) << c.name;
        }
        root->removeFromSuperview();
    }
}

// A view that draws content of its own without marking its changes is drawn every frame.
TEST_F(PartialRedrawTest, ViewsThatDoNotMarkTheirChangesAreDrawnEveryFrame) {
    struct Dial : View {
        int value = 0;
        void draw(QPainter& painter, const QRectF& rect) override {
            painter.fillRect(rect, QColor::fromHsv(value * 30 % 360, 255, 255));
        }
    };
    Scene scene(*window_);
    auto dial = make<Dial>();
    dial->setFrame(QRectF(300, 600, 40, 40));
    scene.root->addSubview(dial);
    // Each frame is drawn in part, and still shows the dial's new value.
    EXPECT_EQ(compareFrames("unmarked", 4, [&](int frame) { dial->value = frame + 1; }), 4);
}

// A view that counts how often its own content is painted.
struct CountingView : View {
    int painted = 0;
    int value = 0;
    void draw(QPainter& painter, const QRectF& rect) override {
        ++painted;
        painter.fillRect(rect, QColor::fromHsv(value * 30 % 360, 255, 255));
    }
};

int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) differing += p[x] != q[x] ? 1 : 0;
    }
    return differing;
}

// Kept screens: changes under a cover that stays redraw nothing, and views never painted under
// it (whose drawing is not known yet) do not count as changed at every frame. Lifting the cover
// shows what is under it as a whole redraw does.
TEST_F(PartialRedrawTest, ChangesUnderAStayingCoverRedrawNothing) {
    Scene scene(*window_);
    auto dial = make<CountingView>();  // draws content without marking its changes
    dial->setFrame(QRectF(300, 600, 40, 40));
    scene.root->addSubview(dial);
    auto cover = make<View>(window_->bounds());
    cover->setBackgroundColor(Qt::white);
    window_->addSubview(cover);
    const double scale = Screen::main().scale();
    const QSize pixels(qRound(375 * scale), qRound(667 * scale));

    (void)buffer_.renderFrame(pixels, scale);
    EXPECT_TRUE(buffer_.lastFrameWasWhole());
    EXPECT_EQ(dial->painted, 0);
    EXPECT_TRUE(buffer_.renderFrame(pixels, scale).isEmpty()) << "nothing visible changed";
    dial->value = 3;
    scene.title->setText(QStringLiteral("改了"));
    scene.box->setFrame(QRectF(100, 100, 60, 40));
    EXPECT_TRUE(buffer_.renderFrame(pixels, scale).isEmpty()) << "changes under the cover";

    // A change over the cover is drawn.
    auto badge = make<View>(QRectF(10, 10, 20, 20));
    badge->setBackgroundColor(Qt::red);
    window_->addSubview(badge);
    const QRegion region = buffer_.renderFrame(pixels, scale);
    EXPECT_TRUE(
        region.boundingRect().contains(QRect(10 * scale, 10 * scale, 20 * scale, 20 * scale)));
    EXPECT_EQ(differingPixels(buffer_.image(), Compositor::render(*window_, scale)), 0);

    cover->removeFromSuperview();
    (void)buffer_.renderFrame(pixels, scale);
    EXPECT_EQ(dial->painted, 1);
    EXPECT_EQ(differingPixels(buffer_.image(), Compositor::render(*window_, scale)), 0);
}

}  // namespace
