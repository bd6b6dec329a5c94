/*
 * Plays one audio programme at a time from a list, with its own controls and those of the system's
 * remote control. The first answer from the server sets the current record and index, builds the
 * page once and then fills the list; until then only a placeholder is shown. Choosing a row or a
 * remote next or previous goes through one switch routine, which replaces the record, resets the
 * display and starts the new file after a short delay. Which of the play and pause buttons is
 * visible is the page's playing state, so the two looks must stay in step with the player. The
 * current index is shared by all pages of this class and can therefore lie outside a given page's
 * list. Leaving the page releases the player, unless isShowPhoto_ says to keep it.
 */
#include "media/AudioPreviewViewController.h"

#include "media/LumoRoundView.h"
#include "media/MediaStyle.h"
#include "media/ProgrammeSupport.h"

#include "common/ApiRequest.h"
#include "common/Guard.h"
#include "common/Refusal.h"
#include "common/Router.h"
#include "common/RowPicture.h"
#include "common/Toast.h"
#include "platform/av/AudioSession.h"
#include "platform/av/RemoteControl.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableViewCell.h"

namespace media {

using foundation::Array;
using foundation::Dict;
using foundation::readString;

namespace {

constexpr double kProgressInterval = 0.1;
// The pause in seconds between preparing a newly chosen programme and playing it.
constexpr double kSwitchDelay = 0.1;
constexpr double kWaveTurn = 1.0;

// One index for the whole process, starting at 0 and surviving the page that set it. Code that
// reads it for another list must bring it into that list's range first.
int& classIndex() {
    static int index = 0;
    return index;
}

// One programme of the list: its title and date, and the play picture.
class AudioTableViewCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("AudioTableViewCell");

    // The layout is fixed for a row 60 high and follows the screen width: the title ends at W -
    // 65, 10 points before the play picture.
    AudioTableViewCell() : ui::TableViewCell(kIdentifier) {
        const double W = screenW();
        setFrame(QRectF(0, 0, W, 60));
        title = makeLabel(QRectF(20, 8, W - 85, 21), common::bodyFont(), kDarkText);
        contentView()->addSubview(title);
        date = makeLabel(QRectF(20, 32, 150, 21), common::detailFont(), common::kFaintText);
        contentView()->addSubview(date);
        playImage = ui::make<ui::ImageView>(QRectF(W - 55, 17, 25, 25));
        playImage->setImageNamed(QStringLiteral("audio_stop"));
        contentView()->addSubview(playImage);
    }
    [[nodiscard]] QString className() const override { return kIdentifier; }
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Label> date;
    std::shared_ptr<ui::ImageView> playImage;
};

void showCover(const std::shared_ptr<ui::ImageView>& view, const QString& url) {
    common::setRowPicture(view, url, QString(), common::Seconds(0));
}

}  // namespace

int AudioPreviewViewController::currentAudioIndex() {
    return classIndex();
}

// The value is stored unchecked; the range is applied where it is read.
void AudioPreviewViewController::setCurrentAudioIndex(int index) {
    classIndex() = index;
}

namespace {

// Later pages of the column in "radio/list". A page that fails or comes empty is asked for again
// by the next pull instead of being passed over.
common::PagedList::Options programmeListOptions(const Dict& data) {
    common::PagedList::Options options;
    options.path = QStringLiteral("radio/list");
    // The column is taken from the record the page was opened with, so later pages stay in that
    // column even after another programme has replaced the current record.
    options.parameters = {{QStringLiteral("catid"), readString(data, QStringLiteral("catid"))}};
    options.failureForm = common::FailureForm::LogOnly;
    options.endRule = common::PagedList::EndRule::RetryEmptyPage;
    return options;
}

}  // namespace

