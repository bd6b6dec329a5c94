// The timeline's table: one section of one row per entry, the section headers with the icon of
// the entry's kind, and the entry cells with their buttons.

#include "common/Guard.h"
#include "common/Helper.h"
#include "common/RowPicture.h"
#include "components/AnimatedGif.h"
#include "components/PhotoBrowerViewController.h"
#include "live/LiveEntryCells.h"
#include "live/LiveStyle.h"
#include "live/LiveTimeline.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace live {

using foundation::Array;
using foundation::Dict;
using foundation::readArray;
using foundation::readString;

namespace {

// Stands in for a picture in both the single picture row and the grid tiles; video posters go
// through showPoster instead.
const QString kPicturePlaceholder = QStringLiteral("zov_pic_slide");
constexpr double kSectionHeaderHeight = 30;

/// The icon of an entry's kind in the timeline, by its "type" as text.
QString timeAxisIcon(const QString& type) {
    // The type is compared as text, so "2" gives the picture icon. A value outside "1" to "4"
    // falls through to an empty string, which the header builder takes as "no icon".
    if (type == QStringLiteral("1")) return QStringLiteral("zov_live_timeaxis_words");
    if (type == QStringLiteral("2")) return QStringLiteral("zov_live_timeaxis_picture");
    if (type == QStringLiteral("3")) return QStringLiteral("zov_live_timeaxis_vedio");
    if (type == QStringLiteral("4")) return QStringLiteral("zov_live_timeaxis_speech");
    return {};
}

// Reads the defaults again on each call, so a cell filled after the stored user changes gets the
// new id. With no stored record the lookup runs on an empty Dict.
QString storedUserId() {
    return readString(foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{}),
                      QStringLiteral("id"));
}

}  // namespace

// Counts list_ afresh on each call, and a section number doubles as the index into list_. Whoever
// changes list_ has to tell the table, or the two disagree on what a section is.
int LiveTimeline::numberOfSections(ui::TableView&) {
    return static_cast<int>(list_.items().size());
}

int LiveTimeline::numberOfRowsInSection(ui::TableView&, int) {
    return 1;
}

std::optional<double> LiveTimeline::heightForHeaderInSection(ui::TableView&, int) {
    return kSectionHeaderHeight;
}

// Builds a new header on each call. Section 0 is decided by position and not by type, so an entry
// that loses first place needs its header built again to show its own icon.
std::shared_ptr<ui::View> LiveTimeline::viewForHeaderInSection(ui::TableView&, int section) {
    const double W = ui::Screen::main().width();
    auto header = ui::make<ui::View>(QRectF(0, 0, W, 35));
    auto icon = ui::make<ui::ImageView>(QRectF(10, 0, 30, 30));
    header->addSubview(icon);
    if (section == 0) {
        // The first entry starts the axis, whatever its kind.
        icon->setImageNamed(QStringLiteral("zov_live_timeaxis_begin"));
        // The line is centred under the icon: the icon spans x 10 to 40, centre 25, and the line
        // spans 24 to 26. It runs from y 23 to 30, the header's reported height, and is added
        // after the icon so that it lies over the icon's lower edge.
        auto line = ui::make<ui::View>(QRectF(24, 23, 2, 7));
        line->setBackgroundColor(kTimelineAxis);
        header->addSubview(line);
    } else {
        const QString image =
            timeAxisIcon(readString(list_.items().value(section).toMap(), QStringLiteral("type")));
        // An unknown type leaves the image view without a picture; the header keeps its height all
        // the same.
        if (!image.isEmpty()) icon->setImageNamed(image);
    }
    return header;
}

std::optional<double> LiveTimeline::heightForRowAtIndexPath(ui::TableView&,
                                                            const ui::IndexPath& path) {
    // Measured from the entry and the screen width, the same two inputs cellForRowAtIndexPath lays
    // the cell out from. A change to the offsets there has to be matched in entryRowHeight, or
    // rows get cut off or gain gaps.
    return entryRowHeight(list_.items().value(path.section).toMap(), ui::Screen::main().width());
}

