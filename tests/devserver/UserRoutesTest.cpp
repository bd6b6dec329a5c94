// Accounts made and recovered with SMS codes: "sms/send" issues a code, "user" registers with it,
// "user/checkphonecode" proves a phone and "user/resetpassword" sets a new password with the two
// proofs. Codes and proofs are used once and expire; refusals change nothing.

#include "TestServer.h"

#include "devserver/Store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace devserver::testing {
namespace {

using nlohmann::json;

const std::string kNewPhone = "13900000077";
const std::string kSamplePhone = "13800000001";  // a sample user, password "zovelle123"

// Has a code sent to `phone` and reads it where a developer does, in the server's database: the
// answer goes to whoever asked, who need not own the phone, so it never holds the code.
std::string sendCode(const TestServer& server, const std::string& phone) {
    const json answer = server.post("sms/send", {{"phone", phone}, {"zone", "86"}});
    EXPECT_EQ(answer["status"], 1) << answer.dump();
    const std::vector<std::string> codes =
        server.query("SELECT code FROM sms_codes WHERE phone = '" + phone + "'");
    EXPECT_EQ(codes.size(), 1u) << phone;
    const std::string code = codes.empty() ? std::string() : codes.front();
    EXPECT_EQ(answer.dump().find(code), std::string::npos) << answer.dump();
    return code;
}

json registration(const TestServer& server, const std::string& phone, const std::string& code,
                  const std::string& password) {
    return server.post("user?version=2", {{"phone", phone},
                                          {"password", password},
                                          {"nickname", "139*****077"},
                                          {"code", code},
                                          {"platform", "ios"},
                                          {"pushkey", ""}});
}

json logIn(const TestServer& server, const std::string& phone, const std::string& password) {
    return server.post("user/login", {{"phone", phone}, {"password", password}});
}

json checkCode(const TestServer& server, const std::string& phone, const std::string& code) {
    return server.get("user/checkphonecode?version=2&platform=ios&phone=" + phone +
                      "&code=" + code);
}

TEST(DevServerUser, ACodeRegistersOnceAndTheNewUserLogsIn) {
    const TestServer server;
    const std::string code = sendCode(server, kNewPhone);
    ASSERT_EQ(code.size(), 6u);

    const json made = registration(server, kNewPhone, code, "secret6");
    ASSERT_EQ(made["status"], 1) << made.dump();
    EXPECT_EQ(made["data"]["phone"], kNewPhone);
    EXPECT_EQ(made["data"]["nickname"], "139*****077");
    EXPECT_EQ(made["data"]["hash"], made["hash"]);
    EXPECT_FALSE(made["data"].contains("password"));

    EXPECT_EQ(logIn(server, kNewPhone, "secret6")["status"], 1);
    // The code is used up, and the number is taken.
    EXPECT_EQ(registration(server, kNewPhone, code, "secret6")["data"], "该手机号已注册");
    EXPECT_EQ(registration(server, "13900000078", code, "secret6")["data"], "验证码错误");
}

TEST(DevServerUser, RegistrationRefusalsMakeNoUserAndKeepTheCode) {
    const TestServer server;
    const std::string code = sendCode(server, kNewPhone);
    const std::string wrong = code == "000000" ? "000001" : "000000";
    const struct {
        const char* name;
        std::string phone;
        std::string code;
        std::string password;
        const char* refusal;
    } cases[] = {
        {"wrong code", kNewPhone, wrong, "secret6", "验证码错误"},
        {"no code", kNewPhone, "", "secret6", "验证码错误"},
        {"short password", kNewPhone, code, "12345", "密码不能低于6位"},
        {"long password", kNewPhone, code, std::string(21, 'a'), "密码不能高于20位"},
        {"bad phone", "1390000007", code, "secret6", "手机号码格式错误"},
        {"taken phone", kSamplePhone, code, "secret6", "该手机号已注册"},
    };
    for (const auto& c : cases) {
        const json answer = registration(server, c.phone, c.code, c.password);
        EXPECT_EQ(answer["status"], 0) << c.name;
        EXPECT_EQ(answer["data"], c.refusal) << c.name;
    }
    EXPECT_EQ(logIn(server, kNewPhone, "secret6")["data"], "用户不存在");
    // Twenty characters, counted as characters, are allowed; the code still works.
    const json made =
        registration(server, kNewPhone, code, "密码密码密码密码密码密码密码密码密码密码");
    EXPECT_EQ(made["status"], 1) << made.dump();
}

TEST(DevServerUser, FiveWrongTriesEndACode) {
    const TestServer server;
    const std::string code = sendCode(server, kNewPhone);
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(registration(server, kNewPhone, wrong, "secret6")["data"], "验证码错误");
    EXPECT_EQ(registration(server, kNewPhone, code, "secret6")["data"], "验证码错误");
}

TEST(DevServerUser, AnExpiredCodeIsRefused) {
    const TempDir dir;
    {
        Store store((dir.path() / "devserver.sqlite").string(), ZOVELLE_DEVSERVER_SAMPLE_DIR);
        store.setSetting("smsCodeSeconds", "0");
    }
    const TestServer server(dir.path());
    const std::string code = sendCode(server, kNewPhone);
    EXPECT_EQ(registration(server, kNewPhone, code, "secret6")["data"], "验证码已过期，请重新获取");
    EXPECT_EQ(checkCode(server, kSamplePhone, sendCode(server, kSamplePhone))["data"],
              "验证码已过期，请重新获取");
    EXPECT_EQ(logIn(server, kNewPhone, "secret6")["data"], "用户不存在");
}

TEST(DevServerUser, SendRefusesABadPhone) {
    const TestServer server;
    for (const char* phone : {"", "1380000000", "138000000011", "1380000000a"}) {
        const json answer = server.post("sms/send", {{"phone", phone}});
        EXPECT_EQ(answer["status"], 0) << phone;
        EXPECT_EQ(answer["data"], "手机号码格式错误") << phone;
    }
}

TEST(DevServerUser, ResetWithTheProofsSetsTheNewPasswordOnce) {
    const TestServer server;
    const json proofs = checkCode(server, kSamplePhone, sendCode(server, kSamplePhone));
    ASSERT_EQ(proofs["status"], 1) << proofs.dump();
    const std::string proof = proofs["data"].value("code", "");
    const std::string verifycode = proofs["data"].value("verifycode", "");
    ASSERT_FALSE(proof.empty());
    ASSERT_FALSE(verifycode.empty());

    // Refusals first: nothing changes.
    const struct {
        const char* name;
        std::string code;
        std::string verifycode;
        std::string password;
        const char* refusal;
    } refused[] = {
        {"wrong verifycode", proof, verifycode + "0", "newsecret", "验证已失效，请重新获取验证码"},
        {"unknown proof", "x" + proof, verifycode, "newsecret", "验证已失效，请重新获取验证码"},
        {"short password", proof, verifycode, "12345", "密码不能低于6位"},
    };
    for (const auto& c : refused) {
        const json answer =
            server.post("user/resetpassword",
                        {{"code", c.code}, {"verifycode", c.verifycode}, {"password", c.password}});
        EXPECT_EQ(answer["data"], c.refusal) << c.name;
    }
    // A wrong verifycode ends the proof as well: proofs are not for guessing.
    EXPECT_EQ(logIn(server, kSamplePhone, "zovelle123")["status"], 1);

    const json fresh = checkCode(server, kSamplePhone, sendCode(server, kSamplePhone));
    const httplib::Params reset{{"code", fresh["data"].value("code", "")},
                                {"verifycode", fresh["data"].value("verifycode", "")},
                                {"password", "newsecret"}};
    EXPECT_EQ(server.post("user/resetpassword", reset)["status"], 1);
    EXPECT_EQ(logIn(server, kSamplePhone, "newsecret")["status"], 1);
    EXPECT_EQ(logIn(server, kSamplePhone, "zovelle123")["data"], "密码错误");
    EXPECT_EQ(server.post("user/resetpassword", reset)["data"], "验证已失效，请重新获取验证码");
}

TEST(DevServerUser, CheckRefusesUnknownPhonesAndWrongCodes) {
    const TestServer server;
    const std::string code = sendCode(server, kSamplePhone);
    EXPECT_EQ(checkCode(server, kSamplePhone, code == "000000" ? "000001" : "000000")["data"],
              "验证码错误");
    EXPECT_EQ(checkCode(server, kNewPhone, sendCode(server, kNewPhone))["data"], "该手机号未注册");
    EXPECT_EQ(checkCode(server, kSamplePhone, code)["status"], 1);
}

// Registration names follow the rule of the profile edit.
TEST(DevServerUser, RegistrationNamesFollowTheNicknameRule) {
    const TestServer server;
    const std::string code = sendCode(server, kNewPhone);
    for (const std::string& nickname :
         {std::string(21, 'a'), std::string(256, 'a'), std::string("a\nb"), std::string("a\x7f")}) {
        const json answer = server.post("user", {{"phone", kNewPhone},
                                                 {"password", "secret6"},
                                                 {"nickname", nickname},
                                                 {"code", code}});
        EXPECT_EQ(answer["data"], "昵称应为1到20个字") << nickname.size();
    }
    EXPECT_EQ(logIn(server, kNewPhone, "secret6")["data"], "用户不存在");
    EXPECT_EQ(registration(server, kNewPhone, code, "secret6")["status"], 1);
}

TEST(DevServerUser, AResetEndsTheSessionsOfTheOldPassword) {
    const TestServer server;
    const std::string hash = server.login(kSamplePhone);
    ASSERT_EQ(server.get("user/checkhash?hash=" + hash)["status"], 1);
    const json proofs = checkCode(server, kSamplePhone, sendCode(server, kSamplePhone));
    ASSERT_EQ(
        server.post("user/resetpassword", {{"code", proofs["data"].value("code", "")},
                                           {"verifycode", proofs["data"].value("verifycode", "")},
                                           {"password", "newsecret"}})["status"],
        1);
    EXPECT_EQ(server.get("user/checkhash?hash=" + hash)["data"], "用户hash不匹配");
    EXPECT_EQ(server.get("msg/hasunread?hash=" + hash)["data"], "用户hash不匹配");
    EXPECT_EQ(logIn(server, kSamplePhone, "newsecret")["status"], 1);
}

// Codes sent per phone and per address, wrong codes and wrong passwords per phone are limited;
// the limits are counted per phone, so that one phone's lock leaves the others alone.
TEST(DevServerUser, GuessingIsLimited) {
    const TestServer server;
    for (int i = 0; i < 5; ++i) sendCode(server, kSamplePhone);
    const json sixth = server.post("sms/send", {{"phone", kSamplePhone}});
    EXPECT_EQ(sixth["status"], 0);
    EXPECT_EQ(sixth["data"], "验证码发送过于频繁，请稍后再试");
    // Twenty codes from one address in all, whatever the phones.
    for (int i = 0; i < 15; ++i) sendCode(server, "139000001" + std::to_string(10 + i));
    EXPECT_EQ(server.post("sms/send", {{"phone", "13900000199"}})["data"],
              "验证码发送过于频繁，请稍后再试");

    // Ten wrong passwords are not tried: after five the right one is refused as well.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(logIn(server, kSamplePhone, "wrong" + std::to_string(i))["data"], "密码错误");
    for (const char* password : {"zovelle123", "wrong"}) {
        const json locked = logIn(server, kSamplePhone, password);
        EXPECT_EQ(locked["status"], 0);
        EXPECT_EQ(locked["data"], "密码错误次数过多，请15分钟后再试");
    }
    EXPECT_EQ(logIn(server, "13800000002", "zovelle123")["status"], 1);
}

TEST(DevServerUser, WrongCodesLockThePhoneAcrossNewCodes) {
    const TestServer server;
    for (int round = 0; round < 2; ++round) {
        const std::string code = sendCode(server, kSamplePhone);
        const std::string wrong = code == "000000" ? "000001" : "000000";
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(checkCode(server, kSamplePhone, wrong)["data"], "验证码错误");
    }
    // A fresh code no longer opens the phone: the right code is refused too.
    const json refused = checkCode(server, kSamplePhone, sendCode(server, kSamplePhone));
    EXPECT_EQ(refused["status"], 0);
    EXPECT_EQ(refused["data"], "验证码错误次数过多，请稍后再试");
    EXPECT_EQ(checkCode(server, "13800000002", sendCode(server, "13800000002"))["status"], 1);
}

// The limits are settings: with a window of one second a lock ends a second later.
TEST(DevServerUser, ALockEndsWithItsWindow) {
    const TempDir dir;
    {
        Store store((dir.path() / "devserver.sqlite").string(), ZOVELLE_DEVSERVER_SAMPLE_DIR);
        // Counted in whole seconds: a window of one second can end a moment after the last
        // wrong password; three leave at least two.
        store.setSetting("limitWindowSeconds", "3");
        store.setSetting("wrongPasswordsPerPhone", "2");
    }
    const TestServer server(dir.path());
    for (int i = 0; i < 2; ++i) logIn(server, kSamplePhone, "wrong");
    EXPECT_EQ(logIn(server, kSamplePhone, "zovelle123")["data"], "密码错误次数过多，请1分钟后再试");
    json answer = json::object();
    for (int i = 0; i < 100 && answer.value("status", 0) != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = logIn(server, kSamplePhone, "zovelle123");
    }
    EXPECT_EQ(answer["status"], 1) << answer.dump();
}

}  // namespace
}  // namespace devserver::testing
