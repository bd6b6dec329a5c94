#pragma once
// The Alipay kit: paying an order string and reading the result the Alipay application returns
// through the application's URL scheme. This machine has no Alipay application: the stand-in
// records the order and, as the Alipay application would, opens "<scheme>://safepay/?<result>"
// in the application a moment later. One shared instance lives for the process.

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace kits {

class Alipay {
  public:
    using Callback = std::function<void(const QVariantMap& result)>;

    /// Where the return URLs say they come from.
    static inline const QString kSourceApplication = QStringLiteral("com.alipay.iphoneclient");

    /// One call the application made, with its arguments. The order string is kept for tests
    /// but never logged: it carries the order's signature.
    struct Call {
        QString name;
        QVariantMap arguments;
    };

    static Alipay& shared();

    /// Pays an order through the Alipay application, which returns to `scheme`. The result
    /// arrives through the application's open-URL entry; `callback` would only hear of
    /// payments made without the Alipay application, which the stand-in never does.
    void payOrder(const QString& orderString, const QString& scheme, Callback callback);
    /// Reads the result out of a "safepay" return URL and calls `callback` with "resultStatus",
    /// "memo" and "result" (all text); a URL without a result gives {"resultStatus": "6001"}.
    void processOrderWithPaymentResult(const QUrl& url, const Callback& callback);

    /// Stand-in setting: the status the Alipay application returns (default "9000", paid;
    /// "6001" cancelled, "4000" failed).
    void setResultStatus(const QString& status) { resultStatus_ = status; }

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    /// Forgets the record and the setting, and drops a pending return.
    void reset();

  private:
    Alipay() = default;

    std::vector<Call> calls_;
    QString resultStatus_ = QStringLiteral("9000");
    quint64 generation_ = 0;  ///< bumped by `reset`, so that a pending return is dropped
};

}  // namespace kits
