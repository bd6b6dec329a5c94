/*
 * Turns text into percent-escaped ASCII and back, working on UTF-8 bytes and not on characters.
 * Both escaping functions share escapeBytes and differ in which bytes they keep: one spares the
 * characters a whole URL may contain, the other just what is harmless inside a single value. A
 * percent sign is kept by neither, so escaping twice turns "%20" into "%2520".
 */
#include "platform/foundation/Escaping.h"

#include <QByteArray>
#include <QStringDecoder>

namespace foundation {

namespace {

bool isLegalUrlCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    static constexpr std::string_view kLegal = "-_.!~*'();/?:@&=+$,#";
    return kLegal.find(c) != std::string_view::npos;
}

QString escapeBytes(const QByteArray& utf8, const QByteArray& alsoEscape, bool formStyle) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        // Plain char may be signed, and a negative value would index kHex out of range after the
        // shift.
        const auto u = static_cast<unsigned char>(c);
        bool keep;
        if (formStyle) {
            keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '.' || c == '_' || c == '~';
        } else {
            keep = u < 0x80 && isLegalUrlCharacter(c) && !alsoEscape.contains(c);
        }
        if (keep) {
            out += QChar(u);
        } else {
            out += u'%';
            // High half first: "é" is the bytes C3 A9 and comes out as "%C3%A9".
            out += QChar(kHex[u >> 4]);
            out += QChar(kHex[u & 0xF]);
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

QString addPercentEscapes(const QString& text, const QString& alsoEscape) {
    return escapeBytes(text.toUtf8(), alsoEscape.toLatin1(), false);
}

std::optional<QString> removePercentEscapes(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) != '%') {
            bytes.append(in.at(i));
            continue;
        }
        // Both digits must exist: in "abc%4" the sign is at 3, and 3 + 2 reaches the size of 5.
        if (i + 2 >= in.size()) return std::nullopt;
        const int hi = hexValue(in.at(i + 1));
        const int lo = hexValue(in.at(i + 2));
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.append(static_cast<char>(hi * 16 + lo));
        // The loop's own step then passes the last digit, and decoded bytes are not looked at
        // again: "%2541" gives "%41".
        i += 2;
    }
    // UTF-8 is decoded after all bytes are collected, since one character may span several
    // escapes. Stateless makes a sequence cut off at the end an error.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return result;
}

QString formEscape(const QString& text) {
    return escapeBytes(text.toUtf8(), {}, true);
}

}  // namespace foundation
