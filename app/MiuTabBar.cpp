/*
 * Lays out equally wide buttons, one per item, and keeps one of them selected. A tap reaches
 * btnClick through the button's own recogniser; it moves the selection, reports the new index to
 * the delegate and then plays a short grow and spring-back. The colour and size setters find the
 * buttons by walking the subviews, so they have an effect only after SetupItemsWithItem.
 */
#include "app/MiuTabBar.h"

#include "common/Guard.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace app {

namespace {

// Offset between a button's tag and its index: the third button has tag 102, and btnClick
// subtracts the base to report 2.
constexpr int kTagBase = 100;
constexpr double kGrowDuration = 0.07;

// Turns the bar's spring parameters into a duration and damping ratio for the platform's
// spring: a higher bounciness oscillates more, a higher speed settles sooner.
double springDamping(double bounciness) {
    // The default bounciness 10 gives 1 - 10/20 = 0.5; from 18 upwards the ratio stays at 0.1.
    return std::clamp(1.0 - bounciness / 20.0, 0.1, 1.0);
}
double springDuration(double speed) {
    // The default speed 8 gives 4/8 = 0.5 s; speeds of 20 and more stay at 0.2 s.
    return std::clamp(4.0 / speed, 0.2, 1.0);
}

}  // namespace

MiuTabBar::MiuTabBar(const QRectF& frame) : ui::View(frame) {
    setBackgroundColor(Qt::white);
    setTitleSize(13);  // no button exists yet: nothing changes
}

std::vector<MiuButton*> MiuTabBar::buttons() const {
    std::vector<MiuButton*> list;
    for (const auto& v : subviews()) {
        if (auto* b = dynamic_cast<MiuButton*>(v.get())) list.push_back(b);
    }
    return list;
}

void MiuTabBar::SetupItemsWithItem(const QVariantList& items) {
    if (items.isEmpty()) return;
    const qsizetype n = items.size();
    const double w = ui::Screen::main().width() / static_cast<double>(n);
    for (qsizetype i = 0; i < n; ++i) {
        auto button = ui::make<MiuButton>();
        button->setTag(kTagBase + static_cast<int>(i));
        button->setAccessibilityIdentifier(QStringLiteral("tabbar.%1").arg(i));
        MiuButton* raw = button.get();
        button->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            [this, raw](ui::GestureRecognizer&) { btnClick(*raw); }));
        button->setFrame(QRectF(w * static_cast<double>(i), 0, w, bounds().height()));
        addSubview(button);
        // The first item is selected directly, not through btnClick, so the delegate is not told
        // and nothing animates.
        if (i == 0) {
            button->setSeleted(true);
            seletetItem_ = raw;
        }
        if (i == n - 1) {
            // On a button 75 wide the dot starts at (75 - 10) * 0.5 + 11 = 43.5, just right of the
            // middle.
            tipsView_ =
                ui::make<ui::View>(QRectF((button->bounds().width() - 10) * 0.5 + 11, 3, 10, 10));
            tipsView_->setBackgroundColor(Qt::red);
            tipsView_->layer().cornerRadius = 5;
            tipsView_->setClipsToBounds(true);
            tipsView_->setHidden(true);
            tipsView_->setAccessibilityIdentifier(QStringLiteral("tabbar.reddot"));
            button->addSubview(tipsView_);
        }
        button->setUpbuttonWithDict(items.at(i).toMap());
    }
}

void MiuTabBar::btnClick(MiuButton& button) {
    if (&button == seletetItem_) return;
    if (seletetItem_ != nullptr) {
        seletetItem_->setSeleted(false);
        // The old button may still be in its animation; the identity transform puts it back to
        // normal size.
        seletetItem_->setTransform(QTransform());
    }
    seletetItem_ = &button;
    button.setSeleted(true);
    if (const auto d = delegate.lock()) d->ChangeControllerWithIndex(button.tag() - kTagBase);

    const double ratio = ScaleRatio;
    const double damping = springDamping(springBounciness);
    const double duration = springDuration(springSpeed);
    // The completion runs after btnClick has returned, so it holds damping and duration by value.
    ui::Animation::animate(
        kGrowDuration, [&] { button.setTransform(QTransform::fromScale(ratio, ratio)); },
        common::guard(&button, [damping, duration](MiuButton& grown, bool) {
            ui::Animation::animateSpring(duration, 0, damping, 0, 0,
                                         [&] { grown.setTransform(QTransform()); });
        }));
}

void MiuTabBar::setTitleColor(const QColor& color) {
    for (MiuButton* b : buttons()) {
        b->titleColor = color;
        b->setTitleStute();
    }
}

void MiuTabBar::setTitleColorSeleted(const QColor& color) {
    for (MiuButton* b : buttons()) {
        b->titleColorSeleted = color;
        b->setTitleStute();
    }
}

void MiuTabBar::setTitleSize(double size) {
    for (MiuButton* b : buttons()) b->titleLable().setFont(ui::systemFont(size));
}

}  // namespace app
