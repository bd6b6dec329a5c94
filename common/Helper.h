#pragma once
// Utilities every page calls: the logged-in user's record and its rotating session token, URL
// escaping, digests and ciphers, the web identity token, the cache folder, the blocking
// overlay during uploads, the record permission and image scaling.

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kits {
class LocationManager;
}
namespace ui {
class SearchBar;
}

namespace common {

/// Defaults key of the stored user record.
inline const QString kUserInfoKey = QStringLiteral("UserInfo");

class Helper {
  public:
    // --- Session -------------------------------------------------------------------------

    /// The stored record's "hash": empty when logged out, a null text when no record is stored.
    [[nodiscard]] static QString verificationIsLogin();
    /// Stores a new session token in the record; null and empty tokens are ignored.
    static void improveHash(const QString& token);
    /// Stores a new publishing role in the record; null and empty roles are ignored.
    static void improveRole(const QString& role);
    /// The record's "phone", or a null text when it has none.
    [[nodiscard]] static QString getPhone();
    /// An 11-character phone number as its first 3 characters, "*****" and its last 3; any
    /// other text gives the empty text.
    [[nodiscard]] static QString changePhoneName(const QString& phone);

    // --- Escaping ------------------------------------------------------------------------

    /// Escapes what may not stand in a URL; "+", "&", "=", "/" and "?" stay.
    [[nodiscard]] static QString encodeToPercentEscapeString(const QString& text);
    /// "+" becomes a space, then percent escapes are undone as UTF-8. A text with a malformed
    /// escape comes back with only the "+" replaced.
    [[nodiscard]] static QString decodeFromPercentEscapeString(const QString& text);
    /// Escapes as `encodeToPercentEscapeString` and also every one of "!*'();:@&=+$,/?%#[]".
    [[nodiscard]] static QString encodeUrlToPercentEscapeString(const QString& text);
    /// Removes every "+", then undoes percent escapes.
    [[nodiscard]] static QString decodeUrlFromPercentEscapeString(const QString& text);
    /// Free text for a form field: escaped, then "+" as "%2B" and "&" as "%26".
    [[nodiscard]] static QString encodeFreeText(const QString& text);

    // --- Digests, ciphers, web identity ----------------------------------------------------

    /// MD5 of the text's UTF-8 bytes (up to a NUL character) as 32 lower-case hex digits.
    [[nodiscard]] static QString md5(const QString& text);
    /// The same digest as 16 raw bytes.
    [[nodiscard]] static QByteArray MD5String(const QString& text);
    /// The heartbeat cipher: zero-filled UTF-8 bytes, AES-128-CBC with PKCS#7 under the
    /// heartbeat key and IV, in Base64. Nothing on a cipher error.
    [[nodiscard]] static std::optional<QString> AES128Encrypt(const QString& text);
    /// Base64-decodes and deciphers under the heartbeat key and IV, keeping any padding.
    [[nodiscard]] static std::optional<QString> AES128Decrypt(const QString& text);
    /// A fresh web identity token (unescaped Base64), or a null text when it cannot be built.
    [[nodiscard]] static QString webIdentityToken();
    /// The stored record's user id as text: "" when absent (numbers in decimal).
    [[nodiscard]] static QString storedUserId();

    // --- Own web pages and payments (HelperPayments.cpp) ------------------------------------

    /// Whether a page belongs to the broadcaster's web domain and may be sent the web identity
    /// token: https (or the content server's scheme when that server is on loopback), and the
    /// host is the configured domain or a subdomain of it.
    [[nodiscard]] static bool isOwnWebPage(const QUrl& url);
    /// The web-user host's address for a path ("/order/pay/A1"): https, or the content
    /// server's scheme when that server is on loopback.
    [[nodiscard]] static QString webUserHostURL(const QString& path);
    /// Whether a text may serve as an order id: 1 to 64 of A-Z, a-z, 0-9, "_" and "-".
    [[nodiscard]] static bool isValidOrderId(const QString& orderId);
    /// The order page shown after a successful payment of the order.
    [[nodiscard]] static QString paidOrderPageURL(const QString& orderId);
    /// Fetches the order's payment parameters from the web-user host and hands them to the
    /// Alipay kit; a refusal shows the server's message, a transport failure nothing.
    static void openZhiFuBao(const QString& orderId);
    /// The same through WeChat's kit.
    static void openWeiChat(const QString& orderId);
    /// Runs a pay action of a web page's bridge ("ios:openPayView:<kind>:<order id>"): checks
    /// the order id, keeps it in `payOrderId` and starts the payment of that kind ("weixin",
    /// "zhifubao"). Texts with fewer parts or an unusable order id do nothing.
    static void openPayView(const QString& bridgeText, QString& payOrderId);

