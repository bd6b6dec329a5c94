// The live-stream hosts of the development server: signed TV playlists and segments (403 for an
// expired or tampered address, 503 for a channel that is down), radio playlists, the live
// window that keeps sliding, the heartbeat host's check of the enciphered report, and the
// recommended columns.

#include "TestServer.h"

#include "common/AppConfig.h"
#include "media/LiveStreams.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <vector>

namespace devserver::testing {
namespace {

using nlohmann::json;

const QString kSalt = QStringLiteral("Zv7kQ2mT9xLp4RwN8bYc");
const QString kDevice = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

qint64 now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The path and query of a signed address of the channel, expiring at `expiry`.
std::string signedPath(const QString& key, qint64 expiry, const QString& salt = kSalt) {
    const QString e = QString::number(expiry);
    const QUrl url =
        media::signedStreamURL(QStringLiteral("127.0.0.1"), key,
                               media::streamToken(salt, key, e, kDevice), kDevice, e, -42);
    return (url.path() + QStringLiteral("?") + url.query(QUrl::FullyEncoded)).toStdString();
}

class LiveRoutes : public ::testing::Test {
  protected:
    void SetUp() override {
        common::AppConfig::set(QStringLiteral("heartbeatKey"), QStringLiteral("a7c3e19f0b5d2486"));
        common::AppConfig::set(QStringLiteral("heartbeatIV"), QStringLiteral("5e0b9d2c7a4f1863"));
    }
    void TearDown() override { common::AppConfig::reset(); }

    json records() const {
        auto answer = server_.client().Get("/dev/live");
        return answer ? json::parse(answer->body, nullptr, false) : json();
    }

    // Sends a heartbeat for the token at time t, its report starting with `first`; the host's
    // answer ("" when none).
    std::string heartbeat(const QString& token, qint64 t,
                          const QString& platform = QStringLiteral("ios"), int first = -7) const {
        QString report = media::heartbeatReport(first, token, QString::number(t), 123456);
        report.replace(QStringLiteral("*ios"), QStringLiteral("*") + platform);
        const auto enciphered = media::encipheredHeartbeatReport(report);
        if (!enciphered) return {};
        const QUrl url = media::heartbeatURL(QStringLiteral("127.0.0.1"), server_.heartbeatPort(),
                                             *enciphered, QString::number(t), 99);
        httplib::Client client("127.0.0.1", server_.heartbeatPort());
        client.set_read_timeout(30);  // a beat for a token not seen yet waits for its address
        const auto answer =
            client.Get((url.path() + QStringLiteral("?") + url.query()).toStdString());
        return answer && answer->status == 200 ? answer->body : std::string();
    }

    TestServer server_;
};

TEST_F(LiveRoutes, ASignedAddressGetsASlidingLivePlaylistWhoseSegmentsAreSignedToo) {
    auto client = server_.client();
    client.set_read_timeout(90);
    const auto playlist = client.Get(signedPath(QStringLiteral("zonghe"), now() + 14400));
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->status, 200) << playlist->body;
    EXPECT_EQ(playlist->get_header_value("Content-Type"), "application/vnd.apple.mpegurl");
    const std::string& text = playlist->body;
    EXPECT_EQ(text.find("#EXT-X-ENDLIST"), std::string::npos);  // live: it keeps going
    const auto sequenceAt = [](const std::string& body) {
        const auto at = body.find("#EXT-X-MEDIA-SEQUENCE:");
        return at == std::string::npos ? -1 : std::stoll(body.substr(at + 22));
    };
    // The first segment line: "zonghe/<n>.ts?t=...&did=...&e=..."
    const auto line = text.find("zonghe/");
    ASSERT_NE(line, std::string::npos) << text;
    const std::string segment = "/live2/" + text.substr(line, text.find('\n', line) - line);
    const auto media = client.Get(segment);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->status, 200);
    EXPECT_GT(media->body.size(), 1000u);
    EXPECT_EQ(static_cast<unsigned char>(media->body[0]), 0x47);  // an MPEG-TS sync byte
    // Without its query the segment is refused.
    EXPECT_EQ(client.Get(segment.substr(0, segment.find('?')))->status, 403);

    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const auto later = client.Get(signedPath(QStringLiteral("zonghe"), now() + 14400));
    ASSERT_TRUE(later);
    EXPECT_GT(sequenceAt(later->body), sequenceAt(text));
}