// The list exists from the start, but its table is bound to it only when the first answer builds
// the page. isColumn_ chooses the request and whether the bar offers comments and likes.
AudioPreviewViewController::AudioPreviewViewController(const Dict& data,
                                                       common::Router::ContentPage page)
    : dataDic_(data),
      isColumn_(page == common::Router::ContentPage::Column),
      list_(std::make_unique<common::PagedList>(programmeListOptions(data))) {}

// The player is usually gone already by way of viewWillDisappear; releasing it a second time does
// no harm. The wave picture is missing if no answer ever built the page.
AudioPreviewViewController::~AudioPreviewViewController() {
    if (gifView_) gifView_->stopAnimating();
    releasePlayer();
}

// Needs the page to be owned by a shared pointer, so it cannot be used in the constructor. The
// table and the bar are given the page in this form.
std::shared_ptr<AudioPreviewViewController> AudioPreviewViewController::self() {
    return std::static_pointer_cast<AudioPreviewViewController>(shared_from_this());
}

// --- Loading -------------------------------------------------------------------------------------

void AudioPreviewViewController::viewDidLoad() {
    view()->setBackgroundColor(kPageBackground);
    const double W = screenW();
    const double H = ui::Screen::main().height();
    // The placeholder is a 16:9 box centred on the screen: on a width of 375 it is about 211 high.
    bgImageview_ = ui::make<ui::ImageView>(QRectF(0, (H - W * 9 / 16) / 2, W, W * 9 / 16));
    bgImageview_->setBackgroundColor(Qt::transparent);
    bgImageview_->setImageNamed(QStringLiteral("zov_pic_slide"));
    view()->addSubview(bgImageview_);
    getInfo();

    auto& center = foundation::NotificationCenter::defaultCenter();
    lifetime_ += center.observe(av::kAudioSessionInterruptionNotification,
                                common::guard(this, [](AudioPreviewViewController& page,
                                                       const foundation::Notification& n) {
                                    // A key missing from the notification reads as 0, which
                                    // neither pauses nor resumes anything by itself.
                                    page.handleAudioSessionInterruption(
                                        n.userInfo.value(QStringLiteral("state")).toUInt(),
                                        n.userInfo.value(QStringLiteral("type")).toUInt());
                                }));
    lifetime_ += center.observe(
        av::kAudioSessionRouteChangeNotification,
        common::guard(
            this, [](AudioPreviewViewController& page, const foundation::Notification& n) {
                page.routeChangeReceived(n.userInfo.value(QStringLiteral("reason")).toUInt());
            }));
    activeAudioSession();
}

// The first answer decides whether the page is built at all (a column without programmes keeps
// its placeholder), so the page asks for it and hands its programmes to the list.
void AudioPreviewViewController::getInfo() {
    // A column is asked for its first page only. The list asks for the later ones with the same
    // path and "catid".
    if (isColumn_) {
        common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("radio/list"))
            .param(QStringLiteral("page"), QStringLiteral("1"))
            .param(QStringLiteral("catid"), readString(dataDic_, QStringLiteral("catid")))
            .failureForm(common::FailureForm::LogOnly)
            .onSuccess(common::guard(
                this,
                [](AudioPreviewViewController& page, const QVariant& data, const Dict&) {
                    // An answer that is not a list converts to an empty one and is handled in the
                    // same way.
                    const Array list = data.toList();
                    // A column without programmes has nothing to play: it keeps its placeholder.
                    if (list.isEmpty()) {
                        common::Toast::showText(QStringLiteral("暂无节目"));
                        return;
                    }
                    // A column opens on its first programme, at index 0.
                    page.loaded(list, list.front().toMap(), 0);
                }))
            .send();
        return;
    }
    // A single programme comes with its related ones under "suggests"; those become the list,
    // while the programme itself is the answer.
    common::ApiRequest(foundation::HttpMethod::Get, QStringLiteral("radio"))
        .hashAsParameter()
        .param(QStringLiteral("id"), readString(dataDic_, QStringLiteral("id")))
        .param(QStringLiteral("catid"), readString(dataDic_, QStringLiteral("catid")))
        .onSuccess(common::guard(
            this,
            [](AudioPreviewViewController& page, const QVariant& data, const Dict&) {
                const Dict programme = data.toMap();
                const Array related = foundation::readArray(programme, QStringLiteral("suggests"));
                const QString id = readString(page.dataDic_, QStringLiteral("id"));
                // Looks for the opened programme by "id"; if the id occurs twice the later row
                // wins. When it is not found, the shared index is clamped: a leftover 7 with 5
                // related programmes becomes 4, and with none the index is 0.
                int index = -1;
                for (int i = 0; i < related.size(); ++i) {
                    if (readString(related[i].toMap(), QStringLiteral("id")) == id) index = i;
                }
                // A programme that is not among its related ones keeps an index inside the list.
                if (index < 0)
                    index = related.isEmpty()
                                ? 0
                                : std::clamp(classIndex(), 0, int(related.size()) - 1);
                // The current record is the answer itself, not the row at the index, since the
                // programme may not be among its related ones.
                page.loaded(related, programme, index);
            }))
        .onRefused(
            common::guard(this,
                          [](AudioPreviewViewController& page, const QVariant& data, const Dict&) {
                              common::showRefusal(
                                  data, [&page] { common::Router::instance().presentLogin(page); });
                          }))
        .send();
}

