#pragma once
// A channel list page: the headline, city and column channels of the news tab, and the "my"
// list of one subscribed column that the router pushes. Owned by the news tab root or by the
// outer navigation stack. For now it shows which channel it lists; the list comes with the news
// subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace news {

class NewsBaseViewController : public ui::ViewController {
public:
    /// A list of a kind ("headline", "city", "column", "my") for a channel id, titled `title`.
    NewsBaseViewController(const QString& type, const QString& catid, const QString& title);

    void viewDidLoad() override;

    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] const QString& catid() const { return catid_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("NewsBaseViewController"); }

private:
    QString type_;
    QString catid_;
};

}  // namespace news
