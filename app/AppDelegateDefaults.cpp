// The stored defaults of every start, the channel and city tables, and the city-switch alert.

#include "app/AppDelegate.h"

#include "common/AppConfig.h"
#include "common/Helper.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/LocationKit.h"
#include "platform/ui/Window.h"

namespace app {

using foundation::Dict;
using foundation::UserDefaults;

namespace {

// Has to equal the tag that didDismissWithButtonIndex tests for the city alert.
constexpr int kCityAlertTag = 0;
const QString kDefaultCity = QStringLiteral("济南");

// Remembers the city of the latest offer between showing the alert and its answer, since the
// answer brings only a button index.
QString& cityOffered() {
    static QString city;
    return city;
}

// Each name here is also a key in defaultColumnList, which supplies its channel id. A name added
// to one table belongs in the other too.
QStringList defaultTopList() {
    return {QStringLiteral("体育"),   QStringLiteral("娱乐"),   QStringLiteral("时政"),
            QStringLiteral("影像力"), QStringLiteral("无人机"), QStringLiteral("大V"),
            QStringLiteral("专栏"),   QStringLiteral("活动")};
}

Dict defaultColumnList() {
    return {{QStringLiteral("体育"), QStringLiteral("4")},
            {QStringLiteral("娱乐"), QStringLiteral("5")},
            {QStringLiteral("时政"), QStringLiteral("33")},
            {QStringLiteral("影像力"), QStringLiteral("34")},
            {QStringLiteral("无人机"), QStringLiteral("44")},
            {QStringLiteral("大V"), QStringLiteral("28")},
            {QStringLiteral("专栏"), QStringLiteral("25")},
            {QStringLiteral("活动"), QStringLiteral("32")}};
}

// The city names are not ASCII and are read as UTF-8, so this source file has to be saved in that
// encoding. The ids are plain digits.
Dict defaultCityList() {
    const std::pair<const char*, const char*> cities[] = {
        {"济南", "8"},  {"青岛", "9"},  {"淄博", "10"}, {"东营", "11"}, {"烟台", "12"},
        {"潍坊", "13"}, {"济宁", "14"}, {"泰安", "15"}, {"威海", "16"}, {"日照", "17"},
        {"莱芜", "18"}, {"临沂", "19"}, {"德州", "20"}, {"聊城", "21"}, {"滨州", "22"},
        {"枣庄", "23"}, {"菏泽", "24"}};
    Dict table;
    for (const auto& [city, id] : cities)
        table.insert(QString::fromUtf8(city), QString::fromLatin1(id));
    return table;
}

// Stores every key with an empty string, so that the record has its full set of fields before
// anyone logs in.
Dict loggedOutRecord() {
    Dict record;
    for (const char* key : {"phone", "avatar", "nickname", "hash", "sex", "birthday"}) {
        record.insert(QString::fromLatin1(key), QStringLiteral(""));
    }
    return record;
}

}  // namespace

// A first start writes all the tables and the logged-out user record. Later starts rewrite only
// TopBase, TopList and ColumnList, which leaves the user record, BottomList, CityList and
// AlertStatus as they were stored.
void AppDelegate::firstSetting() {
    auto& defaults = UserDefaults::standard();
    common::Helper& helper = common::Helper::sharedHelper();
    // Set before either city lookup below, so that an offer arising from the lookup has a handler.
    helper.onCityChangeOffer = [this](const QString& city) { showCityChange(city); };
    if (!defaults.boolForKey(QStringLiteral("firstStart"))) {
        defaults.setObject(loggedOutRecord(), common::kUserInfoKey);
        defaults.setObject(
            QStringList{QStringLiteral("头条"), QStringLiteral("订阅"), kDefaultCity},
            QStringLiteral("TopBase"));
        defaults.setObject(defaultTopList(), QStringLiteral("TopList"));
        defaults.setObject(QStringList{}, QStringLiteral("BottomList"));
        defaults.setObject(defaultColumnList(), QStringLiteral("ColumnList"));
        defaults.setObject(defaultCityList(), QStringLiteral("CityList"));
        configureAPIKey();
        defaults.setObject(QStringLiteral(""), QStringLiteral("AlertStatus"));
        // The mark of a finished first start goes in last, so that a start ended before this
        // point is a first start again rather than one without its tables.
        defaults.setObject(true, QStringLiteral("firstStart"));
        helper.getCurrentCity(common::Helper::CityLookup::FirstStart);
        return;
    }
    // If CurrentCity is 青岛 and the table gives it id 9, TopBase becomes 头条, 订阅, 青岛. If it is empty
    // or has no id, the third entry is 济南. The empty test comes first, so no id is looked up for
    // an empty name.
    const QString current = defaults.stringForKey(QStringLiteral("CurrentCity"));
    // A city without a channel id in the table cannot be a channel: the default city stands in.
    const QString city = !current.isEmpty() && !common::Helper::cityChannelId(current).isEmpty()
                             ? current
                             : kDefaultCity;
    defaults.setObject(QStringList{QStringLiteral("头条"), QStringLiteral("订阅"), city},
                       QStringLiteral("TopBase"));
    // Written again on each later start, so a change to the built-in lists also reaches
    // installations that already have stored ones.
    defaults.setObject(defaultTopList(), QStringLiteral("TopList"));
    defaults.setObject(defaultColumnList(), QStringLiteral("ColumnList"));
    configureAPIKey();
    helper.getCurrentCity(common::Helper::CityLookup::LaterStart);
}

void AppDelegate::configureAPIKey() {
    kits::LocationKit::shared().setApiKey(
        common::AppConfig::shared().string(QStringLiteral("locationApiKey")));
}

// The delegate is passed to the alert as a weak pointer, so the alert does not keep it alive. This
// needs a delegate owned by a shared_ptr; otherwise the weak pointer is empty and no answer could
// reach it.
void AppDelegate::showCityChange(const QString& city) {
    if (window_) window_->setWindowLevel(ui::kWindowLevelNormal);
    // Stored before the alert is shown, so cityAlertAnswered finds the name whenever the answer
    // comes.
    cityOffered() = city;
    auto alert = std::make_shared<ui::AlertView>(
        QString(), QStringLiteral("系统检测到您当前的城市是%1，是否要切换城市").arg(city),
        weak_from_this(), QStringLiteral("取消"), std::vector<QString>{QStringLiteral("切换")});
    alert->setTag(kCityAlertTag);
    alert->show();
}

void AppDelegate::cityAlertAnswered(int index) {
    // Index 1 is the 切换 button; any other answer leaves the channel unchanged.
    if (index != 1) return;
    common::Helper::switchToCity(cityOffered(), QStringLiteral("nofirst"));
}

}  // namespace app