// The order matters. initPlayer reads the file address, title and cover from the record, so the
// record is set first. The programmes are handed over last, when the table and its binding exist
// to show them.
void AudioPreviewViewController::loaded(const Array& programmes, const Dict& current, int index) {
    dataDic_ = current;
    classIndex() = index;
    initPlayer();
    list_->takeFirstPage(programmes);
}

void AudioPreviewViewController::loadMoreData() {
    // Before the page is built there is no table to add rows to, and a second pull during a
    // running request is ignored.
    if (!built_ || list_->loadingMore()) return;
    list_->loadMore();
}

// --- Building ------------------------------------------------------------------------------------

void AudioPreviewViewController::initPlayer() {
    // Keeps a repeated answer from adding a second player and a second set of views.
    if (built_) return;
    built_ = true;
    const double W = screenW();
    const double H = ui::Screen::main().height();
    view()->setBackgroundColor(common::kListBackground);
    // The loading placeholder goes: on short screens it would show between the slider and the
    // information area.
    bgImageview_->setHidden(true);

    // The callbacks are in place before the address is set, and preparing is left to the end of
    // this method, so that a reported duration finds its label and slider. The duration callback
    // checks the player because releasePlayer may have dropped it.
    streamPlayer_ = av::MoviePlayerBackend::create();
    streamPlayer_->onFinish = common::guard(
        this, [](AudioPreviewViewController& page, av::FinishReason reason,
                 const std::optional<av::MoviePlayerError>&) { page.playbackFinished(reason); });
    streamPlayer_->onDurationAvailable = common::guard(this, [](AudioPreviewViewController& page) {
        if (page.streamPlayer_) page.showDuration(page.streamPlayer_->duration());
    });
    streamPlayer_->setContentURL(QUrl(readString(dataDic_, QStringLiteral("fileurl"))));

    auto header = ui::make<ui::ImageView>(QRectF(0, 0, W, 134));
    header->setContentMode(ui::ContentMode::ScaleAspectFill);
    header->setBackgroundColor(kAccentOrange);
    header->setImageNamed(QStringLiteral("audioBG"));
    view()->addSubview(header);
    // The round cover starts in the header picture, 134 high, and reaches 18 points below it. It
    // is added after the header so that it lies on top.
    auto holder = ui::make<ui::View>(QRectF((W - 114) / 2, 40, 114, 112));
    holder->setBackgroundColor(Qt::transparent);
    view()->addSubview(holder);
    roundView_ = ui::make<LumoRoundView>(QRectF(1, 1, 110, 110));
    roundView_->rotationDuration = 8.0F;
    roundView_->setIsPlay(false);
    showCover(roundView_->roundImageView(), readString(dataDic_, QStringLiteral("thumb")));
    holder->addSubview(roundView_);

    // Both buttons get the same rectangle over the round cover, and one of them is hidden at a
    // time. The action is a member function pointer, so one handler form serves both.
    const auto button = [this](const QString& image, const QString& id,
                               void (AudioPreviewViewController::*action)()) {
        auto b = ui::make<ui::Button>(QRectF((screenW() - 35) / 2, 76, 35, 36));
        b->setBackgroundColor(Qt::transparent);
        b->setImage(image);
        b->setAccessibilityIdentifier(id);
        b->addTarget(common::guard(this, [action](AudioPreviewViewController& page,
                                                  ui::Control&) { (page.*action)(); }),
                     ui::Control::TouchUpInside);
        view()->addSubview(b);
        return b;
    };
    pauseButton_ = button(QStringLiteral("zov_gb_pause"), QStringLiteral("audio.pause"),
                          &AudioPreviewViewController::pause);
    // The page opens idle: pause is hidden and play is offered.
    pauseButton_->setHidden(true);
    playButton_ = button(QStringLiteral("zov_gb_play"), QStringLiteral("audio.play"),
                         &AudioPreviewViewController::play);

    progressSlider_ = ui::make<ui::Slider>(QRectF(40, 172, W - 75, 40));
    progressSlider_->setMinimumTrackTintColor(kAccentOrange);
    progressSlider_->setMaximumTrackTintColor(Qt::white);
    progressSlider_->setThumbTintColor(kAccentOrange);
    // The range stays 0 to 0 until showDuration learns a length.
    progressSlider_->setMinimumValue(0);
    progressSlider_->setMaximumValue(0);
    progressSlider_->setAccessibilityIdentifier(QStringLiteral("audio.slider"));
    progressSlider_->addTarget(common::guard(this, [](AudioPreviewViewController& page,
                                                      ui::Control&) { page.volumeChange(); }),
                               ui::Control::ValueChanged);
    view()->addSubview(progressSlider_);
    const QFont timeFont(QStringLiteral("Helvetica"), 12);
    // The times stand on the light page, below the header picture: dark, so that they can be read.
    currentLab_ = makeLabel(QRectF(40, 162, 100, 15), timeFont, kDarkText);
    currentLab_->setText(QStringLiteral("00:00:00"));
    currentLab_->setAccessibilityIdentifier(QStringLiteral("audio.current"));
    view()->addSubview(currentLab_);
    durationLab_ = makeLabel(QRectF(W - 80, 162, 80, 15), timeFont, kDarkText);
    durationLab_->setText(timeText(0));
    durationLab_->setAccessibilityIdentifier(QStringLiteral("audio.duration"));
    view()->addSubview(durationLab_);

    // On a screen 480 high the information area moves up to 202, over the last 10 points of the
    // slider's frame, to leave more room for the list. Elsewhere it starts at 222, 10 points below
    // the slider.
    const double areaTop = H == 480 ? 212 - 10 : 212 + 10;
    auto area = ui::make<ui::View>(QRectF(0, areaTop, W, 80));
    area->setBackgroundColor(kPageBackground);
    view()->addSubview(area);
    auto small = ui::make<ui::ImageView>(QRectF(20, 15, 50, 50));
    small->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Half of the 50 point side, which makes the picture a circle; it takes the clipping below to
    // show.
    small->layer().cornerRadius = 25;
    small->setClipsToBounds(true);
    showCover(small, readString(dataDic_, QStringLiteral("thumb")));
    area->addSubview(small);
    auto columnName = makeLabel(QRectF(90, 15, 150, 21), common::titleFont(), kDarkText);
    columnName->setText(readString(dataDic_, QStringLiteral("catname")));
    area->addSubview(columnName);
    subTitle_ = makeLabel(QRectF(90, 43, W - 110, 21), common::bodyFont(), common::kFaintText);
    subTitle_->setText(readString(dataDic_, QStringLiteral("title")));
    subTitle_->setAccessibilityIdentifier(QStringLiteral("audio.title"));
    area->addSubview(subTitle_);
    // Starts where the title starts when idle. playingLook moves the title to the right to make
    // room for it.
    gifView_ = ui::make<ui::ImageView>(QRectF(90, 43, 20, 20));
    // The first frame serves as the still picture and is read before the frames are moved away.
    // Without any frames the view stays empty.
    auto frames = ui::namedGifFrames(QStringLiteral("wave.gif"));
    if (!frames.empty()) gifView_->setImage(frames.front());
    gifView_->setAnimationImages(std::move(frames));
    gifView_->setAnimationDuration(kWaveTurn);
    gifView_->setHidden(true);
    area->addSubview(gifView_);
    auto rule = ui::make<ui::View>(QRectF(0, 79, W, 0.5));
    rule->setBackgroundColor(kSectionLine);
    area->addSubview(rule);

    // The list fills what is left between the information area and the bottom bar: with the area
    // at 222 its top is 302.
    const double areaBottom = areaTop + 80;
    tableView_ =
        makeEpisodeList(QRectF(0, areaBottom, W, H - kProgrammeBarHeight - areaBottom),
                        QStringLiteral("audio.list"), self(), self(),
                        {.headerHeight = 50, .markY = 13, .titleY = 13, .footerHeight = 0});
    // Scrolled rows stay below the information area.
    tableView_->setClipsToBounds(true);
    view()->addSubview(tableView_);
    // The binding works on this page's list and must be made before loaded hands over the first
    // programmes. Its request for more goes through loadMoreData, so the checks there apply.
    common::PagedTableBinding::Options listOptions;
    listOptions.loadMore =
        common::guard(this, [](AudioPreviewViewController& page) { page.loadMoreData(); });
    binding_ = std::make_unique<common::PagedTableBinding>(tableView_, *list_, listOptions);

    av::AudioSession::setActive(true);
    av::AudioSession::setCategory(QStringLiteral("playback"));
    initBottomView();
    // The duration comes from the player once it has read the programme's header.
    streamPlayer_->prepareToPlay();
}

