// The actions of a live event's page in the running client against the content server: a voice
// entry plays in place (its real MP3 to the end) and a second one stops the first; a video entry
// opens the full-screen preview, which plays; the owner deletes an entry (gone on the server),
// while a reader has no delete button and the server refuses the reader's delete; the share
// card's collect button puts the event into the favourites list and takes it out again; a share
// shows "分享成功". Screens of a playing voice entry, the share card and the report alert at the
// three widths are taken by hand.

#include "tests/e2e/ClientFixture.h"

#include "tests/support/UITest.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>

namespace e2e {
namespace {

const QString kReporter = QStringLiteral("13800000002");  // owns the newest sample event
const QString kReader = QStringLiteral("13800000001");
const QString kEvent = QStringLiteral("13");
const QString kTitle = QStringLiteral("泉城广场音乐节");
const QString kLongVoice = QStringLiteral("voice-long");
const QString kShortVoice = QStringLiteral("voice-short");
const QString kDoomed = QStringLiteral("entry-to-delete");
const QString kStopped = QStringLiteral("play_audion_0");

class LiveActionsEndToEnd : public ClientEndToEnd {
  protected:
    /// Adds an entry by the event's owner on top of the event's timeline.
    void addEntry(const std::string& type, const std::string& body, const std::string& caption,
                  const std::string& duration = "") {
        sql("INSERT INTO live_entries (liveid, uid, type, body, description, poster, duration,"
            " width, height, date) VALUES (" +
            kEvent.toStdString() + ", 2, '" + type + "', '" + body + "', '" + caption + "', '', '" +
            duration + "', 0, 0, '2026-06-30 09:00')");
    }

    void startAt(const QString& phone, const QString& screen = QStringLiteral("375x667")) {
        ASSERT_NO_FATAL_FAILURE(startAs(phone, locatedIn(QStringLiteral("济南市")), screen));
    }

