#pragma once
// The remote-notification push client. This machine reaches no push service: the stand-in keeps
// what the application hands it (registration types, set-up, payloads, the device token, the
// badge) in a record that tests read, and "logs in" shortly after set-up with a registration id
// kept in the data folder. One shared instance lives for the process.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace kits {

class PushClient {
  public:
    /// Posted (with no object) once the client has logged in after `setup`.
    static inline const QString kLoginNotification =
        QStringLiteral("PushClientDidLoginNotification");

    /// One call the application made, with its arguments; keys and secrets are never kept.
    struct Call {
        QString name;
        QVariantMap arguments;
    };

    static PushClient& shared();

    /// Registers for remote notifications of the given types (1 badge, 2 sound, 4 alert).
    void registerForRemoteNotifications(int types);
    /// The notification types the application registered for (alert 4, badge 1, sound 2; 0
    /// before registering). This machine grants whatever is asked.
    [[nodiscard]] int registeredTypes() const { return registeredTypes_; }
    /// Starts the client; it logs in half a second later on the run loop and then posts
    /// `kLoginNotification`.
    void setup(const QVariantMap& launchOptions, const QString& appKey, const QString& channel,
               bool production);
    [[nodiscard]] bool isLoggedIn() const { return loggedIn_; }
    /// The id the push service knows this installation by; empty until logged in. It is made
    /// once per data folder and kept there.
    [[nodiscard]] QString registrationID() const { return registrationID_; }

    /// Hands over the payload of a remote notification that reached the application.
    void handleRemoteNotification(const QVariantMap& payload);
    /// Hands over the device token the system gave the application.
    void registerDeviceToken(const QByteArray& token);
    /// Reports the icon badge number to the service.
    void setBadge(int badge);

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    /// Forgets the record and the login, and drops a pending login.
    void reset();

  private:
    int registeredTypes_ = 0;
    PushClient() = default;
    void logIn();

    std::vector<Call> calls_;
    bool loggedIn_ = false;
    QString registrationID_;
    quint64 generation_ = 0;  ///< bumped by `reset`, so that a pending login is dropped
};

}  // namespace kits
