/*
 * Reads loosely typed JSON values as text, numbers, flags, dictionaries or arrays without ever
 * reporting a type error: what does not fit becomes an empty or zero value. The read functions
 * look a key up and pass the result to the matching value function, which branches on the
 * variant's stored type. Text is turned into numbers by leadingNumber, which accepts trailing
 * rubbish. parseJson and toJson convert between these variants and bytes.
 */
#include "platform/foundation/Dict.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace foundation {

namespace {

// Types outside this list, such as short integers, are not taken as numbers, and the value
// functions then give their empty or zero result.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

// Reads the leading number of a text the way NSString's integerValue/doubleValue do.
double leadingNumber(const QString& text, bool integral) {
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace()) ++i;
    // The sign belongs to the slice that is converted, the white space before it does not.
    const int start = i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) ++i;
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) ++i;
    // For integers the scan stops at the point: "12.9" gives 12 when integral and 12.9 otherwise.
    // Exponents are not read in either case, so "1e3" gives 1.
    if (!integral && i < n && text.at(i) == u'.') {
        ++i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) ++i;
    }
    bool ok = false;
    const double result = text.mid(start, i - start).toDouble(&ok);
    // A slice without digits, such as "" or "-", fails to convert and reads as 0.
    return ok ? result : 0.0;
}

}  // namespace

bool isEmptyValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return true;
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().isEmpty();
        case QMetaType::QVariantList:
            return value.toList().isEmpty();
        case QMetaType::QVariantMap:
            return value.toMap().isEmpty();
        default:
            // Numbers and flags count as values even when they are 0 or false.
            return false;
    }
}

QString stringValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString();
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            // Whole doubles are printed as integers, so 3.0 gives "3" and 12345678.0 avoids any
            // exponent form. The bound lies just under 2^53 (about 9.007e15), below which a double
            // holds every integer exactly; 1e16 takes the path below and gives "1e+16".
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) {
                return QString::number(static_cast<qint64>(d));
            }
            return QString::number(d, 'g', 15);
        }
        default:
            if (isNumber(value)) return value.toString();
            return {};
    }
}

qint64 integerValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return 0;
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
    if (value.typeId() == QMetaType::QString) {
        const double d = leadingNumber(value.toString(), true);
        return static_cast<qint64>(d);
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // Converting NaN or infinity to an integer is undefined in C++, so both read as 0. Other
        // values lose their fraction towards zero: -2.7 gives -2.
        return std::isfinite(d) ? static_cast<qint64>(d) : 0;
    }
    if (isNumber(value)) return value.toLongLong();
    return 0;
}

double doubleValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return 0.0;
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1.0 : 0.0;
    if (value.typeId() == QMetaType::QString) return leadingNumber(value.toString(), false);
    if (isNumber(value)) return value.toDouble();
    return 0.0;
}

bool boolValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return false;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        int i = 0;
        while (i < text.size() && text.at(i).isSpace()) ++i;
        // Sign and zeros are skipped to find the first telling character: "-007" stops at 7 and is
        // true, "0.5" stops at the point and is false.
        if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) ++i;
        while (i < text.size() && text.at(i) == u'0') ++i;
        // Nothing but white space, a sign and zeros was there, which covers "", "0" and "-00".
        if (i >= text.size()) return false;
        const QChar c = text.at(i);
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    if (isNumber(value)) return value.toDouble() != 0.0;
    return false;
}

QString readString(const Dict& dict, const QString& key) {
    // A missing key yields an invalid variant, which the value functions turn into their empty or
    // zero result; the next three readers rely on this too.
    return stringValue(dict.value(key));
}
qint64 readInteger(const Dict& dict, const QString& key) {
    return integerValue(dict.value(key));
}
double readDouble(const Dict& dict, const QString& key) {
    return doubleValue(dict.value(key));
}
bool readBool(const Dict& dict, const QString& key) {
    return boolValue(dict.value(key));
}

Dict readDict(const Dict& dict, const QString& key) {
    const QVariant value = dict.value(key);
    // The stored type must match exactly, so text or a number under the key is not converted but
    // replaced by an empty dictionary.
    return isDict(value) ? value.toMap() : Dict{};
}

Array readArray(const Dict& dict, const QString& key) {
    const QVariant value = dict.value(key);
    return isArray(value) ? value.toList() : Array{};
}

bool isDict(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantMap;
}
bool isArray(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList;
}
bool isString(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

std::optional<QVariant> parseJson(const QByteArray& bytes) {
    // Qt's parser takes the bytes as they are: malformed UTF-8 is a parse error (and outside a
    // string any byte above ASCII is one anyway), a leading byte-order mark is skipped.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    if (doc.isObject()) return QVariant(doc.object().toVariantMap());
    if (doc.isArray()) return QVariant(doc.array().toVariantList());
    return std::nullopt;
}

QByteArray toJson(const QVariant& value) {
    // QJsonDocument takes maps and lists at the top level; a bare number or text makes a null
    // document, which is written as no bytes at all.
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

}  // namespace foundation