TEST_F(LiveRoutes, ExpiredTamperedOrUnsignedAddressesAreRefused) {
    auto client = server_.client();
    const std::string good = signedPath(QStringLiteral("xinwen"), now() + 600);
    struct Case {
        const char* name;
        std::string path;
    };
    std::string otherDevice = good;
    otherDevice.replace(otherDevice.find("6F96"), 4, "7F96");
    std::string otherChannel = good;
    otherChannel.replace(otherChannel.find("xinwen"), 6, "tiyu");
    const Case cases[] = {
        {"expired", signedPath(QStringLiteral("xinwen"), now() - 1)},
        {"expiring in the year 5138", signedPath(QStringLiteral("xinwen"), 99999999999)},
        {"wrong salt",
         signedPath(QStringLiteral("xinwen"), now() + 600, QStringLiteral("Aaaaaaaaaaaaaaaaaaaa"))},
        {"other device", otherDevice},
        {"token of another channel", otherChannel},
        {"unsigned", "/live2/xinwen.m3u8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = client.Get(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 403);
    }
    const json recorded = records();
    ASSERT_EQ(recorded["streams"].size(), std::size(cases));
    EXPECT_EQ(recorded["streams"][0]["reason"], "expired");
    EXPECT_EQ(recorded["streams"][1]["reason"], "bad expiry");
    EXPECT_EQ(recorded["streams"][2]["reason"], "bad token");
}

TEST_F(LiveRoutes, AChannelThatIsDownAnswers503OnceItsAddressChecksOut) {
    auto client = server_.client();
    EXPECT_EQ(client.Get(signedPath(QStringLiteral("guoji"), now() + 600))->status, 503);
    ASSERT_TRUE(client.Post("/dev/live", R"({"down":["tiyu"]})", "application/json"));
    EXPECT_EQ(client.Get(signedPath(QStringLiteral("tiyu"), now() + 600))->status, 503);
    EXPECT_EQ(client.Get(signedPath(QStringLiteral("tiyu"), now() - 5))->status, 403);
    EXPECT_EQ(client.Get(signedPath(QStringLiteral("nosuch"), now() + 600))->status, 404);
}

TEST_F(LiveRoutes, RadioStationsAreUnsignedLivePlaylists) {
    auto client = server_.client();
    client.set_read_timeout(90);
    const auto playlist = client.Get("/zov_radio/fm901/playlist.m3u8");
    ASSERT_TRUE(playlist);
    ASSERT_EQ(playlist->status, 200);
    const auto at = playlist->body.rfind(".ts");
    ASSERT_NE(at, std::string::npos);
    const auto start = playlist->body.rfind('\n', at) + 1;
    const auto segment =
        client.Get("/zov_radio/fm901/" + playlist->body.substr(start, at + 3 - start));
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->status, 200);
    EXPECT_EQ(client.Get("/zov_radio/nosuch/playlist.m3u8")->status, 404);
}

TEST_F(LiveRoutes, TheHeartbeatHostDeciphersChecksAndRecordsTheReport) {
    const qint64 expiry = now() + 14400;
    const QString e = QString::number(expiry);
    const QString token = media::streamToken(kSalt, QStringLiteral("zonghe"), e, kDevice);
    // A token the server never served is refused.
    EXPECT_EQ(heartbeat(token, now()), "error");
    ASSERT_EQ(server_.client().Get(signedPath(QStringLiteral("zonghe"), expiry))->status, 200);

    EXPECT_EQ(heartbeat(token, now()), "ok");
    EXPECT_EQ(heartbeat(token, now() - 3600), "error");  // stale
    EXPECT_EQ(heartbeat(token, now(), QStringLiteral("android")), "error");
    httplib::Client raw("127.0.0.1", server_.heartbeatPort());
    EXPECT_EQ(raw.Get("/hb?e=AAAA&t=1&r=2")->body, "error");

    const json beats = records()["heartbeats"];
    ASSERT_EQ(beats.size(), 5u);
    EXPECT_EQ(beats[0]["reason"], "unknown token");
    EXPECT_TRUE(beats[1]["valid"].get<bool>());
    EXPECT_EQ(beats[1]["fields"]["first"], "-7");
    EXPECT_EQ(beats[1]["fields"]["token"], token.toStdString());
    EXPECT_EQ(beats[1]["fields"]["second"], "123456");
    EXPECT_EQ(beats[1]["fields"]["platform"], "ios");
    EXPECT_EQ(beats[1]["fields"]["t"], beats[1]["t"]);
    EXPECT_EQ(beats[2]["reason"], "stale");
    EXPECT_EQ(beats[3]["reason"], "malformed report");
    EXPECT_EQ(beats[4]["reason"], "cannot decipher");
}

