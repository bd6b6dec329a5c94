/*
 * Keeps the settings in one process-wide map that starts from the built-in defaults. Loading lays
 * the file's values over what is held, checks the base URL, and then derives the server's other
 * addresses from it. Readers look values up in the map at each call, so later changes show through
 * the shared reference.
 */
#include "common/AppConfig.h"

#include <QFile>
#include <QUrl>

namespace common {

namespace {

foundation::Dict builtInDefaults() {
    return {
        {QStringLiteral("apiBaseURL"), QStringLiteral("http://127.0.0.1:8360/v2/")},
        {QStringLiteral("webDomain"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("webUserHost"), QStringLiteral("127.0.0.1:8360")},
        {QStringLiteral("shareHost"), QStringLiteral("127.0.0.1:8360")},
        {QStringLiteral("alipayScheme"), QStringLiteral("iOSZovelle")},
    };
}

AppConfig& instance() {
    // Made on first use, so it is ready however early a caller asks.
    static AppConfig config;
    return config;
}

// Every other address of the content server follows the API's host and port, unless the file
// gives it: a settings file for a server on another port needs only "apiBaseURL".
void followApiBaseURL(const foundation::Dict& given) {
    // A base URL with host h and port 9000 gives webDomain "h", the four host settings "h:9000"
    // and heartbeatPort 9000. QUrl reports -1 when the URL names no port; the hosts then stand
    // alone and heartbeatPort is left as it was.
    const QUrl api(instance().apiBaseURL());
    if (api.host().isEmpty()) return;
    const QString hostAndPort =
        api.port() > 0 ? QStringLiteral("%1:%2").arg(api.host()).arg(api.port()) : api.host();
    const auto follow = [&](const char* key, const QVariant& value) {
        // Tests the file's own keys rather than the stored settings, because the defaults already
        // hold some of these keys and would block the change.
        if (!given.contains(QString::fromLatin1(key)))
            AppConfig::set(QString::fromLatin1(key), value);
    };
    follow("webDomain", api.host());
    for (const char* key : {"webUserHost", "shareHost", "tvStreamHost", "radioStreamHost"})
        follow(key, hostAndPort);
    if (api.port() > 0) follow("heartbeatPort", api.port());
}

}  // namespace

AppConfig::AppConfig() : values_(builtInDefaults()) {}

const AppConfig& AppConfig::shared() {
    return instance();
}

std::optional<QString> AppConfig::load(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read settings file %1: %2").arg(filePath, file.errorString());
    }
    const auto parsed = foundation::parseJson(file.readAll());
    if (!parsed || !foundation::isDict(*parsed)) {
        return QStringLiteral("settings file %1 is not a JSON object").arg(filePath);
    }
    const foundation::Dict values = parsed->toMap();
    for (auto it = values.begin(); it != values.end(); ++it) set(it.key(), it.value());
    // Checked on the merged settings, so a file without apiBaseURL passes on the default. The
    // closing slash matters because request paths are appended directly.
    if (!instance().apiBaseURL().endsWith(QStringLiteral("/v2/"))) {
        return QStringLiteral("settings file %1: apiBaseURL must end in \"/v2/\"").arg(filePath);
    }
    // Must follow the loop above, since it reads the new base URL from the stored settings.
    followApiBaseURL(values);
    return std::nullopt;
}

void AppConfig::set(const QString& key, const QVariant& value) {
    // Changes this key alone: setting apiBaseURL here does not move the addresses derived from it.
    instance().values_.insert(key, value);
}

void AppConfig::reset() {
    instance().values_ = builtInDefaults();
}

QString AppConfig::string(const QString& key) const {
    return foundation::readString(values_, key);
}

qint64 AppConfig::integer(const QString& key) const {
    return foundation::readInteger(values_, key);
}

}  // namespace common
