#include "platform/kits/SmsKit.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <QRegularExpression>

namespace kits {

namespace {

constexpr double kAnswerDelay = 0.2;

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
    foundation::RunLoop::main().schedule(
        kAnswerDelay, [this, error, completion = std::move(completion), generation = generation_] {
            if (generation == generation_ && completion) completion(error);
        });
}

void SmsKit::reset() {
    calls_.clear();
    registered_ = false;
    ++generation_;
}

}  // namespace kits
