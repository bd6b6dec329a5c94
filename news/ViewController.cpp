#include "news/ViewController.h"

#include "common/PlaceholderPage.h"

namespace news {

ViewController::ViewController() { setTitle(QStringLiteral("新闻")); }

void ViewController::viewDidLoad() { common::addPlaceholderLabel(*view(), QStringLiteral("新闻")); }

void ViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    isViewApear_ = true;
}

void ViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    isViewApear_ = false;
}

void ViewController::addStatusView(ui::View*, bool isNewsView) {
    ++statusViewCalls_;
    lastIsNewsView_ = isNewsView;
}

}  // namespace news
