#include "tests/support/PlatformTest.h"
#include "tests/support/RecordingRouter.h"

#include "common/Refusal.h"
#include "common/Toast.h"

#include <QVariantMap>

namespace {

class RefusalTest : public testing_support::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        common::Toast::setPresenter(
            [this](const QString& text, double) { router_.calls << "toast " + text; });
    }
    void TearDown() override {
        common::Toast::setPresenter(nullptr);
        PlatformTest::TearDown();
    }

    testing_support::RecordingRouter router_;
};

TEST_F(RefusalTest, AStaleSessionIsToldApartAndAnyOtherAnswerShowsItsTextOrTheFallback) {
    const QString stale = common::kStaleSession;
    const QString failed = QStringLiteral("发送失败");
    struct Case {
        const char* name;
        QVariant data;
        bool opensLogin;
        QString fallback;
        QStringList expected;
    };
    const Case cases[] = {
        {"stale, login asked", stale, true, {}, {"loginPreview"}},
        {"stale, login asked, fallback", stale, true, failed, {"loginPreview"}},
        {"stale, no login asked", stale, false, {}, {"toast " + stale}},
        {"stale text inside another", stale + "!", true, {}, {"toast " + stale + "!"}},
        {"other text", QStringLiteral("参数错误"), true, failed, {"toast 参数错误"}},
        {"empty text", QString(""), true, {}, {}},
        {"empty text, fallback", QString(""), true, failed, {"toast " + failed}},
        {"no data (not JSON)", QVariant(), true, {}, {}},
        {"no data, fallback", QVariant(), true, failed, {"toast " + failed}},
        {"a number is no text", QVariant(5), true, {}, {}},
        {"an object, fallback", QVariantMap{{"id", 1}}, false, failed, {"toast " + failed}},
    };
    for (const Case& c : cases) {
        router_.calls.clear();
        common::showRefusal(c.data, c.opensLogin ? common::openLoginPage : std::function<void()>{},
                            c.fallback);
        EXPECT_EQ(router_.calls, c.expected) << c.name;
        EXPECT_EQ(common::isStaleSession(c.data), c.data == QVariant(stale)) << c.name;
    }
}

// Pages that show any text, or any "data" read as text, show what the others pass over.
TEST_F(RefusalTest, EachWayOfReadingTheDataShowsWhatItTakes) {
    using common::RefusalText;
    const struct {
        const char* name;
        QVariant data;
        QStringList nonEmpty, anyText, anyValue, textElseEmpty;
    } cases[] = {
        {"text",
         QStringLiteral("参数错误"),
         {"toast 参数错误"},
         {"toast 参数错误"},
         {"toast 参数错误"},
         {"toast 参数错误"}},
        {"empty text", QString(""), {}, {"toast "}, {"toast "}, {"toast "}},
        {"a number", QVariant(5), {}, {}, {"toast 5"}, {"toast "}},
        {"no data", QVariant(), {}, {}, {"toast "}, {"toast "}},
    };
    for (const auto& c : cases) {
        const std::pair<RefusalText, QStringList> ways[] = {
            {RefusalText::NonEmpty, c.nonEmpty},
            {RefusalText::AnyText, c.anyText},
            {RefusalText::AnyValue, c.anyValue},
            {RefusalText::TextElseEmpty, c.textElseEmpty}};
        for (const auto& [shown, expected] : ways) {
            router_.calls.clear();
            common::showRefusal(c.data, shown);
            EXPECT_EQ(router_.calls, expected) << c.name << " " << static_cast<int>(shown);
        }
    }
}

}  // namespace
