/*
 * Feeds pictures to the base refresh header lazily: the two change hooks load a state's set just
 * before the base class handles the change, and a flag per set keeps it from being loaded twice.
 */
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
    prepareLoading();
    prepareIdle();
}

void MJChiBaoZiHeader::prepareIdle() {
    if (idleReady_) return;
    idleReady_ = true;
    std::vector<QImage> idle;
    // The idle pictures are named by bare numbers, "1" to "60".
    for (int i = 1; i <= kIdlePictures; ++i) idle.push_back(ui::namedImage(QString::number(i)));
    setImages(idle, ui::RefreshState::Idle);
}

void MJChiBaoZiHeader::prepareLoading() {
    if (loadingReady_) return;
    loadingReady_ = true;
    std::vector<QImage> loading;
    for (int i = 1; i <= kLoadingPictures; ++i) {
        loading.push_back(ui::namedImage(QStringLiteral("dropdown_loading_%1").arg(i)));
    }
    // Both states share one list, so going from pulling to refreshing loads nothing new.
    setImages(loading, ui::RefreshState::Pulling);
    setImages(loading, ui::RefreshState::Refreshing);
}

void MJChiBaoZiHeader::stateDidChange(ui::RefreshState previous) {
    // Runs before the base call, so the pictures are already set when the base reacts to the new
    // state.
    if (state() != ui::RefreshState::Idle) prepareLoading();
    RefreshGifHeader::stateDidChange(previous);
}

void MJChiBaoZiHeader::pullingPercentDidChange() {
    if (state() == ui::RefreshState::Idle && pullingPercent() > 0) prepareIdle();
    RefreshGifHeader::pullingPercentDidChange();
}

}  // namespace common
