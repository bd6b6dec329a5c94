// The broadcaster's own web pages and the payments that start from them: which pages may see
// the web identity token, the web-user host's addresses, and the hand-over of an order to the
// Alipay and WeChat kits.

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "common/Toast.h"

#include "platform/foundation/Dict.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/kits/Alipay.h"
#include "platform/kits/WeChat.h"

#include <QRegularExpression>

namespace common {

namespace {

const QString kHttps = QStringLiteral("https");

// The scheme of the broadcaster's web services: https, except for a content server on
// loopback (the development server), whose own scheme is used.
QString webScheme() {
    const QUrl api(AppConfig::shared().apiBaseURL());
    if (api.isValid() && foundation::HttpClient::isLoopbackHost(api.host()) &&
        !api.scheme().isEmpty())
        return api.scheme().toLower();
    return kHttps;
}

// "Example.com." and "example.com" name the same host, so both sides of the comparison in
// isOwnWebPage are brought to one form: trimmed, lower case, no final dots.
QString hostWithoutFinalDot(QString host) {
    host = host.trimmed().toLower();
    while (host.endsWith(u'.')) host.chop(1);
    return host;
}

// GET to the web-user host's payment path for the order, with the caller's token; the answer
// is handed on decoded, a transport failure ends it silently.
void fetchPayment(const QString& kind, const QString& orderId,
                  std::function<void(const foundation::Dict& answer)> done) {
    const QString token = Helper::encodeToPercentEscapeString(Helper::webIdentityToken());
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(orderId));
    foundation::HttpRequest request;
    request.url = Helper::webUserHostURL(
        QStringLiteral("/pay/mobile/%1/%2?__id=%3").arg(kind, segment, token));
    (void)foundation::HttpClient::send(
        request,
        [done = std::move(done)](const foundation::HttpResponse& response) {
            // A body that is not a JSON object is handed on as an empty dictionary, so `done` runs
            // for every response that arrives and the callers' status check deals with it.
            const auto parsed = foundation::parseJson(response.body);
            done(parsed && foundation::isDict(*parsed) ? parsed->toMap() : foundation::Dict{});
        },
        [](const foundation::HttpError&) {});
}

}  // namespace

bool Helper::isOwnWebPage(const QUrl& url) {
    const QString domain = hostWithoutFinalDot(AppConfig::shared().webDomain());
    // Without a configured domain no page is the broadcaster's own; an empty domain would
    // otherwise equal the host of a URL that has none.
    if (!url.isValid() || domain.isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != kHttps && scheme != webScheme()) return false;
    const QString host = hostWithoutFinalDot(url.host());
    if (host == domain) return true;
    // Subdomains on a label boundary; an address names one host only.
    const bool domainIsAddress = foundation::HttpClient::isAddress(domain);
    // The added dot keeps the match on a label boundary: for "example.com", "m.example.com" passes
    // and "notexample.com" does not.
    return !domainIsAddress && host.endsWith(u'.' + domain);
}

QString Helper::webUserHostURL(const QString& path) {
    // The parts are joined as they are, so `path` has to begin with "/".
    return webScheme() + QStringLiteral("://") + AppConfig::shared().webUserHost() + path;
}

bool Helper::isValidOrderId(const QString& orderId) {
    // Static, so the pattern is compiled once and reused by later calls.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(orderId).hasMatch();
}

QString Helper::paidOrderPageURL(const QString& orderId) {
    // Encoding keeps the id within one path segment: a "/" in it becomes "%2F". Ids that
    // isValidOrderId describes pass unchanged, so "A1" ends in "/order/pay/A1?pay=success".
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(orderId));
    return webUserHostURL(QStringLiteral("/order/pay/%1?pay=success").arg(segment));
}

// Checks the id, then leaves the rest to the answer: a "status" of 1 carries the order text for
// the kit in "data", and any other status shows the text in "error".
void Helper::openZhiFuBao(const QString& orderId) {
    if (!isValidOrderId(orderId)) return;
    fetchPayment(QStringLiteral("alipay"), orderId, [](const foundation::Dict& answer) {
        if (foundation::readInteger(answer, QStringLiteral("status")) != 1) {
            Toast::showText(foundation::readString(answer, QStringLiteral("error")));
            return;
        }
        QString order = foundation::readString(answer, QStringLiteral("data"));
        // The order text arrives with "&" written as an HTML entity; the kit is given plain
        // separators, so "a=1&amp;b=2" becomes "a=1&b=2".
        order.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        kits::Alipay::shared().payOrder(
            order, AppConfig::shared().string(QStringLiteral("alipayScheme")),
            [](const QVariantMap& result) {
                // The kit's result is just logged; this callback changes no page and no stored
                // order.
                foundation::logFormat(QStringLiteral("reslut = %@"), {result});
            });
    });
}

// Follows the same path as openZhiFuBao, but here "data" is a dictionary whose fields are copied
// one by one into the kit's request.
void Helper::openWeiChat(const QString& orderId) {
    if (!isValidOrderId(orderId)) return;
    fetchPayment(QStringLiteral("weixin"), orderId, [](const foundation::Dict& answer) {
        foundation::logFormat(QStringLiteral("dic:%@"), {answer});
        if (foundation::readInteger(answer, QStringLiteral("status")) != 1) {
            Toast::showText(foundation::readString(answer, QStringLiteral("error")));
            return;
        }
        const foundation::Dict data = foundation::readDict(answer, QStringLiteral("data"));
        kits::PayReq request;
        request.partnerId = foundation::readString(data, QStringLiteral("partnerid"));
        request.prepayId = foundation::readString(data, QStringLiteral("prepayid"));
        request.nonceStr = foundation::readString(data, QStringLiteral("noncestr"));
        // The cast keeps the low 32 bits of the number that was read.
        request.timeStamp =
            static_cast<quint32>(foundation::readInteger(data, QStringLiteral("timestamp")));
        request.package = foundation::readString(data, QStringLiteral("package"));
        request.sign = foundation::readString(data, QStringLiteral("sign"));
        kits::WeChat::shared().sendPayReq(request);
    });
}

void Helper::openPayView(const QString& bridgeText, QString& payOrderId) {
    if (bridgeText.isEmpty()) return;
    const QStringList parts = bridgeText.split(u':');
    // "ios:openPayView:weixin:A1" splits into four parts, with the kind at index 2 and the order
    // id at index 3. Further parts are ignored, and fewer than four would make at(3) read past the
    // end.
    if (parts.size() < 4) return;
    const QString& kind = parts.at(2);
    const QString& orderId = parts.at(3);
    if (!isValidOrderId(orderId)) {
        foundation::logLine(QStringLiteral("openPayView: unusable order id, no payment"));
        return;
    }
    // Set before the kind is looked at, so the caller has the id even when WeChat is not installed
    // or the kind is unknown. An unusable id leaves the caller's value untouched.
    payOrderId = orderId;
    if (kind == QStringLiteral("weixin")) {
        // Asked before the payment is fetched, so without the app the user gets the hint to
        // install it and no request is sent.
        if (kits::WeChat::shared().isWXAppInstalled()) {
            openWeiChat(orderId);
        } else {
            Toast::showText(QStringLiteral("尚未安装微信，请安装后支付"), 1.5);
        }
    } else if (kind == QStringLiteral("zhifubao")) {
        openZhiFuBao(orderId);
    }
}

}  // namespace common
