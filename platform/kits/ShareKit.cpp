#include "platform/kits/ShareKit.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QVariantList>

namespace kits {

ShareKit& ShareKit::shared() {
    static ShareKit instance;
    return instance;
}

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
    calls_.push_back({QStringLiteral("configurePlatform"),
                      {{QStringLiteral("platform"), platform}, {QStringLiteral("settingNames"), names}}});
    foundation::logLine(QStringLiteral("share: platform %1 configured with %2").arg(platform).arg(names.join(u',')));
    const QString secret = settings.value(QStringLiteral("appSecret"), settings.value(QStringLiteral("appKey"))).toString();
    if (!secret.isEmpty()) secrets_[platform] = secret;
}

QString ShareKit::standInAccessToken(int platform, const QString& uid) const {
    // A login platform signs with the application it belongs to.
    const int configured = platform == kWeChatSession ? kWeChat : platform == kQQAccount ? kQQ : platform;
    const auto found = secrets_.find(configured);
    if (found == secrets_.end()) return {};
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(uid.toUtf8(), found->second.toUtf8(), QCryptographicHash::Sha256).toHex());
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
    if (!callback) return;
    const ShareState state = outcome_;
    const QString error = state == ShareState::Fail ? outcomeError_ : QString();
    foundation::RunLoop::main().schedule(0, [callback = std::move(callback), state, error] { callback(state, error); });
}

void ShareKit::cancelAuthorize(int platform) {
    calls_.push_back({QStringLiteral("cancelAuthorize"), {{QStringLiteral("platform"), platform}}});
}

void ShareKit::authorize(int platform, AuthorizeCallback callback) {
    calls_.push_back({QStringLiteral("authorize"), {{QStringLiteral("platform"), platform}}});
    foundation::logLine(QStringLiteral("share: authorize platform %1").arg(platform));
    if (!callback) return;
    AuthorizeState state = AuthorizeState::Success;
    SocialUser user;
    QString error;
    if (authorizeOutcome_) {
        state = *authorizeOutcome_;
        if (state == AuthorizeState::Success) user = authorizeUser_;
        if (state == AuthorizeState::Fail) error = authorizeError_;
    } else {
        // No social service here: a fixed local account per platform, so that the login can be
        // tried against the development server.
        const QString id = QString::number(platform);
        user.uid = QStringLiteral("local-") + id;
        user.nickname = QStringLiteral("本机用户") + id;
        if (platform == kWeChatSession) {
            user.rawData = QVariantMap{{QStringLiteral("unionid"), QStringLiteral("local-union-") + id}};
        }
        user.accessToken = standInAccessToken(platform, user.uid);
    }
    foundation::RunLoop::main().schedule(
        0, [callback = std::move(callback), state, user, error] { callback(state, user, error); });
}

void ShareKit::setAuthorizeOutcome(AuthorizeState state, const SocialUser& user, const QString& error) {
    authorizeOutcome_ = state;
    authorizeUser_ = user;
    authorizeError_ = error;
}

void ShareKit::setShareOutcome(ShareState state, const QString& error) {
    outcome_ = state;
    outcomeError_ = error;
}

void ShareKit::reset() {
    calls_.clear();
    registered_ = false;
    secrets_.clear();
    outcome_ = ShareState::Success;
    outcomeError_.clear();
    authorizeOutcome_.reset();
    authorizeUser_ = {};
    authorizeError_.clear();
}

}  // namespace kits
