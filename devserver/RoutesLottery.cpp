// The shake-to-win lottery and the reporters' identity applications.
//
// POST "rock" (form "rockid", the session in "?hash=") is one draw of the announced lottery (GET
// "rock", set with POST /dev/rock): {"begin": 0 not started | 2 over} while it does not run; while
// it runs {"begin": 1, "prize": 1, "secret", "prizeinfo": {"title", "thumb"}} for a win or
// {"begin": 1, "prize": 0, "info": {"noprizethumb"}} for a miss. Each prize is won at most as often
// as it has pieces: the draw, the piece it takes and the record of it are one transaction under
// the store's write lock, so that draws at the same time never hand out more than there is.
//
// POST "rock/save" (form "name", "phone", "addr", "secret", "nickname"; the session in
// "?hash=") claims the prize of a win: only the user who won it, only once. The same claim sent
// again (a retry after a lost answer) answers success as the first did; other details for a
// claimed prize are refused. "nickname" is taken and ignored: the session names the claimant.
//
// POST "identity" (multipart: "name", "idcode", one JPEG in "filedata"; the session in "?hash=")
// stores an application for the reporter role: the user's review state becomes 0 (under review),
// which GET "identity" reports as "verify". The photo is taken only when it decodes and is kept as
// decoded (MediaCheck.h) under the data folder's "identity/" with a name of the server's
// choosing, readable by the owner only. Applications
// count against the user's hourly upload allowance (Limits).
//
// Controls on loopback: POST /dev/lottery {"prizes": [{"title", "thumb", "count"}], "winChance"}
// puts new prizes in the announced lottery; POST /dev/identity {"phone", "verify"} moves a user's
// review state (0 under review, 1 verified, 2 not applied), the reviewer's decision: a verified
// user gets the reporter role (1) that creating and posting to live events asks for, and a user
// moved back out of it loses that role. Role 2 stays as it is.

#include "devserver/Crypto.h"
#include "devserver/Limits.h"
#include "devserver/MediaCheck.h"
#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"

#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>

#include <sys/stat.h>

