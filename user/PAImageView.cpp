/*
 * Loads a picture by URL, shows it in a circle and draws the download's progress as a ring on top.
 * A request first notes its URL, then tries the cache and only then the network; the finished body
 * is decoded, stored and revealed. Answers carry the URL they were asked for and are compared with
 * the latest one, so overlapping downloads cannot replace a newer picture. Progress reaches the
 * screen through two fractions on the ring, which clamps them while drawing.
 */
#include "user/PAImageView.h"

#include "common/Guard.h"
#include "platform/foundation/HttpProgress.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Types.h"
#include "user/UserStyle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace user {

namespace {

constexpr double kLineWidth = 3;
constexpr double kRevealSeconds = 0.3;
// The picture starts to grow this long after the ring starts to fade, so an animated reveal of the
// picture ends after 0.1 + 0.3 = 0.4 seconds.
constexpr double kRevealDelay = 0.1;
// A transform that shrinks to (almost) nothing; a zero scale would have no inverse.
constexpr double kHiddenScale = 0.001;

}  // namespace

// The two rings: the background colour from `backgroundStart` round to the top, the progress
// colour from the top up to `progressEnd`, both clockwise from the top.
class PAImageView::Ring : public ui::View {
  public:
    Ring(const QRectF& frame, QColor background, QColor progress)
        : ui::View(frame), background_(std::move(background)), progress_(std::move(progress)) {
        setBackgroundColor(QColor());
        // The ring lies over the whole picture, so it must not take touches itself.
        setUserInteractionEnabled(false);
    }

    void draw(QPainter& painter, const QRectF&) override {
        const QRectF b = bounds();
        // The circle keeps 1 point from the nearer edges: an 80 x 80 view gives a radius of 39. A
        // view of 2 points or less leaves no radius and draws nothing.
        const double radius = std::min(b.width() / 2 - 1, b.height() / 2 - 1);
        if (radius <= 0) return;
        const QRectF circle(b.center().x() - radius, b.center().y() - radius, 2 * radius,
                            2 * radius);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        // Takes fractions of a full turn, clockwise from the top; an empty span draws nothing.
        // From 0 to 0.25 the start is 90 * 16 = 1440 and the span -0.25 * 360 * 16 = -1440, the
        // quarter from twelve to three o'clock. The span is negative because Qt's positive
        // direction is anticlockwise.
        const auto arc = [&](const QColor& colour, double from, double to) {
            from = std::clamp(from, 0.0, 1.0);
            to = std::clamp(to, 0.0, 1.0);
            if (to <= from) return;
            QPen pen(colour, kLineWidth);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
            painter.drawArc(circle, static_cast<int>(std::lround((90 - from * 360) * 16)),
                            static_cast<int>(std::lround(-(to - from) * 360 * 16)));
        };
        // The two arcs share the circle without overlapping as long as both fields hold the same
        // fraction. At 0, their initial value, the background colour goes all the way round.
        arc(background_, backgroundStart, 1);
        arc(progress_, 0, progressEnd);
    }

    void setProgressColor(const QColor& colour) { progress_ = colour; }
    UI_CLASS_NAME(PAImageViewRing)

    double backgroundStart = 0;
    double progressEnd = 0;

  private:
    QColor background_;
    QColor progress_;
};

PAImageView::PAImageView(const QRectF& frame) : PAImageView(frame, Qt::white, kAvatarRing) {}

PAImageView::PAImageView(const QRectF& frame, const QColor& backgroundProgressColor,
                         const QColor& progressColor)
    : ui::View(frame) {
    const double w = frame.width();
    const double h = frame.height();
    // Half the width as corner radius gives a circle only when the frame is square.
    layer().cornerRadius = w / 2;
    setClipsToBounds(true);
    setBackgroundColor(QColor());

    containerImageView_ = ui::make<ui::ImageView>(QRectF(1, 1, w - 2, h - 2));
    containerImageView_->layer().cornerRadius = w / 2;
    containerImageView_->setClipsToBounds(true);
    containerImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    addSubview(containerImageView_);

    auto ring = ui::make<Ring>(QRectF(0, 0, w, h), backgroundProgressColor, progressColor);
    ring->layer().cornerRadius = w / 2;
    ring->setClipsToBounds(true);
    // This plain pointer stays valid because `progressContainer_` owns the same object. Replacing
    // the container means setting both.
    ring_ = ring.get();
    progressContainer_ = ring;
    addSubview(progressContainer_);
}

double PAImageView::progress() const {
    return ring_->progressEnd;
}

double PAImageView::backgroundStart() const {
    return ring_->backgroundStart;
}

