// The broadcaster's sample web pages (with "ios:" bridge links and the order page) and the
// web-user host's payment requests. The payment requests identify the user by the web identity
// token "__id": AES-128-CBC under the token key and IV (from the settings "tokenKey" and
// "tokenIV"), Base64, holding "<user id>\n<device id>\n<unix seconds>\n<md5(user id + seconds +
// key)>"; a token whose signature does not match or whose time is more than five minutes off
// is refused. Orders become paid only through the loopback control request POST
// /dev/order-paid {"order": id}, which stands for the payment provider's notification.

#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/WebIdentity.h"

#include "devserver/Crypto.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace devserver {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kJson[] = "application/json; charset=utf-8";
// Used where a route pattern or request body lets any text through. An id that passes holds only
// letters, digits, "_" and "-", so it may go into a page without htmlEscape().
const std::regex kOrderId("[A-Za-z0-9_-]{1,64}");

// The sample orders of the shop page: id, what is sold, price in fen.
struct SampleOrder {
    const char* id;
    const char* title;
    // Whole fen, 100 to the yuan, so no amount is ever rounded: 8800 is 88.00 yuan.
    int amountFen;
};
// createOrders() copies these into the database at start. The shop page offers the first entry, so
// the array must not become empty and its order matters.
constexpr SampleOrder kSampleOrders[] = {
    {"ZV1001", "泉城音乐节门票", 8800},
    {"ZV1002", "年度会员", 12800},
};

// Builds a new string one byte at a time, so the "&" of an entity just written is not escaped
// again: "a<b&c" becomes "a&lt;b&amp;c". UTF-8 text passes unchanged, because the bytes of its
// longer characters never equal these five ASCII ones.
std::string htmlEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The title is escaped here, but the body goes in as ready HTML: whoever builds it must escape the
// text it holds.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           htmlEscape(title) +
           "</title><style>"
           "body{margin:0;font-family:'Noto Sans CJK SC','WenQuanYi Micro Hei',sans-serif;"
           "background:#f6f6f6;color:#333}"
           "header{background:#ff9600;color:#fff;padding:18px 16px;font-size:20px}"
           "section{background:#fff;margin:12px;padding:16px;border-radius:8px;line-height:1.6}"
           "a.button{display:block;margin:12px;padding:14px;border-radius:8px;text-align:center;"
           "font-size:17px;color:#fff;text-decoration:none}"
           ".login{background:#ff9600}.weixin{background:#1aad19}.zhifubao{background:#1677ff}"
           ".status{font-size:22px;font-weight:bold}"
           "</style></head><body>" +
           body + "</body></html>";
}

struct Order {
    std::string id;
    std::string title;
    int amountFen = 0;
    bool paid = false;
};

// Empty when there is no such order, and also when the statement cannot be prepared (the table is
// missing, for one); the caller cannot tell the two apart. withDatabase() runs the lambda before
// it returns, so capturing locals by reference is fine.
std::optional<Order> findOrder(Store& store, const std::string& id) {
    std::optional<Order> order;
    store.withDatabase([&](sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT id, title, amount, paid FROM web_orders WHERE id = ?1",
                               -1, &statement, nullptr) != SQLITE_OK) {
            return;
        }
        sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            // SQLite's text pointers are valid only until the statement is finalized, so the
            // strings are copied into the order before that.
            order = Order{reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                          sqlite3_column_int(statement, 2), sqlite3_column_int(statement, 3) != 0};
        }
        sqlite3_finalize(statement);
    });
    return order;
}

// True when a row has the id. SQLite counts the rows an UPDATE matched, not those whose value
// changed, so marking a paid order again is also true.
bool markPaid(Store& store, const std::string& id) {
    bool changed = false;
    store.withDatabase([&](sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "UPDATE web_orders SET paid = 1 WHERE id = ?1", -1, &statement,
                               nullptr) != SQLITE_OK) {
            return;
        }
        sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        // The step has to be checked first: after a failed one sqlite3_changes() would still give
        // the count of an earlier statement on this connection.
        changed = sqlite3_step(statement) == SQLITE_DONE && sqlite3_changes(db) > 0;
        sqlite3_finalize(statement);
    });
    return changed;
}

