#pragma once
// Checks of the texts the server takes in.

#include <cstddef>
#include <string_view>

namespace devserver {

// Whether `text` is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates and nothing above U+10FFFF.
[[nodiscard]] bool isUtf8(std::string_view text);

// Characters of a UTF-8 text (continuation bytes are not counted).
[[nodiscard]] std::size_t characters(std::string_view text);

}  // namespace devserver

#include <cstdint>
#include <optional>
#include <string>

namespace devserver {

// Free text as the client sends and stores it: every byte outside the unreserved set
// percent-escaped.
[[nodiscard]] std::string escapeFreeText(std::string_view text);

// A whole decimal number of at least 1 written without leading zeros, and nothing else in the
// text: the one way ids, pages and counts are read.
[[nodiscard]] std::optional<std::int64_t> positiveNumber(std::string_view text);

}  // namespace devserver
