#pragma once
// The social sharing kit (Sina Weibo, WeChat, QQ). This machine reaches none of these services:
// the stand-in keeps the registration and the platforms' configuration in a record that tests
// read. Keys and secrets given to it are neither recorded nor logged, only the names of the
// settings. One shared instance lives for the process.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace kits {

class ShareKit {
public:
    /// Platform ids the application activates.
    static constexpr int kSinaWeibo = 1;
    static constexpr int kWeChat = 997;
    static constexpr int kQQ = 998;
    /// Platform ids content is shared to.
    static constexpr int kWeChatSession = 22;
    static constexpr int kWeChatTimeline = 23;
    static constexpr int kQQFriend = 24;

    /// What one share sends: text, pictures (URLs), link, title and the content type (0 lets
    /// the kit choose).
    struct ShareContent {
        QString text;
        QStringList images;
        QString url;
        QString title;
        int contentType = 0;
    };

    /// How a share ended.
    enum class ShareState { Begin, Success, Fail, Cancel };
    using ShareCallback = std::function<void(ShareState state, const QString& error)>;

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

    /// Shares content to a platform; the callback hears the outcome from the run loop, never
    /// inside this call. The stand-in records the call and answers the configured outcome.
    void share(int platform, const ShareContent& content, ShareCallback callback);
    /// Forgets the authorization the user gave for a platform.
    void cancelAuthorize(int platform);
    /// The outcome later shares report (Success unless set), with the error text for Fail.
    void setShareOutcome(ShareState state, const QString& error = {});

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    /// Forgets the record, the registration and the configured share outcome.
    void reset();

private:
    ShareKit() = default;

    std::vector<Call> calls_;
    bool registered_ = false;
    ShareState outcome_ = ShareState::Success;
    QString outcomeError_;
};

}  // namespace kits