namespace devserver {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

constexpr char kWinChanceSetting[] = "lottery_win_chance";
constexpr char kSamplePrizesAdded[] = "lottery_sample_prizes";
constexpr char kNoPrizeThumb[] = "{base}/img/thumb2.png";
constexpr char kNoSuchLottery[] = "活动不存在";
constexpr char kNotYourPrize[] = "没有可领取的奖品";
constexpr char kAlreadyClaimed[] = "奖品已领取";
constexpr char kMissingFields[] = "请填写完整信息";
constexpr char kClaimSaved[] = "提交成功";
constexpr char kNoPhoto[] = "请拍摄验证照片";
constexpr char kNotAPhoto[] = "照片格式不正确";
constexpr char kApplicationSaved[] = "提交成功，请等待审核";
/// Longest text of a form field, in bytes.
constexpr std::size_t kMaxFieldBytes = 400;
constexpr std::size_t kMaxPhotoBytes = 16u << 20;
constexpr std::int64_t kMaxPhotoPixels = 8192LL * 8192;
constexpr double kDefaultWinChance = 0.3;

const json kSamplePrizes = json::array({
    {{"title", "泉城文化节纪念保温杯"}, {"thumb", "{base}/img/thumb1.png"}, {"count", 3}},
    {{"title", "大明湖景区双人门票"}, {"thumb", "{base}/img/thumb5.png"}, {"count", 5}},
});

// A text field a user typed: present, not empty, UTF-8 and not too long.
std::optional<std::string> typedText(const Request& req, const char* name) {
    std::string value = field(req, name);
    if (value.empty() || value.size() > kMaxFieldBytes) return std::nullopt;
    try {
        (void)json(value).dump();  // throws on text that is not UTF-8
    } catch (const json::exception&) {
        return std::nullopt;
    }
    return value;
}

double winChance(Store& store) {
    try {
        const double chance = std::stod(store.setting(kWinChanceSetting));
        return chance >= 0 && chance <= 1 ? chance : kDefaultWinChance;
    } catch (const std::exception&) {
        return kDefaultWinChance;
    }
}

void putPrizes(sqlite3* db, std::int64_t rockid, const json& prizes) {
    Statement clear(db, "DELETE FROM lottery_prizes WHERE rockid = ?1");
    clear.bind(1, rockid).step();
    Statement insert(db,
                     "INSERT INTO lottery_prizes (rockid, title, thumb, total, won) "
                     "VALUES (?1, ?2, ?3, ?4, 0)");
    for (const auto& prize : prizes) {
        insert.bind(1, rockid)
            .bind(2, prize.value("title", std::string()))
            .bind(3, prize.value("thumb", std::string()))
            .bind(4, prize.value("count", std::int64_t{0}));
        insert.run();
    }
}

// --- Draws ------------------------------------------------------------------------------------

Envelope draw(Store& store, std::mt19937_64& random, std::mutex& randomMutex, const Request& req,
              const Session& session) {
    const json lottery = announcedLottery(store);
    const json data = lottery.value("data", json::object());
    const std::int64_t id = data.value("id", std::int64_t{0});
    if (lottery.value("status", 0) != 1 || req.get_param_value("rockid") != std::to_string(id)) {
        return Envelope::failure(kNoSuchLottery);
    }
    const std::int64_t begin = data.value("begin", std::int64_t{0});
    if (begin != 1) {
        return Envelope::success({{"begin", begin == 2 ? 2 : 0}}, session.hash);
    }
    double roll = 0;
    {
        const std::lock_guard lock(randomMutex);
        roll = std::uniform_real_distribution<double>(0, 1)(random);
    }
    const bool tryWin = roll < winChance(store);
    const std::string secret = randomHex(16);
    json answer = {{"begin", 1}, {"prize", 0}, {"info", {{"noprizethumb", kNoPrizeThumb}}}};
    store.withDatabase([&](sqlite3* db) {
        Transaction transaction(db);
        std::optional<std::int64_t> prizeId;
        if (tryWin) {
            // A piece of a prize that has some left; the update takes it only while one is.
            Statement pick(db,
                           "SELECT id, title, thumb FROM lottery_prizes WHERE rockid = ?1 "
                           "AND won < total ORDER BY random() LIMIT 1");
            pick.bind(1, id);
            if (pick.step()) {
                const std::int64_t candidate = pick.integer(0);
                const std::string title = pick.text(1);
                const std::string thumb = pick.text(2);
                Statement take(db,
                               "UPDATE lottery_prizes SET won = won + 1 WHERE id = ?1 AND "
                               "won < total");
                take.bind(1, candidate).step();
                if (take.changes() == 1) {
                    prizeId = candidate;
                    answer = {{"begin", 1},
                              {"prize", 1},
                              {"secret", secret},
                              {"prizeinfo", {{"title", title}, {"thumb", thumb}}}};
                }
            }
        }
        Statement record(db,
                         "INSERT INTO lottery_draws (rockid, user_id, prize_id, secret, date) "
                         "VALUES (?1, ?2, ?3, ?4, ?5)");
        record.bind(1, id).bind(2, session.userId);
        if (prizeId) {
            record.bind(3, *prizeId).bind(4, secret);
        }
        record.bind(5, nowSeconds()).step();
        transaction.commit();
    });
    return Envelope::success(answer, session.hash);
}

// --- Claims -----------------------------------------------------------------------------------

Envelope claim(Store& store, const Request& req, const Session& session) {
    const auto name = typedText(req, "name");
    const auto phone = typedText(req, "phone");
    const auto addr = typedText(req, "addr");
    if (!name || !phone || !addr) return Envelope::failure(kMissingFields);
    const std::string secret = req.get_param_value("secret");
    if (secret.empty()) return Envelope::failure(kNotYourPrize);
    std::optional<std::string> refusal;
    store.withDatabase([&](sqlite3* db) {
        Transaction transaction(db);
        // Only a win of this very user.
        Statement find(db,
                       "SELECT id FROM lottery_draws WHERE secret = ?1 AND user_id = ?2 AND "
                       "prize_id IS NOT NULL");
        find.bind(1, secret).bind(2, session.userId);
        if (!find.step()) {
            refusal = kNotYourPrize;
        } else {
            const std::int64_t drawId = find.integer(0);
            Statement save(db,
                           "INSERT OR IGNORE INTO lottery_claims (draw_id, user_id, name, "
                           "phone, addr, date) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            save.bind(1, drawId)
                .bind(2, session.userId)
                .bind(3, *name)
                .bind(4, *phone)
                .bind(5, *addr)
                .bind(6, nowSeconds())
                .step();
            if (save.changes() != 1) {
                // The same claim again (its answer was lost) is a success; a claim with other
                // details is not taken.
                Statement saved(db,
                                "SELECT user_id, name, phone, addr FROM lottery_claims WHERE "
                                "draw_id = ?1");
                saved.bind(1, drawId);
                const bool same = saved.step() && saved.integer(0) == session.userId &&
                                  saved.text(1) == *name && saved.text(2) == *phone &&
                                  saved.text(3) == *addr;
                if (!same) refusal = kAlreadyClaimed;
            }
        }
        transaction.commit();
    });
    if (refusal) return Envelope::failure(*refusal);
    return Envelope::success(kClaimSaved, session.hash);
}

// --- Identity applications -----------------------------------------------------------------------

bool isJpeg(const std::string& bytes) {
    return bytes.size() > 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 &&
           static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// Where identity photos are kept (the owner's only), and what decodes them.
struct IdentityPhotos {
    std::filesystem::path folder;
    FfmpegRunner ffmpeg{"identity photos", "decoding an identity photo"};
};

Envelope apply(Store& store, Limits& limits, IdentityPhotos& photos, const Request& req,
               const Session& session) {
    const auto name = typedText(req, "name");
    const auto idcode = typedText(req, "idcode");
    if (!name || !idcode) return Envelope::failure(kMissingFields);
    if (!req.has_file("filedata")) return Envelope::failure(kNoPhoto);
    const std::string& photo = req.get_file_value("filedata").content;
    if (photo.empty() || photo.size() > kMaxPhotoBytes) return Envelope::failure(kNoPhoto);
    if (!isJpeg(photo)) return Envelope::failure(kNotAPhoto);
    if (auto refused = limits.takeUpload(session.userId, uploads::kIdentity,
                                         photo.size() + name->size() + idcode->size())) {
        return Envelope::failure(std::move(*refused));
    }

    std::filesystem::create_directories(photos.folder);
    std::filesystem::permissions(photos.folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // What was decoded is kept, encoded again: nothing else the upload held is stored.
    const auto decoded = storeDecodedPicture(photos.ffmpeg, photo, photos.folder, kMaxPhotoPixels);
    if (!decoded) return Envelope::failure(kNotAPhoto);
    StoredFiles files(photos.folder);
    const std::string& file = files.add(decoded->name);
    ::chmod((photos.folder / file).c_str(), 0600);
    store.withDatabase([&](sqlite3* db) {
        Transaction transaction(db);
        Statement insert(db,
                         "INSERT INTO identity_applications (user_id, name, idcode, photo, "
                         "date) VALUES (?1, ?2, ?3, ?4, ?5)");
        insert.bind(1, session.userId)
            .bind(2, *name)
            .bind(3, *idcode)
            .bind(4, file)
            .bind(5, nowSeconds())
            .step();
        Statement review(db, "UPDATE users SET verify = 0 WHERE id = ?1 AND verify != 1");
        review.bind(1, session.userId).step();
        transaction.commit();
    });
    files.keep();
    return Envelope::success(kApplicationSaved, session.hash);
}

// --- Controls ---------------------------------------------------------------------------------

void setPrizes(Store& store, const Request& req, Response& res) {
    const json body = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    const bool valid = body.is_object() && body.value("prizes", json()).is_array();
    if (valid) {
        for (const auto& prize : body["prizes"]) {
            if (!prize.is_object() || !prize.value("title", json()).is_string() ||
                !prize.value("count", json()).is_number_integer()) {
                controlAnswer(res, 400,
                              {{"error", "each prize is {\"title\", \"thumb\", \"count\"}"}});
                return;
            }
        }
    }
    const json chance = valid ? body.value("winChance", json(kDefaultWinChance)) : json();
    if (!valid || !chance.is_number() || chance.get<double>() < 0 || chance.get<double>() > 1) {
        controlAnswer(res, 400, {{"error", "expected {\"prizes\": [...], \"winChance\": 0..1}"}});
        return;
    }
    const std::int64_t rockid =
        announcedLottery(store).value("data", json::object()).value("id", std::int64_t{0});
    store.withDatabase([&](sqlite3* db) { putPrizes(db, rockid, body["prizes"]); });
    store.setSetting(kWinChanceSetting, std::to_string(chance.get<double>()));
    controlAnswer(res, 200, {{"ok", true}, {"rockid", rockid}});
}

void setReview(Store& store, const Request& req, Response& res) {
    const json body = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object() || !body.value("phone", json()).is_string() ||
        !body.value("verify", json()).is_number_integer()) {
        controlAnswer(res, 400, {{"error", "expected {\"phone\", \"verify\": 0, 1 or 2}"}});
        return;
    }
    const std::int64_t verify = body["verify"].get<std::int64_t>();
    if (verify < 0 || verify > 2) {
        controlAnswer(res, 400, {{"error", "verify is 0, 1 or 2"}});
        return;
    }
    int changed = 0;
    store.withDatabase([&](sqlite3* db) {
        Statement update(db,
                         "UPDATE users SET verify = ?2, role = CASE WHEN role = '2' THEN role "
                         "WHEN ?2 = 1 THEN '1' WHEN role = '1' THEN '0' ELSE role END "
                         "WHERE phone = ?1");
        update.bind(1, body["phone"].get<std::string>()).bind(2, verify).step();
        changed = update.changes();
    });
    controlAnswer(res, changed == 1 ? 200 : 404, {{"ok", changed == 1}});
}

}  // namespace

void installLotteryRoutes(RouteContext& context) {
    Store& store = context.store;
    store.withDatabase([](sqlite3* db) {
        executeSql(db,
                   "CREATE TABLE IF NOT EXISTS lottery_prizes (id INTEGER PRIMARY KEY, rockid "
                   "INTEGER NOT NULL, title TEXT NOT NULL, thumb TEXT NOT NULL, total INTEGER NOT "
                   "NULL, won INTEGER NOT NULL DEFAULT 0, CHECK (won <= total))");
        executeSql(db,
                   "CREATE TABLE IF NOT EXISTS lottery_draws (id INTEGER PRIMARY KEY, rockid "
                   "INTEGER NOT NULL, user_id INTEGER NOT NULL, prize_id INTEGER, secret TEXT "
                   "UNIQUE, date INTEGER NOT NULL)");
        executeSql(db,
                   "CREATE TABLE IF NOT EXISTS lottery_claims (draw_id INTEGER PRIMARY KEY "
                   "REFERENCES lottery_draws(id), user_id INTEGER NOT NULL, name TEXT NOT NULL, "
                   "phone TEXT NOT NULL, addr TEXT NOT NULL, date INTEGER NOT NULL)");
        executeSql(db,
                   "CREATE TABLE IF NOT EXISTS identity_applications (id INTEGER PRIMARY KEY, "
                   "user_id INTEGER NOT NULL, name TEXT NOT NULL, idcode TEXT NOT NULL, photo TEXT "
                   "NOT NULL, date INTEGER NOT NULL)");
    });
    if (store.setting(kSamplePrizesAdded).empty()) {
        const std::int64_t rockid =
            announcedLottery(store).value("data", json::object()).value("id", std::int64_t{0});
        store.withDatabase([&](sqlite3* db) { putPrizes(db, rockid, kSamplePrizes); });
        store.setSetting(kSamplePrizesAdded, "1");
    }

    auto random = std::make_shared<std::mt19937_64>(std::random_device{}());
    auto randomMutex = std::make_shared<std::mutex>();
    context.userApi("POST", "rock",
                    [&store, random, randomMutex](const Request& req, const Session& session) {
                        return draw(store, *random, *randomMutex, req, session);
                    });
    context.userApi("POST", "rock/save", [&store](const Request& req, const Session& session) {
        return claim(store, req, session);
    });
    auto photos =
        std::make_shared<IdentityPhotos>(std::filesystem::path(context.dataDir) / "identity");
    // Photos that no application names, left by an upload cut short.
    store.withReader([&photos](sqlite3* db) {
        std::set<std::string> named;
        Statement applications(db, "SELECT photo FROM identity_applications");
        while (applications.step()) named.insert(applications.text(0));
        sweepUploads(photos->folder,
                     [&named](const std::string& name) { return named.contains(name); });
    });
    // The reporter verification of the user: 1 verified, 0 under review, 2 not applied; 2 for
    // anyone not logged in.
    context.api("GET", "identity", [&store](const Request& req) {
        const auto session = sessionOf(store, req, /*renew=*/false);
        const auto user = session ? store.userById(session->userId) : std::nullopt;
        return Envelope::success({{"verify", user ? user->verify : 0}});
    });
    Limits& limits = context.limits;
    context.userApi("POST", "identity",
                    [&store, &limits, photos](const Request& req, const Session& session) {
                        return apply(store, limits, *photos, req, session);
                    });
    context.upload("identity", kMaxPhotoBytes + (64u << 10));

    context.control("POST", "/dev/lottery",
                    [&store](const Request& req, Response& res) { setPrizes(store, req, res); });
    context.control("POST", "/dev/identity",
                    [&store](const Request& req, Response& res) { setReview(store, req, res); });
}

}  // namespace devserver
