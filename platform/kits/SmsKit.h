#pragma once
// The SMS verification-code kit. This machine reaches no SMS service: the stand-in records the
// registration and every request for a code and answers on the run loop; the content server,
// not this kit, checks the codes later. With a service address set (the development content
// server's "sms/send"), the stand-in asks it to issue the code and logs that one was issued
// ("sms: code sent to 138*****000"); the code itself, like a code in a text message, never
// reaches the client (a developer reads it from the content server's database). A refusal or a
// failed request is answered as an error, never as sent. Without a service address it answers at
// once as sent. The secret is neither recorded nor logged, nor is the whole phone number logged.
// One shared instance lives for the process.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace kits {

class SmsKit {
  public:
    using Completion = std::function<void(const QString& error)>;

    /// One call the application made, with its arguments; keys and secrets are never kept.
    struct Call {
        QString name;
        QVariantMap arguments;
    };

    static SmsKit& shared();

    /// Registers the application with its key and secret.
    void registerApp(const QString& appKey, const QString& secret);
    [[nodiscard]] bool isRegistered() const { return registered_; }
    /// The address of the service that issues codes (POST "phone", "zone"; a JSON envelope of
    /// status 1 once the code is on its way, the refusal text as "data" otherwise; the code never
    /// comes back). Empty: none.
    void setServiceURL(const QString& url) { serviceURL_ = url; }
    [[nodiscard]] const QString& serviceURL() const { return serviceURL_; }
    /// Asks for a code to be sent to `phone` in the dialling zone `zone` ("86"). `completion`
    /// runs on the run loop a moment later: with the empty text once the code is on its way,
    /// with an error text otherwise ("手机号码格式错误" for a number that is not 11 digits).
    void getVerificationCode(const QString& phone, const QString& zone, Completion completion);

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    /// Forgets the record, the registration and the service address, and drops
    /// pending answers.
    void reset();

  private:
    SmsKit() = default;

    void askService(const QString& phone, const QString& zone, Completion completion);

    std::vector<Call> calls_;
    QString serviceURL_;
    bool registered_ = false;
    quint64 generation_ = 0;  ///< bumped by `reset`, so that pending answers are dropped
};

}  // namespace kits
