#include "platform/kits/QRScanner.h"

#include "platform/foundation/LazyModule.h"
#include "platform/foundation/Log.h"
#include "platform/kits/CodesEngine.h"

#include <mutex>

namespace kits {

namespace {

foundation::LazyModule& codesModule() {
#ifdef ZOVELLE_CODES_MODULE
    static foundation::LazyModule module(QStringLiteral("libzovelle_codes.so"),
                                         QStringLiteral(ZOVELLE_CODES_MODULE));
#else
    static foundation::LazyModule module(QStringLiteral("libzovelle_codes.so"), QString());
#endif
    return module;
}

// The module's engine, opened on first use; null (logged once) when it cannot be opened.
const codes::Engine* engine() {
    static const codes::Engine* table = nullptr;
    static std::once_flag opened;
    std::call_once(opened, [] {
        using Entry = const codes::Engine* (*)(int);
        const auto entry = reinterpret_cast<Entry>(codesModule().resolve(codes::kEntryPoint));
        table = entry != nullptr ? entry(codes::kInterfaceVersion) : nullptr;
        if (table == nullptr) {
            foundation::logLine(QStringLiteral("codes unavailable: %1")
                                    .arg(entry != nullptr
                                             ? QStringLiteral("not a codes module of this build")
                                             : codesModule().errorString()));
        }
    });
    return table;
}

}  // namespace

std::vector<ScanResult> QRScanner::decode(const QImage& picture) {
    if (picture.isNull()) return {};
    const codes::Engine* codes = engine();
    return codes != nullptr ? codes->decode(picture) : std::vector<ScanResult>{};
}

QImage QRScanner::qrImage(const QString& text, int size) {
    const codes::Engine* codes = engine();
    return codes != nullptr ? codes->qrImage(text, size) : QImage();
}

}  // namespace kits
