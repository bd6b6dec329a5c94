#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace devserver {

// The content type of every envelope answer; some client requests accept nothing else.
inline constexpr char kEnvelopeContentType[] = "text/html; charset=utf-8";

// Failure texts the client shows to the user as they are.
namespace failure {
inline constexpr char kHashMismatch[] = "用户hash不匹配";
inline constexpr char kBadParameters[] = "参数错误";
inline constexpr char kWrongPassword[] = "密码错误";
inline constexpr char kNoSuchUser[] = "用户不存在";
inline constexpr char kNoSuchArticle[] = "文章不存在";
inline constexpr char kBodyTooLarge[] = "上传的内容过大";
inline constexpr char kTimedOut[] = "请求超时，请重试";
}  // namespace failure

// The JSON text of `value`. A text in it that is not UTF-8 (a value stored before such texts were
// refused) comes out with U+FFFD in place of its bad bytes instead of failing the answer.
[[nodiscard]] std::string jsonText(const nlohmann::json& value);

// One answer under "/v2/": {"status": 1 or 0, "hash": renewed session token, "data": payload}.
// On failure "data" is the message text. "hash" is present only on answers that identified
// the user.
struct Envelope {
    bool ok = false;
    std::optional<std::string> hash;
    nlohmann::json data;
    // Further top-level fields beside "status", "hash" and "data" (GET "rock" has "zovstatus").
    nlohmann::json extra = nlohmann::json::object();
    // The payload as JSON text already, in place of `data` (a list put together from stored
    // texts, so that nothing is parsed only to be written again).
    std::optional<std::string> dataText;

    [[nodiscard]] static Envelope success(nlohmann::json data,
                                          std::optional<std::string> hash = std::nullopt);
    // A success whose payload `json` is valid JSON text.
    [[nodiscard]] static Envelope successText(std::string json,
                                              std::optional<std::string> hash = std::nullopt);
    [[nodiscard]] static Envelope failure(std::string message);

    // Returns the JSON text of the answer; with `statusAsText` "status" is written as "1" or "0".
    [[nodiscard]] std::string render(bool statusAsText = false) const;
};

}  // namespace devserver
