#pragma once
// WeChat's own kit: registration, the "installed" check, pay requests and the URLs through which
// the WeChat application returns. This machine has no WeChat application: the stand-in records
// what it is asked and, as the WeChat application would, hands a return URL back to the
// application's open-URL entry a moment after a pay request. One shared instance lives for the
// process.

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace kits {

/// What the WeChat application answers to a pay request: 0 paid, -1 failed, -2 cancelled.
struct PayResp {
    int errCode = 0;
};

/// A pay request as the payment server prepared it.
struct PayReq {
    QString partnerId;
    QString prepayId;
    QString nonceStr;
    quint32 timeStamp = 0;
    QString package;
    QString sign;
};

/// Receives WeChat's responses; the application delegate implements it.
class WeChatDelegate {
  public:
    virtual ~WeChatDelegate() = default;
    virtual void onResp(const PayResp& response) = 0;
};

class WeChat {
  public:
    /// Where the return URLs say they come from.
    static inline const QString kSourceApplication = QStringLiteral("com.tencent.xin");

    /// One call the application made, with its arguments; the app id is never kept, and a pay
    /// request's sign and prepay id never reach the log.
    struct Call {
        QString name;
        QVariantMap arguments;
    };

    static WeChat& shared();

    /// Registers the application with its WeChat app id; false when the id is empty.
    [[nodiscard]] bool registerApp(const QString& appId, const QString& description);
    /// Whether the WeChat application is installed on this device.
    [[nodiscard]] bool isWXAppInstalled() const { return installed_; }
    /// Handles a URL through which WeChat returned; a pay result goes to the delegate's
    /// `onResp`. False for URLs that are not WeChat's.
    [[nodiscard]] bool handleOpenURL(const QUrl& url,
                                     const std::weak_ptr<WeChatDelegate>& delegate);
    /// Sends a pay request to the WeChat application; false when WeChat is missing or the
    /// application is not registered.
    bool sendPayReq(const PayReq& request);

    /// Stand-in settings: whether WeChat is installed (default true) and the error code the
    /// WeChat application returns for a pay request (default 0, paid).
    void setInstalled(bool installed) { installed_ = installed; }
    void setPayOutcome(int errCode) { payOutcome_ = errCode; }

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    /// Every pay request sent, as it was handed over.
    [[nodiscard]] const std::vector<PayReq>& payRequests() const { return payRequests_; }
    /// Forgets the record, the registration and the settings, and drops a pending return.
    void reset();

  private:
    WeChat() = default;

    std::vector<Call> calls_;
    std::vector<PayReq> payRequests_;
    QString appId_;
    bool installed_ = true;
    int payOutcome_ = 0;
    quint64 generation_ = 0;  ///< bumped by `reset`, so that a pending return is dropped
};

}  // namespace kits
