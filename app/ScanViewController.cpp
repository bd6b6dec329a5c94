#include "app/ScanViewController.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace app {

void ScanViewController::viewDidLoad() {
    view()->setBackgroundColor(Qt::black);
    auto label = ui::make<ui::Label>(QRectF(0, 300, view()->bounds().width(), 30));
    label->setText(QStringLiteral("将二维码放入框内，即可自动扫描"));
    label->setTextColor(Qt::white);
    label->setFont(ui::systemFont(14));
    label->setTextAlignment(Qt::AlignHCenter);
    view()->addSubview(label);
}

}  // namespace app
