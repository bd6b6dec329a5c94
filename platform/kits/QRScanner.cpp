/*
 * Passes decoding and drawing on to the codes module through its table of functions. When there is
 * no table, both calls give empty results instead of failing.
 */
#include "platform/kits/QRScanner.h"

#include "platform/foundation/LazyModule.h"
#include "platform/kits/CodesEngine.h"

namespace kits {

namespace {

foundation::LazyModule& codesModule() {
    static foundation::LazyModule module(QStringLiteral("libzovelle_codes.so"));
    return module;
}

// The module's engine, opened on first use; null when the module cannot be opened.
const codes::Engine* engine() {
    // Initialised once, even with several threads calling; a null table is kept as well, so the
    // opening is not tried again here.
    static const codes::Engine* const table = codesModule().table<const codes::Engine>(
        codes::kEntryPoint, codes::kInterfaceVersion, QStringLiteral("codes"));
    return table;
}

}  // namespace

std::vector<ScanResult> QRScanner::decode(const QImage& picture) {
    // Checked before `engine()`, so a null picture does not open the module.
    if (picture.isNull()) return {};
    const codes::Engine* codes = engine();
    return codes != nullptr ? codes->decode(picture) : std::vector<ScanResult>{};
}

QImage QRScanner::qrImage(const QString& text, int size) {
    const codes::Engine* codes = engine();
    return codes != nullptr ? codes->qrImage(text, size) : QImage();
}

}  // namespace kits
