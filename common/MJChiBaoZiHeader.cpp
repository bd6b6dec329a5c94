#include "common/MJChiBaoZiHeader.h"

#include "platform/ui/ImageNamed.h"

namespace common {

namespace {

constexpr int kIdlePictures = 60;
constexpr int kLoadingPictures = 3;

}  // namespace

MJChiBaoZiHeader::MJChiBaoZiHeader(Block refreshingBlock)
    : ui::RefreshGifHeader(std::move(refreshingBlock)) {
    prepare();
}

void MJChiBaoZiHeader::prepare() {
    std::vector<QImage> idle;
    for (int i = 1; i <= kIdlePictures; ++i) idle.push_back(ui::namedImage(QString::number(i)));
    setImages(idle, ui::RefreshState::Idle);
    std::vector<QImage> loading;
    for (int i = 1; i <= kLoadingPictures; ++i) {
        loading.push_back(ui::namedImage(QStringLiteral("dropdown_loading_%1").arg(i)));
    }
    setImages(loading, ui::RefreshState::Pulling);
    setImages(loading, ui::RefreshState::Refreshing);
}

}  // namespace common
