// Reads barcodes out of pictures and draws QR codes, both offered through one constant table of
// function pointers. decode hands a grayscale copy to ZXing and builds a ScanResult from each hit
// with the help of crop and typeText; qrImage works the other way, from text to picture. The macro
// has to stand before the ZXing header, where it makes text() return a UTF-8 std::string, as
// decode expects.
#define ZX_USE_UTF8 1

// The codes module: zxing-cpp and libqrencode behind the table of platform/kits/CodesEngine.h.

#include "platform/kits/CodesEngine.h"

#include <ZXing/ReadBarcode.h>
#include <qrencode.h>

#include <QPainter>

#include <algorithm>
#include <memory>

namespace kits {

namespace {

QString typeText(ZXing::BarcodeFormat format) {
    using ZXing::BarcodeFormat;
    switch (format) {
        case BarcodeFormat::QRCode:
            return QRScanner::kQRCodeType;
        case BarcodeFormat::MicroQRCode:
            return QStringLiteral("org.iso.MicroQRCode");
        case BarcodeFormat::EAN13:
            return QStringLiteral("org.gs1.EAN-13");
        case BarcodeFormat::EAN8:
            return QStringLiteral("org.gs1.EAN-8");
        case BarcodeFormat::UPCE:
            return QStringLiteral("org.gs1.UPC-E");
        case BarcodeFormat::UPCA:
            return QStringLiteral("org.gs1.UPC-A");
        case BarcodeFormat::Code128:
            return QStringLiteral("org.iso.Code128");
        case BarcodeFormat::Code39:
            return QStringLiteral("org.iso.Code39");
        case BarcodeFormat::Code93:
            return QStringLiteral("com.intermec.Code93");
        case BarcodeFormat::PDF417:
            return QStringLiteral("org.iso.PDF417");
        case BarcodeFormat::Aztec:
            return QStringLiteral("org.iso.Aztec");
        case BarcodeFormat::DataMatrix:
            return QStringLiteral("org.iso.DataMatrix");
        case BarcodeFormat::ITF:
            return QStringLiteral("org.ansi.Interleaved2of5");
        default:
            // The reader is asked for any format, so ones without an identifier above arrive here
            // and keep ZXing's own name.
            return QString::fromLatin1(ZXing::ToString(format));
    }
}

QImage crop(const QImage& picture, const ZXing::Position& position) {
    int left = picture.width(), top = picture.height(), right = 0, bottom = 0;
    for (const auto& point : position) {
        left = std::min(left, point.x);
        top = std::min(top, point.y);
        right = std::max(right, point.x);
        bottom = std::max(bottom, point.y);
    }
    // Both corners are inclusive: x from 9 to 50 and y from 10 to 52 give 42 by 43 pixels.
    // Clipping drops whatever lies outside the picture.
    const QRect area = QRect(QPoint(left, top), QPoint(right, bottom)).intersected(picture.rect());
    // QImage::copy takes a null rectangle as the whole picture, so an empty area has to be caught
    // first.
    return area.isEmpty() ? QImage() : picture.copy(area);
}

std::vector<ScanResult> decode(const QImage& picture) {
    if (picture.isNull()) return {};
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into gray, which must outlive the reading. QImage pads rows to four
    // bytes (a width of 101 takes 104), hence the explicit row stride.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::Any)
                           .setTryRotate(true)
                           .setTryHarder(true);
    std::vector<ScanResult> found;
    for (const auto& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.format() == ZXing::BarcodeFormat::None) continue;
        ScanResult scan;
        if (!result.error()) scan.text = QString::fromStdString(result.text());
        // A null text is left to mean a code that was found but not read; one with empty content
        // gets an empty, non-null text.
        if (scan.text.isNull() && !result.error()) scan.text = QStringLiteral("");
        scan.image = crop(picture, result.position());
        scan.type = typeText(result.format());
        found.push_back(std::move(scan));
    }
    return found;
}

QImage qrImage(const QString& text, int size) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits. It returns null on failure,
    // for instance when the text is too long.
    const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), QRcode_free);
    if (!code) return {};
    constexpr int kQuietZone = 4;
    const int modules = code->width + 2 * kQuietZone;
    // Whole pixels per module keep the edges sharp, so the size is rarely exact: 21 modules plus
    // margins make 29, and a size of 300 gives scale 10 and 290 pixels. A size below 29 still
    // gives 29.
    const int scale = std::max(1, size / modules);
    QImage image(modules * scale, modules * scale, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Only the lowest bit of a module's byte says whether it is dark; the others describe
            // its role in the symbol.
            if (code->data[y * code->width + x] & 1) {
                painter.fillRect((x + kQuietZone) * scale, (y + kQuietZone) * scale, scale, scale,
                                 Qt::black);
            }
        }
    }
    return image;
}

const codes::Engine kEngine{&decode, &qrImage};

}  // namespace
}  // namespace kits

extern "C" __attribute__((visibility("default"))) const kits::codes::Engine* zovelle_codes_engine(
    int version) {
    // The table is static, so the caller must not free it; a version mismatch yields null, since
    // its layout might differ.
    return version == kits::codes::kInterfaceVersion ? &kits::kEngine : nullptr;
}
