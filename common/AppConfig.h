#pragma once
// The client's settings: server addresses and every key, id and secret of the kits and ciphers,
// read from one JSON file at start. Built-in defaults cover only the addresses of the local
// content server; secrets come from the file alone and are never logged.

#include "platform/foundation/Dict.h"

#include <QString>

namespace common {

/// The application's short version, as the version check and the about page show it.
inline const QString kApplicationVersion = QStringLiteral("1.0.0");

class AppConfig {
  public:
    AppConfig();

    /// The settings in use (the built-in defaults until `load` succeeds).
    static const AppConfig& shared();
    /// Reads a settings file over the defaults; returns a message when it cannot be used.
    [[nodiscard]] static std::optional<QString> load(const QString& filePath);
    /// Replaces single values (tests, and the command line's overrides).
    static void set(const QString& key, const QVariant& value);
    /// Back to the built-in defaults.
    static void reset();

    /// Any value as it stands in the file (invalid when absent).
    [[nodiscard]] QVariant value(const QString& key) const { return values_.value(key); }
    /// Any value as text ("" when absent).
    [[nodiscard]] QString string(const QString& key) const;
    [[nodiscard]] qint64 integer(const QString& key) const;

    /// The content server's base URL, ending in "/v2/".
    [[nodiscard]] QString apiBaseURL() const { return string(QStringLiteral("apiBaseURL")); }
    [[nodiscard]] QString webDomain() const { return string(QStringLiteral("webDomain")); }
    [[nodiscard]] QString webUserHost() const { return string(QStringLiteral("webUserHost")); }
    [[nodiscard]] QString shareHost() const { return string(QStringLiteral("shareHost")); }

  private:
    foundation::Dict values_;
};

}  // namespace common
