#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace foundation {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* instance = new NotificationCenter();
    return *instance;
}

void NotificationCenter::addObserver(const std::shared_ptr<void>& owner, const QString& name,
                                     Block block, const void* sender) {
    entries_.push_back(
        Entry{owner, owner.get(), name, sender, std::make_shared<Block>(std::move(block))});
}

Subscription NotificationCenter::observe(const QString& name, Block block, const void* sender) {
    // The entry's owner is its block: it lives until the subscription erases the entry.
    auto shared = std::make_shared<Block>(std::move(block));
    const quint64 id = nextId_++;
    entries_.push_back(Entry{shared, nullptr, name, sender, shared, id});
    return Subscription(
        [this, id] { std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }); });
}

void NotificationCenter::removeObserver(const void* owner, const QString& name) {
    std::erase_if(entries_, [&](const Entry& e) {
        return e.id == 0 && e.ownerKey == owner && (name.isEmpty() || e.name == name);
    });
}

void NotificationCenter::post(const QString& name, const QVariant& object, const Dict& userInfo,
                              const void* sender) {
    std::erase_if(entries_, [](const Entry& e) { return e.owner.expired(); });
    const Notification note{name, object, userInfo, sender};
    // Observers added or removed by a block take effect from the next post; a removed observer
    // is not called even if it was listed when the post began.
    struct Pending {
        std::weak_ptr<void> owner;
        std::weak_ptr<Block> block;
    };
    std::vector<Pending> pending;
    for (const Entry& e : entries_) {
        if ((e.name.isEmpty() || e.name == name) && (e.sender == nullptr || e.sender == sender)) {
            pending.push_back({e.owner, e.block});
        }
    }
    for (const Pending& p : pending) {
        const auto owner = p.owner.lock();
        const auto block = p.block.lock();
        if (owner && block) (*block)(note);
    }
}

int NotificationCenter::observerCount(const QString& name) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.owner.expired() && e.name == name;
    }));
}

}  // namespace foundation
