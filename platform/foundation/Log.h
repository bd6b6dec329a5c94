#pragma once
// The system log. Every line passes through `redact`, so that session hashes, web identity
// tokens, passwords, keys and signatures never reach it, wherever they occur in the text.

#include <QString>
#include <QVariant>

#include <functional>

namespace foundation {

/// Replaces the values of secret fields ("hash", "__id", passwords, keys, secrets, signatures,
/// tokens) in query strings, form bodies, JSON text and "key = value" dumps with "<redacted>".
[[nodiscard]] QString redact(const QString& text);

/// Writes one redacted line to the log.
void logLine(const QString& text);

/// Formats like "error:%@": each "%@" takes the next argument's description, then logs it.
void logFormat(const QString& format, std::initializer_list<QVariant> args);

/// A readable description of a value for the log ("%@"): text as it is, containers as JSON.
[[nodiscard]] QString describe(const QVariant& value);

/// Where log lines go besides standard error; tests install one to read the log.
using LogSink = std::function<void(const QString& line)>;
void setLogSink(LogSink sink);

}  // namespace foundation
