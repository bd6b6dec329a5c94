// The live-event page's two tables: one section of one row per entry (timeline) or comment, the
// timeline's section headers with the icon of the entry's kind, the entry cells and the comment
// rows.

#include "common/Guard.h"
#include "common/Helper.h"
#include "common/RowPicture.h"
#include "components/AnimatedGif.h"
#include "components/CommListTableViewCell.h"
#include "components/CommListViewController.h"
#include "components/PhotoBrowerViewController.h"
#include "live/LiveDetailViewController.h"
#include "live/LiveEntryCells.h"
#include "live/LiveStyle.h"
#include "platform/av/MoviePlayerBackend.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"

namespace live {

using foundation::Array;
using foundation::Dict;
using foundation::readArray;
using foundation::readString;

namespace {

const QString kPicturePlaceholder = QStringLiteral("zov_pic_slide");
// The header view is built 35 tall, but the table reserves 30 for it. The icon is 30 tall and the
// axis stub ends at 23 + 7 = 30, so what is drawn fits the reserved height and the stub meets the
// row below.
constexpr double kSectionHeaderHeight = 30;

/// The icon of an entry's kind in the timeline, by its "type" as text.
QString timeAxisIcon(const QString& type) {
    // Kinds are compared as text, so a record's type must read as exactly "1" to "4". Anything
    // else gives an empty string, which the section header takes as "no icon".
    if (type == QStringLiteral("1")) return QStringLiteral("zov_live_timeaxis_words");
    if (type == QStringLiteral("2")) return QStringLiteral("zov_live_timeaxis_picture");
    if (type == QStringLiteral("3")) return QStringLiteral("zov_live_timeaxis_vedio");
    if (type == QStringLiteral("4")) return QStringLiteral("zov_live_timeaxis_speech");
    return {};
}

// Read afresh for each row that is built, so a row follows the user stored at that moment. With no
// stored user dictionary, the id is looked up in an empty one.
QString storedUserId() {
    return readString(foundation::UserDefaults::standard()
                          .dictionaryForKey(common::kUserInfoKey)
                          .value_or(Dict{}),
                      QStringLiteral("id"));
}

}  // namespace

// One entry or comment is one section, so a section number doubles as the index into dataArray_ or
// dataArray_comm_. The tables are told apart by address: whichever is not tableView_detail_ is
// served as the comment table.
int LiveDetailViewController::numberOfSections(ui::TableView& tableView) {
    return static_cast<int>(&tableView == tableView_detail_.get() ? dataArray_.size()
                                                                  : dataArray_comm_.size());
}

// With a single row per section, the methods below read path.section and ignore the row number.
int LiveDetailViewController::numberOfRowsInSection(ui::TableView&, int) {
    return 1;
}

std::optional<double> LiveDetailViewController::heightForHeaderInSection(ui::TableView& tableView,
                                                                         int) {
    // The comment table gets height 0 here and a null view from viewForHeaderInSection; the two
    // answers must stay paired.
    return &tableView == tableView_detail_.get() ? kSectionHeaderHeight : 0;
}

std::shared_ptr<ui::View> LiveDetailViewController::viewForHeaderInSection(ui::TableView& tableView,
                                                                           int section) {
    if (&tableView != tableView_detail_.get()) return nullptr;
    const double W = ui::Screen::main().width();
    auto header = ui::make<ui::View>(QRectF(0, 0, W, 35));
    auto icon = ui::make<ui::ImageView>(QRectF(10, 0, 30, 30));
    header->addSubview(icon);
    if (section == 0) {
        // The first entry starts the axis, whatever its kind.
        icon->setImageNamed(QStringLiteral("zov_live_timeaxis_begin"));
        // The stub continues the axis that LiveEntryCell::layoutFrame draws at x 24, width 2, from
        // the top of the row. Its centre, 25, is also the icon's centre (10 + 15), so changing
        // either x breaks the line.
        auto line = ui::make<ui::View>(QRectF(24, 23, 2, 7));
        line->setBackgroundColor(kTimelineAxis);
        header->addSubview(line);
    } else {
        const QString image =
            timeAxisIcon(readString(dataArray_.value(section).toMap(), QStringLiteral("type")));
        // An entry of an unlisted type keeps its header, and so its spacing, but no image is set
        // on the icon.
        if (!image.isEmpty()) icon->setImageNamed(image);
    }
    return header;
}

std::optional<double> LiveDetailViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                        const ui::IndexPath& path) {
    // The table asks for this height separately from the cell, so entryRowHeight must reach the
    // same total that the cell's updateFrame computes. Both start from the screen width and the
    // same text measure.
    if (&tableView == tableView_detail_.get())
        return entryRowHeight(dataArray_.value(path.section).toMap(), ui::Screen::main().width());
    return components::CommListViewController::rowHeightForRecord(
        dataArray_comm_.value(path.section).toMap());
}

std::shared_ptr<ui::TableViewCell> LiveDetailViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    if (&tableView == tableView_detail_.get()) return entryCell(tableView, path.section);
    return components::CommListViewController::commentCell(
        tableView, dataArray_comm_.value(path.section).toMap());
}

