/*
 * Holds the now-playing state for the whole process and hands control events to a single handler.
 * The setters store their value and then notify the bus object, if there is one, through
 * `changed`. Events enter through `send`, which lets them pass only while receiving is on and the
 * handler's owner lives.
 */
#include "platform/av/RemoteControl.h"

#include "platform/av/MediaPlayerBus.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace av {

RemoteControl& RemoteControl::shared() {
    static RemoteControl instance;
    return instance;
}

RemoteControl::RemoteControl() = default;

RemoteControl::~RemoteControl() {
    // After the application object the bus connection is gone too: the name goes with the
    // process.
    if (!QCoreApplication::instance()) (void)bus_.release();
}

void RemoteControl::setNowPlayingInfo(const foundation::Dict& info) {
    info_ = info;
    changed();
}

void RemoteControl::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    changed();
}

void RemoteControl::beginReceivingRemoteControlEvents() {
    receiving_ = true;
    // A bus registered earlier through `registerOnBus` is kept, not replaced by the session bus.
    if (!bus_ && QCoreApplication::instance() && MediaPlayerBus::sessionBusExists()) {
        (void)registerOnBus(QDBusConnection::sessionBus());
    }
}

void RemoteControl::endReceivingRemoteControlEvents() {
    receiving_ = false;
    bus_.reset();
}

bool RemoteControl::registerOnBus(const QDBusConnection& connection) {
    bus_ = MediaPlayerBus::registerOn(connection);
    return bus_ != nullptr;
}

void RemoteControl::setReceiver(std::weak_ptr<void> owner,
                                std::function<void(int subtype)> handler) {
    owner_ = std::move(owner);
    handler_ = std::move(handler);
}

bool RemoteControl::send(int subtype) {
    if (!receiving_ || owner_.expired() || !handler_) return false;
    // The lock keeps the owner alive during the call, and the copy lets the handler call
    // `setReceiver` without destroying itself.
    const auto keep = owner_.lock();
    const auto handler = handler_;
    handler(subtype);
    return true;
}

void RemoteControl::changed() {
    if (bus_) bus_->changed();
}

}  // namespace av
