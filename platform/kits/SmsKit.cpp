/*
 * Turns a request for a verification code into an answer through the caller's completion, where an
 * empty text means sent. getVerificationCode checks and records the request, then either hands it
 * to askService, which posts it to the configured address, or schedules the answer itself. Both
 * paths capture generation_ and compare it when they wake, so reset silences whatever is still
 * pending.
 */
#include "platform/kits/SmsKit.h"

#include "platform/foundation/Dict.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <QRegularExpression>

namespace kits {

namespace {

constexpr double kAnswerDelay = 0.2;
const QString kSendFailed = QStringLiteral("验证码发送失败，请稍后重试");

// "138*****000": enough to tell numbers apart in the log.
QString masked(const QString& phone) {
    return phone.left(3) + QStringLiteral("*****") + phone.right(3);
}

}  // namespace

SmsKit& SmsKit::shared() {
    static SmsKit instance;
    return instance;
}

void SmsKit::registerApp(const QString&, const QString&) {
    registered_ = true;
    calls_.push_back({QStringLiteral("registerApp"), {}});
    foundation::logLine(QStringLiteral("sms: registered"));
}

void SmsKit::getVerificationCode(const QString& phone, const QString& zone, Completion completion) {
    static const QRegularExpression elevenDigits(QStringLiteral("^[0-9]{11}$"));
    const QString error =
        elevenDigits.match(phone).hasMatch() ? QString() : QStringLiteral("手机号码格式错误");
    calls_.push_back({QStringLiteral("getVerificationCode"),
                      {{QStringLiteral("phone"), phone}, {QStringLiteral("zone"), zone}}});
    foundation::logLine(QStringLiteral("sms: verification code requested, zone %1%2")
                            .arg(zone, error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    // Only a well-formed number with an address set reaches the service; "123" falls through to
    // the scheduled answer even when serviceURL_ is set.
    if (error.isEmpty() && !serviceURL_.isEmpty()) {
        askService(phone, zone, std::move(completion));
        return;
    }
    // A format error is already known here, yet it too goes through the run loop, so the
    // completion does not run before this method returns.
    foundation::RunLoop::main().schedule(
        kAnswerDelay, [this, error, completion = std::move(completion), generation = generation_] {
            if (generation == generation_ && completion) completion(error);
        });
}

void SmsKit::askService(const QString& phone, const QString& zone, Completion completion) {
    foundation::HttpRequest request;
    request.method = foundation::HttpMethod::Post;
    request.url = serviceURL_;
    request.parameters = {{QStringLiteral("phone"), phone}, {QStringLiteral("zone"), zone}};
    request.timeout = 20;
    // Both callbacks below need the completion, and moving it into one would leave the other
    // empty, so they share it.
    auto shared = std::make_shared<Completion>(std::move(completion));
    const quint64 generation = generation_;
    foundation::HttpClient::send(
        request,
        [this, shared, generation, phone](const foundation::HttpResponse& response) {
            if (generation != generation_) return;
            // A body that is not a JSON object ends as an empty map: status then reads as 0, and
            // the caller gets kSendFailed.
            const foundation::Dict envelope =
                foundation::parseJson(response.body).value_or(QVariant()).toMap();
            const QVariant data = envelope.value(QStringLiteral("data"));
            if (envelope.value(QStringLiteral("status")).toInt() == 1) {
                foundation::logLine(QStringLiteral("sms: code sent to %1").arg(masked(phone)));
                if (*shared) (*shared)(QString());
                return;
            }
            const QString refusal =
                data.typeId() == QMetaType::QString ? data.toString() : QString();
            foundation::logLine(QStringLiteral("sms: the code service refused: %1").arg(refusal));
            // An empty text would tell the caller that the code was sent, so a refusal without
            // text is replaced.
            if (*shared) (*shared)(refusal.isEmpty() ? kSendFailed : refusal);
        },
        [this, shared, generation](const foundation::HttpError& error) {
            if (generation != generation_) return;
            foundation::logLine(
                QStringLiteral("sms: the code service failed: %1").arg(error.description()));
            if (*shared) (*shared)(kSendFailed);
        });
}

void SmsKit::reset() {
    calls_.clear();
    serviceURL_.clear();
    registered_ = false;
    // Counted up, not zeroed: an answer that captured 0 must not match again after a reset.
    ++generation_;
}

}  // namespace kits
