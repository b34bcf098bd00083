// The chart definition file's layout: one binary file per chart, all numbers big-endian,
// every string one length byte followed by at most 255 bytes. The reader, the writer and the
// simulated instrument all take the layout from here. Plain C++ (no Qt): the simulated
// instrument links nothing of the program.
//
//   header string   "ISOVelicant" followed by the format version (its last three characters)
//   name string     the display name
//   Int8 x 2        patches per row, rows
//   Int8 x 5        patch numbers from 1: solid cyan, magenta, yellow, black, paper
//   Single x 4      tolerances: paper, average, maximum, primary
//   record x n      reserved Int32, Double x 7 (C, M, Y, K, L, a, b), patch name string
//   grey block      Int8 count, count x Int8 patch numbers from 1, Single primary hue
//                   tolerance, Single grey-balance hue tolerance (older files may lack it)
//   end mark string "EOF"
#pragma once

#include <cstdint>
#include <string_view>

namespace ChartFormat {

// The header's first characters (letter case ignored when read), and the whole header this
// program writes; a header's last versionChars characters are its format version.
inline constexpr std::string_view magic = "ISOVelicant";
inline constexpr std::string_view writtenHeader = "ISOVelicant1.5";
inline constexpr int versionChars = 3;

inline constexpr std::string_view endMark = "EOF";

// The fixed fields between the name and the first record.
inline constexpr int specialPatches = 5;
inline constexpr int chartTolerances = 4;
inline constexpr int fixedHeaderBytes = 2 + specialPatches + 4 * chartTolerances;

// A patch record: the reserved Int32 (written as reservedValue, read past), the seven
// Doubles of PatchValues in recordOrder, and the name string (written empty).
inline constexpr int reservedBytes = 4;
inline constexpr int32_t reservedValue = 0;

struct PatchValues {
    double cyan = 0.0, magenta = 0.0, yellow = 0.0, black = 0.0;   // percent
    double L = 0.0, a = 0.0, b = 0.0;                                // reference CIELab (D50)
};

inline constexpr double PatchValues::*recordOrder[] = {&PatchValues::cyan, &PatchValues::magenta,
                                                       &PatchValues::yellow, &PatchValues::black,
                                                       &PatchValues::L, &PatchValues::a, &PatchValues::b};

// Limits.
inline constexpr int maxPatches = 73;
inline constexpr int maxGreyPatches = 65;
inline constexpr int maxNameBytes = 255;
// No valid chart file is larger than this; bytes beyond it are never read.
inline constexpr int64_t maxFileBytes = 64 * 1024;

} // namespace ChartFormat
