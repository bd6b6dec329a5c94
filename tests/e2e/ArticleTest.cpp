// The article page and the search page in the whole client against the local content server,
// driven through the automation interface: an article opened from a list row with its related
// list, a picture tap opening the photo browser at that picture, the bar logged in and out, a
// tip-off, and a search typed into the headline list's search bar.

#include "tests/e2e/ClientFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>

#include <optional>

namespace e2e {
namespace {

const QString kFirstHeadline = QStringLiteral("济南今年新增口袋公园三十处");

// The shown subtree of the first node whose controller is `controller`.
std::optional<QJsonObject> controllerNode(const QJsonObject& node, const QString& controller) {
    if (node.contains("hidden") && !isShown(node)) return std::nullopt;
    if (node.value("controller").toString() == controller) return node;
    for (const QJsonValue& child : node.value("children").toArray()) {
        if (auto found = controllerNode(child.toObject(), controller)) return found;
    }
    return std::nullopt;
}

// The first texts of the shown table rows of a subtree.
void rowTitles(const QJsonObject& node, QStringList& titles) {
    if (node.contains("hidden") && !isShown(node)) return;
    if (node.value("class").toString().endsWith(QStringLiteral("Cell"))) {
        titles << firstText(node);
        return;
    }
    for (const QJsonValue& child : node.value("children").toArray())
        rowTitles(child.toObject(), titles);
}

class ClientArticleEndToEnd : public ClientEndToEnd {
  protected:
    void SetUp() override {
        ClientEndToEnd::SetUp();
        // No launch advertisement over the list: a tap on a row would open the advertised page.
        httplib::Client http("127.0.0.1", serverPort_);
        const auto answer = http.Post("/dev/ads", R"({"enabled": false})", "application/json");
        ASSERT_TRUE(answer && answer->status == 200);
    }
    void TearDown() override {
        httplib::Client http("127.0.0.1", serverPort_);
        (void)http.Post("/dev/ads", R"({"enabled": true})", "application/json");
    }

    /// Waits (bounded) until the tree satisfies `test`.
    bool waitForTree(const AutomationClient::NodeTest& test, double seconds = 20) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            if (AutomationClient::findNode(ui().tree(), test)) return true;
            QThread::msleep(100);
        }
        return false;
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 20) {
        return eventually(done, seconds);
    }
    bool waitForText(const QString& text) {
        return waitForTree(
            [&](const QJsonObject& node) { return node.value("text").toString() == text; });
    }
    bool waitForId(const QString& id) {
        return waitForTree(
            [&](const QJsonObject& node) { return node.value("id").toString() == id; });
    }
    void keepFailureScreenshot(const char* name) {
        QFile shot(QDir::temp().filePath(QStringLiteral("article-e2e-%1.png").arg(name)));
        if (shot.open(QIODevice::WriteOnly)) shot.write(ui().screenshot());
    }
    /// Waits for the article page with its related list.
    void waitForArticle() {
        const bool related = waitForId(QStringLiteral("article.related"));
        if (!related) keepFailureScreenshot("article");
        ASSERT_TRUE(related) << controllers().join(' ').toStdString() << "\n"
                             << client_->log().toStdString();
        ASSERT_TRUE(controllers().contains("NewsDetailViewController"));
    }
    /// Opens the first headline article with a tap on its row in the list.
    void openFirstArticle() {
        ASSERT_TRUE(waitForText(kFirstHeadline));
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapText(kFirstHeadline)));
        ASSERT_NO_FATAL_FAILURE(waitForArticle());
    }
    /// The photo browser's page number ("1" for the first picture), "" while none is shown.
    QString browserPage() {
        const auto browser =
            controllerNode(ui().tree(), QStringLiteral("PhotoBrowerViewController"));
        if (!browser) return {};
        // The page number stands left of the "/count" label.
        std::vector<QJsonObject> labels;
        collect(*browser, QStringLiteral("Label"), labels);
        for (std::size_t i = 0; i + 1 < labels.size(); ++i) {
            if (labels[i + 1].value("text").toString().startsWith('/'))
                return labels[i].value("text").toString() + labels[i + 1].value("text").toString();
        }
        return QStringLiteral("?");
    }
    /// Taps down the article's visible body from `fromY` in steps until a photo browser shows;
    /// gives the browser's "page/count" and the y of the tap, or nothing.
    std::optional<std::pair<QString, double>> tapDownUntilAPictureOpens(double fromY, double toY) {
        for (double y = fromY; y < toY; y += 25) {
            if (!ui().tap(187, y).ok()) return std::nullopt;
            ui().waitIdle();
            if (waitFor([&] { return !browserPage().isEmpty(); }, 0.6))
                return std::make_pair(browserPage(), y);
        }
        return std::nullopt;
    }
};

