// The shared measurement state: geometry of the chart last read, current choices, proofer
// and chart lists, the three tolerance sets, results, verdicts and switches, and the
// operations on the two patch tables.
#pragma once

#include "colour_engine/colourvalues.h"
#include "colour_engine/evaluation.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CMTransformMBS;

namespace ColourManager {

inline constexpr int listUpperBound = 512;
inline constexpr int listSlots = listUpperBound + 1;

// The index of a red, green or blue patch that the loaded chart lacks.
inline constexpr int32_t absentIndex = -1;

// Every property with its initial value, written here once: initialise() puts a fresh
// Properties in place, so a property added here is reset with the others.
struct Properties {
    // 1. Chart geometry and special patches of the chart last read.
    int32_t targetnumpatches = 0;
    int32_t targetnumrows = 0;
    int32_t numpatchesintarget = 0;
    int32_t paperindex = 0;
    int32_t cyanindex = 0;
    int32_t magentaindex = 0;
    int32_t yellowindex = 0;
    int32_t blackindex = 0;
    // The red, green and blue patches: absentIndex when the loaded chart has no such patch.
    int32_t redindex = 0;
    int32_t greenindex = 0;
    int32_t blueindex = 0;
    int32_t numgreybalancepatches = 0;
    std::vector<int32_t> greypatchindex = std::vector<int32_t>(65, 0);
    bool chartisocompatible = false;
    QString targetname;
    QString targetfilename;
    QString profilename;
    std::unique_ptr<colourvalues> targetcolours;

    // 2. Current choices and the measurement in hand.
    QString currenttarget = QStringLiteral("0");
    QString currentprinter;
    QString companyname;
    QString jobname;
    QString timeread;
    int32_t currentrow = 0;
    std::unique_ptr<colourvalues> colours;

    // 3. Proofer list and chart list (513 slots each, never resized).
    std::array<QString, listSlots> printers{};
    int32_t totalprinters = 0;
    std::array<QString, listSlots> chartnames{};
    std::array<QString, listSlots> chartfilenames{};
    int32_t knowncharts = 0;

    // 4. Tolerance sets: in force, preference set, chart set.
    float PrimaryTolerance = 0.0f;
    float PaperTolerance = 0.0f;
    float AverageTolerance = 0.0f;
    float MaximumTolerance = 0.0f;
    float maximumprimaryDHTolerance = 2.5f;
    float averagegreybalanceDHTolerance = 2.5f;

    float prefsprimarytolerance = 5.0f;
    float prefspapertolerance = 3.0f;
    float prefsaveragetolerance = 3.0f;
    float prefsmaximumtolerance = 6.0f;
    float prefsprimaryDHTolerance = 2.5f;
    float prefsgreybalanceDHTolerance = 1.5f;

    float chartprimarytolerance = 0.0f;
    float chartpapertolerance = 0.0f;
    float chartaveragetolerance = 0.0f;
    float chartmaximumtolerance = 0.0f;
    float chartmaximumprimaryDHTolerance = 0.0f;
    float chartaveragegreybalanceDHTolerance = 0.0f;

    // 5. Results and verdicts of the last evaluation.
    float AverageDE = 0.0f;
    float MaximumDE = 6.0f;
    float averagegreybalanceDH = 0.0f;
    bool passed = false;
    bool paperpassed = false;
    bool averagepassed = false;
    bool maximumpassed = false;
    bool primarypassed = false;
    bool primarydhpassed = false;
    bool greybalancedhpassed = false;
    bool cyandepassed = false;
    bool magentadepassed = false;
    bool yellowdepassed = false;
    bool blackdepassed = false;
    bool cyandhpassed = false;
    bool magentadhpassed = false;
    bool yellowdhpassed = false;
    bool blackdhpassed = false;

