#pragma once
// The audio player page for an AudioTarget, pushed by the router; owned by the outer navigation
// stack. Type "more" plays a whole programme column ("catid"), any other type one programme
// ("id" and "catid"). For now it shows what it plays; the player comes with the audio subsystem.

#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <QString>

namespace media {

class AudioPreviewViewController : public ui::ViewController {
  public:
    AudioPreviewViewController(const foundation::Dict& data, const QString& type);

    void viewDidLoad() override;

    [[nodiscard]] const foundation::Dict& data() const { return data_; }
    [[nodiscard]] const QString& type() const { return type_; }
    UI_CLASS_NAME(AudioPreviewViewController)

  private:
    foundation::Dict data_;
    QString type_;
};

}  // namespace media
