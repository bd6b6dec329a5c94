#pragma once
// The user's favourites list (type "collection"), pushed by the router after the login check;
// owned by the outer navigation stack. For now it names itself; the list comes with the user
// subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace user {

class MyCollectionViewController : public ui::ViewController {
  public:
    explicit MyCollectionViewController(const QString& type);

    void viewDidLoad() override;

    [[nodiscard]] const QString& type() const { return type_; }
    UI_CLASS_NAME(MyCollectionViewController)

  private:
    QString type_;
};

}  // namespace user
