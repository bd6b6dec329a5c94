#pragma once
// The embedded video player of the content pages: a movie player whose view carries the control
// overlay, a loading overlay while a stream loads, a progress slider and time label updated once
// a second, and a landscape full-screen mode made by turning the view a quarter turn over the
// window. The owner says in `Options` where the loading overlay goes, what happens when a movie
// ends, who puts the view back after full screen and what is posted when. A failing stream is
// tried again a few times with a growing delay; then the player stops and tells its owner. Made
// by `create` and owned by the page that embeds it; the page places `view()` in its layout.

#include "components/KRVideoPlayerControlView.h"

#include "platform/av/MoviePlayerBackend.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Subscription.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace components {

class KRVideoPlayerController : public std::enable_shared_from_this<KRVideoPlayerController> {
    struct Made {
        explicit Made() = default;
    };

  public:
    using Block = std::function<void()>;
    using FailureBlock = std::function<void(const av::MoviePlayerError&)>;

    static constexpr double kAnimationSeconds = 0.3;
    static constexpr double kProgressInterval = 1.0;
    /// Delays before the tries after a failure; after the last the player gives up.
    static constexpr double kRetryDelays[] = {1.0, 2.0, 4.0};

    /// What happens when a movie plays to its end.
    enum class AtEnd {
        Stays,             ///< the last picture stays with the play button
        Closes,            ///< the player closes (`dismiss`)
        LeavesFullScreen,  ///< `endPost` is posted, then full screen ends
    };
    /// What the owner wants of its player. Posts are named as the player, so that an owner can
    /// tell its own player's from another's; an empty name posts nothing.
    struct Options {
        /// Whether the loading overlay shows while a stream loads (a sound stream shows none).
        bool showsLoading = true;
        /// How much taller than a 16:9 picture of the screen's width the area is in which the
        /// loading overlay is centred.
        double loadingAreaExtra = 30;
        AtEnd atEnd = AtEnd::Stays;
        /// Posted when a movie ended, with `AtEnd::LeavesFullScreen`.
        QString endPost;
        /// On leaving full screen the view stays where it is and the shrink-complete block puts
        /// it back (true), or it is taken out of the window and `handBackPost` posted (false).
        bool ownerPlacesViewAfterFullScreen = false;
        QString handBackPost;
        /// Posted, in order, when the play button starts playing.
        QStringList playPosts;
        /// Posted when the player is closed.
        QString closePost;
        /// Posted before each try after a failure; an address the owner sets while it is
        /// answered is the renewed address of that try, which still counts.
        QString retryPost;
    };

    /// A player in a view of the frame, doing what `options` say; `player` is the movie player
    /// to drive (a new one from av::MoviePlayerBackend::create() when null). Its controls and
    /// the movie player's reports are wired once it is owned, so that they hold it weakly.
    [[nodiscard]] static std::shared_ptr<KRVideoPlayerController> create(
        const QRectF& frame, Options options, std::shared_ptr<av::MoviePlayerBackend> player = {});
    /// Use `create`.
    KRVideoPlayerController(Made, const QRectF& frame, Options options,
                            std::shared_ptr<av::MoviePlayerBackend> player);
    ~KRVideoPlayerController();
    KRVideoPlayerController(const KRVideoPlayerController&) = delete;
    KRVideoPlayerController& operator=(const KRVideoPlayerController&) = delete;

    [[nodiscard]] std::shared_ptr<ui::View> view() const { return view_; }
    [[nodiscard]] const Options& options() const { return options_; }
    [[nodiscard]] const std::shared_ptr<KRVideoPlayerControlView>& videoControl() const {
        return videoControl_;
    }
    [[nodiscard]] av::MoviePlayerBackend& player() const { return *player_; }

