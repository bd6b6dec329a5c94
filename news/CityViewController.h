#pragma once
// The city picker of the city channel: the located city and the seventeen cities of the
// province. Choosing one rewrites "TopBase" with it, posts "ChangeTopList" for the news tab and
// closes the picker. Presented modally inside a plain navigation stack, which owns it.

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <QStringList>

namespace news {

class CityViewController : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate {
  public:
    /// The cities of the list, in order.
    static const QStringList& cities();

    CityViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    /// Closes the picker without choosing.
    void back();

    int numberOfSections(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return 44;
    }
    std::optional<double> heightForHeaderInSection(ui::TableView&, int) override { return 30; }
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& path) override;

    [[nodiscard]] const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    UI_CLASS_NAME(CityViewController)

  private:
    void choose(const QString& city);
    void addCloseButton();

    std::shared_ptr<ui::TableView> tableView_;
    QStringList dataArray_;
};

}  // namespace news
