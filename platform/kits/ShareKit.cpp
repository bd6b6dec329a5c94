/*
 * Records sharing and login calls and reports their outcomes through callbacks. A share answers
 * with the configured outcome. A login does so too once one is set; otherwise it builds a local
 * account and asks the authorizer's address for an access token, succeeding only if one comes
 * back. Outcomes are read when the call is made, so later changes reach later calls only.
 */
#include "platform/kits/ShareKit.h"

#include "platform/foundation/Dict.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <QStringList>
#include <QVariantList>

namespace kits {

ShareKit& ShareKit::shared() {
    static ShareKit instance;
    return instance;
}

// The key's parameter is unnamed and so goes nowhere; the platform ids are kept in the order
// given, as numbers for the record and as text for the log.
void ShareKit::registerApp(const QString&, const std::vector<int>& platforms) {
    QVariantList ids;
    QStringList texts;
    for (const int platform : platforms) {
        ids.append(platform);
        texts.append(QString::number(platform));
    }
    registered_ = true;
    calls_.push_back({QStringLiteral("registerApp"), {{QStringLiteral("platforms"), ids}}});
    foundation::logLine(QStringLiteral("share: registered, platforms %1").arg(texts.join(u',')));
}

void ShareKit::configurePlatform(int platform, const QVariantMap& settings) {
    const QStringList names = settings.keys();  // sorted; the values are never kept
    calls_.push_back(
        {QStringLiteral("configurePlatform"),
         {{QStringLiteral("platform"), platform}, {QStringLiteral("settingNames"), names}}});
    foundation::logLine(QStringLiteral("share: platform %1 configured with %2")
                            .arg(platform)
                            .arg(names.join(u',')));
}

void ShareKit::share(int platform, const ShareContent& content, ShareCallback callback) {
    calls_.push_back({QStringLiteral("share"),
                      {{QStringLiteral("platform"), platform},
                       {QStringLiteral("text"), content.text},
                       {QStringLiteral("images"), content.images},
                       {QStringLiteral("url"), content.url},
                       {QStringLiteral("title"), content.title},
                       {QStringLiteral("contentType"), content.contentType}}});
    foundation::logLine(QStringLiteral("share: to platform %1").arg(platform));
    // Without a callback the call is still recorded and logged, and nothing is scheduled.
    if (!callback) return;
    // State and error are copied before scheduling, so a `setShareOutcome` made before the
    // callback runs does not alter this share.
    const ShareState state = outcome_;
    const QString error = state == ShareState::Fail ? outcomeError_ : QString();
    // Even a delay of 0 goes through the run loop, so the caller finishes its own step before it
    // hears the outcome.
    foundation::RunLoop::main().schedule(
        0, [callback = std::move(callback), state, error] { callback(state, error); });
}

void ShareKit::cancelAuthorize(int platform) {
    calls_.push_back({QStringLiteral("cancelAuthorize"), {{QStringLiteral("platform"), platform}}});
}

void ShareKit::authorize(int platform, AuthorizeCallback callback) {
    calls_.push_back({QStringLiteral("authorize"), {{QStringLiteral("platform"), platform}}});
    foundation::logLine(QStringLiteral("share: authorize platform %1").arg(platform));
    if (!callback) return;
    // A set outcome answers without any request, so it needs no authorizer.
    if (authorizeOutcome_) {
        const AuthorizeState state = *authorizeOutcome_;
        // The account is passed on for Success only and the error text for Fail only; a Cancel
        // carries neither, whatever was configured.
        const SocialUser user = state == AuthorizeState::Success ? authorizeUser_ : SocialUser{};
        const QString error = state == AuthorizeState::Fail ? authorizeError_ : QString();
        foundation::RunLoop::main().schedule(0, [callback = std::move(callback), state, user,
                                                 error] { callback(state, user, error); });
        return;
    }
    // No social service here: a fixed local account per platform, whose token the stand-in
    // platforms of the development server grant, so that the login can be tried against it.
    const QString id = QString::number(platform);
    // For platform 22 this gives uid "local-22", nickname "本机用户22" and, as it is the WeChat
    // session, the unionid "local-union-22". Other platforms leave `rawData` unset.
    SocialUser user;
    user.uid = QStringLiteral("local-") + id;
    user.nickname = QStringLiteral("本机用户") + id;
    if (platform == kWeChatSession) {
        user.rawData =
            QVariantMap{{QStringLiteral("unionid"), QStringLiteral("local-union-") + id}};
    }
    // The name is what the authorizer is asked with. Only the three login ids have one: 997, the
    // id WeChat is activated under, gets an empty name and fails below.
    const QString name = platform == kWeChatSession ? QStringLiteral("weixin")
                         : platform == kSinaWeibo   ? QStringLiteral("weibo")
                         : platform == kQQAccount   ? QStringLiteral("qq")
                                                    : QString();
    // Captures a copy of the callback, because the success path of the request needs it as well.
    // The failure is scheduled, which keeps it out of the `authorize` call even when no request is
    // sent.
    const auto fail = [callback](const QString& error) {
        foundation::RunLoop::main().schedule(
            0, [callback, error] { callback(AuthorizeState::Fail, {}, error); });
    };
    // Both are needed for a request: a platform name to send and an address to send it to.
    if (name.isEmpty() || authorizer_.isEmpty()) {
        fail(QStringLiteral("授权失败"));
        return;
    }
    foundation::HttpRequest request;
    request.method = foundation::HttpMethod::Post;
    request.url = authorizer_;
    request.parameters = {{QStringLiteral("platform"), name}, {QStringLiteral("openid"), user.uid}};
    request.timeout = 10;
    // The handlers own copies of all they use and do not touch the kit, so a `reset` while the
    // request is under way does not disturb them. The lambda is `mutable` because it writes the
    // token into its own copy of the user.
    foundation::HttpClient::send(
        request,
        [callback, user, fail](const foundation::HttpResponse& response) mutable {
            // A body that is not JSON, is not an object or has no "access_token" ends as an empty
            // token, and so as a Fail.
            const auto answer = foundation::parseJson(response.body);
            user.accessToken =
                answer ? answer->toMap().value(QStringLiteral("access_token")).toString()
                       : QString();
            if (user.accessToken.isEmpty()) {
                fail(QStringLiteral("授权失败"));
                return;
            }
            callback(AuthorizeState::Success, user, {});
        },
        [fail](const foundation::HttpError&) { fail(QStringLiteral("授权失败")); });
}

void ShareKit::setAuthorizeOutcome(AuthorizeState state, const SocialUser& user,
                                   const QString& error) {
    // Once set, this outcome answers every later login until `reset` empties it; only then is the
    // authorizer asked again.
    authorizeOutcome_ = state;
    authorizeUser_ = user;
    authorizeError_ = error;
}

void ShareKit::setShareOutcome(ShareState state, const QString& error) {
    outcome_ = state;
    outcomeError_ = error;
}

// Callbacks already queued hold their own copies of the outcome and still run after this. The
// authorizer's address is cleared too, so it must be set again before a local account can log in.
void ShareKit::reset() {
    calls_.clear();
    registered_ = false;
    authorizer_.clear();
    outcome_ = ShareState::Success;
    outcomeError_.clear();
    authorizeOutcome_.reset();
    authorizeUser_ = {};
    authorizeError_.clear();
}

}  // namespace kits
