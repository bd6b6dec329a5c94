/*
 * Plays both ends of a payment round trip. Paying records the order, packs the preset status as
 * JSON into the query of a "safepay" URL and, after a delay on the main run loop, hands that URL
 * to the application delegate. Nothing here feeds the URL back: the receiver has to pass it to
 * processOrderWithPaymentResult, which unpacks the same JSON and runs its callback before
 * returning. Both directions share the call record, and the status has to be set before the order
 * is paid.
 */
#include "platform/kits/Alipay.h"

#include "platform/foundation/Dict.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace kits {

namespace {

constexpr double kReturnDelay = 0.3;
const QString kCancelled = QStringLiteral("6001");

// A status outside these four, "9000" included, gets an empty memo.
QString memoFor(const QString& status) {
    if (status == QStringLiteral("8000")) return QStringLiteral("正在处理中");
    if (status == QStringLiteral("4000")) return QStringLiteral("订单支付失败");
    if (status == QStringLiteral("6001")) return QStringLiteral("用户中途取消");
    if (status == QStringLiteral("6002")) return QStringLiteral("网络连接出错");
    return {};
}

}  // namespace

Alipay& Alipay::shared() {
    static Alipay instance;
    return instance;
}

void Alipay::payOrder(const QString& orderString, const QString& scheme, Callback callback) {
    (void)callback;  // the stand-in always returns through the application
    calls_.push_back(
        {QStringLiteral("payOrder"),
         {{QStringLiteral("orderString"), orderString}, {QStringLiteral("scheme"), scheme}}});
    foundation::logLine(QStringLiteral("alipay: pay order (%1 characters), return to %2")
                            .arg(orderString.size())
                            .arg(scheme));

    // Read now, not when the return fires: changing the setting during the delay affects only
    // later orders.
    const QString status = resultStatus_;
    const foundation::Dict result{
        {QStringLiteral("resultStatus"), status},
        {QStringLiteral("memo"), memoFor(status)},
        {QStringLiteral("result"),
         status == QStringLiteral("9000") ? QStringLiteral("success=true") : QString()},
    };
    // Percent-encoding keeps characters of the JSON such as "#" or "%" from being taken as URL
    // syntax; the reader undoes it with FullyDecoded.
    const QUrl returnURL(scheme + QStringLiteral("://safepay/?") +
                         QString::fromLatin1(QUrl::toPercentEncoding(
                             QString::fromUtf8(foundation::toJson(result)))));
    // The generation is copied at scheduling time. An order paid at generation 0 and followed by a
    // reset finds 1 here and opens nothing.
    foundation::RunLoop::main().schedule(kReturnDelay, [this, returnURL, generation = generation_] {
        if (generation != generation_) return;
        if (auto* delegate = ui::Application::shared().delegate()) {
            delegate->openURL(returnURL, kSourceApplication);
        } else {
            foundation::logLine(QStringLiteral("alipay: no application delegate for the return"));
        }
    });
}

void Alipay::processOrderWithPaymentResult(const QUrl& url, const Callback& callback) {
    // This answer stands when the host differs, the query is not a JSON dictionary or its status
    // is empty; it then has no "memo" or "result" key.
    QVariantMap answer{{QStringLiteral("resultStatus"), kCancelled}};
    if (url.host() == QStringLiteral("safepay")) {
        const auto parsed = foundation::parseJson(url.query(QUrl::FullyDecoded).toUtf8());
        const foundation::Dict result =
            parsed && foundation::isDict(*parsed) ? parsed->toMap() : foundation::Dict{};
        if (!foundation::readString(result, QStringLiteral("resultStatus")).isEmpty()) {
            answer = {
                {QStringLiteral("resultStatus"),
                 foundation::readString(result, QStringLiteral("resultStatus"))},
                {QStringLiteral("memo"), foundation::readString(result, QStringLiteral("memo"))},
                {QStringLiteral("result"),
                 foundation::readString(result, QStringLiteral("result"))},
            };
        }
    }
    const QString status = answer.value(QStringLiteral("resultStatus")).toString();
    calls_.push_back({QStringLiteral("processOrderWithPaymentResult"),
                      {{QStringLiteral("resultStatus"), status}}});
    foundation::logLine(QStringLiteral("alipay: payment result %1").arg(status));
    // An empty callback is allowed; the call has been recorded and logged by this point.
    if (callback) callback(answer);
}

void Alipay::reset() {
    calls_.clear();
    resultStatus_ = QStringLiteral("9000");
    ++generation_;
}

}  // namespace kits