    // 6. Switches.
    QString demethod = QStringLiteral("deab");
    bool useiso126477 = true;
    bool usecharttolerances = false;
    bool showsuggestions = true;
    bool finished = false;
    // A proof label has been printed for the current measurement.
    bool reportprinted = false;
    bool i1iscalibrated = false;
};

inline Properties properties;

// The properties by their own names.
inline constexpr int32_t& targetnumpatches = properties.targetnumpatches;
inline constexpr int32_t& targetnumrows = properties.targetnumrows;
inline constexpr int32_t& numpatchesintarget = properties.numpatchesintarget;
inline constexpr int32_t& paperindex = properties.paperindex;
inline constexpr int32_t& cyanindex = properties.cyanindex;
inline constexpr int32_t& magentaindex = properties.magentaindex;
inline constexpr int32_t& yellowindex = properties.yellowindex;
inline constexpr int32_t& blackindex = properties.blackindex;
inline constexpr int32_t& redindex = properties.redindex;
inline constexpr int32_t& greenindex = properties.greenindex;
inline constexpr int32_t& blueindex = properties.blueindex;
inline constexpr int32_t& numgreybalancepatches = properties.numgreybalancepatches;
inline constexpr std::vector<int32_t>& greypatchindex = properties.greypatchindex;
inline constexpr bool& chartisocompatible = properties.chartisocompatible;
inline constexpr QString& targetname = properties.targetname;
inline constexpr QString& targetfilename = properties.targetfilename;
inline constexpr QString& profilename = properties.profilename;
inline constexpr std::unique_ptr<colourvalues>& targetcolours = properties.targetcolours;
inline constexpr QString& currenttarget = properties.currenttarget;
inline constexpr QString& currentprinter = properties.currentprinter;
inline constexpr QString& companyname = properties.companyname;
inline constexpr QString& jobname = properties.jobname;
inline constexpr QString& timeread = properties.timeread;
inline constexpr int32_t& currentrow = properties.currentrow;
inline constexpr std::unique_ptr<colourvalues>& colours = properties.colours;
inline constexpr std::array<QString, listSlots>& printers = properties.printers;
inline constexpr int32_t& totalprinters = properties.totalprinters;
inline constexpr std::array<QString, listSlots>& chartnames = properties.chartnames;
inline constexpr std::array<QString, listSlots>& chartfilenames = properties.chartfilenames;
inline constexpr int32_t& knowncharts = properties.knowncharts;
inline constexpr float& PrimaryTolerance = properties.PrimaryTolerance;
inline constexpr float& PaperTolerance = properties.PaperTolerance;
inline constexpr float& AverageTolerance = properties.AverageTolerance;
inline constexpr float& MaximumTolerance = properties.MaximumTolerance;
inline constexpr float& maximumprimaryDHTolerance = properties.maximumprimaryDHTolerance;
inline constexpr float& averagegreybalanceDHTolerance = properties.averagegreybalanceDHTolerance;
inline constexpr float& prefsprimarytolerance = properties.prefsprimarytolerance;
inline constexpr float& prefspapertolerance = properties.prefspapertolerance;
inline constexpr float& prefsaveragetolerance = properties.prefsaveragetolerance;
inline constexpr float& prefsmaximumtolerance = properties.prefsmaximumtolerance;
inline constexpr float& prefsprimaryDHTolerance = properties.prefsprimaryDHTolerance;
inline constexpr float& prefsgreybalanceDHTolerance = properties.prefsgreybalanceDHTolerance;
inline constexpr float& chartprimarytolerance = properties.chartprimarytolerance;
inline constexpr float& chartpapertolerance = properties.chartpapertolerance;
inline constexpr float& chartaveragetolerance = properties.chartaveragetolerance;
inline constexpr float& chartmaximumtolerance = properties.chartmaximumtolerance;
inline constexpr float& chartmaximumprimaryDHTolerance = properties.chartmaximumprimaryDHTolerance;
inline constexpr float& chartaveragegreybalanceDHTolerance = properties.chartaveragegreybalanceDHTolerance;
inline constexpr float& AverageDE = properties.AverageDE;
inline constexpr float& MaximumDE = properties.MaximumDE;
inline constexpr float& averagegreybalanceDH = properties.averagegreybalanceDH;
inline constexpr bool& passed = properties.passed;
inline constexpr bool& paperpassed = properties.paperpassed;
inline constexpr bool& averagepassed = properties.averagepassed;
inline constexpr bool& maximumpassed = properties.maximumpassed;
inline constexpr bool& primarypassed = properties.primarypassed;
inline constexpr bool& primarydhpassed = properties.primarydhpassed;
inline constexpr bool& greybalancedhpassed = properties.greybalancedhpassed;
inline constexpr bool& cyandepassed = properties.cyandepassed;
inline constexpr bool& magentadepassed = properties.magentadepassed;
inline constexpr bool& yellowdepassed = properties.yellowdepassed;
inline constexpr bool& blackdepassed = properties.blackdepassed;
inline constexpr bool& cyandhpassed = properties.cyandhpassed;
inline constexpr bool& magentadhpassed = properties.magentadhpassed;
inline constexpr bool& yellowdhpassed = properties.yellowdhpassed;
inline constexpr bool& blackdhpassed = properties.blackdhpassed;
inline constexpr QString& demethod = properties.demethod;
inline constexpr bool& useiso126477 = properties.useiso126477;
inline constexpr bool& usecharttolerances = properties.usecharttolerances;
inline constexpr bool& showsuggestions = properties.showsuggestions;
inline constexpr bool& finished = properties.finished;
inline constexpr bool& reportprinted = properties.reportprinted;
inline constexpr bool& i1iscalibrated = properties.i1iscalibrated;

// Puts every property back to its initial value (program start; tests).
void initialise();

// The six tolerances of one set, as the evaluation takes them.
using ToleranceSet = ProofEvaluation::Tolerances;
// The chart's set (true) or the preferences' set (false).
ToleranceSet toleranceSet(bool chart);
// Makes a set the tolerances in force.
void putInForce(const ToleranceSet& set);
// The tolerances in force.
ToleranceSet tolerancesInForce();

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
