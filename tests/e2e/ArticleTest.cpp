// The article page and the search page in the whole client against the local content server,
// driven through the automation interface: an article opened from a list row with its related
// list, a picture tap opening the photo browser at that picture, the bar logged in and out, a
// tip-off, web pages (the broadcaster's own with the identity token and the "ios:" bridge, another
// site's with neither), and a search typed into the headline list's search bar.

#include "tests/e2e/ClientFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QThread>

#include <algorithm>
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
        ASSERT_TRUE(showLaunchAdvertisement(false));
    }
    void TearDown() override { (void)showLaunchAdvertisement(true); }

    /// Waits (bounded) until the tree satisfies `test`.
    bool waitForTree(const AutomationClient::NodeTest& test, double seconds = 20) {
        return eventually([&] { return AutomationClient::findNode(ui().tree(), test).has_value(); },
                          seconds);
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
            static_cast<void>(ui().waitIdle());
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
    ASSERT_TRUE(waitFor([&] { return browserPage().isEmpty(); }));

    // Further down the body, the picture under the finger opens at its own number.
    ASSERT_TRUE(ui().swipe({187, 550}, {187, 150}, 0.6).ok());
    ASSERT_TRUE(ui().waitIdle());
    QString later;
    for (double y = 90; y < 600 && (later.isEmpty() || later == QStringLiteral("1/4"));) {
        const auto opened = tapDownUntilAPictureOpens(y, 600);
        if (!opened) break;
        later = opened->first;
        y = opened->second + 25;
        ASSERT_NO_FATAL_FAILURE(tap(ui().tap(187, 300)));
        ASSERT_TRUE(waitFor([&] { return browserPage().isEmpty(); }));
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

// The page requests the content server and the other site have seen since `from`.
std::vector<devserver::DevServer::PageVisit> visitsSince(const devserver::DevServer& server,
                                                         std::size_t from) {
    const auto all = server.pageVisits();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

class ClientWebPageEndToEnd : public ClientArticleEndToEnd {
  protected:
    /// Waits for a request of `path` on the broadcaster's site or the other one, since `from`.
    std::optional<devserver::DevServer::PageVisit> waitForVisit(bool foreign, const QString& path,
                                                                std::size_t from) {
        std::optional<devserver::DevServer::PageVisit> seen;
        (void)waitFor([&] {
            for (const auto& visit : visitsSince(*server_, from)) {
                if (visit.foreign == foreign && visit.path == path.toStdString()) seen = visit;
            }
            return seen.has_value();
        });
        return seen;
    }
    /// Opens a web page as a notification would (the client in the background).
    void openWebPage(const QString& url) {
        ASSERT_TRUE(ui().push({{"type", "url"}, {"url", url}, {"title", QStringLiteral("网页")}},
                              QStringLiteral("background"))
                        .ok());
    }
    /// Scrolls the headline list until the row titled `title` is on screen, and taps it.
    void tapHeadlineRow(const QString& title) {
        for (int swipes = 0; swipes < 10; ++swipes) {
            const auto row = AutomationClient::findByText(ui().tree(), title);
            if (row && isShown(*row) && !row->value("covered").toBool()) {
                const QRectF frame = AutomationClient::frameOf(*row);
                if (frame.top() > 80 && frame.bottom() < 600) {
                    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(frame.center().x(), frame.center().y())));
                    return;
                }
            }
            ASSERT_TRUE(ui().swipe({187, 500}, {187, 300}, 0.5).ok());
            ASSERT_TRUE(ui().waitIdle());
        }
        FAIL() << "no row " << title.toStdString();
    }
    /// Waits until the sample page's "ios:openLoginView" button is drawn at the top of the
    /// article page's web view; gives where to tap it.
    std::optional<QPointF> waitForLoginButton() {
        std::optional<QPointF> at;
        (void)waitFor([&] {
            const auto web = AutomationClient::findNode(ui().tree(), [](const QJsonObject& node) {
                return node.value("class").toString() == "WebView" && isShown(node);
            });
            if (!web) return false;
            // Left of the button's text, which is centred.
            const QPointF point = AutomationClient::frameOf(*web).topLeft() + QPointF(30, 60);
            const QImage shot = QImage::fromData(ui().screenshot());
            if (shot.isNull()) return false;
            const double scale = shot.width() / 375.0;
            const QColor seen =
                shot.pixelColor(QPoint(qRound(point.x() * scale), qRound(point.y() * scale)));
            if (qAbs(seen.red() - kLoginButton.red()) + qAbs(seen.green() - kLoginButton.green()) +
                    qAbs(seen.blue() - kLoginButton.blue()) >
                12)
                return false;
            at = point;
            return true;
        });
        return at;
    }

    static inline const QColor kLoginButton{0x2e, 0x8b, 0x57};  // sample/web/parks.html
};

TEST_F(ClientWebPageEndToEnd, AWebPageOpensInItsKindAndOnlyTheBroadcastersOwnGetsTheToken) {
    ASSERT_NO_FATAL_FAILURE(startAs(kUserWithoutUnread));
    const qint64 user = readDefaultsFile(dataDir())
                            .value("UserInfo")
                            .toObject()
                            .value("id")
                            .toString()
                            .toLongLong();
    ASSERT_GT(user, 0);
    ASSERT_FALSE(server_->foreignOrigin().empty());

    // The headline list's web-link row opens the broadcaster's page in the web kind: the short
    // bar, no header, no related list; the page was asked for with the reader's token.
    ASSERT_TRUE(waitForText(kFirstHeadline));
    std::size_t from = server_->pageVisits().size();
    ASSERT_NO_FATAL_FAILURE(tapHeadlineRow(QStringLiteral("防汛知识问答")));
    const auto own = waitForVisit(false, QStringLiteral("/web/notice.html"), from);
    ASSERT_TRUE(own) << controllers().join(' ').toStdString() << "\n"
                     << client_->log().toStdString();
    EXPECT_TRUE(own->hasToken);
    EXPECT_EQ(own->tokenUser, user);
    EXPECT_EQ(own->platform, "ios");
    ASSERT_TRUE(waitForId(QStringLiteral("article.share")));
    EXPECT_TRUE(controllers().contains("NewsDetailViewController"));
    EXPECT_FALSE(AutomationClient::findById(ui().tree(), QStringLiteral("article.like")));
    EXPECT_FALSE(AutomationClient::findByText(ui().tree(), QStringLiteral("热门推荐")));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("article.back"))));
    ASSERT_TRUE(waitFor([&] { return !controllers().contains("NewsDetailViewController"); }, 10));

    // Another site's page opens in the same kind, asked for as it is: no token, no platform.
    from = server_->pageVisits().size();
    ASSERT_NO_FATAL_FAILURE(
        openWebPage(QString::fromStdString(server_->foreignOrigin()) + "/web/notice.html"));
    const auto foreign = waitForVisit(true, QStringLiteral("/web/notice.html"), from);
    ASSERT_TRUE(foreign) << client_->log().toStdString();
    EXPECT_FALSE(foreign->hasToken);
    EXPECT_EQ(foreign->tokenUser, 0);
    EXPECT_EQ(foreign->platform, "");
    EXPECT_TRUE(waitForId(QStringLiteral("article.share")));
    // Nothing of the page went to the broadcaster's site on the way.
    for (const auto& visit : visitsSince(*server_, from)) EXPECT_TRUE(visit.foreign) << visit.path;
}

