#include "platform/fontwarmup.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

namespace Platform {

// Never inlined, and its call of FcInit is no jump (its answer is still compared after it),
// so that this function is a frame of every allocation stack under it.
__attribute__((noinline)) bool loadSharedFontconfig()
{
    return FcInit() == FcTrue;
}

FontConfigWarmup::FontConfigWarmup()
{
    try {
        worker_ = std::thread([] { loadSharedFontconfig(); });
    } catch (const std::system_error&) {
        // No thread to spare: the GUI library loads the configuration when it first needs it.
    }
}

FontConfigWarmup::~FontConfigWarmup()
{
    finish();
}

void FontConfigWarmup::finish()
{
    if (worker_.joinable())
        worker_.join();
}

} // namespace Platform
