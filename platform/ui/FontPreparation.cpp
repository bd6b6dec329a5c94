#include "platform/ui/FontPreparation.h"

#include <fontconfig/fontconfig.h>

namespace ui {

std::jthread prepareFontConfiguration() {
    // FcInit is safe to call from any thread and more than once; Qt calls it again when it first
    // needs fonts and then finds the configuration loaded.
    return std::jthread([] { (void)FcInit(); });
}

}  // namespace ui