void AudioPreviewViewController::initBottomView() {
    // Adds the bar only once. It carries the current record, which each switch replaces through
    // setRecord.
    if (actionBar_) return;
    components::ArticleActionBarOptions options = programmeBarOptions();
    options.idPrefix = QStringLiteral("audio");
    // A page opened on a column has no comments or like in its bar.
    options.commentsAndLike = !isColumn_;
    options.commentKind = common::notifications::CommentCount::Audio;
    actionBar_ = addProgrammeBar(self(), self(), std::move(options), dataDic_);
}

// --- The list ------------------------------------------------------------------------------------

int AudioPreviewViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(list_->items().size());
}

std::shared_ptr<ui::TableViewCell> AudioPreviewViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
    auto cell = table.dequeue<AudioTableViewCell>();
    // A row past the end of the list yields an empty record, and so empty texts, instead of an
    // invalid access.
    const Dict item = list_->items().value(path.row).toMap();
    cell->title->setText(readString(item, QStringLiteral("title")));
    cell->date->setText(readString(item, QStringLiteral("date")));
    cell->setAccessibilityIdentifier(QStringLiteral("audio.row%1").arg(path.row));
    return cell;
}

void AudioPreviewViewController::didSelectRowAtIndexPath(ui::TableView& table,
                                                         const ui::IndexPath& path) {
    // The highlight is taken off at once. Choosing the programme that is already current starts it
    // again from the beginning.
    table.deselectRowAtIndexPath(path, true);
    switchToProgrammeAtIndex(path.row);
}

