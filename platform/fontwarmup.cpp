#include "platform/fontwarmup.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

namespace Platform {

FontConfigWarmup::FontConfigWarmup()
{
    try {
        worker_ = std::thread([] { FcInit(); });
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
