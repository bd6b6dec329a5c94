/*
 * Lays the channel tiles out in two grids parted by a section header and passes on what the tiles
 * report to the blocks set on the panel. setListAll makes the header first, because makeItem hands
 * it to the tiles together with the two shared groups, and the tiles later rearrange themselves
 * through these. The panel itself only tracks the highlighted tile. The title bar has no link to
 * the panel: its button changes its own texts and posts kSortBtnClick, which the tiles observe.
 */
#include "news/BYDetailsList.h"

#include "common/Guard.h"
#include "common/NotificationNames.h"
#include "news/NewsStyle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

#include <cmath>

namespace news {

// The frame must already have its final size, since setItemName sizes the cover button from it.
// The tile joins no group here: the caller has to put it into the one that location names, 0 for
// topView_ and 1 for bottomView_.
std::shared_ptr<BYListItem> BYDetailsList::makeItem(const QString& name, const QRectF& frame,
                                                    int location) {
    auto item = ui::make<BYListItem>(frame);
    item->setGroups(topView_, bottomView_, location, sectionHeaderView_);
    item->setItemName(name);
    // The panel's block is looked up when a tile reports, so it may be set after the tiles are
    // built.
    item->operationBlock =
        common::guard(this, [](BYDetailsList& list, int type, const QString& itemName, int index) {
            if (list.opertionFromItemBlock) list.opertionFromItemBlock(type, itemName, index);
        });
    addSubview(item);
    return item;
}

void BYDetailsList::setListAll(const QList<QStringList>& listAll) {
    const double W = ui::Screen::main().width();
    // An empty listAll gives an empty list here, and the panel then shows hidden columns only.
    const QStringList mine = listAll.value(0);
    QStringList more;
    for (const QVariant& name : foundation::UserDefaults::standard()
                                    .arrayForKey(QStringLiteral("BottomList"))
                                    .value_or(foundation::Array{})) {
        more.append(name.toString());
    }
    showsVerticalScrollIndicator = false;
    setContentInset({0, 0, 20, 0});
    setBackgroundColor(Qt::white);

    const int n = static_cast<int>(mine.size());
    // Five names fill two rows, so the header starts at 45 + 65 = 110.
    sectionHeaderView_ =
        ui::make<ui::View>(QRectF(0, n == 0 ? 60 : BYListItem::topViewMaxY(n), W, 30));
    sectionHeaderView_->setBackgroundColor(kListBackground);
    auto header = ui::make<ui::Label>(QRectF(20, 0, 100, 30));
    header->setText(QStringLiteral("添加栏目"));
    header->setTextColor(kDarkText);
    header->setFont(common::subtitleFont());
    sectionHeaderView_->addSubview(header);
    addSubview(sectionHeaderView_);

    for (int i = 0; i < n; ++i) {
        auto item = makeItem(mine.at(i), BYListItem::topFrame(i, W), 0);
        item->longPressBlock = common::guard(this, [](BYDetailsList& list) {
            if (list.longPressedBlock) list.longPressedBlock();
        });
        topView_->push_back(item);
        // The first tile starts out highlighted, just as the channel bar starts with its first
        // title selected.
        if (i == 0) {
            item->setTitleColor(kAccentOrange);
            itemSelect_ = item.get();
        }
    }
    // The places below must agree with BYListItem::bottomFrame, which takes over at the next
    // layout: with five visible tiles both put the first hidden one at y 160.
    const double headerBottom = sectionHeaderView_->frame().bottom();
    for (int i = 0; i < more.size(); ++i) {
        const double w = BYListItem::itemWidth(W);
        auto item =
            makeItem(more.at(i),
                     QRectF((i % 4) * (w + 20) + 20, (i / 4) * 45 + headerBottom + 20, w, 25), 1);
        bottomView_->push_back(item);
    }
    if (!more.isEmpty()) {
        // Nine hidden tiles take 8 / 4 + 1 = 3 rows, which adds 135 to the header's bottom edge
        // and the margin of 70.
        setContentSize(QSizeF(W, ((more.size() - 1) / 4 + 1) * 45 + headerBottom + 70));
    }
}

void BYDetailsList::itemRespondFromListBarClickWithItemName(const QString& name) {
    for (const auto* group : {topView_.get(), bottomView_.get()}) {
        for (const auto& item : *group) {
            if (item->itemName() != name) continue;
            // The old tile is reset first, so choosing the tile that is already selected still
            // leaves it orange.
            if (itemSelect_) itemSelect_->setTitleColor(kTileTitle);
            item->setTitleColor(kAccentOrange);
            itemSelect_ = item.get();
        }
    }
}

BYDeleteBar::BYDeleteBar(const QRectF& frame) : ui::View(frame) {
    makeNewBar();
    setHidden(true);
}

void BYDeleteBar::makeNewBar() {
    const double W = ui::Screen::main().width();
    setBackgroundColor(kListBackground);
    auto title = ui::make<ui::Label>(QRectF(20, 0, 80, 30));
    title->setFont(common::subtitleFont());
    title->setTextColor(kDarkText);
    title->setText(QStringLiteral("栏目"));
    addSubview(title);
    hitText_ = ui::make<ui::Label>(QRectF(110, 7, 100, 15));
    hitText_->setFont(common::detailFont());
    hitText_->setTextColor(common::kMutedText);
    hitText_->setText(QStringLiteral("拖拽可以排序"));
    hitText_->setHidden(true);
    addSubview(hitText_);
    sortBtn_ = ui::make<ui::Button>(QRectF(W - 110, 2, 55, 22));
    sortBtn_->setTitle(QStringLiteral("编辑"));
    sortBtn_->setTitleColor(kAccentOrange);
    sortBtn_->titleLabel()->setFont(common::smallFont());
    sortBtn_->layer().cornerRadius = 5;
    sortBtn_->layer().borderWidth = 0.5;
    sortBtn_->layer().borderColor = kAccentOrange;
    sortBtn_->setClipsToBounds(true);
    // The action holds a plain pointer, because a shared one would make the button own itself.
    ui::Button* button = sortBtn_.get();
    sortBtn_->addTarget([this, button](ui::Control&) { sortBtnClick(*button); },
                        ui::Control::TouchUpInside);
    addSubview(sortBtn_);
}

void BYDeleteBar::sortBtnClick(ui::Button& button) {
    if (button.isSelected()) {
        button.setTitle(QStringLiteral("编辑"));
        hitText_->setHidden(true);
    } else {
        button.setTitle(QStringLiteral("完成"));
        hitText_->setHidden(false);
    }
    // The selected flag stands for sort mode and is flipped before the post, so an observer that
    // looks at the button sees the new mode. The post itself carries no mode; the tiles simply
    // toggle.
    button.setSelected(!button.isSelected());
    foundation::NotificationCenter::defaultCenter().post(common::notifications::kSortBtnClick,
                                                         QVariant(), {}, &button);
}

}  // namespace news
