#pragma once
// The video page for a VideoTarget ("id", "catid"), pushed by the router; owned by the outer
// navigation stack. For now it shows which video it plays; the player and the recommendations
// come with the video subsystem.

#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <QString>

namespace media {

class VideoPreviewViewController : public ui::ViewController {
  public:
    VideoPreviewViewController(const foundation::Dict& data, const QString& type);

    void viewDidLoad() override;

    [[nodiscard]] const foundation::Dict& data() const { return data_; }
    [[nodiscard]] const QString& type() const { return type_; }
    UI_CLASS_NAME(VideoPreviewViewController)

  private:
    foundation::Dict data_;
    QString type_;
};

}  // namespace media
