#include "platform/av/RemoteControl.h"

namespace av {

RemoteControl& RemoteControl::shared() {
    static RemoteControl instance;
    return instance;
}

void RemoteControl::setNowPlayingInfo(const foundation::Dict& info) {
    info_ = info;
}

void RemoteControl::setReceiver(std::weak_ptr<void> owner,
                                std::function<void(int subtype)> handler) {
    owner_ = std::move(owner);
    handler_ = std::move(handler);
}

bool RemoteControl::send(int subtype) {
    if (!receiving_ || owner_.expired() || !handler_) return false;
    const auto keep = owner_.lock();
    const auto handler = handler_;
    handler(subtype);
    return true;
}

}  // namespace av
