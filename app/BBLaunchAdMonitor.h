#pragma once
// The launch advertisement: asks the content server for today's advertisement, downloads its
// picture and lays it over the root screen for the display time, with a skip button inside a
// countdown ring; a tap on the picture opens the advertised page. When the display time has run
// out it fades away and hands over to the version check. Start-up starts it once; the sequence
// runs on the run loop without blocking. One monitor exists from the request to the end of the
// advertisement; the class keeps it, and nothing else does.

#include "common/Style.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/HttpClient.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace ui {
class Button;
class ImageView;
class View;
}  // namespace ui

namespace app {

class ZFProgressView;

class BBLaunchAdMonitor : public std::enable_shared_from_this<BBLaunchAdMonitor> {
  public:
    /// Download state: not started, loading, finished, failed.
    enum class Process { NotStarted = 0, Loading = 1, Finished = 2, Failed = -1 };

    static constexpr double kRequestTimeout = 10;
    static constexpr double kPictureTimeout = 10;
    static constexpr common::Seconds kFadeDuration{0.25};
    /// Posted when a skipped or tapped advertisement has gone, with the detail parameters.

    BBLaunchAdMonitor() = default;
    ~BBLaunchAdMonitor();
    BBLaunchAdMonitor(const BBLaunchAdMonitor&) = delete;
    BBLaunchAdMonitor& operator=(const BBLaunchAdMonitor&) = delete;

    /// Starts the advertisement over `view` for `seconds`; returns at once. Until the server and
    /// the picture have answered (at most 10 s each) the view is covered. The path is not used.
    static void showAdAtPath(const QString& path, const std::shared_ptr<ui::View>& view,
                             double seconds, const foundation::Dict& parameters);
    /// The monitor of the advertisement under way, made on first use.
    static std::shared_ptr<BBLaunchAdMonitor> defaultMonitor();
    /// The monitor of the advertisement under way, if any.
    [[nodiscard]] static std::shared_ptr<BBLaunchAdMonitor> current();

    /// The tap on the picture: opens the advertised page (if any) and closes the advertisement.
    void gotoDetail();
    /// The skip button: closes the advertisement early.
    void showAdDetail();
    /// The display time has run out: the screen fades away (the version check is timed apart).
    void displayTimeEnded();

    [[nodiscard]] Process process() const { return process_; }
    /// The advertisement screen while it is shown, and its parts.
    [[nodiscard]] std::shared_ptr<ui::View> container() const { return container_; }
    [[nodiscard]] std::shared_ptr<ui::ImageView> picture() const { return picture_; }
    [[nodiscard]] std::shared_ptr<ui::Button> skipButton() const { return skipButton_; }
    [[nodiscard]] std::shared_ptr<ZFProgressView> ring() const { return ring_; }
    /// The view laid over the root screen while the advertisement is being decided.
    [[nodiscard]] std::shared_ptr<ui::View> cover() const { return cover_; }

  private:
    void start(const std::shared_ptr<ui::View>& view, double seconds,
               const foundation::Dict& parameters);
    void loadImageAtPath(const QString& address);
    void pictureArrived(const QByteArray& bytes);
    void endWithoutAd();
    void showImageOnView(const std::shared_ptr<ui::View>& view, double seconds,
                         const QImage& image);
    /// Fades the screen out, then tears the advertisement down; `postDetail` posts the
    /// notification.
    void close(bool postDetail);
    /// Removes the screen and releases the monitor; safe to run more than once.
    void teardown(bool postDetail);

    Process process_ = Process::NotStarted;
    QByteArray imgData_;
    std::shared_ptr<foundation::HttpTask> conn_;
    foundation::Dict detailParam_;
    foundation::Dict answer_;
    std::weak_ptr<ui::View> view_;
    double seconds_ = 0;
    bool closing_ = false;
    bool tornDown_ = false;
    std::shared_ptr<ui::View> cover_;
    std::shared_ptr<ui::View> container_;
    std::shared_ptr<ui::ImageView> picture_;
    std::shared_ptr<ui::Button> skipButton_;
    std::shared_ptr<ZFProgressView> ring_;
};

}  // namespace app
