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
