// The shared measurement state: geometry of the chart last read, current choices, proofer
// and chart lists, the three tolerance sets, results, verdicts and switches, and the
// operations on the two patch tables.
#pragma once

#include "colour_engine/colourvalues.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CMTransformMBS;

namespace ColourManager {

inline constexpr int listUpperBound = 512;
inline constexpr int listSlots = listUpperBound + 1;

// 1. Chart geometry and special patches of the chart last read.
inline int32_t targetnumpatches = 0;
inline int32_t targetnumrows = 0;
inline int32_t numpatchesintarget = 0;
inline int32_t paperindex = 0;
inline int32_t cyanindex = 0;
inline int32_t magentaindex = 0;
inline int32_t yellowindex = 0;
inline int32_t blackindex = 0;
// The red, green and blue patches: absentIndex when the loaded chart has no such patch.
inline constexpr int32_t absentIndex = -1;
inline int32_t redindex = 0;
inline int32_t greenindex = 0;
inline int32_t blueindex = 0;
inline int32_t numgreybalancepatches = 0;
inline std::vector<int32_t> greypatchindex = std::vector<int32_t>(65, 0);
inline bool chartisocompatible = false;
inline QString targetname;
inline QString targetfilename;
inline QString profilename;
inline std::unique_ptr<colourvalues> targetcolours;

// 2. Current choices and the measurement in hand.
inline QString currenttarget = QStringLiteral("0");
inline QString currentprinter;
inline QString companyname;
inline QString jobname;
inline QString timeread;
inline int32_t currentrow = 0;
inline std::unique_ptr<colourvalues> colours;

// 3. Proofer list and chart list (513 slots each, never resized).
inline std::array<QString, listSlots> printers{};
inline int32_t totalprinters = 0;
inline std::array<QString, listSlots> chartnames{};
inline std::array<QString, listSlots> chartfilenames{};
inline int32_t knowncharts = 0;

// 4. Tolerance sets: in force, preference set, chart set.
inline float PrimaryTolerance = 0.0f;
inline float PaperTolerance = 0.0f;
inline float AverageTolerance = 0.0f;
inline float MaximumTolerance = 0.0f;
inline float maximumprimaryDHTolerance = 2.5f;
inline float averagegreybalanceDHTolerance = 2.5f;

inline float prefsprimarytolerance = 5.0f;
inline float prefspapertolerance = 3.0f;
inline float prefsaveragetolerance = 3.0f;
inline float prefsmaximumtolerance = 6.0f;
inline float prefsprimaryDHTolerance = 2.5f;
inline float prefsgreybalanceDHTolerance = 1.5f;

inline float chartprimarytolerance = 0.0f;
inline float chartpapertolerance = 0.0f;
inline float chartaveragetolerance = 0.0f;
inline float chartmaximumtolerance = 0.0f;
inline float chartmaximumprimaryDHTolerance = 0.0f;
inline float chartaveragegreybalanceDHTolerance = 0.0f;

// 5. Results and verdicts of the last evaluation.
inline float AverageDE = 0.0f;
inline float MaximumDE = 6.0f;
inline float averagegreybalanceDH = 0.0f;
inline bool passed = false;
inline bool paperpassed = false;
inline bool averagepassed = false;
inline bool maximumpassed = false;
inline bool primarypassed = false;
inline bool primarydhpassed = false;
inline bool greybalancedhpassed = false;
inline bool cyandepassed = false;
inline bool magentadepassed = false;
inline bool yellowdepassed = false;
inline bool blackdepassed = false;
inline bool cyandhpassed = false;
inline bool magentadhpassed = false;
inline bool yellowdhpassed = false;
inline bool blackdhpassed = false;

// 6. Switches.
inline QString demethod = QStringLiteral("deab");
inline bool useiso126477 = true;
inline bool usecharttolerances = false;
inline bool showsuggestions = true;
inline bool finished = false;
// A proof label has been printed for the current measurement.
inline bool reportprinted = false;
inline bool i1iscalibrated = false;

// Puts every property back to its initial value (program start; tests).
void initialise();

// Colour differences of measured patch i against reference patch i.
float calculatedeltaE(int32_t i);
double calculatedeltaH(int32_t i);
QString demethodtext();
// Recomputes deltaE and deltaH of every patch; false (nothing stored) when the largest
// recomputed deltaE exceeds 60.
bool recalculatede();

// Reference Lab value of whole CMYK percentages through a CMYK -> Lab (v4, 16-bit) transform.
Labvalue calculatelabfromcmyk(int32_t c, int32_t m, int32_t y, int32_t k, CMTransformMBS& transform);
// The 16-bit encodings used by calculatelabfromcmyk.
uint16_t percentTo16(int32_t percent);
Labvalue decodeLab16(uint16_t vL, uint16_t va, uint16_t vb);

// Display colour of patch i in the reference table (true) or the measured table (false).
void convertlabtorgb(int32_t i, bool target);
void Converlabttoxyz(int32_t i, bool target);
void convertxyztorgb(int32_t i, bool target);

// Hook run once per pass of recalculatede (the event-loop yield); set by the application.
inline void (*yieldHook)() = nullptr;

} // namespace ColourManager
