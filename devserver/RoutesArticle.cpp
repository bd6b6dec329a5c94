// The channel lists ("article/list") and their banners ("slide"), an article ("article"), and the
// article page's other requests: a tip-off's record ("clue/show"), the related items under an
// article ("article/hot") and the search over the sample items ("article/search").

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Store.h"
#include "devserver/Text.h"

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

namespace {

using httplib::Request;
using nlohmann::json;

// Related items answered at most, whatever "pagesize" asks.
constexpr int kMaxRelated = 10;
// Results of one search page.
constexpr int kSearchPageSize = 10;

// A channel list page when "pagesize" is not given, and the most one page holds.
constexpr int kDefaultPageSize = 10;
constexpr int kMaxPageSize = 100;

Envelope articleList(Store& store, const Request& req) {
    const std::string catid = req.get_param_value("catid");
    const auto page = pageOf(req);
    const auto pageSize = req.has_param("pagesize")
                              ? positiveNumber(req.get_param_value("pagesize"))
                              : std::optional<std::int64_t>(kDefaultPageSize);
    if (catid.empty() || !page || !pageSize) {
        return Envelope::failure(failure::kBadParameters);
    }
    return Envelope::successText(
        store.articlePage(catid, *page, std::min<std::int64_t>(*pageSize, kMaxPageSize)));
}

Envelope slides(Store& store, const Request& req) {
    const std::string catid = req.get_param_value("catid");
    if (catid.empty()) {
        return Envelope::failure(failure::kBadParameters);
    }
    return Envelope::success(store.slides(catid));
}

Envelope article(Store& store, const Request& req) {
    const auto id = positiveNumber(req.get_param_value("id"));
    if (!id) {
        return Envelope::failure(failure::kBadParameters);
    }
    auto detail = store.articleDetail(*id);
    if (!detail) {
        return Envelope::failure(failure::kNoSuchArticle);
    }
    // The article is public; a missing or stale token only means an anonymous reader.
    const auto session = sessionOf(store, req);
    if (session) {
        markForReader(store, *detail, session->userId);
    }
    return Envelope::success(std::move(*detail),
                             session ? std::optional(session->hash) : std::nullopt);
}

// Every item of every channel as the lists hand them out, channel by channel in list order.
json allItems(Store& store) {
    std::vector<std::string> channels;
    store.withDatabase([&channels](sqlite3* db) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT DISTINCT catid FROM articles ORDER BY catid", -1, &query,
                               nullptr) != SQLITE_OK) {
            return;
        }
        while (sqlite3_step(query) == SQLITE_ROW) {
            channels.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
        }
        sqlite3_finalize(query);
    });
    json items = json::array();
    for (const auto& catid : channels) {
        for (auto& item : json::parse(store.articlePage(catid, 1, 1000)))
            items.push_back(std::move(item));
    }
    return items;
}

std::string textOf(const json& item, const char* key) {
    const auto found = item.find(key);
    return found != item.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A tip-off's record: the detail of an item of type "clue".
Envelope clueShow(Store& store, const Request& req) {
    const auto id = positiveNumber(req.get_param_value("id"));
    if (!id) return Envelope::failure(failure::kBadParameters);
    auto detail = store.articleDetail(*id);
    if (!detail || textOf(*detail, "type") != "clue") detail = publicClueAsArticle(store, *id);
    if (!detail) return Envelope::failure("爆料不存在");
    return Envelope::success(std::move(*detail));
}

// Up to "pagesize" items of the article's channel other than the article, then of the headline
// channel when the channel has too few.
Envelope hot(Store& store, const Request& req) {
    const auto id = positiveNumber(req.get_param_value("id"));
    const auto size =
        positiveNumber(req.has_param("pagesize") ? req.get_param_value("pagesize") : "2");
    if (!id || !size) return Envelope::failure(failure::kBadParameters);
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(*size, kMaxRelated));
    json related = json::array();
    std::vector<std::string> channels{req.get_param_value("catid")};
    if (channels.front() != "0") channels.emplace_back("0");
    for (const auto& catid : channels) {
        if (related.size() >= wanted) break;
        const auto missing = static_cast<std::int64_t>(wanted - related.size());
        for (auto& item : json::parse(store.relatedItems(catid, *id, missing))) {
            related.push_back(std::move(item));
        }
    }
    return Envelope::success(std::move(related));
}

// Items whose title, channel name or description holds the keyword, page by page (from 1).
Envelope search(Store& store, const Request& req) {
    const auto page = pageOf(req);
    if (!page) return Envelope::failure(failure::kBadParameters);
    const std::string keyword = req.get_param_value("keyword");
    json matches = json::array();
    if (!keyword.empty()) {
        for (auto& item : allItems(store)) {
            if (textOf(item, "title").find(keyword) != std::string::npos ||
                textOf(item, "catname").find(keyword) != std::string::npos) {
                matches.push_back(std::move(item));
            }
        }
    }
    json results = json::array();
    // A page past every result, however large its number, is empty.
    const std::size_t first =
        *page > static_cast<std::int64_t>(matches.size()) / kSearchPageSize + 1
            ? matches.size()
            : static_cast<std::size_t>(*page - 1) * kSearchPageSize;
    for (std::size_t i = first; i < matches.size() && i - first < kSearchPageSize; ++i) {
        results.push_back(std::move(matches[i]));
    }
    return Envelope::success(std::move(results));
}

}  // namespace

void installArticleRoutes(RouteContext& context) {
    Store& store = context.store;
    context.api("GET", "article/list",
                [&store](const Request& req) { return articleList(store, req); });
    context.api("GET", "slide", [&store](const Request& req) { return slides(store, req); });
    context.api("GET", "article", [&store](const Request& req) { return article(store, req); });
    context.api("GET", "clue/show", [&store](const Request& req) { return clueShow(store, req); });
    context.api("GET", "article/hot", [&store](const Request& req) { return hot(store, req); });
    context.api("GET", "article/search",
                [&store](const Request& req) { return search(store, req); });
}

}  // namespace devserver
