#include "tests/support/AppTest.h"
#include "tests/support/Pictures.h"

#include "common/RowPicture.h"
#include "common/Style.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"

namespace {

class RowPictureTest : public testing_support::AppTest {
  protected:
    QString servePicture(const std::string& name) {
        server_.answer(
            "/img/" + name,
            {200, testing_support::encoded(testing_support::rowPicture(1, QSize(40, 30)), "PNG"),
             "image/png"});
        return QString::fromStdString(server_.baseURL() + "img/" + name);
    }

    // Loads the URL into a fresh view and waits for the picture; tells whether it came from the
    // cache.
    bool load(const std::shared_ptr<ui::ImageView>& view, const QString& url,
              std::optional<common::Seconds> fade) {
        std::optional<bool> fromCache;
        const auto done = [&fromCache](const QImage&, bool cached) { fromCache = cached; };
        if (fade) {
            common::setRowPicture(view, url, QString(), *fade, done);
        } else {
            common::setRowPicture(view, url, QString(), done);
        }
        EXPECT_TRUE(waitFor([&] { return fromCache.has_value(); })) << url.toStdString();
        return fromCache.value_or(false);
    }
};

TEST_F(RowPictureTest, APictureFromTheNetworkFadesInOverItsFadeAndOneFromMemoryShowsAtOnce) {
    struct Case {
        const char* name;
        std::optional<common::Seconds> fade;
        bool fades;
    };
    const Case cases[] = {
        {"the house fade", std::nullopt, true},
        {"a fade of its own", common::Seconds(1.0), true},
        {"no fade", common::Seconds(0), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString url = servePicture("p" + std::to_string(n++) + ".png");
        const auto view = ui::make<ui::ImageView>(QRectF(0, 0, 40, 30));
        EXPECT_FALSE(load(view, url, c.fade)) << c.name;
        EXPECT_FALSE(view->image().isNull()) << c.name;
        EXPECT_EQ(ui::Animation::isAnimating(*view), c.fades) << c.name;
        EXPECT_EQ(view->alpha(), 1) << c.name;

        // The same picture again is in memory: it shows at once, whatever the fade.
        const auto again = ui::make<ui::ImageView>(QRectF(0, 0, 40, 30));
        common::setRowPicture(again, url, QString(), c.fade.value_or(common::kPictureFadeDuration));
        EXPECT_FALSE(again->image().isNull()) << c.name;
        EXPECT_FALSE(ui::Animation::isAnimating(*again)) << c.name;
    }
}

TEST_F(RowPictureTest, AClearedViewShowsNothingAndThePictureItWasLoadingNeverArrives) {
    // The cleared view's picture is answered before the marker's, so it would have come first.
    const auto answer = [](int seed, int delayMs) {
        return testing_support::ScriptedServer::Answer{
            200, testing_support::encoded(testing_support::rowPicture(seed, QSize(40, 30)), "PNG"),
            "image/png", delayMs};
    };
    server_.answer("/img/cleared.png", answer(2, 200));
    server_.answer("/img/marker.png", answer(3, 600));
    const QString base = QString::fromStdString(server_.baseURL());

    const auto view = ui::make<ui::ImageView>(QRectF(0, 0, 40, 30));
    bool arrived = false;
    common::setRowPicture(view, base + "img/cleared.png", QString(),
                          [&arrived](const QImage&, bool) { arrived = true; });
    view->setAlpha(0.5);
    common::clearRowPicture(view);
    EXPECT_TRUE(view->image().isNull());
    EXPECT_EQ(view->alpha(), 1);

    const auto marker = ui::make<ui::ImageView>(QRectF(0, 0, 40, 30));
    EXPECT_FALSE(load(marker, base + "img/marker.png", std::nullopt));
    EXPECT_FALSE(arrived);
    EXPECT_TRUE(view->image().isNull());
}

}  // namespace