    void openEvent() {
        ASSERT_TRUE(
            ui().push({{"type", "live"}, {"id", kEvent}}, QStringLiteral("background")).ok());
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return shows(tree, kTitle); }))
            << controllers().join(' ').toStdString() << "\n"
            << client_->log().toStdString();
        ASSERT_TRUE(ui().waitIdle());
    }

    bool waitFor(const std::function<bool(const QJsonObject&)>& done, double seconds = 20) const {
        return eventually([&] { return done(ui().tree()); }, seconds);
    }

    static bool shows(const QJsonObject& tree, const QString& text) {
        const auto node = AutomationClient::findByText(tree, text);
        return node && isShown(*node);
    }

    /// The shown timeline row that holds `text`.
    static std::optional<QJsonObject> rowWith(const QJsonObject& tree, const QString& text) {
        const auto table = AutomationClient::findById(tree, QStringLiteral("live.timeline"));
        if (!table) return std::nullopt;
        return AutomationClient::findNode(*table, [&](const QJsonObject& node) {
            if (!node.value("class").toString().endsWith("TableViewCell") || !isShown(node))
                return false;
            const auto found = AutomationClient::findByText(node, text);
            return found && isShown(*found);
        });
    }

    /// The image the voice indicator of the row with `caption` shows ("" while it moves).
    [[nodiscard]] QString indicator(const QString& caption) const {
        const auto row = rowWith(ui().tree(), caption);
        if (!row) return QStringLiteral("<no row>");
        const auto node = AutomationClient::findById(*row, QStringLiteral("live.voiceIndicator"));
        return node ? node->value("image").toString() : QStringLiteral("<no indicator>");
    }

    /// Scrolls the timeline until the row with `caption` shows whole, at most ten swipes.
    bool reveal(const QString& caption) const {
        for (int i = 0; i < 10; ++i) {
            const QJsonObject tree = ui().tree();
            const double bottom = AutomationClient::frameOf(tree).bottom();
            const auto table = AutomationClient::findById(tree, QStringLiteral("live.timeline"));
            if (!table) return false;
            const double top = AutomationClient::frameOf(*table).top();
            const auto row = rowWith(tree, caption);
            const QRectF frame = row ? AutomationClient::frameOf(*row) : QRectF();
            if (row && frame.top() >= top && frame.bottom() <= bottom) return true;
            // Below the screen (or not made yet, further down the timeline): up; above: down.
            // Slow swipes of about the distance needed, so that the timeline does not coast.
            double distance = bottom * 0.3;
            if (row && frame.bottom() > bottom)
                distance = std::min(distance, frame.bottom() - bottom + 20);
            if (row && frame.top() < top) distance = -std::min(distance, top - frame.top() + 20);
            const QPointF from(30, bottom * 0.5 + std::max(distance, 0.0));
            const QPointF to(30, from.y() - distance);
            if (!ui().swipe(from, to, 1.2).ok() || !ui().waitIdle()) return false;
        }
        return false;
    }

    /// Taps the node with `id` (or that text) inside the row with `caption`.
    void tapInRow(const QString& caption, const QString& id, const QString& text = {}) {
        ASSERT_TRUE(reveal(caption)) << caption.toStdString();
        const auto row = rowWith(ui().tree(), caption);
        ASSERT_TRUE(row.has_value()) << caption.toStdString();
        const auto node = id.isEmpty() ? AutomationClient::findByText(*row, text)
                                       : AutomationClient::findById(*row, id);
        ASSERT_TRUE(node.has_value()) << id.toStdString() << text.toStdString();
        const QPointF at = AutomationClient::frameOf(*node).center();
        ASSERT_TRUE(ui().tap(at.x(), at.y()).ok());
    }

    /// Taps the shown node whose image is `image` (the share card's buttons).
    void tapImage(const QString& image) {
        ASSERT_TRUE(waitFor([&](const QJsonObject& tree) {
            const auto node = AutomationClient::findNode(tree, [&](const QJsonObject& n) {
                return n.value("image").toString() == image && isShown(n);
            });
            return node.has_value();
        })) << image.toStdString();
        const auto node = AutomationClient::findNode(ui().tree(), [&](const QJsonObject& n) {
            return n.value("image").toString() == image && isShown(n);
        });
        ASSERT_TRUE(node.has_value());
        const QPointF at = AutomationClient::frameOf(*node).center();
        ASSERT_NO_FATAL_FAILURE(tap(ui().tap(at.x(), at.y())));
    }

    /// Taps the alert's button with that title.
    void tapAlertButton(const QString& title) {
        ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
            return AutomationClient::findByClass(tree, "AlertView").has_value();
        }));
        const auto alert = AutomationClient::findByClass(ui().tree(), "AlertView");
        ASSERT_TRUE(alert.has_value());
        const auto button = AutomationClient::findNode(*alert, [&](const QJsonObject& n) {
            return n.value("text").toString() == title && n.value("class").toString() != "Label";
        });
        const auto target = button ? button : AutomationClient::findByText(*alert, title);
        ASSERT_TRUE(target.has_value()) << title.toStdString();
        const QPointF at = AutomationClient::frameOf(*target).center();
        ASSERT_NO_FATAL_FAILURE(tap(ui().tap(at.x(), at.y())));
    }

    /// The favourites page's row with `text`, if it shows one.
    [[nodiscard]] bool favouritesShow(const QString& text) const {
        const QJsonObject tree = ui().tree();
        const auto page = AutomationClient::findNode(tree, [](const QJsonObject& node) {
            return node.value("controller").toString() == "MyCollectionViewController";
        });
        return page && AutomationClient::findByText(*page, text).has_value();
    }

    void keep(const QString& name) const {
        EXPECT_TRUE(testing_support::keepScreenshot(QImage::fromData(ui().screenshot()), name));
    }
};

TEST_F(LiveActionsEndToEnd, AVoiceEntryPlaysInPlaceAndASecondOneStopsTheFirst) {
    addEntry("4", "{base}/media/programme.mp3", kLongVoice.toStdString(), "10");
    addEntry("4", "{base}/liveevents/voice.mp3", kShortVoice.toStdString(), "3");
    ASSERT_NO_FATAL_FAILURE(startAt(kReader));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return rowWith(tree, kLongVoice).has_value() && rowWith(tree, kShortVoice).has_value();
    }));
    EXPECT_EQ(indicator(kLongVoice), kStopped);

    ASSERT_NO_FATAL_FAILURE(tapInRow(kLongVoice, QStringLiteral("live.voicePlay")));
    ASSERT_TRUE(eventually([&] { return indicator(kLongVoice).isEmpty(); }, 10))
        << client_->log().toStdString();
    EXPECT_EQ(indicator(kShortVoice), kStopped);

    // The short one stops the long one (ten seconds of sound, far from its end).
    ASSERT_NO_FATAL_FAILURE(tapInRow(kShortVoice, QStringLiteral("live.voicePlay")));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(eventually([&] { return indicator(kShortVoice).isEmpty(); }, 10));
    EXPECT_EQ(indicator(kLongVoice), kStopped);

    // Its three seconds of MP3 play to the end, which stops the indicator by itself.
    ASSERT_TRUE(eventually([&] { return indicator(kShortVoice) == kStopped; }, 30))
        << client_->log().toStdString();
    EXPECT_GE(clock.elapsed(), 2500) << "the voice entry ended before it could have played";
    EXPECT_EQ(indicator(kLongVoice), kStopped);
}

