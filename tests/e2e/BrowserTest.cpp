// Web pages opened and left inside the client: the in-app browser from the scan page (and after a
// payment its page asked for), the advertised page from the launch advertisement. Leaving them,
// by the back button or by swiping back, takes the user to the page beneath; the client lives on.

#include "tests/e2e/ClientFixture.h"

#include "platform/kits/QRScanner.h"
#include "tests/support/UITest.h"

#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <optional>

namespace e2e {
namespace {

using testing_support::AutomationClient;

constexpr double kScreenWidth = 375;
constexpr double kScreenHeight = 667;
constexpr double kPageWait = 30;  // seconds for a page to come: camera, decoding, web engine
const QColor kAlipayButton(0x16, 0x77, 0xff);

enum class Entry { Scan, LaunchAdvertisement, Payment };
enum class Exit { BackButton, SwipeBack };

struct BrowserCase {
    std::string name;
    Entry entry;
    Exit exit;
    QString page;     ///< the page that opens
    QString beneath;  ///< the page shown after leaving it
};

using e2e::eventually;
// Polls `done` until it holds, as long as a page may take to come.
bool eventually(const std::function<bool()>& done) {
    return e2e::eventually(done, kPageWait);
}

// The centre, in screen points, of the pixels of one colour in a screenshot; none when fewer
// than a small button's worth are found.
std::optional<QPointF> centreOfColour(const QByteArray& png, const QColor& colour) {
    const QImage image = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    const double scale = image.width() / kScreenWidth;
    double sumX = 0;
    double sumY = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == colour.rgb()) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    if (count < 200 * scale * scale) return std::nullopt;
    return QPointF(sumX / count / scale, sumY / count / scale);
}

class ClientBrowserEndToEnd : public ClientEndToEnd,
                              public ::testing::WithParamInterface<BrowserCase> {
  protected:
    // The settings whose stand-in camera shows a QR code of a page of the content server.
    QJsonObject cameraShowing(const QString& path) {
        const QString url = QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort_).arg(path);
        EXPECT_TRUE(kits::QRScanner::qrImage(url, 400).save(cameraFile()));
        QJsonObject settings = locatedIn(QStringLiteral("济南市"));
        settings.insert("camera", cameraFile());
        return settings;
    }

    [[nodiscard]] QString cameraFile() const { return dir_.filePath(QStringLiteral("camera.png")); }

    // From now on the camera shows no code, so that the scan page, shown again, stays.
    void blankCamera() {
        QImage blank(400, 400, QImage::Format_RGB32);
        blank.fill(Qt::white);
        ASSERT_TRUE(blank.save(cameraFile()));
    }

    bool shows(const QString& controller) const { return controllers().contains(controller); }

    void openFromScanPage() {
        ASSERT_NO_FATAL_FAILURE(openMeTab());
        // The scan page is not idle while it scans (its scan line moves): what comes next is
        // the web page, once the camera's code is read.
        const AutomationClient::Result tapped = ui().tapId(QStringLiteral("me.scan"));
        ASSERT_TRUE(tapped.ok()) << tapped.error().toStdString();
        ASSERT_TRUE(eventually([&] { return shows("ScanWebViewController"); }))
            << controllers().join(' ').toStdString() << "\n"
            << client_->log().toStdString();
        ASSERT_NO_FATAL_FAILURE(blankCamera());
    }

    // The advertisement shows for three seconds from start-up: it is tapped at once.
    void openFromLaunchAdvertisement() {
        ASSERT_NO_FATAL_FAILURE(makeClient());
        const auto problem = client_->start(30, false);
        ASSERT_FALSE(problem.has_value()) << problem->toStdString();
        ASSERT_TRUE(eventually(
            [&] {
                return AutomationClient::findById(ui().tree(), QStringLiteral("launchad.picture"))
                    .has_value();
            },
            10))
            << client_->log().toStdString();
        ASSERT_TRUE(ui().tapId(QStringLiteral("launchad.picture")).ok());
        ASSERT_TRUE(eventually([&] { return shows("NewsDetailViewController"); }))
            << controllers().join(' ').toStdString() << "\n"
            << client_->log().toStdString();
        ASSERT_TRUE(ui().waitIdle(20));
    }