TEST_F(ClientArticleEndToEnd, AnArticleOpensFromAListRowWithTitleBodyAndRelatedList) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openFirstArticle());
    const QJsonObject tree = ui().tree();
    EXPECT_TRUE(AutomationClient::findByText(tree, QStringLiteral("热门推荐")));
    EXPECT_TRUE(AutomationClient::findByText(tree, QStringLiteral("3小时前  本台记者")));
    EXPECT_TRUE(AutomationClient::findByText(tree, kFirstHeadline));
    EXPECT_TRUE(AutomationClient::findById(tree, QStringLiteral("article.like")));
    // The related list holds two rows, neither of them the article itself.
    const auto related = AutomationClient::findById(tree, QStringLiteral("article.related"));
    ASSERT_TRUE(related);
    QStringList rows;
    rowTitles(*related, rows);
    EXPECT_EQ(rows.size(), 2) << rows.join(' ').toStdString();
    EXPECT_FALSE(rows.contains(kFirstHeadline));
    // Back to the list.
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("article.back"))));
    EXPECT_TRUE(waitFor([&] { return !controllers().contains("NewsDetailViewController"); }, 10));
}

TEST_F(ClientArticleEndToEnd, APictureTapOpensThePhotoBrowserAtThatPicture) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openFirstArticle());
    // The first picture of the body is the first one a tap meets going down from the title.
    const auto first = tapDownUntilAPictureOpens(90, 600);
    if (!first) keepFailureScreenshot("picture");
    ASSERT_TRUE(first) << client_->log().toStdString();
    EXPECT_EQ(first->first, QStringLiteral("1/4"));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(187, 300)));  // one tap closes the browser
    ASSERT_TRUE(waitFor([&] { return browserPage().isEmpty(); }, 5));

    // Further down the body, the picture under the finger opens at its own number.
    ASSERT_TRUE(ui().swipe({187, 550}, {187, 150}, 0.6).ok());
    ASSERT_TRUE(ui().waitIdle());
    QThread::msleep(500);
    QString later;
    for (double y = 90; y < 600 && (later.isEmpty() || later == QStringLiteral("1/4"));) {
        const auto opened = tapDownUntilAPictureOpens(y, 600);
        if (!opened) break;
        later = opened->first;
        y = opened->second + 25;
        ASSERT_NO_FATAL_FAILURE(tap(ui().tap(187, 300)));
        ASSERT_TRUE(waitFor([&] { return browserPage().isEmpty(); }, 5));
    }
    EXPECT_TRUE(later == QStringLiteral("2/4") || later == QStringLiteral("3/4"))
        << later.toStdString();
}