// Can run at every start: the table is made once, and INSERT OR IGNORE leaves an order that is
// already there with its title, amount and paid flag. A changed price in kSampleOrders therefore
// does not reach an existing row.
void createOrders(Store& store) {
    store.withDatabase([](sqlite3* db) {
        executeSql(
            db,
            "CREATE TABLE IF NOT EXISTS web_orders (id TEXT PRIMARY KEY, title TEXT NOT NULL, "
            "amount INTEGER NOT NULL, paid INTEGER NOT NULL DEFAULT 0)");
        for (const SampleOrder& order : kSampleOrders) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(
                    db, "INSERT OR IGNORE INTO web_orders (id, title, amount) VALUES (?1, ?2, ?3)",
                    -1, &statement, nullptr) != SQLITE_OK) {
                continue;
            }
            // SQLITE_STATIC spares the copy; it is allowed because the sample texts are literals
            // that outlive the statement.
            sqlite3_bind_text(statement, 1, order.id, -1, SQLITE_STATIC);
            sqlite3_bind_text(statement, 2, order.title, -1, SQLITE_STATIC);
            sqlite3_bind_int(statement, 3, order.amountFen);
            sqlite3_step(statement);
            sqlite3_finalize(statement);
        }
    });
}

// Pads the fen to two digits: 8805 gives "88", ".", "0" and "5", so "88.05", and 12800 gives
// "128.00". Expects an amount of zero or more, since a minus sign would turn up in both parts.
std::string yuan(int fen) {
    return std::to_string(fen / 100) + "." + (fen % 100 < 10 ? "0" : "") +
           std::to_string(fen % 100);
}

// The login line of a page: who the token names, if it is valid.
std::string greeting(Store& store, const Request& req) {
    const WebIdentity identity = identifyWebToken(store, req.get_param_value("__id"));
    if (!identity.user) return "<p>尚未登录。</p>";
    // A user without a nickname is shown by number, so user 7 becomes "用户7". The nickname is the
    // user's own text and is escaped below.
    const std::string name = identity.user->nickname.empty()
                                 ? "用户" + std::to_string(identity.user->id)
                                 : identity.user->nickname;
    return "<p id=\"user\">已登录：" + htmlEscape(name) + "</p>";
}

// The refusal is told by "status" 0 in the JSON, where a granted payment has 1; the HTTP status is
// not touched.
void refuse(Response& res, const std::string& message) {
    res.set_content(jsonText({{"status", 0}, {"error", message}}), kJson);
}

// Checks the request of a payment and hands the order on, or answers the refusal.
std::optional<Order> payableOrder(Store& store, const Request& req, Response& res) {
    // Needs a route whose first capture group is the order id. When the result is empty the answer
    // is already in res, so the handler must return without writing to it.
    const std::string id = req.matches[1];
    const WebIdentity identity = identifyWebToken(store, req.get_param_value("__id"));
    // The user is checked before the order, so a request without a valid token is not told whether
    // an order exists.
    if (!identity.user) {
        refuse(res, identity.refusal);
        return std::nullopt;
    }
    auto order = findOrder(store, id);
    if (!order) {
        refuse(res, "订单不存在");
        return std::nullopt;
    }
    // Stops a second payment for an order that markPaid() has already marked.
    if (order->paid) {
        refuse(res, "订单已支付");
        return std::nullopt;
    }
    return order;
}

}  // namespace

