#include "common/AppConfig.h"

#include <QFile>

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
    static AppConfig config;
    return config;
}

}  // namespace

AppConfig::AppConfig() : values_(builtInDefaults()) {}

const AppConfig& AppConfig::shared() { return instance(); }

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
    if (!instance().apiBaseURL().endsWith(QStringLiteral("/v2/"))) {
        return QStringLiteral("settings file %1: apiBaseURL must end in \"/v2/\"").arg(filePath);
    }
    return std::nullopt;
}

void AppConfig::set(const QString& key, const QVariant& value) { instance().values_.insert(key, value); }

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
