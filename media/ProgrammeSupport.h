#pragma once
// What the programme pages (the video page, the column video page and the audio programme page)
// and the watch-TV pages share: the screen width and the poster's height, the cellular-network
// notice, the poster with its play button, labels and section titles, the picture rule of
// posters and tiles, what a programme's share sends, the action bar, and the time texts of the
// audio programme.

#include "components/ArticleActionBar.h"
#include "platform/foundation/Dict.h"
#include "platform/ui/Control.h"
#include "platform/ui/TableView.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

namespace ui {
class ImageView;
class Label;
class View;
class ViewController;
}  // namespace ui

namespace media {

/// The screen's width in points.
[[nodiscard]] double screenW();
/// The height of a programme page's poster and of its player: 9:16 of the screen's width, and
/// 30 points.
[[nodiscard]] double posterHeight();

/// The notice "您处于移动蜂窝网络" with the tower picture over the key window for 2.5 s.
void showCellularNotice();
/// Before a programme plays: reads the network kind into `kind` and shows the cellular notice
/// on a cellular network.
void checkNetworkBeforePlaying(QString& kind);

/// A label with a clear background in the font and colour; over more than one line the text is
/// cut at the tail.
[[nodiscard]] std::shared_ptr<ui::Label> makeLabel(const QRectF& frame, const QFont& font,
                                                   const QColor& colour, int lines = 1);
/// A list section's title on `parent`: the orange mark at (20, `markY`) and the title, 70
/// points wide, at (37, `titleY`).
void addSectionTitle(ui::View& parent, double markY, double titleY, const QString& title);
/// Where the parts of an episode list's header and footer go.
struct EpisodeListLayout {
    double headerHeight = 0;
    double markY = 0;   ///< the section title's mark
    double titleY = 0;  ///< the section title's text
    double footerHeight = 0;
};
/// The list of a programme page's past episodes, in the frame with the id `id`: a table fed by
/// `source` and told by `delegate`, under a header with the section title "往期节目" and over a
/// clear footer. Its load-more footer comes with the paged list's binding.
[[nodiscard]] std::shared_ptr<ui::TableView> makeEpisodeList(
    const QRectF& frame, const QString& id, std::weak_ptr<ui::TableViewDataSource> source,
    std::weak_ptr<ui::TableViewDelegate> delegate, const EpisodeListLayout& layout);
/// The poster of a programme in the frame: its picture `thumb` (the slide placeholder until it
/// comes) and a centred play button of id `playId` whose tap runs `play`.
[[nodiscard]] std::shared_ptr<ui::ImageView> makePoster(const QRectF& frame, const QString& thumb,
                                                        const QString& playId,
                                                        ui::Control::Action play);
/// What a share card button shares for a video programme: the common record table, but tags 1
/// to 3 send the thumb from the image cache, or the reserve picture when it has none; no
/// download starts for a share.
[[nodiscard]] components::ArticleShare videoShareFor(int tag, const foundation::Dict& record);
/// The height of a programme page's action bar.
inline constexpr double kProgrammeBarHeight = 50;
/// The options of a programme page's action bar: the light bar without the favourite, its share
/// button 4 points from the top; the page fills in the rest.
[[nodiscard]] components::ArticleActionBarOptions programmeBarOptions();
/// The action bar of `page` (its host too) acting on `record`, `kProgrammeBarHeight` high along the
/// bottom of the page's view; a tap beside its share card closes the card.
[[nodiscard]] std::shared_ptr<components::ArticleActionBar> addProgrammeBar(
    const std::shared_ptr<ui::ViewController>& page,
    const std::shared_ptr<components::ArticleActionBarHost>& host,
    components::ArticleActionBarOptions options, const foundation::Dict& record);

/// "hh:mm:ss" with every part at least two digits (3725 s read "01:02:05").
[[nodiscard]] QString getTime(int hours, int minutes, int seconds);
/// The time text of whole seconds.
[[nodiscard]] QString timeText(int totalSeconds);

}  // namespace media