TEST_F(ClientArticleEndToEnd, LikeCountsLoggedInAndOpensTheLoginPageLoggedOut) {
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithoutUnread));
    ASSERT_NO_FATAL_FAILURE(openFirstArticle());
    const auto likeNode = AutomationClient::findById(ui().tree(), QStringLiteral("article.like"));
    ASSERT_TRUE(likeNode);
    const QRectF like = AutomationClient::frameOf(*likeNode);
    const auto countAt = [&] {
        // The count label sits under the like button.
        const auto label = AutomationClient::findNode(ui().tree(), [&](const QJsonObject& node) {
            const QRectF frame = AutomationClient::frameOf(node);
            return node.value("class").toString() == "Label" && qAbs(frame.x() - like.x()) < 1 &&
                   frame.y() > like.y() + 20 && frame.y() < like.y() + 40;
        });
        return label ? label->value("text").toString() : QString();
    };
    const int before = countAt().toInt();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("article.like"))));
    EXPECT_TRUE(waitFor([&] { return countAt().toInt() == before + 1; }, 10))
        << countAt().toStdString();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("article.favourite"))));
    EXPECT_TRUE(waitForText(QStringLiteral("收藏成功")));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("article.like"))));  // and back
    EXPECT_TRUE(waitFor([&] { return countAt().toInt() == before; }, 10));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("article.comments"))));
    EXPECT_TRUE(waitFor([&] { return controllers().contains("CommListViewController"); }, 10));

    stopClient();  // the same data folder, now logged out
    ASSERT_TRUE(writeDefaultsFile(dataDir(), [&] {
        QJsonObject defaults = readDefaultsFile(dataDir());
        defaults.remove("UserInfo");
        return defaults;
    }()));
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(openFirstArticle());
    // The login page comes after the login check's answer; the wait below is bounded.
    ASSERT_TRUE(ui().tapId(QStringLiteral("article.like")).ok());
    EXPECT_TRUE(waitFor([&] { return controllers().contains("LoginViewController"); }, 20));
}

TEST_F(ClientArticleEndToEnd, ATipOffOpensInItsKind) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_TRUE(ui().push({{"type", "clue"}, {"id", "1008"}}, QStringLiteral("background")).ok());
    ASSERT_TRUE(waitForText(QStringLiteral("网友爆料：经十路一处井盖松动")))
        << client_->log().toStdString();
    EXPECT_TRUE(AutomationClient::findById(ui().tree(), QStringLiteral("article.share")));
    EXPECT_FALSE(AutomationClient::findById(ui().tree(), QStringLiteral("article.like")));
}

TEST_F(ClientArticleEndToEnd, ASearchTypedIntoTheSearchBarShowsPagesAndTheEmptyPicture) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_TRUE(waitForText(kFirstHeadline));
    const auto search = [&](const QString& keyword) {
        // The search bar sits above the headline list's first row: pull the list down to it.
        ASSERT_TRUE(ui().swipe({187, 250}, {187, 320}, 0.5).ok());
        ASSERT_TRUE(ui().waitIdle());
        QThread::msleep(500);
        const auto bar = AutomationClient::findNode(ui().tree(), [](const QJsonObject& node) {
            return node.value("class").toString() == "SearchBar" && isShown(node);
        });
        ASSERT_TRUE(bar);
        ASSERT_NO_FATAL_FAILURE(tap(ui().tap(AutomationClient::frameOf(*bar).center().x(),
                                             AutomationClient::frameOf(*bar).center().y())));
        ASSERT_TRUE(ui().type(keyword + QStringLiteral("\n")).ok());
        ASSERT_TRUE(waitFor([&] { return controllers().contains("SearchViewController"); }, 10));
    };
    const auto shownRows = [&] {
        QStringList titles;
        if (const auto page = controllerNode(ui().tree(), QStringLiteral("SearchViewController")))
            rowTitles(*page, titles);
        return titles;
    };

    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("济南")));
    ASSERT_TRUE(waitFor([&] { return !shownRows().isEmpty(); }, 10));
    EXPECT_TRUE(waitForText(QStringLiteral("搜索")));
    // Scrolled to its end, the first page (ten results) asks for the next one and grows.
    QSet<QString> seen;
    for (int swipes = 0; swipes < 12 && seen.size() <= 10; ++swipes) {
        for (const QString& title : shownRows()) seen.insert(title);
        ASSERT_TRUE(ui().swipe({187, 550}, {187, 250}, 0.5).ok());
        ui().waitIdle();
        QThread::msleep(300);
    }
    for (const QString& title : shownRows()) seen.insert(title);
    EXPECT_GT(seen.size(), 10) << "a second page of results";

    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("search.back"))));
    ASSERT_TRUE(waitFor([&] { return !controllers().contains("SearchViewController"); }, 10));
    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("没有这样的词")));
    EXPECT_TRUE(waitForTree(
        [](const QJsonObject& node) {
            return node.value("image").toString() == QStringLiteral("nosearch") &&
                   node.value("alpha").toDouble() > 0.99;
        },
        10));
    EXPECT_TRUE(shownRows().isEmpty());
}

}  // namespace
}  // namespace e2e