TEST_F(LiveActionsEndToEnd, AVideoEntryOpensThePreviewWhichPlays) {
    ASSERT_NO_FATAL_FAILURE(startAt(kReader));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return AutomationClient::findNode(
                   tree,
                   [](const QJsonObject& node) {
                       return node.value("class").toString().startsWith("LiveDetail") &&
                              node.value("class").toString().endsWith("TableViewCell");
                   })
            .has_value();
    }));
    ASSERT_NO_FATAL_FAILURE(
        tapInRow(QStringLiteral("主会场实况"), QStringLiteral("live.showVideo")));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return shownControllers(tree).contains("VideoProviewViewController");
    })) << controllers().join(' ').toStdString();
    // Frames of the video reach the preview's picture.
    ASSERT_TRUE(waitFor(
        [](const QJsonObject& tree) {
            std::vector<QJsonObject> movies;
            collect(tree, QStringLiteral("MoviePlayerView"), movies);
            return std::any_of(movies.begin(), movies.end(), [](const QJsonObject& movie) {
                return movie.value("framesShown").toInt() > 0 && isShown(movie);
            });
        },
        30))
        << client_->log().toStdString();
}

TEST_F(LiveActionsEndToEnd, TheOwnerDeletesAnEntryAndAReaderCannot) {
    addEntry("1", kDoomed.toStdString(), "");
    const std::string id =
        query("SELECT id FROM live_entries WHERE body = '" + kDoomed.toStdString() + "'")
            .value(0)
            .toStdString();
    ASSERT_FALSE(id.empty());

    // A reader sees no delete button on it, and the server refuses the reader's delete.
    const QString readerHash = logIn(kReader).value("hash").toString();
    const auto refused =
        httplib::Client("127.0.0.1", serverPort_)
            .Delete("/v2/live/detail?hash=" + readerHash.toStdString() + "&multiimg=1&id=" + id);
    ASSERT_TRUE(refused);
    EXPECT_NE(QJsonDocument::fromJson(QByteArray::fromStdString(refused->body))
                  .object()
                  .value("status")
                  .toInt(),
              1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM live_entries WHERE id = " + id), QStringList{"1"});
    ASSERT_NO_FATAL_FAILURE(startAt(kReader));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_TRUE(
        waitFor([](const QJsonObject& tree) { return rowWith(tree, kDoomed).has_value(); }));
    {
        const auto row = rowWith(ui().tree(), kDoomed);
        const auto button = AutomationClient::findByText(*row, QStringLiteral("删除"));
        EXPECT_TRUE(!button || !isShown(*button));
    }
    client_->stop();

    // The owner deletes it after the confirmation.
    ASSERT_NO_FATAL_FAILURE(startAt(kReporter));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_TRUE(
        waitFor([](const QJsonObject& tree) { return rowWith(tree, kDoomed).has_value(); }));
    ASSERT_NO_FATAL_FAILURE(tapInRow(kDoomed, QString(), QStringLiteral("删除")));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return AutomationClient::findByText(tree, QStringLiteral("确认删除")).has_value();
    }));
    ASSERT_NO_FATAL_FAILURE(tapAlertButton(QStringLiteral("删除")));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) { return !rowWith(tree, kDoomed); }))
        << client_->log().toStdString();
    EXPECT_EQ(query("SELECT COUNT(*) FROM live_entries WHERE id = " + id), QStringList{"0"});
    EXPECT_TRUE(shows(ui().tree(), kTitle));
}

