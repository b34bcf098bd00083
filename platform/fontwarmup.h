// Loads the font configuration on a second thread while the GUI library starts.
//
// Reading the system's font configuration is the largest single step before the first
// window can lay out any text, and the GUI library's start (platform plug-in, display
// connection) does not need it. Starting it first lets the two overlap; the GUI library
// then finds the configuration loaded instead of loading it a second time.
#pragma once

#include <thread>

namespace Platform {

// Loads fontconfig's configuration in force unless it is loaded already: the one the whole
// process shares with the GUI library, which fontconfig keeps to the end of the process (its
// FcFini would pull it from under the GUI library). The sanitizer run's suppressions name
// this function, so that what fontconfig keeps of that configuration is not taken for a leak;
// it does nothing else. False when fontconfig cannot load a configuration.
bool loadSharedFontconfig();

class FontConfigWarmup {
public:
    FontConfigWarmup();
    ~FontConfigWarmup();
    FontConfigWarmup(const FontConfigWarmup&) = delete;
    FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

    // Waits for the configuration to be loaded. Call before the first text is measured:
    // two threads loading it at once would each do the whole work.
    void finish();

private:
    std::thread worker_;
};

} // namespace Platform