void installWebRoutes(RouteContext& context) {
    Store& store = context.store;
    // The table has to exist before the first handler looks for an order. The handlers keep a
    // reference to the store, so it must outlive the HTTP server.
    createOrders(store);

    context.http.Get("/web/bridge/login", [&store](const Request& req, Response& res) {
        res.set_content(
            page("会员中心",
                 "<header>会员中心</header><section>" + greeting(store, req) +
                     "<p>登录后可以参与活动、查看订单。</p></section>"
                     "<a class=\"button login\" id=\"login\" href=\"ios:openLoginView\">登录</a>"),
            kHtml);
    });

    context.http.Get("/web/bridge/shop", [&store](const Request& req, Response& res) {
        // The page is built from the constant, not from the database. For ZV1001 the links read
        // "ios:openPayView:weixin:ZV1001" and "ios:openPayView:zhifubao:ZV1001": action, payment
        // method, order id.
        const SampleOrder& sample = kSampleOrders[0];
        const std::string id = sample.id;
        res.set_content(
            page("活动商城",
                 "<header>活动商城</header><section>" + greeting(store, req) + "<p>" +
                     htmlEscape(sample.title) + "</p><p>订单号：" + id + "</p><p>金额：￥" +
                     yuan(sample.amountFen) +
                     "</p></section>"
                     "<a class=\"button weixin\" id=\"weixin\" href=\"ios:openPayView:weixin:" +
                     id +
                     "\">微信支付</a>"
                     "<a class=\"button zhifubao\" id=\"zhifubao\" "
                     "href=\"ios:openPayView:zhifubao:" +
                     id + "\">支付宝支付</a>"),
            kHtml);
    });

    // The order page: whether the order is paid comes from our records, never from "?pay=".
    context.http.Get(R"(/order/pay/([^/]*))", [&store](const Request& req, Response& res) {
        const std::string id = req.matches[1];
        // The route takes any text without a slash, even none, so that a malformed id also gets
        // the 404 page below. The pattern is tried first and such an id never reaches the
        // database.
        const auto order = std::regex_match(id, kOrderId) ? findOrder(store, id) : std::nullopt;
        if (!order) {
            res.status = 404;
            res.set_content(
                page("订单",
                     "<header>订单</header><section><p class=\"status\">订单不存在</p></section>"),
                kHtml);
            return;
        }
        std::string status = order->paid ? "已支付" : "待支付";
        // The parameter only changes the wording for an unpaid order: ZV1001 with "?pay=success"
        // reads "支付结果确认中" until its row is marked paid, and then "已支付" with or without it.
        if (!order->paid && req.get_param_value("pay") == "success") status = "支付结果确认中";
        res.set_content(
            page("订单详情", "<header>订单详情</header><section><p>" + htmlEscape(order->title) +
                                 "</p><p>订单号：" + order->id + "</p><p>金额：￥" +
                                 yuan(order->amountFen) + "</p><p class=\"status\" id=\"status\">" +
                                 status + "</p></section>"),
            kHtml);
    });

    context.http.Get(
        R"(/pay/mobile/alipay/([A-Za-z0-9_-]{1,64}))", [&store](const Request& req, Response& res) {
            const auto order = payableOrder(store, req, res);
            if (!order) return;
            const std::string fields =
                "partner=\"2088000000000000\"&seller_id=\"pay@zovelle.example\"&out_trade_no=\"" +
                order->id + "\"&subject=\"" + order->title + "\"&total_fee=\"" +
                yuan(order->amountFen) + "\"&service=\"mobile.securitypay.pay\"";
            // The web-user host writes the separators as HTML entities.
            std::string orderString = fields + "&sign=\"" + md5Hex(fields) + "\"&sign_type=\"MD5\"";
            // The signature was taken over the plain "&", so the entities may only be written now.
            // The search goes on five characters further, behind the whole "&amp;"; from any
            // earlier point it could find the same "&" again and never end. In "a&b&c" the first
            // hit is at 1, the next search starts at 6 and finds the second at 7.
            for (auto at = orderString.find('&'); at != std::string::npos;
                 at = orderString.find('&', at + 5)) {
                orderString.replace(at, 1, "&amp;");
            }
            res.set_content(jsonText({{"status", 1}, {"data", orderString}}), kJson);
        });

    context.http.Get(
        R"(/pay/mobile/weixin/([A-Za-z0-9_-]{1,64}))", [&store](const Request& req, Response& res) {
            const auto order = payableOrder(store, req, res);
            if (!order) return;
            // Made once and kept as text, so that the signed value and the sent one are the same.
            const std::string timestamp = std::to_string(nowSeconds());
            const std::string prepayId = "wx" + randomHex(14);
            const std::string nonce = randomHex(16);
            // Covers every field of the answer but "sign" itself, by name in alphabetical order. A
            // field added to the answer needs its place here too.
            const std::string sign =
                md5Hex("noncestr=" + nonce + "&package=Sign=WXPay&partnerid=1900000109&prepayid=" +
                       prepayId + "&timestamp=" + timestamp);
            res.set_content(json{{"status", 1},
                                 {"data",
                                  {{"partnerid", "1900000109"},
                                   {"prepayid", prepayId},
                                   {"noncestr", nonce},
                                   {"timestamp", timestamp},
                                   {"package", "Sign=WXPay"},
                                   {"sign", sign}}}}
                                .dump(),
                            kJson);
        });

    context.control("POST", "/dev/order-paid", [&store](const Request& req, Response& res) {
        // With exceptions off, broken JSON gives a discarded value, which is not an object and so
        // ends in the 400 answer.
        const json body = json::parse(req.body, nullptr, false);
        const auto order = body.is_object() ? body.find("order") : body.end();
        // The order of the tests matters: the iterator is looked at only once the body is known to
        // be an object that has the key.
        const bool isText = body.is_object() && order != body.end() && order->is_string();
        const std::string id = isText ? order->get<std::string>() : std::string();
        if (!isText) {
            controlAnswer(res, 400, {{"error", "expected {\"order\": text}"}});
        } else if (!std::regex_match(id, kOrderId) || !findOrder(store, id)) {
            // A malformed id and an unknown one get the same answer; the pattern spares the
            // database lookup for the first.
            controlAnswer(res, 404, {{"error", "no such order"}});
        } else {
            (void)markPaid(store, id);
            // Repeating the request for a paid order gives the same answer, so a sender may try
            // again.
            controlAnswer(res, 200, {{"ok", true}});
        }
    });
}

}  // namespace devserver