    // --- Files, overlay, permissions, images ---------------------------------------------

    /// Restyles a search bar: its grey background goes, the bar turns RGB(239, 239, 239) and its
    /// field shows the image as background, without border or text.
    static void changeSearchBar(ui::SearchBar& bar, const QImage& backgroundImage);

    /// Size of the caches folder's files in megabytes with one decimal, then "M" ("0.0M").
    [[nodiscard]] static QString getFileSize();
    /// Empties the caches folder, the image caches and the cookies; errors do not stop it.
    /// False when some cached file could not be removed.
    [[nodiscard]] static bool clearFiles();
    /// True on the systems this client supports.
    [[nodiscard]] static bool isSystemVersioniOS8();
    /// Whether the user allows notifications of any type.
    [[nodiscard]] static bool isAllowedNotification();
    /// Shows the blocking overlay with a spinner and the text. Shows nest: the overlay stays
    /// until as many `removeHUD` calls have come; a later show changes its text.
    static void showHUD(const QString& text);
    /// Ends one `showHUD`; the overlay hides when none is left.
    static void removeHUD();
    /// Whether the blocking overlay is up, and its text.
    [[nodiscard]] static bool isHUDShown();
    [[nodiscard]] static QString hudText();
    using HUDPresenter = std::function<void(bool shown, const QString& text)>;
    /// Replaces the drawing of the blocking overlay on the key window (tests); null restores it.
    static void setHUDPresenter(HUDPresenter presenter);
    /// Whether recording may start: the record permission when already decided, else YES.
    [[nodiscard]] static bool canRecord();
    /// Aspect-fill scaling with a centred crop into a W x H image (drawn 2 points taller).
    [[nodiscard]] static QImage imageCompressForSize(const QImage& image, const QSizeF& target);

    // --- Location to city (on the shared instance) -----------------------------------------

    /// The instance that looks up the city; made on first use, kept for the process.
    static Helper& sharedHelper();
    /// Why the city is looked up.
    enum class CityLookup {
        FirstStart,  ///< the located city becomes the city channel
        LaterStart,  ///< another city of the table is offered
        Retry,       ///< a failed lookup tried again: as a later start, within the same count
    };
    /// Starts one lookup of the city the device is in.
    void getCurrentCity(CityLookup lookup);
    /// Makes `city` the current city; when the city table has a channel for it, that channel
    /// becomes the third top channel and the news list is told ("type" = `changeType`).
    static void switchToCity(const QString& city, const QString& changeType);
    /// The channel id of a city in the stored city table, or empty.
    [[nodiscard]] static QString cityChannelId(const QString& city);
    /// Offers a located city that differs from the stored one (the delegate's city alert).
    std::function<void(const QString& city)> onCityChangeOffer;
    /// Failed lookups are tried again every 5 s, at most this many times per start.
    static constexpr int kMaxLocationRetries = 3;

    Helper();
    ~Helper();

  private:
    void cityLocated(CityLookup lookup, const QString& city, const QString& province);

    std::unique_ptr<kits::LocationManager> locationManager_;
    int retries_ = 0;
};

/// Adds the web identity token to a page of the broadcaster's own web domain: "?" or "&",
/// "__id=" and the token escaped for a URL, then "&_platform=ios". An empty token leaves
/// "__id=" empty.
[[nodiscard]] QString urlWithWebIdentity(const QString& url, const QString& token);

}  // namespace common