TEST_F(ClientWebPageEndToEnd, OnlyTheBroadcastersOwnPageMayCallTheApplication) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    // The same page with an "ios:openLoginView" button, first on the other site: the tap is
    // refused, the login page does not come.
    std::size_t from = server_->pageVisits().size();
    ASSERT_NO_FATAL_FAILURE(
        openWebPage(QString::fromStdString(server_->foreignOrigin()) + "/web/parks.html"));
    ASSERT_TRUE(waitForVisit(true, QStringLiteral("/web/parks.html"), from));
    auto button = waitForLoginButton();
    if (!button) keepFailureScreenshot("foreign-page");
    ASSERT_TRUE(button) << client_->log().toStdString();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(button->x(), button->y())));
    EXPECT_FALSE(waitFor([&] { return controllers().contains("LoginViewController"); }, 3));
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("article.back"))));
    ASSERT_TRUE(waitFor([&] { return !controllers().contains("NewsDetailViewController"); }, 10));

    // On the broadcaster's site the same button opens the login page.
    from = server_->pageVisits().size();
    ASSERT_NO_FATAL_FAILURE(
        openWebPage(QStringLiteral("http://127.0.0.1:%1/web/parks.html").arg(serverPort_)));
    ASSERT_TRUE(waitForVisit(false, QStringLiteral("/web/parks.html"), from));
    button = waitForLoginButton();
    if (!button) keepFailureScreenshot("own-page");
    ASSERT_TRUE(button) << client_->log().toStdString();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(button->x(), button->y())));
    EXPECT_TRUE(waitFor([&] { return controllers().contains("LoginViewController"); }, 20))
        << controllers().join(' ').toStdString();
}

