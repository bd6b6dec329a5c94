#include "platform/foundation/Log.h"

#include "platform/foundation/Dict.h"

#include <QRegularExpression>

#include <cstdio>
#include <mutex>

namespace foundation {

namespace {

LogSink& sink() {
    static LogSink instance;
    return instance;
}

// Lines come from any thread (the defaults store's writer, for one): one line at a time reaches
// standard error and the sink, and the sink is not replaced while it takes a line. Recursive, so
// that a sink may log. Never destroyed: stores write (and may log) while the process exits.
std::recursive_mutex& logMutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

// Field names whose values are secret. Matched case-insensitively as whole names or as the
// end of a longer name ("appSecret", "tokenKey", "sign").
const QString kSecretNames = QStringLiteral(
    R"re((?:hash|__id|password|passwd|pwd|secret|\w*key|sign|signature|token|prepayid))re");

// Pieces that every secret name holds. A line that holds none of them, or has neither the '=' of
// a query or a dump nor the quotes of JSON, has nothing to redact and is left as it is without
// running the expressions (nor building them, at the first lines).
bool mayNameSecrets(const QString& text) {
    if (!text.contains(u'=') && !text.contains(u'"')) return false;
    static const QLatin1StringView kPieces[] = {
        QLatin1StringView("hash"), QLatin1StringView("__id"),   QLatin1StringView("pass"),
        QLatin1StringView("pwd"),  QLatin1StringView("secret"), QLatin1StringView("key"),
        QLatin1StringView("sign"), QLatin1StringView("token"),  QLatin1StringView("prepayid")};
    for (const QLatin1StringView piece : kPieces) {
        if (text.contains(piece, Qt::CaseInsensitive)) return true;
    }
    return false;
}

}  // namespace

QString redact(const QString& text) {
    if (!mayNameSecrets(text)) return text;
    static const QRegularExpression query(
        QStringLiteral(R"re((?<![\w])(%1)=([^&\s"'#]*))re").arg(kSecretNames),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression json(
        QStringLiteral(R"re("(%1)"\s*:\s*("(?:[^"\\]|\\.)*"|[^,}\]\s]+))re").arg(kSecretNames),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dump(
        QStringLiteral(R"re((?<![\w"])(%1)\s+=\s+("(?:[^"\\]|\\.)*"|[^;\s]+))re").arg(kSecretNames),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(json, QStringLiteral(R"re("\1":"<redacted>")re"));
    result.replace(query, QStringLiteral("\\1=<redacted>"));
    result.replace(dump, QStringLiteral("\\1 = <redacted>"));
    return result;
}

void logLine(const QString& text) {
    const QString line = redact(text);
    const std::lock_guard lock(logMutex());
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    if (sink()) sink()(line);
}

QString describe(const QVariant& value) {
    if (isDict(value) || isArray(value)) return QString::fromUtf8(toJson(value));
    if (!value.isValid() || value.isNull()) return QStringLiteral("(null)re");
    return stringValue(value);
}

void logFormat(const QString& format, std::initializer_list<QVariant> args) {
    QString out;
    auto next = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == u'%' && i + 1 < format.size() && format.at(i + 1) == u'@') {
            out += next != args.end() ? describe(*next++) : QStringLiteral("(null)re");
            ++i;
        } else {
            out += format.at(i);
        }
    }
    logLine(out);
}

void setLogSink(LogSink newSink) {
    const std::lock_guard lock(logMutex());
    sink() = std::move(newSink);
}

}  // namespace foundation