// --- Playing -------------------------------------------------------------------------------------

bool AudioPreviewViewController::isPlaying() const {
    // There is no separate flag: the visible pause button is the state. Before the page is built
    // there is no button and the answer is false.
    return pauseButton_ && !pauseButton_->isHidden();
}

// Whole seconds, rounded down: 125.9 becomes 125. Zero or a negative length means unknown, which
// shows zero, gives the slider no range and makes volumeChange refuse to seek.
void AudioPreviewViewController::showDuration(double seconds) {
    durationTime_ = seconds > 0 ? static_cast<int>(seconds) : 0;
    if (durationLab_) durationLab_->setText(timeText(durationTime_));
    if (progressSlider_) progressSlider_->setMaximumValue(durationTime_);
}

// Works on views that initPlayer makes, so the page must be built. The title moves from 90 to 115
// for the wave picture beside it and is 25 narrower, so its right edge stays at W - 20.
void AudioPreviewViewController::playingLook() {
    const double W = screenW();
    gifView_->setHidden(false);
    gifView_->startAnimating();
    subTitle_->setFrame(QRectF(115, 43, W - 135, 21));
    subTitle_->setTextColor(kAccentOrange);
    subTitle_->setText(readString(dataDic_, QStringLiteral("title")));
    roundView_->startRotation();
    playButton_->setHidden(true);
    pauseButton_->setHidden(false);
    av::RemoteControl::shared().setPlaying(true);
}

