#pragma once
// The web identity token as the broadcaster's web servers read it: Base64 of AES-128-CBC (zero
// filled) over four lines (user id, device, Unix seconds, MD5 signature of id + seconds + key),
// under the token key and IV of the server's settings; fresh within five minutes. The key is in
// every client's settings, so a token proves nothing by itself: it counts only for a user who is
// logged in (has a live session).

#include "devserver/Store.h"

#include <optional>
#include <string>

namespace devserver {

/// Who a token names, or the user-facing reason it is refused.
struct WebIdentity {
    std::optional<User> user;
    std::string refusal;
};

/// The refusal of a valid token whose user has no live session (logged out, or expired).
inline constexpr char kNoLiveSession[] = "登录已失效，请重新登录";

/// Checks a token (as it came in a query: a "+" read as a blank is taken back); it names a user
/// only while that user has a live session.
[[nodiscard]] WebIdentity identifyWebToken(Store& store, const std::string& token);

}  // namespace devserver
