// The shared caches of laid-out text keep what the frames draw: a list whose screens hold more
// text than the caches' least size, scrolled back and forth, lays nothing out again.

#include "tests/support/UITest.h"

#include "platform/ui/Compositor.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextCaches.h"
#include "platform/ui/TextLayout.h"

using namespace ui;

namespace {

constexpr int kColumns = 8;
constexpr double kRowHeight = 20;

// Dense rows: a line of short labels each, every label's text its own.
class DenseRows : public TableViewDataSource, public TableViewDelegate {
  public:
    int numberOfRowsInSection(TableView&, int) override { return 200; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                         const IndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = make<TableViewCell>("row");
            for (int c = 0; c < kColumns; ++c) {
                auto label = make<Label>(QRectF(c * 46.0, 0, 44, kRowHeight));
                label->setFont(systemFont(9));
                cell->contentView()->addSubview(label);
            }
        }
        const auto& labels = cell->contentView()->subviews();
        for (int c = 0; c < kColumns; ++c) {
            std::static_pointer_cast<Label>(labels[static_cast<std::size_t>(c)])
                ->setText(QStringLiteral("r%1c%2").arg(path.row).arg(c));
        }
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override {
        return kRowHeight;
    }
};

class TextCachesTest : public testing_support::UITest {};

TEST_F(TextCachesTest, ListScrolledBackAndForthLaysNoTextOutAgain) {
    auto rows = std::make_shared<DenseRows>();
    auto table = make<TableView>(QRectF(0, 0, 375, 667));
    table->setDataSource(rows);
    table->setDelegate(rows);
    window_->addSubview(table);
    table->reloadData();
    // Two screens: 68 rows of 8 labels, more texts than the caches' least 512 layouts.
    const auto sweep = [&] {
        for (double y = 0; y <= 667; y += 40) {
            table->setContentOffset({0, y});
            window_->layoutIfNeeded();
            (void)Compositor::renderScreen(2);
        }
        for (double y = 667; y >= 0; y -= 40) {
            table->setContentOffset({0, y});
            window_->layoutIfNeeded();
            (void)Compositor::renderScreen(2);
        }
    };
    sweep();  // every text laid out once
    const quint64 made = textLayoutsMade();
    const quint64 asked = textLayoutsAsked();
    sweep();
    sweep();
    EXPECT_GT(textLayoutsAsked(), asked + 2 * 512);  // the rows did ask for their texts again
    EXPECT_EQ(textLayoutsMade(), made) << "text laid out again";
    EXPECT_GE(textCacheSizes().layouts, std::size_t{68 * kColumns});
}

}  // namespace
