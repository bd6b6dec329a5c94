#include "devserver/Envelope.h"

#include <utility>

namespace devserver {

Envelope Envelope::success(nlohmann::json data, std::optional<std::string> hash) {
    return Envelope{true, std::move(hash), std::move(data), std::nullopt};
}

Envelope Envelope::successText(std::string json, std::optional<std::string> hash) {
    Envelope envelope{true, std::move(hash), nullptr, std::nullopt};
    envelope.dataText = std::move(json);
    return envelope;
}

Envelope Envelope::failure(std::string message) {
    return Envelope{false, std::nullopt, std::move(message), std::nullopt};
}

std::string Envelope::render(bool statusAsText) const {
    if (dataText) {
        std::string text = R"({"status":)";
        text += statusAsText ? (ok ? R"("1")" : R"("0")") : (ok ? "1" : "0");
        if (hash) {
            text += R"(,"hash":)";
            text += nlohmann::json(*hash).dump();
        }
        text += R"(,"data":)";
        text += *dataText;
        text += '}';
        return text;
    }
    nlohmann::json body;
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
