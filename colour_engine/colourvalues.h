// The patch table of one chart and a single Lab colour.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

// One element per patch, 73 slots (indexes 0 to 72); a patch's index is
// (row - 1) * patches per row + position in the row. Use .at() for indexes that come from
// outside so that a bad one raises instead of writing out of bounds.
class colourvalues {
public:
    static constexpr int upperBound = 72;
    static constexpr int slotCount = upperBound + 1;

    template <typename T> using Column = std::array<T, slotCount>;

    Column<double> a{};
    Column<bool> active{};
    Column<double> b{};
    Column<double> black{};
    Column<int32_t> Blue{};
    Column<double> cyan{};
    Column<double> deltaE{};
    Column<double> deltaH{};
    Column<int32_t> Green{};
    Column<double> L{};
    Column<double> magenta{};
    Column<QString> name{};
    Column<int32_t> Red{};
    Column<double> X{};
    Column<double> Y{};
    Column<double> yellow{};
    Column<double> Z{};
};

class Labvalue {
public:
    float a = 0.0f;
    float b = 0.0f;
    float L = 0.0f;
};
