// Accounts made and recovered with SMS codes.
//
// "sms/send" is the development stand-in of the SMS service: it issues a six-digit code for an
// 11-digit phone number, valid for the setting "smsCodeSeconds" (300 by default). Nothing is
// texted: the code waits in the table "sms_codes", where a developer reads it; the answer never
// holds it, since whoever asks for a code need not own the phone. A code is used once; five wrong
// tries end it.
//
// "user" (POST) registers a phone number with its code and a password of 6 to 20 characters and
// logs the new user in. "user/checkphonecode" proves a registered phone with its code and answers
// two one-time proofs ("code", "verifycode", valid ten minutes); "user/resetpassword" takes both
// with the new password. Passwords are kept only as salted hashes.
//
// "user" (PUT) changes the session's nickname, sex and birthday (registration names follow the
// same rule); "user/avatar" takes a JPEG or PNG picture of at most kMaxAvatarBytes, decodes it
// (with the ffmpeg command line) and keeps what it decoded, encoded again, under a random name in
// the data folder's "avatars/", served back at "/avatar/<name>".
//
// Guessing is limited (Limits): codes sent per phone and per address, wrong codes per phone.
// Avatars count against the user's hourly upload allowance.

#include "devserver/Crypto.h"
#include "devserver/Envelope.h"
#include "devserver/Ffmpeg.h"
#include "devserver/Limits.h"
#include "devserver/MediaCheck.h"
#include "devserver/RouteModules.h"
#include "devserver/RouteSupport.h"
#include "devserver/Statement.h"
#include "devserver/Store.h"
#include "devserver/Text.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace devserver {
namespace {

using httplib::Request;
using nlohmann::json;

constexpr std::int64_t kDefaultCodeSeconds = 300;
constexpr std::int64_t kProofSeconds = 600;
constexpr int kMaxWrongTries = 5;

constexpr char kBadPhone[] = "手机号码格式错误";
constexpr char kWrongCode[] = "验证码错误";
constexpr char kExpiredCode[] = "验证码已过期，请重新获取";
constexpr char kPhoneTaken[] = "该手机号已注册";
constexpr char kPhoneUnknown[] = "该手机号未注册";
constexpr char kPasswordTooShort[] = "密码不能低于6位";
constexpr char kPasswordTooLong[] = "密码不能高于20位";
constexpr char kProofInvalid[] = "验证已失效，请重新获取验证码";
constexpr char kBadNickname[] = "昵称应为1到20个字";
constexpr char kBadSex[] = "性别不正确";
constexpr char kBadBirthday[] = "生日不正确";
constexpr char kNoPicture[] = "请选择头像图片";
constexpr char kPictureTooLarge[] = "头像图片不能超过2M";
constexpr char kNotAPicture[] = "头像只能是JPEG或PNG图片";

constexpr std::size_t kMaxAvatarBytes = 2u << 20;
// The largest picture decoded, 4096 x 4096: a small file cannot make the server decode more.
constexpr std::int64_t kMaxAvatarPixels = 4096LL * 4096;
constexpr std::size_t kMaxNicknameCharacters = 20;

bool isPhone(const std::string& phone) {
    if (phone.size() != 11) return false;
    for (const char c : phone) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The refusal of a password that is too short or too long, or nothing.
const char* passwordProblem(const std::string& password) {
    const std::size_t length = characters(password);
    if (length < 6) return kPasswordTooShort;
    if (length > 20) return kPasswordTooLong;
    return nullptr;
}

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::int64_t codeSeconds(Store& store) {
    const std::string text = store.setting("smsCodeSeconds");
    try {
        const long long seconds = text.empty() ? kDefaultCodeSeconds : std::stoll(text);
        return seconds >= 0 ? seconds : kDefaultCodeSeconds;
    } catch (const std::exception&) {
        return kDefaultCodeSeconds;
    }
}

// A six-digit code from the secure generator.
std::string newCode() {
    const std::string hex = randomHex(4);
    const auto value = std::stoull(hex, nullptr, 16) % 1000000;
    std::string code = std::to_string(value);
    return std::string(6 - code.size(), '0') + code;
}

// A nickname: 1 to 20 characters, none of them a control character.
bool isNickname(const std::string& text) {
    const std::size_t length = characters(text);
    if (length < 1 || length > kMaxNicknameCharacters) return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

enum class CodeCheck { Valid, Wrong, Expired, Locked };

// Checks the phone's code and uses it up when it is right; a wrong try counts against it and
// against the phone. While the phone has had too many wrong codes, every code is refused.
CodeCheck useCode(sqlite3* db, Limits& limits, const std::string& phone, const std::string& code) {
    if (limits.codesLocked(phone)) return CodeCheck::Locked;
    Statement find(db, "SELECT code, expires_at, wrong_tries FROM sms_codes WHERE phone = ?1");
    find.bind(1, phone);
    if (!find.step()) {
        limits.noteWrongCode(phone);
        return CodeCheck::Wrong;
    }
    const std::string expected = find.text(0);
    const std::int64_t expiresAt = find.integer(1);
    if (!sameText(expected, code)) {
        limits.noteWrongCode(phone);
        Statement count(db, "UPDATE sms_codes SET wrong_tries = wrong_tries + 1 WHERE phone = ?1");
        count.bind(1, phone).step();
        Statement end(db, "DELETE FROM sms_codes WHERE phone = ?1 AND wrong_tries >= ?2");
        end.bind(1, phone).bind(2, static_cast<std::int64_t>(kMaxWrongTries)).step();
        return CodeCheck::Wrong;
    }
    if (nowSeconds() >= expiresAt) return CodeCheck::Expired;
    Statement used(db, "DELETE FROM sms_codes WHERE phone = ?1");
    used.bind(1, phone).step();
    return CodeCheck::Valid;
}

const char* refusal(CodeCheck check) {
    if (check == CodeCheck::Locked) return failure::kTooManyWrongCodes;
    return check == CodeCheck::Expired ? kExpiredCode : kWrongCode;
}

Envelope sendCode(Store& store, Limits& limits, const Request& req) {
    const std::string phone = req.get_param_value("phone");
    if (!isPhone(phone)) return Envelope::failure(kBadPhone);
    if (auto refused = limits.takeSend(phone, req.remote_addr)) {
        return Envelope::failure(std::move(*refused));
    }
    const std::int64_t seconds = codeSeconds(store);
    const std::string code = newCode();
    store.withDatabase([&](sqlite3* db) {
        Statement upsert(
            db,
            "INSERT INTO sms_codes (phone, code, expires_at, wrong_tries) VALUES (?1, ?2, ?3, 0) "
            "ON CONFLICT(phone) DO UPDATE SET code = ?2, expires_at = ?3, wrong_tries = 0");
        upsert.bind(1, phone).bind(2, code).bind(3, nowSeconds() + seconds).step();
    });
    return Envelope::success({{"seconds", seconds}});
}

Envelope registerUser(Store& store, Limits& limits, const Request& req) {
    const std::string phone = req.get_param_value("phone");
    const std::string password = req.get_param_value("password");
    const std::string code = req.get_param_value("code");
    const std::string nickname = req.get_param_value("nickname");
    if (!isPhone(phone)) return Envelope::failure(kBadPhone);
    if (code.empty()) return Envelope::failure(kWrongCode);
    if (const char* problem = passwordProblem(password)) return Envelope::failure(problem);
    // The client names a new user after the phone; one that sends no name gets none.
    if (!nickname.empty() && !isNickname(nickname)) return Envelope::failure(kBadNickname);
    if (store.userByPhone(phone)) return Envelope::failure(kPhoneTaken);

    const char* refused = nullptr;
    std::int64_t userId = 0;
    store.withDatabase([&](sqlite3* db) {
        const CodeCheck check = useCode(db, limits, phone, code);
        if (check != CodeCheck::Valid) {
            refused = refusal(check);
            return;
        }
        Statement insert(db, "INSERT INTO users (phone, password, nickname) VALUES (?1, ?2, ?3)");
        insert.bind(1, phone).bind(2, hashPassword(password)).bind(3, nickname).step();
        userId = sqlite3_last_insert_rowid(db);
    });
    if (refused) return Envelope::failure(refused);
    if (const std::string pushKey = req.get_param_value("pushkey"); !pushKey.empty()) {
        store.setPushKey(userId, pushKey);
    }
    const std::string hash = store.startSession(userId);
    const auto user = store.userById(userId);
    if (!user) return Envelope::failure(failure::kNoSuchUser);
    return Envelope::success({{"id", std::to_string(user->id)},
                              {"phone", user->phone},
                              {"nickname", asTyped(user->nickname)},
                              {"avatar", user->avatar},
                              {"sex", user->sex},
                              {"birthday", user->birthday},
                              {"role", user->role},
                              {"hash", hash}},
                             hash);
}

Envelope checkPhoneCode(Store& store, Limits& limits, const Request& req) {
    const std::string phone = req.get_param_value("phone");
    const std::string code = req.get_param_value("code");
    if (!isPhone(phone)) return Envelope::failure(kBadPhone);
    if (code.empty()) return Envelope::failure(kWrongCode);
    const auto user = store.userByPhone(phone);
    if (!user) return Envelope::failure(kPhoneUnknown);

    const char* refused = nullptr;
    const std::string proof = randomHex(16);
    const std::string verifycode = randomHex(16);
    store.withDatabase([&](sqlite3* db) {
        const CodeCheck check = useCode(db, limits, phone, code);
        if (check != CodeCheck::Valid) {
            refused = refusal(check);
            return;
        }
        Statement insert(db,
                         "INSERT INTO password_proofs (code, verifycode, user_id, expires_at) "
                         "VALUES (?1, ?2, ?3, ?4)");
        insert.bind(1, proof)
            .bind(2, verifycode)
            .bind(3, user->id)
            .bind(4, nowSeconds() + kProofSeconds)
            .step();
    });
    if (refused) return Envelope::failure(refused);
    return Envelope::success({{"code", proof}, {"verifycode", verifycode}});
}

Envelope resetPassword(Store& store, const Request& req) {
    const std::string proof = req.get_param_value("code");
    const std::string verifycode = req.get_param_value("verifycode");
    const std::string password = req.get_param_value("password");
    if (proof.empty() || verifycode.empty()) return Envelope::failure(kProofInvalid);
    if (const char* problem = passwordProblem(password)) return Envelope::failure(problem);

    bool reset = false;
    store.withDatabase([&](sqlite3* db) {
        Statement find(
            db, "SELECT verifycode, user_id, expires_at FROM password_proofs WHERE code = ?1");
        find.bind(1, proof);
        if (!find.step()) return;
        const std::string expected = find.text(0);
        const std::int64_t userId = find.integer(1);
        const std::int64_t expiresAt = find.integer(2);
        // Proofs are used once, also by a wrong try.
        Statement used(db, "DELETE FROM password_proofs WHERE code = ?1");
        used.bind(1, proof).step();
        if (!sameText(expected, verifycode)) return;
        if (nowSeconds() >= expiresAt) return;
        Statement update(db, "UPDATE users SET password = ?2 WHERE id = ?1");
        update.bind(1, userId).bind(2, hashPassword(password)).step();
        // Whoever was logged in with the old password is no longer.
        Statement end(db, "DELETE FROM sessions WHERE user_id = ?1");
        end.bind(1, userId).step();
        reset = true;
    });
    if (!reset) return Envelope::failure(kProofInvalid);
    return Envelope::success("修改成功");
}

// --- Profile ------------------------------------------------------------------------------------

nlohmann::json recordOf(const User& user, const std::string& hash) {
    return {{"id", std::to_string(user.id)},
            {"phone", user.phone},
            {"nickname", asTyped(user.nickname)},
            {"avatar", user.avatar},
            {"sex", user.sex},
            {"birthday", user.birthday},
            {"role", user.role},
            {"hash", hash}};
}

// --- Sessions -----------------------------------------------------------------------------------

Envelope login(Store& store, Limits& limits, const Request& req) {
    const std::string phone = req.get_param_value("phone");
    const std::string password = req.get_param_value("password");
    if (phone.empty() || password.empty()) {
        return Envelope::failure(failure::kBadParameters);
    }
    const auto user = store.userByPhone(phone);
    if (!user) {
        return Envelope::failure(failure::kNoSuchUser);
    }
    // Once too many wrong passwords came in, the phone is refused for a while, whatever the
    // password.
    if (auto locked = limits.passwordLock(phone)) {
        return Envelope::failure(std::move(*locked));
    }
    if (!verifyPassword(password, user->passwordHash)) {
        limits.noteWrongPassword(phone);
        return Envelope::failure(failure::kWrongPassword);
    }
    limits.clearWrongPasswords(phone);
    if (const std::string pushKey = req.get_param_value("pushkey"); !pushKey.empty()) {
        store.setPushKey(user->id, pushKey);
    }
    const std::string hash = store.startSession(user->id);
    return Envelope::success(recordOf(*user, hash), hash);
}

Envelope logout(Store& store, const Request& req) {
    const auto session = sessionOf(store, req, /*renew=*/false);
    if (!session) return notLoggedIn();
    store.endSession(session->userId);
    return Envelope::success(nullptr);
}

Envelope checkHash(Store& store, const Request& req) {
    const auto session = sessionOf(store, req, /*renew=*/false);
    const auto user = session ? store.userById(session->userId) : std::nullopt;
    if (!user) return notLoggedIn();
    if (const std::string pushKey = req.get_param_value("pushkey"); !pushKey.empty()) {
        store.setPushKey(user->id, pushKey);
    }
    return Envelope::success(recordOf(*user, session->hash), session->hash);
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "yyyy-MM-dd" naming a day of the years 1900 to 2100.
bool isBirthday(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1900 || year > 2100 || month < 1 || month > 12 || day < 1) return false;
    return day <= kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

Envelope updateProfile(Store& store, const Request& req, const Session& session) {
    const std::string nickname = req.get_param_value("nickname");
    const std::string sex = req.get_param_value("sex");
    const std::string birthday = req.get_param_value("birthday");
    if (!isNickname(nickname)) return Envelope::failure(kBadNickname);
    // "0" and "" are what a record that was never set holds; they mean "not told".
    if (sex != "1" && sex != "2" && sex != "3" && sex != "0" && !sex.empty())
        return Envelope::failure(kBadSex);
    if (!birthday.empty() && !isBirthday(birthday)) return Envelope::failure(kBadBirthday);
    store.withDatabase([&](sqlite3* db) {
        Statement update(db,
                         "UPDATE users SET nickname = ?2, sex = ?3, birthday = ?4 WHERE id = ?1");
        update.bind(1, session.userId)
            .bind(2, nickname)
            .bind(3, sex == "1" || sex == "2" ? sex : std::string("3"));
        update.bind(4, birthday).step();
    });
    const auto user = store.userById(session.userId);
    if (!user) return Envelope::failure(failure::kNoSuchUser);
    return Envelope::success(recordOf(*user, session.hash), session.hash);
}

constexpr char kAvatarPrefix[] = "{base}/avatar/";

Envelope uploadAvatar(Store& store, Limits& limits, FfmpegRunner& ffmpeg,
                      const std::filesystem::path& folder, const Request& req,
                      const Session& session) {
    if (!req.has_file("filedata")) return Envelope::failure(kNoPicture);
    const std::string bytes = req.get_file_value("filedata").content;
    if (bytes.empty()) return Envelope::failure(kNoPicture);
    if (bytes.size() > kMaxAvatarBytes) return Envelope::failure(kPictureTooLarge);
    if (!looksLikePicture(bytes)) return Envelope::failure(kNotAPicture);
    if (auto refused = limits.takeUpload(session.userId, uploads::kAvatar, bytes.size()))
        return Envelope::failure(std::move(*refused));
    // What was decoded is kept, encoded again: whatever else the bytes hold (a page after a PNG
    // signature) is not.
    const auto picture = storeDecodedPicture(ffmpeg, bytes, folder, kMaxAvatarPixels);
    if (!picture) return Envelope::failure(kNotAPicture);
    const std::string& name = picture->name;
    std::string previous;
    store.withDatabase([&](sqlite3* db) {
        Statement find(db, "SELECT avatar FROM users WHERE id = ?1");
        find.bind(1, session.userId);
        if (find.step()) previous = find.text(0);
        Statement update(db, "UPDATE users SET avatar = ?2 WHERE id = ?1");
        update.bind(1, session.userId).bind(2, kAvatarPrefix + name).step();
    });
    // The picture it replaces goes, when it was one of ours.
    if (previous.starts_with(kAvatarPrefix)) {
        const std::string old = previous.substr(sizeof(kAvatarPrefix) - 1);
        std::error_code ignored;
        if (isStoredPictureName(old)) std::filesystem::remove(folder / old, ignored);
    }
    const auto user = store.userById(session.userId);
    if (!user) return Envelope::failure(failure::kNoSuchUser);
    return Envelope::success(recordOf(*user, session.hash), session.hash);
}

}  // namespace

void installUserRoutes(RouteContext& context) {
    Store& store = context.store;
    store.withDatabase([](sqlite3* db) {
        executeSql(
            db,
            "CREATE TABLE IF NOT EXISTS sms_codes (phone TEXT PRIMARY KEY, code TEXT NOT NULL, "
            "expires_at INTEGER NOT NULL, wrong_tries INTEGER NOT NULL DEFAULT 0)");
        executeSql(db,
                   "CREATE TABLE IF NOT EXISTS password_proofs (code TEXT PRIMARY KEY, verifycode "
                   "TEXT NOT NULL, "
                   "user_id INTEGER NOT NULL REFERENCES users(id), expires_at INTEGER NOT NULL)");
    });
    Limits& limits = context.limits;
    context.api("POST", "user/login",
                [&store, &limits](const Request& req) { return login(store, limits, req); });
    context.api("POST", "user/logout", [&store](const Request& req) { return logout(store, req); });
    context.api("GET", "user/checkhash",
                [&store](const Request& req) { return checkHash(store, req); });
    context.api("POST", "sms/send",
                [&store, &limits](const Request& req) { return sendCode(store, limits, req); });
    context.api("POST", "user",
                [&store, &limits](const Request& req) { return registerUser(store, limits, req); });
    context.api("GET", "user/checkphonecode", [&store, &limits](const Request& req) {
        return checkPhoneCode(store, limits, req);
    });
    context.api("POST", "user/resetpassword",
                [&store](const Request& req) { return resetPassword(store, req); });

    context.userApi("PUT", "user", [&store](const Request& req, const Session& session) {
        return updateProfile(store, req, session);
    });
    const std::filesystem::path avatars = std::filesystem::path(context.dataDir) / "avatars";
    // Pictures that no user shows, left by an upload cut short.
    store.withReader([&avatars](sqlite3* db) {
        std::set<std::string> shown;
        Statement users(db, "SELECT avatar FROM users WHERE avatar LIKE '{base}/avatar/%'");
        while (users.step()) shown.insert(users.text(0).substr(sizeof(kAvatarPrefix) - 1));
        sweepUploads(avatars, [&shown](const std::string& name) { return shown.contains(name); });
    });
    auto ffmpeg = std::make_shared<FfmpegRunner>("avatars", "decoding an avatar");
    context.userApi("POST", "user/avatar",
                    [&store, &limits, ffmpeg, avatars](const Request& req, const Session& session) {
                        return uploadAvatar(store, limits, *ffmpeg, avatars, req, session);
                    });
    // The picture and what its multipart form adds around it.
    context.upload("user/avatar", kMaxAvatarBytes + (64u << 10));
    context.http.Get(R"(/avatar/([^/]+))", [avatars](const Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        if (!isStoredPictureName(name)) {
            res.status = 404;
            return;
        }
        serveFile(req, avatars / name, storedFileType(name), res);
    });
}

}  // namespace devserver