// Undoes each step of playingLook. The check covers a page that is left before its first answer
// has come, when none of these views exist.
void AudioPreviewViewController::idleLook() {
    if (!gifView_) return;
    const double W = screenW();
    gifView_->stopAnimating();
    gifView_->setHidden(true);
    subTitle_->setFrame(QRectF(90, 43, W - 110, 21));
    subTitle_->setTextColor(common::kFaintText);
    subTitle_->setText(readString(dataDic_, QStringLiteral("title")));
    roundView_->pauseRotation();
    playButton_->setHidden(false);
    pauseButton_->setHidden(true);
    av::RemoteControl::shared().setPlaying(false);
}

// Describes the programme to the remote control before marking it as playing. The timer is stopped
// before it is started, so pressing play during playback leaves a single ticking timer.
void AudioPreviewViewController::play() {
    if (!streamPlayer_) return;
    configNowPlayingInfoCenter();
    playingLook();
    streamPlayer_->play();
    progressUpdateTimer_.stop();
    progressUpdateTimer_.start(
        kProgressInterval, true,
        common::guard(this, [](AudioPreviewViewController& page) { page.playProgress(); }));
}

// Unlike the end of playback, a pause leaves the timer running; it keeps reading the same
// position.
void AudioPreviewViewController::pause() {
    idleLook();
    if (streamPlayer_) streamPlayer_->pause();
}

// Ends the current playback altogether, as needed before the player is given another address.
void AudioPreviewViewController::stop() {
    idleLook();
    if (streamPlayer_) streamPlayer_->stop();
}

// Handles the slider and seeks within the programme; it does not touch the sound level. Dragging
// also starts a paused programme, since it ends in play.
void AudioPreviewViewController::volumeChange() {
    if (!streamPlayer_) return;
    // Before the duration is known there is nowhere to seek to.
    if (durationTime_ <= 0) {
        progressSlider_->setValue(0);
        return;
    }
    playButton_->setHidden(true);
    pauseButton_->setHidden(false);
    // The player is paused around the jump. The call to play then restarts it along with the timer
    // and the remote control's information.
    streamPlayer_->pause();
    streamPlayer_->setCurrentPlaybackTime(progressSlider_->value());
    play();
}

void AudioPreviewViewController::playProgress() {
    if (!streamPlayer_) return;
    const double t = streamPlayer_->currentPlaybackTime();
    progressSlider_->setValue(t);
    // Splits the seconds and drops the fraction: 3725.4 gives 1 hour, then 125.4 / 60 gives 2
    // minutes, and 5 seconds are left.
    const int h = static_cast<int>(t / 3600);
    const int m = static_cast<int>((t - h * 3600) / 60);
    const int s = static_cast<int>(t - h * 3600 - m * 60);
    currentLab_->setText(getTime(h, m, s));
}

