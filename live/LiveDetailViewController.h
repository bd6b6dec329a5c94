#pragma once
// The live-event page, pushed by the router with the event's id, its cover image URL and an
// optional dictionary whose "title" fills the header before the event's detail arrives; owned by
// the outer navigation stack. For now it shows the event's title or id; the event's content
// comes with the live subsystem.

#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <QString>

namespace live {

class LiveDetailViewController : public ui::ViewController {
  public:
    LiveDetailViewController(const QString& liveID, const QString& imageURL,
                             const foundation::Dict& shareData);

    void viewDidLoad() override;

    [[nodiscard]] const QString& liveID() const { return liveID_; }
    [[nodiscard]] const QString& imageURL() const { return imageURL_; }
    [[nodiscard]] const foundation::Dict& shareData() const { return shareData_; }
    UI_CLASS_NAME(LiveDetailViewController)

  private:
    QString liveID_;
    QString imageURL_;
    foundation::Dict shareData_;
};

}  // namespace live