// Picks the cell class by the entry's kind, fills what is special to that kind in the switch, then
// sets the shared parts (frame, delete, modify, photos) through the common base. Cells are
// recycled, so state left by an earlier row has to be overwritten here.
std::shared_ptr<ui::TableViewCell> LiveTimeline::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                       const ui::IndexPath& path) {
    const int section = path.section;
    const Dict entry = list_.items().value(section).toMap();
    const double W = ui::Screen::main().width();
    const QString text = entryText(entry);
    // The text is measured 75 narrower than the screen: on a width of 375 it wraps at 300. The
    // height t serves both for the layout and, when above 0, as the sign that a caption exists.
    const double t = entryTextHeight(text, W - 75);
    const bool caption = t > 0;
    const QString modifyTitle = caption ? QStringLiteral("修改描述") : QStringLiteral("添加描述");
    const Array pictures = readArray(entry, QStringLiteral("body"));

    // Every case has to assign this pointer, as it is used right after the switch without a null
    // check. A new kind needs its own case here.
    std::shared_ptr<LiveEntryCell> cell;
    switch (entryCellKind(entry)) {
        case EntryCellKind::Audio: {
            auto audio = tableView.dequeue<LiveDetailAudioTableViewCell>();
            // Both branches are needed: a recycled cell may still be animating for another entry,
            // and a voice that sounds must show its animation again when its row scrolls back in.
            if (isVoicePlaying(section)) {
                audio->playGifView->startAnimating();
            } else {
                audio->playGifView->stopAnimating();
            }
            const QString duration = readString(entry, QStringLiteral("duration"));
            // A duration of 12 is shown as 12''.
            if (!duration.isEmpty()) audio->duration->setText(QStringLiteral("%1''").arg(duration));
            // The section travels as the tag, while the entry itself is copied into the handler
            // below.
            audio->playButton->setTag(section);
            audio->onPlay = common::guard(this, [entry](LiveTimeline& timeline, int tag) {
                timeline.entryButton(EntryAction::PlayAudio, tag, entry);
            });
            audio->setText(text);
            audio->updateFrame(static_cast<float>(t));
            cell = audio;
            break;
        }
        case EntryCellKind::Picture: {
            auto picture = tableView.dequeue<LiveDetailImageTableViewCell>();
            const double P = singlePictureHeight(entry, W);
            picture->setText(text);
            // The frame is the picture's height plus 61, or plus 76 with a caption. For a picture
            // 200 high that is 261 or 276; the caption's own height t goes in separately.
            picture->updateFrame(static_cast<float>(caption ? P + 76 : P + 61),
                                 static_cast<float>(t));
            // Laid out first: the picture is looked up in memory at the size it is shown.
            common::setRowPicture(picture->mainImageView,
                                  readString(pictures.value(0).toMap(), QStringLiteral("url")),
                                  kPicturePlaceholder);
            cell = picture;
            break;
        }
        case EntryCellKind::Pictures2:
        case EntryCellKind::Pictures3:
        case EntryCellKind::Pictures4: {
            // The three grid cells share this base, so one piece of code fills them. Each is
            // dequeued by its own class because the number of tiles belongs to the class.
            std::shared_ptr<LivePictureGridCell> grid;
            const EntryCellKind kind = entryCellKind(entry);
            if (kind == EntryCellKind::Pictures2) {
                grid = tableView.dequeue<LiveDetailImageTableViewCell_2>();
            } else if (kind == EntryCellKind::Pictures3) {
                grid = tableView.dequeue<LiveDetailImageTableViewCell_3>();
            } else {
                grid = tableView.dequeue<LiveDetailImageTableViewCell_4>();
            }
            // Runs over the cell's tiles, not over the pictures. If the body holds fewer pictures,
            // value(i) yields an empty item and the tile is still set, so it does not keep the
            // picture of the row it showed before.
            for (std::size_t i = 0; i < grid->tiles.size(); ++i) {
                common::setRowPicture(
                    grid->tiles[i],
                    readString(pictures.value(static_cast<int>(i)).toMap(), QStringLiteral("url")),
                    kPicturePlaceholder);
            }
            grid->setText(text);
            // Unlike the other cells, the grid's layout also takes the section.
            grid->updateFrame(static_cast<float>(t), section);
            cell = grid;
            break;
        }
        case EntryCellKind::Video: {
            auto video = tableView.dequeue<LiveDetailVideoTableViewCell>();
            video->showPoster(readString(entry, QStringLiteral("poster")));
            video->showVideoButton->setTag(section);
            // Captures the entry by value, as the voice button does, so the video opened is that
            // of the row shown when the cell was filled.
            video->onShowVideo = common::guard(this, [entry](LiveTimeline& timeline, int tag) {
                timeline.entryButton(EntryAction::ShowVideo, tag, entry);
            });
            video->setText(text);
            video->updateFrame(static_cast<float>(t));
            cell = video;
            break;
        }
        case EntryCellKind::Text: {
            auto row = tableView.dequeue<LiveDetailTexTableViewCell>();
            row->setText(text);
            // The row's frame is the text height plus 61: a text 40 high gives 101.
            row->updateFrame(static_cast<float>(t + 61));
            cell = row;
            break;
        }
    }
    // A text entry's text is its body and not a caption, so its button says "修改描述" even when the
    // measured height is 0, where modifyTitle would offer to add one.
    const bool textRow = entryCellKind(entry) == EntryCellKind::Text;
    cell->fillFrame(entry, storedUserId(), section,
                    textRow ? QStringLiteral("修改描述") : modifyTitle);
    // The buttons act on the entry the row shows, even when a reload has moved it since.
    cell->onDelete = common::guard(this, [entry](LiveTimeline& timeline, int tag) {
        timeline.entryButton(EntryAction::Delete, tag, entry);
    });
    cell->onModify = common::guard(this, [entry](LiveTimeline& timeline, int tag) {
        timeline.entryButton(EntryAction::Modify, tag, entry);
    });
    // Takes the pictures, their frames and the tapped index from the cell, so no entry is captured
    // here.
    cell->onShowPhotos = common::guard(this, [](LiveTimeline& timeline, const Array& images,
                                                const std::vector<QRectF>& frames, int current) {
        auto browser = components::PhotoBrowerViewController::createWithPhotos(images);
        browser->setPhotoIsData(true);
        browser->setCurrentPage(current);
        // The browser zooms out of the tapped picture instead of sliding in.
        browser->setSourceFrames(frames);
        // The host is held weakly; if the page has gone, the browser is dropped without being
        // shown.
        if (const auto host = timeline.host_.lock()) host->present(browser, false);
    });
    return cell;
}

}  // namespace live