void AudioPreviewViewController::switchToProgrammeAtIndex(int index) {
    const Array& programmes = list_->items();
    // An index outside the list, or a released player, leaves the current programme untouched.
    if (!streamPlayer_ || index < 0 || index >= static_cast<int>(programmes.size())) return;
    classIndex() = index;
    // The record is replaced before stop is called, because idleLook writes the title from it
    // again.
    dataDic_ = programmes[index].toMap();
    if (actionBar_) actionBar_->setRecord(dataDic_);
    subTitle_->setText(readString(dataDic_, QStringLiteral("title")));
    // Forgets the old length at once, so that a drag before the new one is known cannot seek by
    // it.
    showDuration(0);
    stop();
    currentLab_->setText(QStringLiteral("00:00:00"));
    progressSlider_->setValue(0);
    streamPlayer_->setContentURL(QUrl(readString(dataDic_, QStringLiteral("fileurl"))));
    streamPlayer_->prepareToPlay();
    // A single tick that starts playback shortly after preparing. releasePlayer stops this timer
    // too, so a switch made just before leaving does not play.
    switchTimer_.start(kSwitchDelay, false,
                       common::guard(this, [](AudioPreviewViewController& page) { page.play(); }));
}

// The timer is stopped before the final position is written, otherwise its next tick could replace
// it. The last tick may lie up to 0.1 s before the end, so a normal end sets the slider and the
// time to the full length. The next programme is not started by itself.
void AudioPreviewViewController::playbackFinished(av::FinishReason reason) {
    pause();
    progressUpdateTimer_.stop();
    if (reason == av::FinishReason::PlaybackError) {
        common::Toast::showText(QStringLiteral("节目无法播放"));
    } else if (reason == av::FinishReason::PlaybackEnded && durationTime_ > 0) {
        progressSlider_->setValue(durationTime_);
        currentLab_->setText(timeText(durationTime_));
    }
}

// The duration is 0 here if play comes before the player has reported one; the information is set
// again at the next play.
void AudioPreviewViewController::configNowPlayingInfoCenter() {
    Dict info{{av::kNowPlayingTitle, readString(dataDic_, QStringLiteral("title"))},
              {QStringLiteral("duration"), static_cast<double>(durationTime_)}};
    const QString thumb = readString(dataDic_, QStringLiteral("thumb"));
    // Takes the cover only if it is already in memory and never waits for it. Otherwise the
    // information goes out without a picture.
    const QImage artwork =
        thumb.isEmpty() ? QImage() : ui::ImageCache::shared().imageFromMemory(thumb);
    if (!artwork.isNull()) info.insert(av::kNowPlayingArtwork, artwork);
    av::RemoteControl::shared().setNowPlayingInfo(info);
}

void AudioPreviewViewController::remoteControlReceived(int subtype) {
    const int n = static_cast<int>(list_->items().size());
    // An index left outside the list by another page counts from the list's ends.
    const int current = std::clamp(classIndex(), -1, n);
    switch (subtype) {
        case av::kRemoteControlPlay:
            play();
            break;
        case av::kRemoteControlPause:
            pause();
            break;
        case av::kRemoteControlNextTrack:
            // Wraps round at both ends: with 5 programmes next after 4 is 0, and previous before 0
            // is 4. An empty list ignores both commands.
            if (n > 0) switchToProgrammeAtIndex(current + 1 < n ? current + 1 : 0);
            break;
        case av::kRemoteControlPreviousTrack:
            if (n > 0) switchToProgrammeAtIndex(current <= 0 ? n - 1 : current - 1);
            break;
        default:
            break;
    }
}

// A failure is only logged; the page goes on loading and initPlayer activates the session again.
void AudioPreviewViewController::activeAudioSession() {
    QString error;
    if (av::AudioSession::setActive(true, &error)) {
        foundation::logLine(QStringLiteral("audiosession actived"));
    } else {
        foundation::logLine(QStringLiteral("audiosession active failed, error: %1").arg(error));
    }
}

