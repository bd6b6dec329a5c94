/*
 * Shows a short settings table in which one row clears the cache and another opens the about page.
 * cellForRowAtIndexPath fills recycled SettingCell rows and remembers, in fileSize_, the size
 * label of the cell that now stands for the cache row. Tapping that row goes through clearData,
 * which shows an action sheet with the page as its delegate; the answer comes back to
 * clickedButtonAtIndex, which clears the files and writes the new size straight into the
 * remembered label. The page has to be owned by a shared_ptr before its view loads, since it hands
 * out pointers made from shared_from_this.
 */
#include "user/SettingViewController.h"

#include "common/Helper.h"
#include "common/PageBar.h"
#include "common/Router.h"
#include "common/Toast.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "user/AboutUsViewController.h"

namespace user {

namespace {

/// The font of the settings rows.
QFont rowFont(double points) {
    QFont font(QStringLiteral("STHeitiTC-Medium"));
    // The pixel size is a whole number, so a fraction is cut off: 15.5 would give 15.
    font.setPixelSize(static_cast<int>(points));
    font.setWeight(QFont::Medium);
    return font;
}

std::shared_ptr<ui::Label> rowLabel(const QString& text) {
    auto label = ui::make<ui::Label>(QRectF(40, 10, 100, 27));
    label->setBackgroundColor(Qt::transparent);
    label->setFont(rowFont(16));
    label->setText(text);
    return label;
}

/// A settings row: its title, and the cache size at the right (shown on the cache row only).
class SettingCell : public ui::TableViewCell {
  public:
    static inline const QString kIdentifier = QStringLiteral("UITableViewCell");

    SettingCell() : ui::TableViewCell(kIdentifier), title(rowLabel(QString())) {
        setSelectionStyle(SelectionStyle::None);
        contentView()->addSubview(title);
        const double W = ui::Screen::main().width();
        // The label ends 30 short of the right edge: on a width of 320 it runs from 210 to 290.
        size = ui::make<ui::Label>(QRectF(W - 110, 12, 80, 27));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        size->setBackgroundColor(Qt::transparent);
        size->setFont(rowFont(15));
        contentView()->addSubview(size);
    }

    const std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Label> size;
};

}  // namespace

SettingViewController::SettingViewController() = default;

void SettingViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, animated);
        navigation->navigationBar().setTranslucent(false);
    }
    common::setBackBarButton(*this);
    common::setTitleLabel(*this, QStringLiteral("设置"));
}

void SettingViewController::viewDidLoad() {
    const double W = ui::Screen::main().width();
    const double H = ui::Screen::main().height();
    view()->setBackgroundColor(Qt::white);
    tableView_ = ui::make<ui::TableView>(QRectF(0, 0, W, H), ui::TableView::Style::Grouped);
    tableView_->showsVerticalScrollIndicator = false;
    const auto page = std::static_pointer_cast<SettingViewController>(shared_from_this());
    // These pointers share the page's reference count but point at its data source or delegate
    // base, so no second, independent owner arises that would delete the page twice.
    tableView_->setDataSource(std::shared_ptr<ui::TableViewDataSource>(page, this));
    tableView_->setDelegate(std::shared_ptr<ui::TableViewDelegate>(page, this));
    tableView_->setAccessibilityIdentifier(QStringLiteral("settings"));
    view()->addSubview(tableView_);
}

std::shared_ptr<ui::TableViewCell> SettingViewController::cellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& path) {
    const auto cell = tableView.dequeue<SettingCell>();
    const bool cache = path.section == 0 && path.row == 0;
    cell->title->setText(cache                                ? QStringLiteral("清理缓存")
                         : path.section == 1 && path.row == 0 ? QStringLiteral("关于")
                                                              : QString());
    // The size is read again whenever the row is shown.
    cell->size->setHidden(!cache);
    cell->size->setText(cache ? common::Helper::getFileSize() : QString());
    if (cache) {
        // clickedButtonAtIndex writes through this pointer, so it has to follow the cell in use.
        fileSize_ = cell->size;
    } else if (fileSize_ == cell->size) {
        // The cell that showed the cache row now serves another row; without the reset a later
        // clearing would write its size there.
        fileSize_.reset();
    }
    return cell;
}

void SettingViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
    if (path.section == 0 && path.row == 0) {
        clearData();
    } else if (path.section == 1 && path.row == 0) {
        common::Router::instance().push(std::make_shared<AboutUsViewController>());
    }
}

void SettingViewController::clearData() {
    const auto page = std::static_pointer_cast<SettingViewController>(shared_from_this());
    // The weak pointer outlives the temporary shared_ptr it is made from because it shares the
    // page's count; it expires with the page.
    sheet_ = ui::make<ui::ActionSheet>(QString(),
                                       std::weak_ptr<ui::ActionSheetDelegate>(
                                           std::shared_ptr<ui::ActionSheetDelegate>(page, this)),
                                       QStringLiteral("取消"), QStringLiteral("清理"),
                                       std::vector<QString>{});
    sheet_->show();
}

void SettingViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // Any answer but the destructive button leaves the cache alone.
    if (index != sheet.destructiveButtonIndex()) return;
    if (common::Helper::clearFiles()) {
        common::Toast::showText(QStringLiteral("清除成功"));
        // No label is remembered until the cache row has been built, or once its cell has gone to
        // another row.
        if (fileSize_) fileSize_->setText(QStringLiteral("0.0M"));
    } else {
        // Some files stayed: say so and show what the cache still holds.
        common::Toast::showText(QStringLiteral("清除失败"));
        if (fileSize_) fileSize_->setText(common::Helper::getFileSize());
    }
}

}  // namespace user