TEST_F(LiveActionsEndToEnd, CollectPutsTheEventIntoTheFavouritesAndTakesItOut) {
    ASSERT_NO_FATAL_FAILURE(startAt(kReader));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.share"))));
    ASSERT_NO_FATAL_FAILURE(tapImage(QStringLiteral("zov_share_collection")));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return shows(tree, QStringLiteral("收藏成功"));
    })) << client_->log().toStdString();
    EXPECT_EQ(query("SELECT title FROM favourites WHERE userid = 1 AND type = 'live' AND "
                    "articleid = " +
                    kEvent.toStdString()),
              QStringList{kTitle});

    // The favourites list shows the event; its row opens the page again.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.back"))));
    ASSERT_NO_FATAL_FAILURE(openMeTab());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("me.favourites"))));
    ASSERT_TRUE(waitFor([&](const QJsonObject&) { return favouritesShow(kTitle); }))
        << client_->log().toStdString();

    // Collected, the card offers to take it out; the list then no longer has it.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(kTitle)));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return shownControllers(tree).contains("LiveDetailViewController");
    }));
    ASSERT_TRUE(ui().waitIdle());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.share"))));
    ASSERT_NO_FATAL_FAILURE(tapImage(QStringLiteral("zov_share_collection_finish")));
    ASSERT_TRUE(
        waitFor([](const QJsonObject& tree) { return shows(tree, QStringLiteral("取消收藏")); }));
    EXPECT_TRUE(query("SELECT title FROM favourites WHERE userid = 1 AND type = 'live' AND "
                      "articleid = " +
                      kEvent.toStdString())
                    .isEmpty());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.back"))));
    ASSERT_TRUE(waitFor([&](const QJsonObject&) { return !favouritesShow(kTitle); }));
}

TEST_F(LiveActionsEndToEnd, AShareToATargetSaysItSucceeded) {
    ASSERT_NO_FATAL_FAILURE(startAt(kReader));
    ASSERT_NO_FATAL_FAILURE(openEvent());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.share"))));
    ASSERT_NO_FATAL_FAILURE(tapImage(QStringLiteral("zov_share_weibo")));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return shows(tree, QStringLiteral("分享成功"));
    })) << client_->log().toStdString();
    // The card is gone and the page takes touches again: the back button leaves it.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.back"))));
    ASSERT_TRUE(waitFor([](const QJsonObject& tree) {
        return !shownControllers(tree).contains("LiveDetailViewController");
    }));
}

// Run by hand (--gtest_also_run_disabled_tests) with ZOVELLE_SCREENSHOT_DIR set: at each width,
// the page with a voice entry playing, the share card and the report alert.
TEST_F(LiveActionsEndToEnd, DISABLED_ScreensAtEachWidth) {
    addEntry("4", "{base}/media/programme.mp3", kLongVoice.toStdString(), "10");
    for (const char* screen : {"320x568", "375x667", "414x736"}) {
        SCOPED_TRACE(screen);
        const QString size = QString::fromLatin1(screen);
        ASSERT_NO_FATAL_FAILURE(startAt(kReader, size));
        ASSERT_NO_FATAL_FAILURE(openEvent());
        ASSERT_TRUE(
            waitFor([](const QJsonObject& tree) { return rowWith(tree, kLongVoice).has_value(); }));
        ASSERT_NO_FATAL_FAILURE(tapInRow(kLongVoice, QStringLiteral("live.voicePlay")));
        ASSERT_TRUE(eventually([&] { return indicator(kLongVoice).isEmpty(); }, 10));
        keep(QStringLiteral("live-actions-voice-%1").arg(size));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.share"))));
        ASSERT_TRUE(waitFor(
            [](const QJsonObject& tree) { return shows(tree, QStringLiteral("您可以分享到：")); }));
        ASSERT_TRUE(ui().waitIdle());
        keep(QStringLiteral("live-actions-share-%1").arg(size));
        ASSERT_NO_FATAL_FAILURE(tapImage(QStringLiteral("zov_share_cancel")));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("live.report"))));
        ASSERT_TRUE(
            waitFor([](const QJsonObject& tree) { return shows(tree, QStringLiteral("举报")); }));
        ASSERT_TRUE(ui().waitIdle());
        keep(QStringLiteral("live-actions-report-%1").arg(size));
        client_->stop();
    }
}

}  // namespace
}  // namespace e2e
