/*
 * Works on text one byte at a time: UTF-8 is validated or counted, free text is percent-escaped,
 * and decimal numbers are read strictly. The functions share no state and need no order of calls.
 * Malformed input shows only in the return value of isUtf8() and positiveNumber(); the other two
 * take whatever bytes they get.
 */
#include "devserver/Text.h"

#include <cctype>
#include <charconv>

namespace devserver {

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // The range the second byte must fall in; it rules out overlong forms, surrogates and
        // code points above U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // For example, E0 80 80 is refused because its second byte 80 lies below A0.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Must come before the loop, which reads text[i + k] without a bounds check.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (const unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace devserver

namespace devserver {

std::string escapeFreeText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char byte : text) {
        // std::isalnum is undefined for negative values, which a plain char above 7F may have.
        const auto c = static_cast<unsigned char>(byte);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += byte;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::optional<std::int64_t> positiveNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The empty test comes first because front() needs a character. "12a" fails as parsing stops
    // before the end, and a number beyond 64 bits sets error.
    if (text.empty() || text.front() == '0' || error != std::errc() ||
        end != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}

}  // namespace devserver
