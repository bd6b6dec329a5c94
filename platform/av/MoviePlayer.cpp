#include "platform/av/MoviePlayer.h"

#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/ui/Screen.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

namespace av {
namespace {

constexpr double kProbeTimeout = 10.0;

MoviePlayerError errorFromProbe(const foundation::HttpError& failure) {
    using Kind = MoviePlayerError::Kind;
    namespace code = foundation::NetworkError;
    if (failure.statusCode == 404) return {Kind::NotFound, 404, failure.message};
    if (failure.statusCode > 0) return {Kind::HttpStatus, failure.statusCode, failure.message};
    switch (failure.code) {
        case code::kCannotFindHost:
            return {Kind::HostNotFound, failure.code, failure.message};
        case code::kCannotConnectToHost:
            return {Kind::ConnectionRefused, failure.code, failure.message};
        case code::kTimedOut:
            return {Kind::TimedOut, failure.code, failure.message};
        case code::kNotConnectedToInternet:
            return {Kind::NotConnected, failure.code, failure.message};
        default:
            return {Kind::Other, failure.code, failure.message};
    }
}

// A frame at the pixels it covers in a view of that size and content mode, marked with the
// screen's scale, so that the main thread draws it without scaling. Modes that show a frame at
// its own size leave it as it is.
QImage fitToView(QImage image, QSizeF viewSize, ui::ContentMode mode, double scale) {
    if (viewSize.isEmpty() || scale <= 0) return image;
    if (mode != ui::ContentMode::ScaleToFill && mode != ui::ContentMode::ScaleAspectFit &&
        mode != ui::ContentMode::ScaleAspectFill) {
        return image;
    }
    const QSizeF points =
        ui::contentRect(QRectF(QPointF(), viewSize), QSizeF(image.size()), mode).size();
    const QSize pixels = (points * scale).toSize();
    if (pixels.isEmpty()) return image;
    if (pixels != image.size()) {
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

}  // namespace

// The frame waiting for conversion, shared by the sink's thread, the converter and the player.
struct MoviePlayer::FrameQueue {
    std::mutex mutex;
    std::shared_ptr<const engine::Frame> pending;  // the latest frame not converted yet
    bool converting = false;  // a conversion task runs and will take `pending` too
    bool stopped = false;     // the player is going: nothing more is posted
    QObject* context = nullptr;
    MoviePlayer* player = nullptr;
    quint64 generation = 0;  // of the movie the pending frame belongs to
    // Where frames are shown, as the main thread saw it last.
    QSizeF viewSize;
    ui::ContentMode mode = ui::ContentMode::ScaleToFill;
    double scale = 1;

    /// Main thread: frames from now on are made for the view as it stands.
    void noteView(const ui::View& view) {
        const std::lock_guard lock(mutex);
        viewSize = view.bounds().size();
        mode = view.contentMode();
        scale = ui::Screen::main().scale();
    }
};

MoviePlayer::MoviePlayer()
    : context_(std::make_unique<QObject>()),
      frames_(std::make_shared<FrameQueue>()),
      converter_(std::make_unique<QThreadPool>()) {
    converter_->setMaxThreadCount(1);
    frames_->context = context_.get();
    frames_->player = this;
    engine::Engine* const media = engine::shared();
    if (media == nullptr) return;
    engine::PlayerEvents events;
    events.mediaStatusChanged = [this] { mediaStatusChanged(); };
    events.playbackStateChanged = [this] { playbackStateChanged(); };
    events.durationChanged = [this](qint64 milliseconds) { durationChanged(milliseconds); };
    events.failed = [this](bool formatError) { failed(formatError); };
    // Frames may come from the pipeline's thread: they go to the converter from there, and
    // their images come to ours through the context object.
    events.frame = [queue = frames_, converter = converter_.get()](
                       const std::shared_ptr<const engine::Frame>& frame) {
        frameArrived(queue, *converter, frame);
    };
    // Without a sound output GStreamer fails on sound-only media.
    player_ = media->createPlayer(std::move(events), true);
}

MoviePlayer::~MoviePlayer() {
    ++generation_;
    if (probe_) probe_->cancel();
    if (player_) player_->stopEvents();  // no report reaches this object from here on
    {
        const std::lock_guard lock(frames_->mutex);
        frames_->stopped = true;
        frames_->pending.reset();
    }
    converter_->waitForDone();  // posts nothing from here on
    context_.reset();
    player_.reset();
}

void MoviePlayer::setContentURL(const QUrl& url) {
    url_ = url;
    resetMovie();
    duration_ = 0;
    {
        // Frames of the movie before, converted or not, are not shown.
        const std::lock_guard lock(frames_->mutex);
        ++frames_->generation;
        frames_->pending.reset();
    }
    view()->setFrameImage({});
    if (player_) player_->setSource(url);
    needsReload_ = false;
    // The movie before frees its pipeline's memory into the allocator's per-thread pools, where
    // it stays unless given back.
    foundation::releaseFreeMemorySoon();
}

void MoviePlayer::prepareToPlay() {
    if (!player_) return;
    if (needsReload_ || player_->mediaStatus() == engine::MediaStatus::NoMedia) {
        resetMovie();
        player_->setSource(QUrl());
        player_->setSource(url_);
        needsReload_ = false;
    }
}

void MoviePlayer::play() {
    if (url_.isEmpty()) return;
    if (!player_) {
        // Without the media engine nothing can play: the page hears of it as of any failure.
        if (failed_) return;
        failed_ = true;
        classified({MoviePlayerError::Kind::Other, 0, QStringLiteral("no media engine")},
                   ++generation_);
        return;
    }
    frames_->noteView(*view());
    prepareToPlay();
    player_->play();
    // Qt reports the state change later; the pages expect it at once.
    if (!failed_) setState(PlaybackState::Playing);
}

void MoviePlayer::pause() {
    if (player_) player_->pause();
    setState(PlaybackState::Paused);
}

void MoviePlayer::stop() {
    ++generation_;
    if (probe_) probe_->cancel();
    probe_.reset();
    if (player_) player_->stop();
    setState(PlaybackState::Stopped);
}

double MoviePlayer::currentPlaybackTime() const {
    if (!player_) return 0;
    const double seconds = static_cast<double>(player_->position()) / 1000.0;
    // The pipeline's position runs past the duration at the end of a stream.
    return duration_ > 0 ? std::min(seconds, duration_) : seconds;
}

double MoviePlayer::playableDuration() const {
    if (!player_ || failed_ || duration_ <= 0) return 0;
    const double fraction = player_->bufferedFraction();
    if (fraction >= 0) return fraction * duration_;
    // A stream read as it comes (an HTTP file without a download queue) tells no range: what
    // is there is all the player needs once it will play through.
    return (loadState_ & LoadState::kPlaythroughOK) != 0 ? duration_ : 0;
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    if (player_) player_->setPosition(static_cast<qint64>(std::max(0.0, seconds) * 1000.0));
}

void MoviePlayer::mediaStatusChanged() {
    using engine::MediaStatus;
    switch (player_->mediaStatus()) {
        case MediaStatus::NoMedia:
        case MediaStatus::Loading:
            setLoadState(LoadState::kUnknown);
            break;
        case MediaStatus::Loaded:
        case MediaStatus::Buffering:
            setLoadState(LoadState::kPlayable);
            break;
        case MediaStatus::Stalled:
            setLoadState(LoadState::kPlayable | LoadState::kStalled);
            break;
        case MediaStatus::Buffered:
            setLoadState(LoadState::kPlayable | LoadState::kPlaythroughOK);
            break;
        case MediaStatus::EndOfMedia:
            if (failed_) break;
            setLoadState(LoadState::kPlayable | LoadState::kPlaythroughOK);
            setState(PlaybackState::Stopped);
            reportFinish(FinishReason::PlaybackEnded);
            break;
        case MediaStatus::Invalid:
            failed(false);
            break;
    }
}

void MoviePlayer::playbackStateChanged() {
    // Qt stays "playing" after a failure; the failure handling has stopped it.
    if (failed_) return;
    switch (player_->playbackState()) {
        case engine::PlaybackState::Stopped:
            setState(PlaybackState::Stopped);
            break;
        case engine::PlaybackState::Playing:
            setState(PlaybackState::Playing);
            break;
        case engine::PlaybackState::Paused:
            setState(PlaybackState::Paused);
            break;
    }
}

void MoviePlayer::durationChanged(qint64 milliseconds) {
    const double seconds = static_cast<double>(milliseconds) / 1000.0;
    if (seconds <= 0 || seconds == duration_) return;
    duration_ = seconds;
    reportDurationAvailable();
}

void MoviePlayer::frameArrived(const std::shared_ptr<FrameQueue>& queue, QThreadPool& converter,
                               const std::shared_ptr<const engine::Frame>& frame) {
    if (!frame) return;
    {
        const std::lock_guard lock(queue->mutex);
        if (queue->stopped) return;
        queue->pending = frame;  // an older frame still waiting is dropped
        if (queue->converting) return;
        queue->converting = true;
    }
    converter.start([queue] {
        for (;;) {
            std::shared_ptr<const engine::Frame> next;
            quint64 generation = 0;
            QSizeF viewSize;
            ui::ContentMode mode = ui::ContentMode::ScaleToFill;
            double scale = 1;
            {
                const std::lock_guard lock(queue->mutex);
                if (queue->stopped || !queue->pending) {
                    queue->converting = false;
                    return;
                }
                next = std::move(queue->pending);
                queue->pending.reset();
                generation = queue->generation;
                viewSize = queue->viewSize;
                mode = queue->mode;
                scale = queue->scale;
            }
            QImage image = next->toImage();
            if (image.isNull()) continue;
            image = fitToView(std::move(image), viewSize, mode, scale);
            const std::lock_guard lock(queue->mutex);
            if (queue->stopped) continue;
            MoviePlayer* const player = queue->player;
            QMetaObject::invokeMethod(
                queue->context,
                [player, image, generation] { player->frameConverted(image, generation); },
                Qt::QueuedConnection);
        }
    });
}

void MoviePlayer::frameConverted(const QImage& image, quint64 generation) {
    {
        const std::lock_guard lock(frames_->mutex);
        if (generation != frames_->generation) return;
    }
    if (failed_) return;
    // The frame before is let go on the converter's thread: giving a frame's memory back to the
    // system (a mapping of its own) takes long enough to cost the main thread frames.
    QImage previous = view()->frameImage();
    view()->setFrameImage(image);
    converter_->start([previous = std::move(previous)]() mutable { previous = QImage(); });
    frames_->noteView(*view());
    setReadyForDisplay(true);
}

void MoviePlayer::failed(bool formatError) {
    // One failure brings several error signals; the first one counts.
    if (failed_) return;
    failed_ = true;
    needsReload_ = true;
    const quint64 generation = ++generation_;
    if (player_) player_->stop();
    setLoadState(LoadState::kUnknown);
    setState(PlaybackState::Stopped);
    using Kind = MoviePlayerError::Kind;
    if (formatError) {
        classified({Kind::Unsupported, 0, QStringLiteral("not a playable stream")}, generation);
        return;
    }
    if (url_.isLocalFile()) {
        const bool exists = QFileInfo::exists(url_.toLocalFile());
        classified(
            exists ? MoviePlayerError{Kind::Unsupported, 0, QStringLiteral("not a playable file")}
                   : MoviePlayerError{Kind::NotFound, 404, QStringLiteral("no such file")},
            generation);
        return;
    }
    // The player only says that the resource failed; asking for it ourselves tells why.
    foundation::HttpRequest request;
    request.url = url_.toString();
    request.timeout = kProbeTimeout;
    probe_ = foundation::HttpClient::send(
        request,
        [this, generation](const foundation::HttpResponse&) {
            classified(
                {Kind::Unsupported, 0, QStringLiteral("the server's answer is no playable stream")},
                generation);
        },
        [this, generation](const foundation::HttpError& failure) {
            if (failure.code == foundation::NetworkError::kCancelled) return;
            classified(errorFromProbe(failure), generation);
        });
}

void MoviePlayer::classified(const MoviePlayerError& error, quint64 generation) {
    if (generation != generation_) return;
    probe_.reset();
    foundation::logLine(
        QStringLiteral("movie player: %1 failed: %2 (%3)")
            .arg(url_.toString(QUrl::RemoveQuery), error.kindName(), error.description));
    reportFinish(FinishReason::PlaybackError, error);
}

void MoviePlayer::setState(PlaybackState state) {
    if (state == state_) return;
    state_ = state;
    reportPlaybackStateChange();
}

void MoviePlayer::setLoadState(LoadStates state) {
    if (state == loadState_) return;
    loadState_ = state;
    reportLoadStateChange();
}

void MoviePlayer::setReadyForDisplay(bool ready) {
    if (ready == readyForDisplay_) return;
    readyForDisplay_ = ready;
    reportReadyForDisplayChange();
}

void MoviePlayer::resetMovie() {
    ++generation_;
    if (probe_) probe_->cancel();
    probe_.reset();
    failed_ = false;
    if (player_) player_->stop();
    setState(PlaybackState::Stopped);
    setLoadState(LoadState::kUnknown);
    setReadyForDisplay(false);
}

}  // namespace av
