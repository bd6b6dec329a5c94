/*
 * Builds envelope answers and writes them as JSON text: the factories fill the fields, and
 * render() merges them into one object, splicing in a payload that is already text.
 */
#include "devserver/Envelope.h"

#include <utility>

namespace devserver {

std::string jsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Envelope Envelope::success(nlohmann::json data, std::optional<std::string> hash) {
    return Envelope{true, std::move(hash), std::move(data), nlohmann::json::object(), std::nullopt};
}

Envelope Envelope::successText(std::string json, std::optional<std::string> hash) {
    return Envelope{true, std::move(hash), nullptr, nlohmann::json::object(), std::move(json)};
}

Envelope Envelope::failure(std::string message) {
    return Envelope{false, std::nullopt, std::move(message), nlohmann::json::object(),
                    std::nullopt};
}

std::string Envelope::render(bool statusAsText) const {
    // Works on a copy of the extra fields, so the "status" and "hash" set below replace extra ones
    // of the same name.
    nlohmann::json body = extra.is_object() ? extra : nlohmann::json::object();
    if (statusAsText) {
        body["status"] = ok ? "1" : "0";
    } else {
        body["status"] = ok ? 1 : 0;
    }
    if (hash) {
        body["hash"] = *hash;
    }
    if (!dataText) {
        body["data"] = data;
        return jsonText(body);
    }
    // The object without "data", then "data" as the text it already is.
    std::string text = jsonText(body);
    // Removes the closing brace to make room for one more member. "status" is already in the
    // object, so the comma is valid: {"status":1} with the text [] becomes {"status":1,"data":[]}.
    text.pop_back();
    text += R"(,"data":)";
    text += *dataText;
    text += '}';
    return text;
}

}  // namespace devserver
