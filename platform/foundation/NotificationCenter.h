#pragma once
// String-named notifications between pages. `observe` hands back a Subscription: the observer
// lives as long as it (pages keep theirs in their Lifetime member). The older form ties an
// observer to an owner object and drops it once the owner is destroyed.

#include "platform/foundation/Dict.h"
#include "platform/foundation/Subscription.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace foundation {

/// One posted notification: its name, the object posted with it and an optional user info.
struct Notification {
    QString name;
    QVariant object;
    Dict userInfo;
    const void* sender = nullptr;  ///< the posting object, when the poster names itself
};

class NotificationCenter {
  public:
    using Block = std::function<void(const Notification&)>;

    /// The application's one notification centre.
    static NotificationCenter& defaultCenter();

    /// Calls `block` for every notification named `name` (every name when empty) until the
    /// returned subscription ends; when `sender` is given, only for notifications posted by that
    /// sender.
    [[nodiscard]] Subscription observe(const QString& name, Block block,
                                       const void* sender = nullptr);

    /// Calls `block` for every notification named `name` (every name when empty) posted while
    /// `owner` lives; when `sender` is given, only for notifications posted by that sender.
    void addObserver(const std::shared_ptr<void>& owner, const QString& name, Block block,
                     const void* sender = nullptr);
    /// Removes every observer of the owner, or only those for one name.
    void removeObserver(const void* owner, const QString& name = {});
    /// Delivers a notification synchronously to its observers, in the order they were added.
    void post(const QString& name, const QVariant& object = {}, const Dict& userInfo = {},
              const void* sender = nullptr);
    /// Number of live observers for a name; for tests and diagnostics.
    [[nodiscard]] int observerCount(const QString& name) const;

  private:
    struct Entry {
        std::weak_ptr<void> owner;
        const void* ownerKey = nullptr;
        QString name;
        const void* sender = nullptr;
        std::shared_ptr<Block> block;
        quint64 id = 0;  ///< non-zero for observers of a subscription
    };
    std::vector<Entry> entries_;
    quint64 nextId_ = 1;
};

}  // namespace foundation
