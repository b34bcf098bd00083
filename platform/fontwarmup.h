// Loads the font configuration on a second thread while the GUI library starts.
//
// Reading the system's font configuration is the largest single step before the first
// window can lay out any text, and the GUI library's start (platform plug-in, display
// connection) does not need it. Starting it first lets the two overlap; the GUI library
// then finds the configuration loaded instead of loading it a second time.
#pragma once

#include <thread>

namespace Platform {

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
