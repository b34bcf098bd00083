// The simulated instrument's script: what the instrument answers, how its calibrations end
// and which scans its button delivers. Parsed from a plain-text file; the format is
// described in docs/instrument-simulator.md.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace i1sim {

struct Lab {
    float L = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
};

// One scan of a strip row: its samples, or the error code the trigger answers.
struct Scan {
    int32_t error = 0;
    std::vector<Lab> samples;
};

struct Calibration {
    int32_t code = 0;
    double seconds = 0.0;
};

// Orders texts ignoring letter case (option keys).
struct Caseless {
    bool operator()(const std::string& x, const std::string& y) const;
};

struct Script {
    std::map<std::string, std::string, Caseless> options;
    std::vector<Calibration> calibrations;   // used in turn; the last one repeats
    double pressAfter = 0.5;                 // seconds from the first button poll to the press
    std::vector<Scan> scans;
};

// Parses a script; relative chart file names are found in chartsFolder. On failure returns
// false, leaves out unchanged and sets error to "line N: what is wrong".
bool parseScript(const std::string& text, const std::string& chartsFolder, Script& out, std::string& error);

// Reads the reference Lab values of one row (from 1) of a chart definition file. Bounded:
// a short, oversized or malformed file is refused with a reason.
bool readChartRow(const std::string& path, int row, std::vector<Lab>& out, std::string& error);

} // namespace i1sim
