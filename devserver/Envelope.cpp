#include "devserver/Envelope.h"

#include <utility>

namespace devserver {

Envelope Envelope::success(nlohmann::json data, std::optional<std::string> hash) {
    return Envelope{true, std::move(hash), std::move(data), nlohmann::json::object()};
}

Envelope Envelope::failure(std::string message) {
    return Envelope{false, std::nullopt, std::move(message), nlohmann::json::object()};
}

std::string Envelope::render(bool statusAsText) const {
    nlohmann::json body = extra.is_object() ? extra : nlohmann::json::object();
    if (statusAsText) {
        body["status"] = ok ? "1" : "0";
    } else {
        body["status"] = ok ? 1 : 0;
    }
    if (hash) {
        body["hash"] = *hash;
    }
    body["data"] = data;
    return body.dump();
}

}  // namespace devserver