TEST_F(ClientArticleEndToEnd, ASearchTypedIntoTheSearchBarShowsPagesAndTheEmptyPicture) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_TRUE(waitForText(kFirstHeadline));
    const auto search = [&](const QString& keyword) {
        // The search bar sits above the headline list's first row: pull the list down to it.
        ASSERT_TRUE(ui().swipe({187, 250}, {187, 320}, 0.5).ok());
        ASSERT_TRUE(ui().waitIdle());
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
        ASSERT_TRUE(ui().waitIdle());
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

// The same search typed with a finger on the on-screen keys: the search field's keyboard has a
// return key that reads "搜索" and searches; the shift key gives a capital, the delete key
// takes the last character back. "V" finds the items of the "大V" channel.
TEST_F(ClientArticleEndToEnd, ASearchTypedOnTheOnScreenKeysShowsResults) {
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_TRUE(waitForText(kFirstHeadline));
    ASSERT_TRUE(ui().swipe({187, 250}, {187, 320}, 0.5).ok());
    ASSERT_TRUE(ui().waitIdle());
    const auto field = [&]() -> std::optional<QJsonObject> {
        return AutomationClient::findNode(ui().tree(), [](const QJsonObject& node) {
            return node.value("class").toString() == "SearchBarTextField" && isShown(node);
        });
    };
    ASSERT_TRUE(waitFor([&] { return field().has_value(); }, 10));
    const QRectF frame = AutomationClient::frameOf(*field());
    ASSERT_NO_FATAL_FAILURE(tap(ui().tap(frame.center().x(), frame.center().y())));
    // The return key says what it does.
    ASSERT_TRUE(waitForTree([](const QJsonObject& node) {
        return node.value("id").toString() == QStringLiteral("key-return") && isShown(node) &&
               AutomationClient::findNode(node, [](const QJsonObject& inner) {
                   return inner.value("text").toString() == QStringLiteral("搜索");
               });
    }));
    const auto fieldText = [&] {
        const auto node = field();
        return node ? node->value("text").toString() : QString();
    };
    for (const char* key : {"key-shift", "key-V", "key-x", "key-delete"}) {
        ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QString::fromLatin1(key)))) << key;
    }
    EXPECT_TRUE(waitFor([&] { return fieldText() == QStringLiteral("V"); }))
        << fieldText().toStdString();
    ASSERT_NO_FATAL_FAILURE(tap(ui().tapId(QStringLiteral("key-return"))));
    ASSERT_TRUE(waitFor([&] { return controllers().contains("SearchViewController"); }, 10));
    QStringList titles;
    EXPECT_TRUE(waitFor(
        [&] {
            titles.clear();
            if (const auto page =
                    controllerNode(ui().tree(), QStringLiteral("SearchViewController")))
                rowTitles(*page, titles);
            return !titles.isEmpty();
        },
        10));
}

}  // namespace
}  // namespace e2e
