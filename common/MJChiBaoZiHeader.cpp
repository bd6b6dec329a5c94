#include "common/MJChiBaoZiHeader.h"

#include "platform/ui/ImageNamed.h"

namespace common {

namespace {

constexpr int kIdlePictures = 60;
constexpr int kLoadingPictures = 3;

}  // namespace

MJChiBaoZiHeader::MJChiBaoZiHeader(Block refreshingBlock)
    : ui::RefreshGifHeader(std::move(refreshingBlock)) {}

void MJChiBaoZiHeader::prepare() {
    if (prepared_) return;
    prepared_ = true;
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

void MJChiBaoZiHeader::stateDidChange(ui::RefreshState previous) {
    if (state() != ui::RefreshState::Idle) prepare();
    RefreshGifHeader::stateDidChange(previous);
}

void MJChiBaoZiHeader::pullingPercentDidChange() {
    if (pullingPercent() > 0) prepare();
    RefreshGifHeader::pullingPercentDidChange();
}

}  // namespace common
