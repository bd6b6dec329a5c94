#pragma once
// Reading codes from pictures (zxing-cpp) and drawing QR codes (libqrencode). Stateless; any
// thread.

#include <QImage>
#include <QString>

#include <vector>

namespace kits {

/// One code found in a picture.
struct ScanResult {
    /// The decoded text; null when the code was found but could not be read.
    QString text;
    /// The part of the picture that holds the code.
    QImage image;
    /// The kind of code, e.g. "org.iso.QRCode" or "org.gs1.EAN-13".
    QString type;
};

class QRScanner {
  public:
    /// The type text of a QR code.
    static inline const QString kQRCodeType = QStringLiteral("org.iso.QRCode");

    /// Every code found in the picture, QR codes and barcodes; empty when none.
    [[nodiscard]] static std::vector<ScanResult> decode(const QImage& picture);
    /// A QR code of the text (UTF-8, error correction M) as a black-on-white square of about
    /// `size` pixels, with a quiet zone; a null image when the text cannot be encoded.
    [[nodiscard]] static QImage qrImage(const QString& text, int size);
};

}  // namespace kits