// Picks the cell class by the entry's kind, fills in what that class alone shows and lays it out
// with the measured text height. The steps shared by all kinds follow the switch. Cells are
// reused, so whatever differs between entries has to be set again here.
std::shared_ptr<ui::TableViewCell> LiveDetailViewController::entryCell(ui::TableView& tableView,
                                                                       int section) {
    const Dict entry = dataArray_.value(section).toMap();
    const double W = ui::Screen::main().width();
    const QString text = entryText(entry);
    // W - 75 is also the width of the cells' text label and the width entryRowHeight measures
    // with, 300 on a 375 wide screen. A different width here would wrap the text differently and
    // give a height that does not fit the row.
    const double t = entryTextHeight(text, W - 75);
    const bool caption = t > 0;
    const QString modifyTitle = caption ? QStringLiteral("修改描述") : QStringLiteral("添加描述");
    const Array pictures = readArray(entry, QStringLiteral("body"));

    std::shared_ptr<LiveEntryCell> cell;
    switch (entryCellKind(entry)) {
        case EntryCellKind::Audio: {
            auto audio = tableView.dequeue<LiveDetailAudioTableViewCell>();
            // Both branches are needed: a reused cell may still be animating for the entry it
            // showed before.
            if (isVoicePlaying(section)) {
                audio->playGifView->startAnimating();
            } else {
                audio->playGifView->stopAnimating();
            }
            const QString duration = readString(entry, QStringLiteral("duration"));
            if (!duration.isEmpty()) audio->duration->setText(QStringLiteral("%1''").arg(duration));
            // The tag carries the section to the tap handler, which hands it to entryButton
            // together with the copied entry.
            audio->playButton->setTag(section);
            audio->onPlay = common::guard(this, [entry](LiveDetailViewController& page, int tag) {
                page.entryButton(EntryAction::PlayAudio, tag, entry);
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
            // updateFrame adds the text height and 25 with a caption, or 10 without, to reach the
            // row height. For P = 200 and t = 20 that is 276 + 20 + 25 = 321, as entryRowHeight
            // gives; without a caption it is 261 + 10 = 271.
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
            // The three grid classes differ in their tile count, so after the dequeue they are
            // handled through their common base.
            std::shared_ptr<LivePictureGridCell> grid;
            const EntryCellKind kind = entryCellKind(entry);
            if (kind == EntryCellKind::Pictures2) {
                grid = tableView.dequeue<LiveDetailImageTableViewCell_2>();
            } else if (kind == EntryCellKind::Pictures3) {
                grid = tableView.dequeue<LiveDetailImageTableViewCell_3>();
            } else {
                grid = tableView.dequeue<LiveDetailImageTableViewCell_4>();
            }
            // The loop runs over the cell's tiles, not the entry's pictures: picture i goes to
            // tile i, and a picture beyond the last tile is not shown.
            for (std::size_t i = 0; i < grid->tiles.size(); ++i) {
                common::setRowPicture(
                    grid->tiles[i],
                    readString(pictures.value(static_cast<int>(i)).toMap(), QStringLiteral("url")),
                    kPicturePlaceholder);
            }
            grid->setText(text);
            grid->updateFrame(static_cast<float>(t), section);
            cell = grid;
            break;
        }
        case EntryCellKind::Video: {
            auto video = tableView.dequeue<LiveDetailVideoTableViewCell>();
            video->showPoster(readString(entry, QStringLiteral("poster")));
            video->showVideoButton->setTag(section);
            video->onShowVideo =
                common::guard(this, [entry](LiveDetailViewController& page, int tag) {
                    page.entryButton(EntryAction::ShowVideo, tag, entry);
                });
            video->setText(text);
            video->updateFrame(static_cast<float>(t));
            cell = video;
            break;
        }
        case EntryCellKind::Text: {
            auto row = tableView.dequeue<LiveDetailTexTableViewCell>();
            row->setText(text);
            // updateFrame adds another 10, which makes the t + 71 that entryRowHeight returns for
            // text.
            row->updateFrame(static_cast<float>(t + 61));
            cell = row;
            break;
        }
    }
    // A text row offers to edit ("修改描述") even when its text is empty; the other kinds switch to
    // "添加描述" (add) when they have no caption.
    const bool textRow = entryCellKind(entry) == EntryCellKind::Text;
    cell->fillFrame(entry, storedUserId(), section,
                    textRow ? QStringLiteral("修改描述") : modifyTitle);
    // The buttons act on the entry the row shows, even when a reload has moved it since.
    cell->onDelete = common::guard(this, [entry](LiveDetailViewController& page, int tag) {
        page.entryButton(EntryAction::Delete, tag, entry);
    });
    // Set on every fill, like the other callbacks, so a reused cell lets go of the entry it was
    // showing before.
    cell->onModify = common::guard(this, [entry](LiveDetailViewController& page, int tag) {
        page.entryButton(EntryAction::Modify, tag, entry);
    });
    // No entry is captured here: LiveEntryCell::showPhotos supplies the images and frames from the
    // cell's own views. It is set for every kind, though only the picture cells call showPhotos.
    cell->onShowPhotos = common::guard(this, [](LiveDetailViewController& page, const Array& images,
                                                const std::vector<QRectF>& frames, int current) {
        auto browser = components::PhotoBrowerViewController::createWithPhotos(
            images, QString(), QStringLiteral("detail"), QStringLiteral("0"));
        // The array holds the images taken from the cell's views, not their addresses, and the
        // browser has to be told so.
        browser->setPhotoIsData(true);
        browser->setCurrentPage(current);
        // The browser zooms out of the tapped picture instead of sliding in.
        browser->setSourceFrames(frames);
        page.presentViewController(browser, false);
    });
    return cell;
}

}  // namespace live