// The client sends its first beat as it starts the player, before the player asks for the
// playlist: that beat is judged once the address has been checked.
TEST_F(LiveRoutes, AHeartbeatThatComesBeforeItsAddressIsTakenOnceTheAddressChecksOut) {
    const qint64 expiry = now() + 14400;
    const QString token =
        media::streamToken(kSalt, QStringLiteral("xinwen"), QString::number(expiry), kDevice);
    auto beat = std::async(std::launch::async, [&] { return heartbeat(token, now()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the beat goes first
    ASSERT_EQ(server_.client().Get(signedPath(QStringLiteral("xinwen"), expiry))->status, 200);
    EXPECT_EQ(beat.get(), "ok");
    const json beats = records()["heartbeats"];
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_TRUE(beats[0]["valid"].get<bool>()) << beats.dump();
}

// A beat waiting for its token holds a thread of the heartbeat host, so only a few wait at once:
// beside more such beats than the host has threads, a beat of a token seen is answered while they
// wait, the beats that waited are taken once their address checks out, and the others are
// refused at once.
TEST_F(LiveRoutes, BeatsWaitingForTheirTokenLeaveTheHostToOtherBeats) {
    const qint64 expiry = now() + 14400;
    const QString e = QString::number(expiry);
    const QString seen = media::streamToken(kSalt, QStringLiteral("zonghe"), e, kDevice);
    const QString unseen = media::streamToken(kSalt, QStringLiteral("xinwen"), e, kDevice);
    ASSERT_EQ(server_.client().Get(signedPath(QStringLiteral("zonghe"), expiry))->status, 200);
    std::vector<std::future<std::string>> waiting;
    for (int i = 0; i < 32; ++i) {
        waiting.push_back(std::async(std::launch::async, [this, &unseen, i] {
            return heartbeat(unseen, now(), QStringLiteral("ios"), i);
        }));
        // One after the other, so that none waits for the host's listen backlog.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto refused = [this] {
        const json recorded = records();
        for (const json& beat : recorded["heartbeats"]) {
            if (beat["reason"] == "unknown token") return true;
        }
        return false;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!refused() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(heartbeat(seen, now()), "ok");
    // The beats that wait go on waiting: their address comes a while after.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(server_.client().Get(signedPath(QStringLiteral("xinwen"), expiry))->status, 200);
    std::map<std::string, int> answers;
    for (auto& beat : waiting) ++answers[beat.get()];
    EXPECT_GT(answers["ok"], 0);
    EXPECT_GT(answers["error"], 0);
    EXPECT_EQ(answers["ok"] + answers["error"], 32);
}

// A report is taken once, and a token only while its address has not expired.
TEST_F(LiveRoutes, HeartbeatsAreNotTakenTwiceNorForAnExpiredAddress) {
    const qint64 expiry = now() + 2;
    const QString token =
        media::streamToken(kSalt, QStringLiteral("zonghe"), QString::number(expiry), kDevice);
    ASSERT_EQ(server_.client().Get(signedPath(QStringLiteral("zonghe"), expiry))->status, 200);
    const qint64 t = now();
    EXPECT_EQ(heartbeat(token, t), "ok");
    EXPECT_EQ(heartbeat(token, t), "error");  // the same report again
    EXPECT_EQ(records()["heartbeats"][1]["reason"], "replayed");

    while (now() <= expiry) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(heartbeat(token, now()), "error");
    EXPECT_EQ(records()["heartbeats"][2]["reason"], "unknown token");
}

// Bytes that are no UTF-8 in a stream's or a heartbeat's query are recorded all the same.
TEST_F(LiveRoutes, RecordsOfQueriesThatAreNotUtf8StillAnswer) {
    auto client = server_.client();
    EXPECT_EQ(client.Get(signedPath(QStringLiteral("zonghe"), now() + 600) + "%FF")->status, 200);
    EXPECT_EQ(client.Get("/live2/zonghe.m3u8?t=%C0%AF&did=x&e=1")->status, 403);
    httplib::Client raw("127.0.0.1", server_.heartbeatPort());
    EXPECT_EQ(raw.Get("/hb?e=%FF&t=1&r=%FE")->body, "error");
    const auto answer = client.Get("/dev/live");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    const json recorded = json::parse(answer->body, nullptr, false);
    ASSERT_TRUE(recorded.is_object()) << answer->body;
    EXPECT_EQ(recorded["streams"].size(), 2u);
    EXPECT_EQ(recorded["heartbeats"].size(), 1u);
}

TEST_F(LiveRoutes, RecommendedColumnsOfVideoAndRadio) {
    for (const char* path : {"video/recommend", "radio/recommend"}) {
        SCOPED_TRACE(path);
        const json answer = server_.get(path);
        ASSERT_EQ(answer["status"], 1);
        ASSERT_GE(answer["data"].size(), 6u);
        for (const auto& column : answer["data"]) {
            EXPECT_TRUE(column["catid"].is_string());
            EXPECT_FALSE(column["catname"].get<std::string>().empty());
            EXPECT_EQ(column["img"].get<std::string>().rfind(server_.base() + "/img/", 0), 0u)
                << column.dump();
        }
    }
}

}  // namespace
}  // namespace devserver::testing
