/*
 * Builds the views that programme pages have in common and holds the small rules they share for
 * network notices, sharing and time texts. The functions keep no state of their own: each works
 * from its arguments, the main screen's size and shared services such as the key window and the
 * image cache. The builders return finished views for the caller to place, except addSectionTitle
 * and addProgrammeBar, which attach their views themselves.
 */
#include "media/ProgrammeSupport.h"

#include "media/MediaStyle.h"

#include "common/NetworkKind.h"
#include "common/RowPicture.h"
#include "components/SamplePopupViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace media {

double screenW() {
    return ui::Screen::main().width();
}

double posterHeight() {
    // The width is a double, so the division keeps its fraction: a 375-point screen gives 210.9375
    // + 30 = 240.9375.
    return screenW() * 9 / 16 + 30;
}

void showCellularNotice() {
    ui::Window* window = ui::Window::keyWindow();
    // Without a key window there is nothing to lay the notice over, so it is dropped, not kept for
    // later.
    if (!window) return;
    auto overlay = ui::ProgressOverlay::showOn(*window, ui::ProgressOverlay::Mode::Image,
                                               QStringLiteral("您处于移动蜂窝网络"), true);
    overlay->image = ui::namedImage(QStringLiteral("zov_tower"));
    overlay->hide(true, kCellularNoticeDuration.count());
}

void checkNetworkBeforePlaying(QString& kind) {
    // The kind is refreshed first, so the test below sees the present network and not the value
    // the caller passed in.
    common::updateNetworkKind(kind);
    if (kind == common::kCellularNet) showCellularNotice();
}

std::shared_ptr<ui::Label> makeLabel(const QRectF& frame, const QFont& font, const QColor& colour,
                                     int lines) {
    auto label = ui::make<ui::Label>(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setFont(font);
    label->setTextColor(colour);
    label->setNumberOfLines(lines);
    // Any line count other than 1 gets the tail cut, 0 included.
    if (lines != 1) label->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    return label;
}

void addSectionTitle(ui::View& parent, double markY, double titleY, const QString& title) {
    // The mark spans x 20 to 27, which leaves 10 points before the text at 37.
    auto mark = ui::make<ui::View>(QRectF(20, markY, 7, 25));
    mark->setBackgroundColor(kAccentOrange);
    parent.addSubview(mark);
    auto label = makeLabel(QRectF(37, titleY, 70, 25), common::titleFont(), kDarkText);
    label->setText(title);
    parent.addSubview(label);
}

// The source and delegate arrive as weak pointers, so the caller has to keep both alive elsewhere
// for as long as the list needs them.
std::shared_ptr<ui::TableView> makeEpisodeList(const QRectF& frame, const QString& id,
                                               std::weak_ptr<ui::TableViewDataSource> source,
                                               std::weak_ptr<ui::TableViewDelegate> delegate,
                                               const EpisodeListLayout& layout) {
    const double W = frame.width();
    auto table = ui::make<ui::TableView>(frame);
    table->setAccessibilityIdentifier(id);
    table->setDataSource(std::move(source));
    table->setDelegate(std::move(delegate));
    auto header = ui::make<ui::View>(QRectF(0, 0, W, layout.headerHeight));
    header->setBackgroundColor(kPageBackground);
    addSectionTitle(*header, layout.markY, layout.titleY, QStringLiteral("往期节目"));
    table->setTableHeaderView(header);
    auto footer = ui::make<ui::View>(QRectF(0, 0, W, layout.footerHeight));
    footer->setBackgroundColor(Qt::transparent);
    table->setTableFooterView(footer);
    return table;
}

std::shared_ptr<ui::ImageView> makePoster(const QRectF& frame, const QString& thumb,
                                          const QString& playId, ui::Control::Action play) {
    auto poster = ui::make<ui::ImageView>(frame);
    poster->setBackgroundColor(Qt::transparent);
    poster->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Aspect fill can make the picture larger than its frame; clipping keeps the overflow off the
    // neighbouring views.
    poster->setClipsToBounds(true);
    // The play button is a child of the picture, so the picture itself has to let touches in.
    poster->setUserInteractionEnabled(true);
    common::setRowPicture(poster, thumb, QStringLiteral("zov_pic_slide"));
    const double W = frame.width();
    const double H = frame.height();
    // Half of what the 80-point button leaves over goes to each side: in a frame 375 wide and 240
    // high it sits at (147.5, 80).
    auto button = ui::make<ui::Button>(QRectF((W - 80) / 2, (H - 80) / 2, 80, 80));
    button->setBackgroundColor(Qt::transparent);
    button->setImage(QStringLiteral("play_button"));
    button->setAccessibilityIdentifier(playId);
    button->addTarget(std::move(play), ui::Control::TouchUpInside);
    poster->addSubview(button);
    return poster;
}

components::ArticleShare videoShareFor(int tag, const foundation::Dict& record) {
    components::ArticleShare share = components::recordShareFor(tag, record);
    // Platform 0 and Weibo keep the common record's share unchanged; the picture rule below is for
    // the other tags.
    if (share.platform == 0 || tag == components::SamplePopupViewController::kSinaWeibo)
        return share;
    const QString thumb = foundation::readString(record, QStringLiteral("thumb"));
    // The empty check comes first, so the cache is never asked for an empty address and such a
    // record falls to the reserve picture.
    const bool cached = !thumb.isEmpty() && !ui::ImageCache::shared().cachedImage(thumb).isNull();
    share.images = QStringList{cached ? thumb : QStringLiteral("share_reserve")};
    return share;
}

components::ArticleActionBarOptions programmeBarOptions() {
    components::ArticleActionBarOptions options = components::ArticleActionBarOptions::light();
    options.favourite = false;
    options.shareTop = 4;
    return options;
}

std::shared_ptr<components::ArticleActionBar> addProgrammeBar(
    const std::shared_ptr<ui::ViewController>& page,
    const std::shared_ptr<components::ArticleActionBarHost>& host,
    components::ArticleActionBarOptions options, const foundation::Dict& record) {
    auto bar = components::ArticleActionBar::create(page, host, std::move(options), record);
    // The position comes from the screen's height, not the page view's: on a screen 667 points
    // high the bar starts at 617.
    bar->view()->setFrame(QRectF(0, ui::Screen::main().height() - kProgrammeBarHeight, screenW(),
                                 kProgrammeBarHeight));
    page->view()->addSubview(bar->view());
    bar->closeCardOnTapBeside();
    return bar;
}

QString getTime(int hours, int minutes, int seconds) {
    const auto part = [](int value) {
        // 9 becomes "09", while 10 and 100 stay as they are. A negative value would read like
        // "0-5", so parts must not be negative.
        return value > 9 ? QString::number(value) : QStringLiteral("0%1").arg(value);
    };
    return QStringLiteral("%1:%2:%3").arg(part(hours), part(minutes), part(seconds));
}

QString timeText(int totalSeconds) {
    // Negative input is raised to 0 and reads "00:00:00". For 7384 s the divisions give 2 hours,
    // 184 / 60 = 3 minutes and a remainder of 4 seconds: "02:03:04".
    const int t = std::max(totalSeconds, 0);
    return getTime(t / 3600, (t % 3600) / 60, t % 60);
}

}  // namespace media
