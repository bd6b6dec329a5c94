#pragma once
// The social sharing and login kit (Sina Weibo, WeChat, QQ). This machine reaches none of these
// services: the stand-in keeps the registration and the platforms' configuration in a record
// that tests read, and answers logins with a configured account. Keys and secrets given to it
// are neither recorded nor logged, only the names of the settings. One shared instance lives for
// the process.
//
// A login hands the application the platform's access token for the account, which the content
// server checks before it logs anybody in. A real kit gets the token from the platform once the
// user allowed the login; the stand-in asks the stand-in platforms of the development server
// (`setStandInAuthorizer`), which grant a token that only they can make: nothing in the
// application's settings produces one.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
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
    /// Platform id of a QQ account for login (WeChat logs in with `kWeChatSession`, Sina Weibo
    /// with `kSinaWeibo`).
    static constexpr int kQQAccount = 6;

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

    /// How an authorization ended; the numbers are those the application compares.
    enum class AuthorizeState { Success = 1, Fail = 2, Cancel = 3 };
    /// The account a social platform reports after the user allowed the login.
    struct SocialUser {
        QString uid;
        QString nickname;
        QString icon;  ///< the avatar's address
        /// The platform's own answer; nothing when the platform gave none.
        std::optional<QVariantMap> rawData;
        /// The platform's credential for this login, for the server to check.
        QString accessToken;
    };
    using AuthorizeCallback =
        std::function<void(AuthorizeState state, const SocialUser& user, const QString& error)>;

    /// One call the application made, with its arguments; keys and secrets are never kept.
    struct Call {
        QString name;
        QVariantMap arguments;
    };

    static ShareKit& shared();

    /// Registers the application with its key and the platforms it shares to, in order.
    void registerApp(const QString& appKey, const std::vector<int>& platforms);
    /// Gives one platform its ids, keys and options; only the settings' names are recorded and
    /// the values are not kept.
    void configurePlatform(int platform, const QVariantMap& settings);
    /// Where the stand-in platforms grant access tokens: the development server's
    /// "/dev/social/authorize" (form "platform", "openid"; JSON {"access_token"} back).
    void setStandInAuthorizer(const QString& url) { authorizer_ = url; }
    [[nodiscard]] bool isRegistered() const { return registered_; }

    /// Shares content to a platform; the callback hears the outcome from the run loop, never
    /// inside this call. The stand-in records the call and answers the configured outcome.
    void share(int platform, const ShareContent& content, ShareCallback callback);
    /// Forgets the authorization the user gave for a platform.
    void cancelAuthorize(int platform);
    /// Asks the user to log in with the platform's account; the callback hears the outcome from
    /// the run loop, never inside this call. The stand-in records the call and answers the
    /// configured outcome (a stand-in account of the platform unless set, with the token the
    /// stand-in authorizer grants it; Fail when there is none or it refuses).
    void authorize(int platform, AuthorizeCallback callback);
    /// The outcome later authorizations report, with the account for Success and the error text
    /// for Fail.
    void setAuthorizeOutcome(AuthorizeState state, const SocialUser& user = {},
                             const QString& error = {});
    /// The outcome later shares report (Success unless set), with the error text for Fail.
    void setShareOutcome(ShareState state, const QString& error = {});

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    /// Forgets the record, the registration, the stand-in authorizer and the configured share and
    /// login outcomes.
    void reset();

  private:
    ShareKit() = default;

    std::vector<Call> calls_;
    QString authorizer_;
    bool registered_ = false;
    ShareState outcome_ = ShareState::Success;
    QString outcomeError_;
    std::optional<AuthorizeState> authorizeOutcome_;  ///< nothing: the stand-in account
    SocialUser authorizeUser_;
    QString authorizeError_;
};

}  // namespace kits