void PAImageView::setImageURL(const QString& url) {
    // Noted before any early return, so that an empty URL or a cached picture also makes downloads
    // still on their way out of date.
    lastURL_ = url;
    if (url.isEmpty()) {
        containerImageView_->setImageNamed(kPlaceholderImage);
        shown_ = kPlaceholderImage;
        return;
    }
    if (cacheEnabled_) {
        // A null image means the cache has nothing for this URL, and the download follows.
        if (const QImage stored = cache_.getImageForURL(url); !stored.isNull()) {
            updateWithImage(stored, false);
            shown_ = url;
            return;
        }
    }
    foundation::HttpRequest request;
    request.url = url;
    // The view lives as long as its superview holds it; answers after that are dropped.
    foundation::sendWithProgress(
        request,
        common::guard(this,
                      [url](PAImageView& view, qint64 received, qint64 expected) {
                          // A download that is no longer wanted must not move the ring of the
                          // current one.
                          if (url != view.lastURL_) return;
                          // Without a known length the ratio is negative, and the ring shows no
                          // progress.
                          const double ratio =
                              static_cast<double>(received) / static_cast<double>(expected);
                          // With 50 of 200 bytes received both fields become 0.25: the first
                          // quarter shows progress, the rest the background.
                          view.ring_->progressEnd = ratio;
                          view.ring_->backgroundStart = ratio;
                      }),
        common::guard(this,
                      [url](PAImageView& view, const foundation::HttpResponse& response) {
                          view.downloaded(url, response.body);
                      }),
        common::guard(this, [](PAImageView&, const foundation::HttpError& error) {
            // A failed download is only logged; the picture on screen and `shown_` stay as they
            // were.
            foundation::logFormat(QStringLiteral("Image error: %@"), {error.description()});
        }));
}

void PAImageView::downloaded(const QString& url, const QByteArray& body) {
    const QImage image = QImage::fromData(body);
    // A body that is no picture is dropped before the store, so it cannot be served from the cache
    // later.
    if (image.isNull()) {
        foundation::logFormat(QStringLiteral("Image error: %@"),
                              {QStringLiteral("cannot decode the picture of %1").arg(url)});
        return;
    }
    // Storing comes before the URL check, so a picture that arrives too late to be shown still
    // saves a request next time.
    if (cacheEnabled_) cache_.setImage(image, url);
    if (url != lastURL_) return;  // another picture was asked for meanwhile
    updateWithImage(image, true);
    shown_ = url;
}

void PAImageView::updateWithImage(const QImage& image, bool animated) {
    const double duration = animated ? kRevealSeconds : 0;
    const double delay = animated ? kRevealDelay : 0;
    // Running animations are removed first, so that an earlier reveal does not go on working on
    // the same two views while the new one sets its starting values.
    ui::Animation::removeAll(containerImageView_.get());
    ui::Animation::removeAll(progressContainer_.get());
    ui::Animation::performWithoutAnimation([&] {
        // The new picture is put in while tiny and transparent; otherwise it would flash at full
        // size before the reveal.
        containerImageView_->setTransform(QTransform::fromScale(kHiddenScale, kHiddenScale));
        containerImageView_->setAlpha(0);
        containerImageView_->setImage(image);
    });
    // When the ring has gone: it turns white and comes back.
    const auto settle = [this, duration](bool) {
        // This step holds a bare `this`, so the animated path calls it through the guard. It
        // ignores whether the fade finished, and brings the ring back either way.
        ring_->setProgressColor(kAvatarRingDone);
        const auto back = [this] {
            progressContainer_->setTransform(QTransform());
            progressContainer_->setAlpha(1);
        };
        if (duration > 0) {
            ui::Animation::animate(duration, back);
        } else {
            ui::Animation::performWithoutAnimation(back);
        }
    };
    // Without animation the end state of both views is set within this call, with no completion to
    // wait for.
    if (!animated) {
        ui::Animation::performWithoutAnimation([&] {
            containerImageView_->setTransform(QTransform());
            containerImageView_->setAlpha(1);
        });
        settle(true);
        return;
    }
    // The ring fades from 0 to 0.3 seconds and returns from 0.3 to 0.6, while the picture grows in
    // from 0.1 to 0.4.
    ui::Animation::animate(
        duration,
        [this] {
            progressContainer_->setTransform(QTransform::fromScale(1.1, 1.1));
            progressContainer_->setAlpha(0);
        },
        common::guard(this, [settle](PAImageView&, bool finished) { settle(finished); }));
    ui::Animation::animate(duration, delay, ui::Animation::CurveEaseOut, [this] {
        containerImageView_->setTransform(QTransform());
        containerImageView_->setAlpha(1);
    });
}

}  // namespace user