// State 1 pauses. State 0 with the resume type makes the session active again but does not call
// play, so the programme stays paused until someone starts it.
void AudioPreviewViewController::handleAudioSessionInterruption(unsigned state, unsigned type) {
    if (state == 1) {
        pause();
    } else if (state == 0 && type == av::kInterruptionShouldResume) {
        av::AudioSession::setActive(true);
    }
}

void AudioPreviewViewController::routeChangeReceived(unsigned reason) {
    // Pauses only when the old output has gone and no headset is plugged in now. Other route
    // changes leave the programme playing.
    if (reason != av::kRouteChangeOldDeviceUnavailable || av::AudioSession::isHeadsetPluggedIn())
        return;
    pause();
    foundation::logLine(QStringLiteral("headset off, pause the playing audio"));
}

// The page is passed as a weak reference, so being the receiver does not keep it alive.
void AudioPreviewViewController::receiveRemoteControls() {
    av::RemoteControl::shared().setReceiver(
        weak_from_this(), common::guard(this, [](AudioPreviewViewController& page, int subtype) {
            page.remoteControlReceived(subtype);
        }));
}

// Both timers stop even when there is no player. The callbacks are cleared before stop, so that
// stopping cannot come back through playbackFinished. With the pointer empty, play, seeking and
// switching return early, and calling this again is harmless.
void AudioPreviewViewController::releasePlayer() {
    progressUpdateTimer_.stop();
    switchTimer_.stop();
    if (!streamPlayer_) return;
    streamPlayer_->onFinish = nullptr;
    streamPlayer_->onDurationAvailable = nullptr;
    streamPlayer_->stop();
    streamPlayer_.reset();
}

// --- Life cycle and the bar ----------------------------------------------------------------------

void AudioPreviewViewController::viewWillAppear(bool animated) {
    // Takes the remote control each time the page is shown, since viewWillDisappear gives it up.
    // Clearing isShowPhoto_ here makes the next departure release the player unless the flag is
    // set again.
    ViewController::viewWillAppear(animated);
    av::RemoteControl::shared().beginReceivingRemoteControlEvents();
    receiveRemoteControls();
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, animated);
    isShowPhoto_ = false;
}

// The receiver is removed first, so no remote command reaches a page that is leaving. With
// isShowPhoto_ set the player is only paused and keeps its position for the return. Otherwise it
// is released now instead of at destruction, which may come later if something still holds the
// page.
void AudioPreviewViewController::viewWillDisappear(bool animated) {
    av::RemoteControl::shared().setReceiver({}, {});
    av::RemoteControl::shared().endReceivingRemoteControlEvents();
    if (isShowPhoto_) {
        pause();
    } else {
        idleLook();
        releasePlayer();
    }
    ViewController::viewWillDisappear(animated);
}

void AudioPreviewViewController::back() {
    if (ui::NavigationController* navigation = navigationController())
        (void)navigation->popViewControllerAnimated(true);
}

void AudioPreviewViewController::sharePopupChanged(components::SharePopupState state) {
    using components::SharePopupState;
    // Only the fully open and fully closed states change what can be touched. The start of closing
    // just clears isShowPhoto_.
    if (state != SharePopupState::Open && state != SharePopupState::Closed) {
        if (state == SharePopupState::Closing) isShowPhoto_ = false;
        return;
    }
    // While the popup is open the bar, the buttons, the slider and the list take no touches; they
    // do again once it has closed. Views that do not exist yet are skipped.
    const bool enabled = state == SharePopupState::Closed;
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             actionBar_ ? actionBar_->view() : nullptr, playButton_, pauseButton_, progressSlider_,
             tableView_}) {
        if (v) v->setUserInteractionEnabled(enabled);
    }
}

}  // namespace media
