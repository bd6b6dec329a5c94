#pragma once
// The web identity token as the broadcaster's web servers read it: Base64 of AES-128-CBC (zero
// filled) over four lines (user id, device, Unix seconds, MD5 signature of id + seconds + key),
// under the token key and IV of the server's settings; fresh within five minutes.

#include "devserver/Store.h"

#include <optional>
#include <string>

namespace devserver {

/// Who a token names, or the user-facing reason it is refused.
struct WebIdentity {
    std::optional<User> user;
    std::string refusal;
};

/// Checks a token (as it came in a query: a "+" read as a blank is taken back).
[[nodiscard]] WebIdentity identifyWebToken(Store& store, const std::string& token);

/// Lower-case hexadecimal MD5 of the text.
[[nodiscard]] std::string md5Hex(const std::string& text);

}  // namespace devserver
