/*
 * Checks that a callback wrapped by common::guard runs while its page lives and accepts answers,
 * and is otherwise dropped without a crash. The page counts the answers it got, so a dropped call
 * shows as an unchanged count.
 */
#include "tests/support/PlatformTest.h"

#include "common/Guard.h"

#include <functional>
#include <memory>

namespace {

struct Page : std::enable_shared_from_this<Page> {
    int answers = 0;
    bool leaving = false;
    std::function<void()> madeInConstructor;

    Page() {
        // A shared pointer takes ownership after the constructor has returned, so weak_from_this()
        // is still empty here and the guard has no owner to watch.
        madeInConstructor = common::guard(this, [](Page& page) { ++page.answers; });
    }
    [[nodiscard]] bool acceptsAnswers() const { return !leaving; }
};

class GuardTest : public testing_support::PlatformTest {};

TEST_F(GuardTest, AnAnswerRunsOnlyWhileThePageLivesAndAcceptsAnswers) {
    auto page = std::make_shared<Page>();
    logLines_.clear();  // the constructor's guard is the next test's
    auto answer = common::guard(page.get(), [](Page& p, int n) { p.answers += n; });

    answer(2);
    EXPECT_EQ(page->answers, 2);
    // The same guard is used throughout: acceptsAnswers() is asked at the call, not when the guard
    // is made.
    page->leaving = true;
    answer(3);
    EXPECT_EQ(page->answers, 2);

    page->leaving = false;
    std::weak_ptr<Page> weak = page;
    page.reset();
    answer(5);  // no page: nothing runs, nothing crashes
    // Expired although answer still exists, so the guard does not keep the page alive.
    EXPECT_TRUE(weak.expired());
}

TEST_F(GuardTest, AGuardMadeInAConstructorIsReportedBecauseItNeverRuns) {
    auto page = std::make_shared<Page>();
    page->madeInConstructor();
    EXPECT_EQ(page->answers, 0);
    EXPECT_TRUE(logged(QStringLiteral("Page is not owned by a shared pointer yet")));
    logLines_.clear();  // expected here; the fixture fails any other test that logs it
}

}  // namespace