    // Playback ---------------------------------------------------------------------------------
    /// Stops the current movie, then takes the new one; it does not start playing. A new address
    /// starts a fresh series of tries after failures, except one set while the owner answers
    /// the retry post before a try.
    void setContentURL(const QUrl& url);
    [[nodiscard]] QUrl contentURL() const { return player_->contentURL(); }
    /// Starts playing (the play button's action), after the play posts.
    void playButtonClick();
    /// Pauses (the pause button's action); posts nothing.
    void pauseButtonClick();
    void play();
    void pause();
    void stop();

    // Layout and full screen -------------------------------------------------------------------
    /// Places the view and lays the overlay out over it at once.
    void setFrame(const QRectF& frame);
    [[nodiscard]] QRectF frame() const { return view_->frame(); }
    /// Fades the overlay's bars out (true) or in (false).
    void setBottomBarHidden(bool hidden);
    /// Turns the view a quarter turn over the key window (the full-screen button's action).
    void fullScreenButtonClick();
    /// Turns it back and hands it to the owner (the shrink button's action).
    void shrinkScreenButtonClick();
    [[nodiscard]] bool isFullscreenMode() const { return isFullscreenMode_; }
    [[nodiscard]] QRectF originFrame() const { return originFrame_; }

    /// Closes the player: leaves full screen, fades the view out and removes it, then runs the
    /// dismiss-complete block. Playback goes on; stopping it is the owner's.
    void dismiss();
    void setDimissCompleteBlock(Block block) { dimissCompleteBlock_ = std::move(block); }
    /// Runs on leaving full screen when the owner places the view back.
    void setShrinkScreenCompleteBlock(Block block) {
        shrinkScreenCompleteBlock_ = std::move(block);
    }
    /// Runs when the player gives a movie up after a failure (no more tries, or unplayable).
    void setPlaybackFailedBlock(FailureBlock block) { playbackFailedBlock_ = std::move(block); }

    // Progress ---------------------------------------------------------------------------------
    /// Shows the position against the duration ("03:07/45:00"); "00:00/00:00" and the progress
    /// timer stopped when either is unknown or the end is reached.
    void setTimeLabelValues(double current, double total);
    /// One progress tick: time label and slider from the player's position.
    void monitorVideoPlayback();
    [[nodiscard]] bool isProgressTimerRunning() const { return durationTimer_.isActive(); }
    /// Tries made since the last movie that played (or the last new URL).
    [[nodiscard]] int retryCount() const { return retryCount_; }
    [[nodiscard]] bool isRetryScheduled() const { return retryTimer_.isActive(); }

  private:
    void configObserver();
    void configControlAction();
    void playbackStateChanged();
    void loadStateChanged();
    void movieFinished(av::FinishReason reason, const std::optional<av::MoviePlayerError>& error);
    void playbackFailed(const av::MoviePlayerError& error);
    void closeButtonClick();
    void showInWindow();
    void progressSliderTouchBegan();
    void progressSliderTouchEnded();
    void progressSliderValueChanged();
    void durationAvailable();
    void setProgressSliderMaxMinValues();
    void startDurationTimer();
    void stopDurationTimer();
    void setLoadingShown(bool shown);
    void placeLoadingView(bool fullScreen);
    void post(const QString& name) const;

    Options options_;
    std::shared_ptr<av::MoviePlayerBackend> player_;
    std::shared_ptr<ui::View> view_;
    std::shared_ptr<KRVideoPlayerControlView> videoControl_;
    foundation::Subscription playerReports_;  ///< the movie player's reports to this object
    bool isFullscreenMode_ = false;
    bool inTransition_ = false;  // entering or leaving full screen
    QRectF originFrame_;
    foundation::Timer durationTimer_;
    foundation::Timer retryTimer_;
    int retryCount_ = 0;
    bool renewingForRetry_ = false;  // the owner answers the retry post before a try
    bool ended_ = false;             // the movie played to its end and nothing plays since
    Block dimissCompleteBlock_;
    Block shrinkScreenCompleteBlock_;
    FailureBlock playbackFailedBlock_;
};

}  // namespace components
