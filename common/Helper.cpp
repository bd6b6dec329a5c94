/*
 * Keeps the state that pages share and converts text for them. Session calls read and rewrite one
 * dictionary in the user defaults, so a token stored by improveHash is what verificationIsLogin
 * returns next. webIdentityToken joins the stored user id, the device and the time into an
 * enciphered text, which urlWithWebIdentity escapes and appends to an address. The overlay calls
 * share one counted state, so each showHUD needs its own removeHUD. The remaining functions
 * measure and empty the caches, restyle a search bar, ask for the microphone and scale images, and
 * keep no state here.
 */
#include "common/Helper.h"

#include "common/AppConfig.h"
#include "common/DataAES.h"
#include "common/Style.h"
#include "platform/av/AudioSession.h"
#include "platform/device/DeviceInfo.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Escaping.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/PushClient.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>

#include <cmath>

namespace common {

using foundation::Dict;
using foundation::UserDefaults;

namespace {

// A missing record reads as an empty one, so storeField can start a record that holds just the new
// field.
Dict storedRecord() {
    return UserDefaults::standard().dictionaryForKey(kUserInfoKey).value_or(Dict{});
}

// Reads the whole record, changes one field and writes it back, so the other fields survive. An
// empty value returns early, which keeps an answer without a token from wiping the stored one.
void storeField(const QString& field, const QString& value) {
    if (value.isEmpty()) return;
    Dict record = storedRecord();
    record.insert(field, value);
    // One write replaces the record: a process ended midway leaves the old record or the new.
    UserDefaults::standard().setObject(record, kUserInfoKey);
}

// A field of the stored record: null when there is no record or no such field.
QString recordField(const QString& field) {
    const QVariant stored = UserDefaults::standard().objectForKey(kUserInfoKey);
    if (!stored.isValid()) return {};
    const Dict record = foundation::isDict(stored) ? stored.toMap() : Dict{};
    const QVariant value = record.value(field);
    if (!value.isValid() || value.isNull()) return {};
    const QString text = foundation::stringValue(value);
    // A field that exists but has no text becomes "", so a null result keeps its one meaning:
    // nothing is stored there.
    return text.isNull() ? QStringLiteral("") : text;
}

// State behind showHUD and removeHUD: `depth` counts the shows not yet removed, and `presenter`,
// when set, takes the place of drawHUD. The overlay is held weakly, so one that has gone is
// noticed and drawn anew at the next show.
struct HUDState {
    int depth = 0;
    QString text;
    Helper::HUDPresenter presenter;
    std::weak_ptr<ui::ProgressOverlay> overlay;  // the overlay of the last show
};

// Draws the blocking overlay on the key window: one overlay, whose label follows the last show.
void drawHUD(HUDState& state, bool shown) {
    if (!shown) {
        if (const auto overlay = state.overlay.lock()) overlay->hide(true);
        state.overlay.reset();
        return;
    }
    // A nested show finds the overlay still up and changes just its label; a second overlay would
    // be left behind, as the state remembers one.
    if (const auto overlay = state.overlay.lock(); overlay && overlay->isShown()) {
        overlay->labelText = state.text;
        return;
    }
    ui::Window* window = ui::Window::keyWindow();
    // Without a key window nothing is drawn, but showHUD has already counted the show, so the
    // matching removeHUD still balances.
    if (window == nullptr) return;
    state.overlay = ui::ProgressOverlay::showOn(*window, ui::ProgressOverlay::Mode::Indeterminate,
                                                state.text, true);
    state.overlay.lock()->dimBackground = true;
}

// The state is made at the first call and lives as long as the process, so it does not depend on
// the order in which static objects are built.
HUDState& hud() {
    static HUDState state;
    return state;
}

constexpr char kUrlReserved[] = "!*'();:@&=+$,/?%#[]";

}  // namespace

// --- Session -------------------------------------------------------------------------------

QString Helper::verificationIsLogin() {
    return recordField(QStringLiteral("hash"));
}

void Helper::improveHash(const QString& token) {
    storeField(QStringLiteral("hash"), token);
}

void Helper::improveRole(const QString& role) {
    storeField(QStringLiteral("role"), role);
}

QString Helper::getPhone() {
    return recordField(QStringLiteral("phone"));
}

QString Helper::changePhoneName(const QString& phone) {
    // Positions 3 to 7 are hidden: "13800001234" gives "138*****234". The length is the one test;
    // the characters need not be digits.
    if (phone.size() != 11) return QStringLiteral("");
    return QStringLiteral("%1*****%2").arg(phone.left(3), phone.mid(8, 3));
}

// --- Escaping ------------------------------------------------------------------------------

QString Helper::encodeToPercentEscapeString(const QString& text) {
    return foundation::addPercentEscapes(text);
}

QString Helper::decodeFromPercentEscapeString(const QString& text) {
    QString plus = text;
    // The plus signs go first, because "%2B" turns into a real "+" afterwards and must stay one:
    // "a+b%2Bc" gives "a b+c".
    plus.replace(u'+', u' ');
    return foundation::removePercentEscapes(plus).value_or(plus);
}

QString Helper::encodeUrlToPercentEscapeString(const QString& text) {
    // Makes a text fit to be one query value: "a/b?c=1" becomes "a%2Fb%3Fc%3D1".
    return foundation::addPercentEscapes(text, QString::fromLatin1(kUrlReserved));
}

QString Helper::decodeUrlFromPercentEscapeString(const QString& text) {
    QString plus = text;
    // Here a literal "+" is dropped, not read as a space: "a+b%2Bc" gives "ab+c".
    plus.remove(u'+');
    return foundation::removePercentEscapes(plus).value_or(plus);
}

QString Helper::encodeFreeText(const QString& text) {
    QString escaped = encodeToPercentEscapeString(text);
    // The plain escaping leaves "+" and "&" alone, but a form reader takes "+" for a space and "&"
    // for the end of the field. "a+b&c" becomes "a%2Bb%26c".
    escaped.replace(QStringLiteral("+"), QStringLiteral("%2B"));
    escaped.replace(QStringLiteral("&"), QStringLiteral("%26"));
    return escaped;
}

// --- Digests, ciphers, web identity --------------------------------------------------------

QByteArray Helper::MD5String(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // The digest covers the bytes before the first NUL, as for a C string. indexOf gives -1 when
    // there is none, and then all bytes count.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    return foundation::md5(bytes);
}

QString Helper::md5(const QString& text) {
    return QString::fromLatin1(foundation::hexLower(MD5String(text)));
}

std::optional<QString> Helper::AES128Encrypt(const QString& text) {
    const QByteArray key = AppConfig::shared().string(QStringLiteral("heartbeatKey")).toUtf8();
    const QByteArray iv = AppConfig::shared().string(QStringLiteral("heartbeatIV")).toUtf8();
    const auto cipher =
        foundation::aes128CbcEncrypt(zeroFillToBlocks(text.toUtf8()), key, iv, true);
    if (!cipher) return std::nullopt;
    return QString::fromLatin1(foundation::base64Encode(*cipher));
}

std::optional<QString> Helper::AES128Decrypt(const QString& text) {
    const QByteArray key = AppConfig::shared().string(QStringLiteral("heartbeatKey")).toUtf8();
    const QByteArray iv = AppConfig::shared().string(QStringLiteral("heartbeatIV")).toUtf8();
    const QByteArray cipher = foundation::base64Decode(text.toLatin1());
    // CBC cipher text comes in whole 16-byte blocks, so an empty decode or a length such as 20 is
    // refused before the cipher is called.
    if (cipher.isEmpty() || cipher.size() % 16 != 0) return std::nullopt;
    const auto plain = foundation::aes128CbcDecrypt(cipher, key, iv, false);
    if (!plain) return std::nullopt;
    return QString::fromUtf8(*plain);
}

QString Helper::storedUserId() {
    const QString id = recordField(QStringLiteral("id"));
    return id.isNull() ? QStringLiteral("") : id;
}

// The enciphered text has four lines: user id, device identifier, seconds and signature. The
// signature is the MD5 of id, seconds and `tokenKey` joined without separators, so the order of
// the three matters.
QString Helper::webIdentityToken() {
    const QString tokenKey = AppConfig::shared().string(QStringLiteral("tokenKey"));
    const QString tokenIV = AppConfig::shared().string(QStringLiteral("tokenIV"));
    QString userId = recordField(QStringLiteral("id"));
    // A missing id is written as the text "(null)", in the signed text as well as in the first
    // line, so both stay in agreement.
    if (userId.isNull()) userId = QStringLiteral("(null)");
    const QString vendor = device::DeviceInfo::vendorIdentifier();
    // Taken once, in whole seconds: the signature and the third line must carry the same number or
    // they would not match.
    const auto seconds = static_cast<qint64>(std::floor(foundation::RunLoop::main().now()));
    const QString signature = md5(userId + QString::number(seconds) + tokenKey);
    // The four-argument arg() fills all places in one pass, so a "%1" inside a value is not
    // expanded again.
    const QString plain =
        QStringLiteral("%1\n%2\n%3\n%4").arg(userId, vendor, QString::number(seconds), signature);
    const auto cipher = AES128EncryptWithKey(plain.toUtf8(), tokenKey, tokenIV);
    if (!cipher || tokenKey.isEmpty()) return {};
    // The encoder is given a line width of 64; the breaks are then taken out so that the token is
    // a single line that can stand in a URL.
    QString token = QString::fromLatin1(foundation::base64Encode(*cipher, 64)).trimmed();
    token.remove(u'\r');
    token.remove(u'\n');
    return token;
}

// Appends to whatever address it is given, so whether the page may receive the token has to be
// settled before, which is what Helper::isOwnWebPage answers.
QString urlWithWebIdentity(const QString& url, const QString& token) {
    const QString escaped =
        token.isEmpty() ? QString() : Helper::encodeUrlToPercentEscapeString(token);
    // "/p" continues with "?__id=", while "/p?x=1" already has a query and continues with
    // "&__id=".
    const QChar joiner = url.contains(u'?') ? u'&' : u'?';
    return url + joiner + QStringLiteral("__id=") + escaped + QStringLiteral("&_platform=ios");
}

// --- Files, overlay, permissions, images ---------------------------------------------------

QString Helper::getFileSize() {
    float megabytes = 0.0f;
    QDirIterator it(foundation::Paths::cachesDir(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // QFileInfo::size() of a link is the size of its target, which would count a file twice or
        // count one outside the folder.
        if (info.isSymLink()) continue;
        // Each file is added in units of 1024 * 1024 bytes: 1572864 bytes give 1.5, shown as
        // "1.5M".
        megabytes += static_cast<float>(info.size()) / 1024.0f / 1024.0f;
    }
    return QString::asprintf("%.1fM", static_cast<double>(megabytes));
}

bool Helper::clearFiles() {
    const QString caches = foundation::Paths::cachesDir();
    QDir dir(caches);
    // A folder that does not exist counts as emptied.
    const bool removed = !dir.exists() || dir.removeRecursively();
    if (!removed)
        foundation::logLine(QStringLiteral("clearFiles: some cached files could not be removed"));
    // removeRecursively also deletes the folder itself, so it is made again for whoever writes to
    // it next. This and the steps below run even after a failed removal.
    QDir().mkpath(caches);
    ui::ImageCache::shared().clearMemory();
    ui::ImageCache::shared().clearDisk();
    foundation::HttpClient::clearCookies();
    return removed;
}

bool Helper::isSystemVersioniOS8() {
    return device::DeviceInfo::systemVersion().toDouble() >= 8.0;
}

void Helper::changeSearchBar(ui::SearchBar& bar, const QImage& backgroundImage) {
    const bool modern = device::DeviceInfo::systemVersion().toDouble() >= 7.0;
    // On the newer layout the parts of the bar sit inside its first subview; otherwise, or when it
    // has no subviews, the bar itself is searched.
    ui::View* parent = modern && !bar.subviews().empty() ? bar.subviews().front().get() : &bar;
    // The loop runs over a copy, because removeFromSuperview changes the parent's own list during
    // the walk.
    for (const auto& view : std::vector(parent->subviews())) {
        if (view->className() == QStringLiteral("SearchBarBackground")) {
            view->removeFromSuperview();
            bar.setBackgroundColor(kSearchBarBackground);
        } else if (auto* field = dynamic_cast<ui::SearchBarTextField*>(view.get())) {
            field->background = backgroundImage;
            field->bordered = false;
            field->setText(QString());
        }
    }
}

bool Helper::isAllowedNotification() {
    return isSystemVersioniOS8() && kits::PushClient::shared().registeredTypes() != 0;
}

void Helper::showHUD(const QString& text) {
    HUDState& state = hud();
    ++state.depth;
    // The last text wins and is not restored: after shows "A" and "B", one removeHUD leaves the
    // overlay up with "B", and the second hides it.
    state.text = text;
    if (state.presenter) {
        state.presenter(true, text);
    } else {
        drawHUD(state, true);
    }
}

void Helper::removeHUD() {
    HUDState& state = hud();
    // A surplus remove is ignored. A negative depth would swallow the next show, which would count
    // up to 0 and read as not shown.
    if (state.depth == 0) return;
    if (--state.depth > 0) return;
    state.text.clear();
    if (state.presenter) {
        state.presenter(false, {});
    } else {
        drawHUD(state, false);
    }
}

bool Helper::isHUDShown() {
    return hud().depth > 0;
}

QString Helper::hudText() {
    return hud().text;
}

// Best called while no overlay is up: a presenter hears of later shows and removes, not of an
// overlay that is already drawn.
void Helper::setHUDPresenter(HUDPresenter presenter) {
    hud().presenter = std::move(presenter);
}

bool Helper::canRecord() {
    // The flag is shared with the callback because the user may answer after this function has
    // returned. The late answer then writes to memory that is still alive, and the result here
    // stays true.
    auto answer = std::make_shared<bool>(true);
    av::AudioSession::requestRecordPermission([answer](bool granted) { *answer = granted; });
    return *answer;
}

QImage Helper::imageCompressForSize(const QImage& image, const QSizeF& target) {
    const double width = target.width();
    const double height = target.height();
    if (image.isNull() || width < 1.0 || height < 1.0) {
        foundation::logLine(QStringLiteral("scale image fail"));
        return {};
    }
    QRectF drawn;
    if (image.width() == width && image.height() == height) {
        drawn = QRectF(0, 0, width, height);
    } else {
        const double fw = width / image.width();
        const double fh = height / image.height();
        // The larger factor makes the image cover the target on both axes. For 200 x 100 into 100
        // x 100, fw is 0.5 and fh is 1.0, so the image is drawn 200 x 100 from x = -50, losing 50
        // at each side.
        const double factor = fw > fh ? fw : fh;
        const double dw = image.width() * factor;
        const double dh = image.height() * factor;
        if (fw > fh) {
            drawn = QRectF(0, (height - dh) / 2.0, dw, dh);
        } else if (fw < fh) {
            drawn = QRectF((width - dw) / 2.0, 0, dw, dh);
        } else {
            drawn = QRectF(0, 0, dw, dh);
        }
    }
    // The extra height reaches past the bottom edge, also when the result is rounded up: a target
    // height of 100.4 makes 101 rows, and at least 102.4 are drawn.
    drawn.setHeight(drawn.height() + 2.0);
    QImage result(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)),
                  QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(drawn, image);
    // The painter must let go of the image before it is returned, since its destructor would run
    // after the result has been handed over.
    painter.end();
    return result;
}

}  // namespace common
