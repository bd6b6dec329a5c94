#pragma once
// The settings page ("设置"): the size of the client's cache with its clearing, and the way to
// the about page. Pushed by the router onto the outer navigation stack, which owns it; it asks
// the content server for nothing.

#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace user {

class SettingViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::ActionSheetDelegate {
  public:
    SettingViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    /// Shows the clear-cache sheet ("清理" / "取消").
    void clearData();
    /// The sheet's answer: the destructive button ("清理") empties the cache.
    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    int numberOfSections(ui::TableView&) override { return 3; }
    int numberOfRowsInSection(ui::TableView&, int section) override { return section < 2 ? 1 : 0; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 50;
    }
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    /// The size label of the "清理缓存" row.
    [[nodiscard]] const std::shared_ptr<ui::Label>& fileSize() const { return fileSize_; }
    /// The clear-cache sheet last shown.
    [[nodiscard]] const std::shared_ptr<ui::ActionSheet>& sheet() const { return sheet_; }
    UI_CLASS_NAME(SettingViewController)

  private:
    std::shared_ptr<ui::ActionSheet> sheet_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Label> fileSize_;
};

}  // namespace user
