// The app's launch: the newest version ("version") and the launch advertisement ("ads/launch"),
// with their controls under "/dev/".

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Store.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace devserver {

namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

// The answer holds the same four keys in every case, as empty strings while ads are off or the
// stored "ad" is no JSON object. A stored {"img": "a.png", "link": "x"} gives img "a.png" and
// three empty strings; "link" is dropped, since only the keys of the template are looked up.
Envelope launchAd(Store& store) {
    json ad = {{"img", ""}, {"url", ""}, {"title", ""}, {"shareicon", ""}};
    if (store.setting("ads_enabled") == "true") {
        // Text that does not parse gives a discarded value instead of an exception; it is no
        // object, so the blank ad stays.
        const json stored = json::parse(store.setting("ad"), nullptr, /*allow_exceptions=*/false);
        if (stored.is_object()) {
            for (auto& [key, value] : ad.items()) {
                value = stored.value(key, "");
            }
        }
    }
    return Envelope::success(ad);
}

void setAds(Store& store, const Request& req, Response& res) {
    const json body = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    // The order matters: operator[] on a const object needs the key to exist, so contains() has to
    // come first.
    if (!body.is_object() || !body.contains("enabled") || !body["enabled"].is_boolean()) {
        controlAnswer(res, 400, {{"error", "expected {\"enabled\": true or false}"}});
        return;
    }
    // Kept as text, because launchAd compares the setting with exactly "true".
    store.setSetting("ads_enabled", body["enabled"].get<bool>() ? "true" : "false");
    controlAnswer(res, 200, {{"ok", true}});
}

void setVersion(Store& store, const Request& req, Response& res) {
    const json body = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    const auto field = body.is_object() ? body.find("version") : body.end();
    // A missing or non-string version, such as {"version": 3}, becomes the empty string, which the
    // length check below turns into a 400.
    const std::string version = body.is_object() && field != body.end() && field->is_string()
                                    ? field->get<std::string>()
                                    : std::string();
    // The bytes are taken as unsigned char because isalnum is undefined for negative values, which
    // UTF-8 bytes can be as plain char. "1.2.0-beta" passes; "1.2 beta" fails on its space.
    if (version.empty() || version.size() > 32 ||
        !std::all_of(version.begin(), version.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; })) {
        controlAnswer(res, 400,
                      {{"error", "expected {\"version\": 1 to 32 letters, digits, '.' or '-'}"}});
        return;
    }
    store.setSetting("version", version);
    controlAnswer(res, 200, {{"ok", true}});
}

}  // namespace

// The handlers keep a reference to the store, so it must outlive the routes. They read the
// settings on each request.
void installAppRoutes(RouteContext& context) {
    Store& store = context.store;
    context.api("GET", "version", [&store](const Request&) {
        return Envelope::success({{"version", store.setting("version")}});
    });
    context.api("GET", "ads/launch", [&store](const Request&) { return launchAd(store); });
    context.control("POST", "/dev/ads",
                    [&store](const Request& req, Response& res) { setAds(store, req, res); });
    context.control("POST", "/dev/version",
                    [&store](const Request& req, Response& res) { setVersion(store, req, res); });
}

}  // namespace devserver
