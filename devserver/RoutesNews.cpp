// The news tab's side of the server: the channel lists and banners of sample/news.json (added to
// the articles and slides that the store already lists), the lottery announcement GET "rock" and
// the animated advertisement picture.

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace devserver {

namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

constexpr char kSampleDir[] = ZOVELLE_DEVSERVER_SAMPLE_DIR;
constexpr char kLotterySetting[] = "rock";
// Sample items sort after the ones of articles.json and slides.json.
constexpr std::int64_t kPositionBase = 100000;

// A running lottery until a test or a person changes it through POST /dev/rock.
const json kDefaultLottery = {
    {"status", 1},
    {"zovstatus", "1"},
    {"data", {{"id", 7}, {"begin", 1}, {"start", "1767225600"}}},
};

// Adds the sample items that a database does not have yet (a new one, or one made before them).
void addSampleNews(sqlite3* db) {
    std::ifstream in(std::string(kSampleDir) + "/news.json", std::ios::binary);
    if (!in) throw std::runtime_error("cannot read sample file news.json");
    const json sample = json::parse(in);

    Transaction transaction(db);
    Statement article(db,
                      "INSERT OR IGNORE INTO articles (id, catid, position, type, title, likenum, "
                      "commentnum, fields) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    std::int64_t position = kPositionBase;
    for (const auto& record : sample.at("articles")) {
        json fields = record;
        for (const char* column : {"id", "catid", "type", "title", "likenum", "commentnum"}) {
            fields.erase(column);
        }
        article.bind(1, record.at("id").get<std::int64_t>())
            .bind(2, record.at("catid").get<std::string>())
            .bind(3, position++)
            .bind(4, record.at("type").get<std::string>())
            .bind(5, record.at("title").get<std::string>())
            .bind(6, record.value("likenum", std::int64_t{0}))
            .bind(7, record.value("commentnum", std::int64_t{0}))
            .bind(8, fields.dump());
        article.run();
    }
    Statement slide(
        db, "INSERT OR IGNORE INTO slides (id, catid, position, item) VALUES (?1, ?2, ?3, ?4)");
    position = kPositionBase;
    for (const auto& record : sample.at("slides")) {
        json item = record;
        item.erase("id");
        item.erase("catid");
        slide.bind(1, record.at("id").get<std::int64_t>())
            .bind(2, record.at("catid").get<std::string>())
            .bind(3, position++)
            .bind(4, item.dump());
        slide.run();
    }
    transaction.commit();
}

// Whether a control body describes a lottery: {"status": 0 or 1, "zovstatus": text (optional),
// "data": {"id": number, "begin": number, "start": text} (optional)}.
bool isLottery(const json& body) {
    if (!body.is_object() || !body.contains("status") || !body["status"].is_number_integer())
        return false;
    if (body.contains("zovstatus") && !body["zovstatus"].is_string()) return false;
    if (!body.contains("data")) return true;
    const json& data = body["data"];
    return data.is_object() && data.value("id", json()).is_number_integer() &&
           data.value("begin", json()).is_number_integer() &&
           data.value("start", json()).is_string();
}

}  // namespace

json announcedLottery(Store& store) {
    const json stored =
        json::parse(store.setting(kLotterySetting), nullptr, /*allow_exceptions=*/false);
    return stored.is_object() ? stored : kDefaultLottery;
}

void installNewsRoutes(RouteContext& context) {
    Store& store = context.store;
    store.withDatabase(addSampleNews);
    if (store.setting(kLotterySetting).empty())
        store.setSetting(kLotterySetting, kDefaultLottery.dump());

    // The lottery announcement: the envelope's own "status" says whether a lottery exists, and
    // "zovstatus" stands beside it.
    context.api("GET", "rock", [&store](const Request&) {
        const json lottery = announcedLottery(store);
        Envelope envelope;
        envelope.ok = lottery.value("status", 0) == 1;
        envelope.data = lottery.value("data", json::object());
        if (lottery.contains("zovstatus")) envelope.extra["zovstatus"] = lottery["zovstatus"];
        return envelope;
    });

    context.control("POST", "/dev/rock", [&store](const Request& req, Response& res) {
        const json body = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
        if (!isLottery(body)) {
            controlAnswer(res, 400,
                          {{"error",
                            "expected {\"status\", \"zovstatus\", \"data\": {\"id\", \"begin\", "
                            "\"start\"}}"}});
            return;
        }
        store.setSetting(kLotterySetting, body.dump());
        controlAnswer(res, 200, {{"ok", true}});
    });

    // Animated pictures (the GIF advertisement); names as for the PNG pictures.
    context.http.Get(R"(/img/([a-z0-9_-]{1,64})\.gif)", [](const Request& req, Response& res) {
        serveFile(req, std::string(kSampleDir) + "/img/" + std::string(req.matches[1]) + ".gif",
                  "image/gif", res);
    });
}

}  // namespace devserver