    // The shop page's Alipay button pays through the stand-in Alipay application, whose return
    // reloads the browser with the order page.
    void payFromTheShopPage() {
        std::optional<QPointF> button;
        QByteArray screen;
        const bool found = eventually([&] {
            screen = ui().screenshot();
            return (button = centreOfColour(screen, kAlipayButton)).has_value();
        });
        if (!found)
            (void)testing_support::keepScreenshot(QImage::fromData(screen),
                                                  QStringLiteral("e2e-shop-page"));
        ASSERT_TRUE(found) << client_->log().toStdString();
        const qsizetype logged = client_->log().size();
        ASSERT_NO_FATAL_FAILURE(tap(ui().tap(button->x(), button->y())));
        ASSERT_TRUE(eventually([&] {
            const QString log = client_->log().mid(logged);
            return log.contains(QStringLiteral("alipay: payment result 9000"));
        })) << client_->log().mid(logged).toStdString();
        // The order page has no pay buttons.
        ASSERT_TRUE(eventually(
            [&] { return !centreOfColour(ui().screenshot(), kAlipayButton).has_value(); }));
        EXPECT_TRUE(shows("ScanWebViewController"));
    }

    void leave(Exit exit) {
        if (exit == Exit::SwipeBack) {
            ASSERT_TRUE(ui().swipe(QPointF(40, 400), QPointF(340, 400), 0.3).ok());
        } else {
            ASSERT_TRUE(ui().tapId(QStringLiteral("browser.back")).ok());
        }
    }
};

TEST_P(ClientBrowserEndToEnd, LeavingThePageShowsThePageBeneathAndTheClientLives) {
    const BrowserCase& c = GetParam();
    switch (c.entry) {
        case Entry::Scan:
            ASSERT_NO_FATAL_FAILURE(
                startClient(cameraShowing(QStringLiteral("/web/bridge/login"))));
            ASSERT_NO_FATAL_FAILURE(openFromScanPage());
            break;
        case Entry::Payment: {
            const QJsonObject user = logIn(kUserWithoutUnread);
            ASSERT_FALSE(user.value("hash").toString().isEmpty());
            ASSERT_NO_FATAL_FAILURE(
                afterFirstStart([&](QJsonObject& defaults) { defaults.insert("UserInfo", user); }));
            ASSERT_NO_FATAL_FAILURE(startClient(cameraShowing(QStringLiteral("/web/bridge/shop"))));
            ASSERT_NO_FATAL_FAILURE(openFromScanPage());
            ASSERT_NO_FATAL_FAILURE(payFromTheShopPage());
            break;
        }
        case Entry::LaunchAdvertisement:
            ASSERT_NO_FATAL_FAILURE(openFromLaunchAdvertisement());
            break;
    }
    ASSERT_TRUE(shows(c.page));

    ASSERT_NO_FATAL_FAILURE(leave(c.exit));
    // The page beneath comes (the scan page keeps its scan line moving, so the client is not
    // idle there), and the client is still running once it has handled what the leaving left.
    const bool beneath = eventually([&] {
        const QStringList shown = controllers();
        return !shown.contains(c.page) && shown.contains(c.beneath);
    });
    (void)ui().waitIdle(5);
    ASSERT_TRUE(client_->isRunning())
        << "the client ended with code " << client_->exitCode() << "\n"
        << client_->log().toStdString();
    EXPECT_TRUE(beneath) << controllers().join(' ').toStdString();
    // It still answers and draws.
    EXPECT_FALSE(ui().screenshot().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ClientBrowserEndToEnd,
    ::testing::Values(
        // The browser's back button goes back to the root screen; a swipe to the scan page. The
        // advertised page is a placeholder page for now, without a back button of its own.
        BrowserCase{"ScanThenBackButton", Entry::Scan, Exit::BackButton, "ScanWebViewController",
                    "MyCenterViewController"},
        BrowserCase{"ScanThenSwipe", Entry::Scan, Exit::SwipeBack, "ScanWebViewController",
                    "ScanViewController"},
        BrowserCase{"PaymentThenBackButton", Entry::Payment, Exit::BackButton,
                    "ScanWebViewController", "MyCenterViewController"},
        BrowserCase{"PaymentThenSwipe", Entry::Payment, Exit::SwipeBack, "ScanWebViewController",
                    "ScanViewController"},
        BrowserCase{"AdvertisementThenSwipe", Entry::LaunchAdvertisement, Exit::SwipeBack,
                    "NewsDetailViewController", "MiuTabBarController"}),
    caseName<BrowserCase>);

}  // namespace
}  // namespace e2e
