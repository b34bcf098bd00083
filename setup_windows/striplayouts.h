// The seven built-in control-strip layouts: geometry, special patches, grey-balance
// patches, CMYK percentages of every patch and the chart name prefix.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct StripLayout {
    QString tag;          // row tag of the layout pop-up; the lookup key
    QString popupItem;    // text of its row in the layout pop-up
    int32_t rows = 0;
    int32_t patchesPerRow = 0;
    // 1-based patch numbers of the solids and the paper.
    int32_t cyan = 0, magenta = 0, yellow = 0, black = 0, paper = 0;
    // Grey-balance patches: greyCount consecutive patches from greyFirst (1-based).
    int32_t greyCount = 0;
    int32_t greyFirst = 0;
    QString prefix;       // every chart built from the layout is named prefix + description
    // C, M, Y, K in whole percent, patch 1 first.
    std::vector<std::array<int32_t, 4>> patches;

    int32_t patchCount() const { return rows * patchesPerRow; }
};

namespace StripLayouts {

// The layouts in the order of the layout pop-up.
const std::vector<StripLayout>& all();

// The layout whose tag equals tag, ignoring letter case and comparing whole tags;
// nullptr when there is none.
const StripLayout* find(const QString& tag);

} // namespace StripLayouts
