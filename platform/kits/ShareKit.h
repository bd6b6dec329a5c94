#pragma once
// The social sharing kit (Sina Weibo, WeChat, QQ). This machine reaches none of these services:
// the stand-in keeps the registration and the platforms' configuration in a record that tests
// read. Keys and secrets given to it are neither recorded nor logged, only the names of the
// settings. One shared instance lives for the process.

#include <QString>
#include <QVariantMap>

#include <vector>

namespace kits {

class ShareKit {
public:
    /// Platform ids the application activates.
    static constexpr int kSinaWeibo = 1;
    static constexpr int kWeChat = 997;
    static constexpr int kQQ = 998;

    /// One call the application made, with its arguments; keys and secrets are never kept.
    struct Call {
        QString name;
        QVariantMap arguments;
    };

    static ShareKit& shared();

    /// Registers the application with its key and the platforms it shares to, in order.
    void registerApp(const QString& appKey, const std::vector<int>& platforms);
    /// Gives one platform its ids, keys and options; only the settings' names are recorded.
    void configurePlatform(int platform, const QVariantMap& settings);
    [[nodiscard]] bool isRegistered() const { return registered_; }

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    /// Forgets the record and the registration.
    void reset();

private:
    ShareKit() = default;

    std::vector<Call> calls_;
    bool registered_ = false;
};

}  // namespace kits
