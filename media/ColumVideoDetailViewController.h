#pragma once
// The programme-column video page, pushed by the router for a column ("catid", titled with its
// "catname"); owned by the outer navigation stack. For now it shows which column it pages
// through; the videos come with the video subsystem.

#include "platform/ui/ViewController.h"

#include <QString>

namespace media {

class ColumVideoDetailViewController : public ui::ViewController {
  public:
    ColumVideoDetailViewController(const QString& type, const QString& catid, const QString& title);

    void viewDidLoad() override;

    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] const QString& catid() const { return catid_; }
    UI_CLASS_NAME(ColumVideoDetailViewController)

  private:
    QString type_;
    QString catid_;
};

}  // namespace media
