// The profile of a logged-in user: "user" (PUT) changes nickname, sex and birthday, refusing bad
// values and unknown sessions; "user/avatar" keeps a JPEG or PNG picture, serves it back under a
// new address and lets the one it replaces go, and refuses what is too large or no picture.

#include "TestServer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <string>

namespace devserver::testing {
namespace {

using nlohmann::json;

const std::string kPhone = "13800000001";
// A small picture of two colours in `format` ("JPEG", "PNG").
std::string picture(const char* format) {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int x = 0; x < 12; ++x) {
        for (int y = 0; y < 16; ++y) image.setPixel(x, y, qRgb(0, 0, 255));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// The picture the server serves, decoded: what a viewer would show.
QImage decoded(const std::string& bytes) {
    return QImage::fromData(QByteArray::fromStdString(bytes));
}

const std::string kJpeg = picture("JPEG");
const std::string kPng = picture("PNG");

json put(const TestServer& server, const std::string& hash, const httplib::Params& form) {
    const auto answer = server.client().Put(("/v2/user?hash=" + hash).c_str(), form);
    if (!answer) return {};
    return json::parse(answer->body, nullptr, false);
}

json upload(const TestServer& server, const std::string& hash, const std::string& bytes,
            const std::string& type = "image/jpg") {
    httplib::MultipartFormDataItems items{{"filedata", bytes, "20260101120000.jpg", type}};
    const auto answer = server.client().Post(("/v2/user/avatar?hash=" + hash).c_str(), items);
    if (!answer) return {};
    EXPECT_EQ(answer->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    return json::parse(answer->body, nullptr, false);
}

// The path of an address of the server ("{base}/avatar/x.jpg" as it is answered).
std::string pathOf(const TestServer& server, const std::string& address) {
    return address.rfind(server.base(), 0) == 0 ? address.substr(server.base().size()) : address;
}

TEST(DevServerProfile, ChangesReachTheRecordAndTheNextSession) {
    const TestServer server;
    const std::string hash = server.login(kPhone);
    const json changed =
        put(server, hash, {{"nickname", "新名字 li"}, {"sex", "2"}, {"birthday", "1992-02-29"}});
    ASSERT_EQ(changed["status"], 1) << changed.dump();
    EXPECT_EQ(changed["data"]["nickname"], "新名字 li");
    EXPECT_EQ(changed["data"]["sex"], "2");
    EXPECT_EQ(changed["data"]["birthday"], "1992-02-29");
    EXPECT_EQ(changed["data"]["hash"], changed["hash"]);

    const json again = server.get("user/checkhash?hash=" + changed["hash"].get<std::string>());
    EXPECT_EQ(again["data"]["nickname"], "新名字 li");
    // An empty birthday and an unset sex are accepted; "0" is kept as "not told".
    const json cleared =
        put(server, changed["hash"], {{"nickname", "x"}, {"sex", "0"}, {"birthday", ""}});
    ASSERT_EQ(cleared["status"], 1) << cleared.dump();
    EXPECT_EQ(cleared["data"]["sex"], "3");
    EXPECT_EQ(cleared["data"]["birthday"], "");
}

TEST(DevServerProfile, BadValuesAndUnknownSessionsChangeNothing) {
    const TestServer server;
    const std::string hash = server.login(kPhone);
    struct Case {
        const char* name;
        std::string hash;
        httplib::Params form;
        std::string refusal;
    };
    const Case cases[] = {
        {"no session",
         "nope",
         {{"nickname", "a"}, {"sex", "1"}, {"birthday", ""}},
         "用户hash不匹配"},
        {"empty nickname",
         hash,
         {{"nickname", ""}, {"sex", "1"}, {"birthday", ""}},
         "昵称应为1到20个字"},
        {"long nickname",
         hash,
         {{"nickname", std::string(21 * 3, 'a')}, {"sex", "1"}, {"birthday", ""}},
         "昵称应为1到20个字"},
        {"line break",
         hash,
         {{"nickname", "a\nb"}, {"sex", "1"}, {"birthday", ""}},
         "昵称应为1到20个字"},
        {"sex", hash, {{"nickname", "a"}, {"sex", "4"}, {"birthday", ""}}, "性别不正确"},
        {"no such day",
         hash,
         {{"nickname", "a"}, {"sex", "1"}, {"birthday", "1991-02-29"}},
         "生日不正确"},
        {"not a date",
         hash,
         {{"nickname", "a"}, {"sex", "1"}, {"birthday", "19900501"}},
         "生日不正确"},
    };
    for (const Case& c : cases) {
        const json answer = put(server, c.hash, c.form);
        EXPECT_EQ(answer["status"], 0) << c.name;
        EXPECT_EQ(answer["data"], c.refusal) << c.name;
    }
    const json record = server.get("user/checkhash?hash=" + hash);
    EXPECT_EQ(record["data"]["nickname"], "泉城小李");
    EXPECT_EQ(record["data"]["birthday"], "1990-05-01");
}

TEST(DevServerProfile, AnAvatarIsKeptServedBackAndReplaced) {
    const TestServer server;
    const std::string hash = server.login(kPhone);
    const json first = upload(server, hash, kJpeg);
    ASSERT_EQ(first["status"], 1) << first.dump();
    const std::string firstPath = pathOf(server, first["data"]["avatar"]);
    ASSERT_EQ(firstPath.rfind("/avatar/", 0), 0u) << firstPath;
    EXPECT_EQ(firstPath.substr(firstPath.size() - 4), ".jpg");
    const auto served = server.client().Get(firstPath.c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    // What was decoded, encoded again: the same picture.
    const QImage jpeg = decoded(served->body);
    EXPECT_EQ(jpeg.size(), QSize(24, 16));
    EXPECT_EQ(served->body.compare(0, 3, "\xFF\xD8\xFF"), 0);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/jpeg");

    // A new picture gets a new address, and the old one is gone.
    const json second = upload(server, first["hash"], kPng, "image/png");
    ASSERT_EQ(second["status"], 1) << second.dump();
    const std::string secondPath = pathOf(server, second["data"]["avatar"]);
    EXPECT_NE(secondPath, firstPath);
    EXPECT_EQ(decoded(server.client().Get(secondPath.c_str())->body), decoded(kPng));
    EXPECT_EQ(server.client().Get(firstPath.c_str())->status, 404);
    EXPECT_EQ(
        server.get("user/checkhash?hash=" + second["hash"].get<std::string>())["data"]["avatar"],
        second["data"]["avatar"]);
    EXPECT_EQ(server.client().Get("/avatar/..%2Fdevserver.sqlite")->status, 404);
}

TEST(DevServerProfile, UploadsThatAreNoPictureTooLargeOrAnonymousAreRefused) {
    const TestServer server;
    const std::string hash = server.login(kPhone);
    struct Case {
        const char* name;
        std::string hash;
        std::string bytes;
        std::string refusal;
    };
    const Case cases[] = {
        {"no session", "nope", kJpeg, "用户hash不匹配"},
        {"text", hash, "<?php echo 1; ?>", "头像只能是JPEG或PNG图片"},
        // The first bytes of a picture, then a page: decoding it fails.
        {"PNG signature and a page", hash,
         std::string("\x89PNG\r\n\x1a\n", 8) + "<html><script>alert(1)</script></html>",
         "头像只能是JPEG或PNG图片"},
        {"JPEG start and a page", hash, std::string("\xFF\xD8\xFF\xE0", 4) + "<html></html>",
         "头像只能是JPEG或PNG图片"},
        {"truncated PNG", hash, kPng.substr(0, kPng.size() / 2), "头像只能是JPEG或PNG图片"},
        {"empty", hash, "", "请选择头像图片"},
        {"too large", hash, std::string("\xFF\xD8\xFF", 3) + std::string(2u << 20, 'x'),
         "头像图片不能超过2M"},
    };
    for (const Case& c : cases) {
        const json answer = upload(server, c.hash, c.bytes);
        EXPECT_EQ(answer["status"], 0) << c.name;
        EXPECT_EQ(answer["data"], c.refusal) << c.name;
    }
    EXPECT_EQ(server.get("user/checkhash?hash=" + hash)["data"]["avatar"].get<std::string>().find(
                  "/avatar/"),
              std::string::npos);
}

// A picture with a page after its end decodes; what is kept is the picture alone, served as one.
TEST(DevServerProfile, OnlyTheDecodedPictureIsKept) {
    const TestServer server;
    const std::string hash = server.login(kPhone);
    const std::string page = "<html><script>alert(document.cookie)</script></html>";
    const json answer = upload(server, hash, kPng + page, "image/png");
    ASSERT_EQ(answer["status"], 1) << answer.dump();
    const auto served = server.client().Get(pathOf(server, answer["data"]["avatar"]).c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body.find("<html"), std::string::npos);
    EXPECT_EQ(decoded(served->body), decoded(kPng));
}

}  // namespace
}  // namespace devserver::testing
