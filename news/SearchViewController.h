#pragma once
// The search results page for a keyword, pushed by the router; owned by the outer navigation
// stack. For now it shows the keyword; the results list comes with the news subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace news {

class SearchViewController : public ui::ViewController {
public:
    explicit SearchViewController(const QString& keyword);

    void viewDidLoad() override;

    [[nodiscard]] const QString& keyword() const { return keyword_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("SearchViewController"); }

private:
    QString keyword_;
};

}  // namespace news
