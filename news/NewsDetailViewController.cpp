#include "news/NewsDetailViewController.h"

#include "common/PlaceholderPage.h"
#include "platform/foundation/Log.h"
#include "platform/kits/Analytics.h"

namespace news {

namespace {

const QString kDurationEvent = QStringLiteral("MobClick_Web_Duration");

}  // namespace

NewsDetailViewController::NewsDetailViewController() = default;

NewsDetailViewController::NewsDetailViewController(const foundation::Dict& data, const QString& type)
    : data_(data), type_(type), timing_(true) {
    kits::Analytics::shared().beginEvent(kDurationEvent, foundation::readString(data_, QStringLiteral("title")));
}

NewsDetailViewController::~NewsDetailViewController() {
    if (timing_) {
        kits::Analytics::shared().endEvent(kDurationEvent, foundation::readString(data_, QStringLiteral("title")));
    }
}

void NewsDetailViewController::viewDidLoad() {
    const QString kind = foundation::readString(data_, QStringLiteral("type"));
    const QString con = foundation::readString(data_, QStringLiteral("con"));
    QString text;
    if (kind == QStringLiteral("article")) {
        text = QStringLiteral("文章 id %1").arg(con);
    } else if (kind == QStringLiteral("breaknews")) {
        text = QStringLiteral("爆料 id %1").arg(con);
    } else {
        text = QStringLiteral("网页 %1").arg(con);
    }
    common::addPlaceholderLabel(*view(), text);
}

void NewsDetailViewController::paySuccessBack() {
    foundation::logLine(QStringLiteral("NewsDetailViewController: payment returned, no order page to reload"));
}

void NewsDetailViewController::webLoginBack(const std::weak_ptr<void>&, const foundation::Dict&) {
    foundation::logLine(QStringLiteral("NewsDetailViewController: login returned, no web view to reload"));
}

}  // namespace news
