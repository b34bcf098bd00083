// The application object: process-wide settings and flags that the windows share, and the
// shared operations of the application shell. Exactly one exists; its state lives in static
// members reached as App::name.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QPageSetup;
class QPrinter;

// The application object's properties with their initial values, written here once:
// App::resetProperties puts a fresh set in place.
struct AppProperties {
    bool calibclosed = false;
    int32_t dateformat = 0;
    int32_t i1status = 0;   // written by the calibration worker, read after it ended
    bool infovisible = true;
    bool openpdf = true;
    QString pagesettings;
    std::shared_ptr<QPrinter> PS;
    bool reopeninfo = false;
    bool setdefaultsvisible = false;
    bool suggestionsclosed = false;
    bool suggestionsopened = false; // a suggestions window exists (shown or hidden)
    bool upgradeclosed = true;
    QString windowtoopen;
};

class App {
public:
    App() = delete;

    // Properties, in the class's order (initial values in AppProperties).
    static inline AppProperties properties;
    static constexpr bool& calibclosed = properties.calibclosed;
    static constexpr int32_t& dateformat = properties.dateformat;
    static constexpr int32_t& i1status = properties.i1status;
    static constexpr bool& infovisible = properties.infovisible;
    static constexpr bool& openpdf = properties.openpdf;
    static constexpr QString& pagesettings = properties.pagesettings;
    static constexpr std::shared_ptr<QPrinter>& PS = properties.PS;
    static constexpr bool& reopeninfo = properties.reopeninfo;
    static constexpr bool& setdefaultsvisible = properties.setdefaultsvisible;
    static constexpr bool& suggestionsclosed = properties.suggestionsclosed;
    static constexpr bool& suggestionsopened = properties.suggestionsopened;
    static constexpr bool& upgradeclosed = properties.upgradeclosed;
    static constexpr QString& windowtoopen = properties.windowtoopen;

    // Version information of the application package.
    static int32_t MajorVersion();
    static int32_t MinorVersion();
    static int32_t BugVersion();
    static int32_t NonReleaseVersion();
    static QString ShortVersion();
    static QString LongVersion();

    // Puts every property back to its initial value.
    static void resetProperties();

    // Lets the event loop run once without delivering user input.
    static void yield();

    // The windows' chart and proofer pop-ups. Each empties popup and fills it from its list,
    // a row per entry whose key is not empty, and returns the row to select: the last whose
    // key is the given one (letter case ignored), else the first; -1 when no row was made.
    // Selecting is left to the caller. With yieldEach the event loop runs after every entry.
    // Chart rows show the chart's name; key and data are its file name.
    static int fillchartpopup(QComboBox* popup, const QString& file, bool yieldEach);
    // Proofer rows show the proofer's name, which is the key; the data is the entry's
    // position in the proofer list.
    static int fillprinterpopup(QComboBox* popup, const QString& name, bool yieldEach);
    // The language pop-ups: a row per interface language, showing its caption, with its code
    // as key and data; selects the last row whose code is the language in force
    // (Languages::languageinforce, letter case ignored), else the first. Never lets the event
    // loop run, so a window may fill its pop-up while it is being built.
    static void filllanguagepopup(QComboBox* popup);

    // Stores a calibration worker's result code in i1status; installed as the worker's
    // status hook.
    static void storeI1status(int32_t code) { i1status = code; }

    // Waits a number of seconds while the event loop runs.
    static void delay(int32_t seconds);
    // Waits until the file at path is readable or the time runs out; true when readable.
    static bool filetimeout(const QString& path, double seconds);
    // The item name in the package's Resources folder, existing or not.
    static QString getresources(const QString& name, const QString& ignored = QString());
    // Replaces the characters unsafe in file names by "_".
    static QString legalisefilename(const QString& text);
    // Rounds to two decimals.
    static float round2(float value);
    // Loads the window pictures of the package.
    static void loadimages();
    // Loads them unless one is loaded already. Reading a picture loads the system's
    // image-format plugins, so start-up leaves it until the main window is up; the windows
    // that show a picture call this first.
    static void ensureImagesLoaded();
    // Clears the current measurement.
    static void resetmeasurements();

    // Start-up and application events (implemented in app_startup.cpp).
    static bool Initialise();
    static void Event_Open();
    static void Event_Close();
    // Shows the error's own message, resets the instrument; true = handled, keep running.
    static bool Event_UnhandledException(const QString& message);

    // Menu handlers (implemented in app_menu.cpp).
    static bool fileabout_Action();
    static bool FilePageSetup_Action();
    static bool FilePreferences_Action();
    static bool FilePrint_Action();
    static bool windowcalibrate_Action();
    static bool windowinfo_Action();
    static bool windowmeasure_Action();

    // Chart library and chart reader (implemented in app_charts.cpp).
    // Rebuilds the chart list, then puts the current chart back in force; true when it is.
    static bool buildtargetlist();
    static bool copycharts();
    static bool loadchart(const QString& filename);
    static bool loadchartfromfolder(const QString& filename, const QString& folderPath);
    // Test seam: called by copycharts after each chart it has put in place; false stops the
    // pass there, as if the program had been killed.
    static inline std::function<bool(const QString& item)> copychartsStepHook;

    // Preferences, defaults, first start (implemented in app_preferences.cpp). A write asked
    // for while a handler lets the event loop run is made once no handler does, and answers
    // True meanwhile; a failure is told when it is made.
    static bool SetPreferences(bool write);
    static void SetDefaults(bool firstStart);
    // The writes of the main window's closing save (the preferences with the places of the
    // main window and the inspector) while the program goes on: a session manager's request
    // to save before the session ends.
    static void SaveForSession();

    // The user's "Quorvanel" folder and its "Charts" folder.
    static QString userFolder();
    static QString chartsFolder();
};

namespace ChartTypes {

struct FileType {
    QString name;
    QString extensions;
    QString macType;
    QString macCreator;
    // The name filter of a file dialog: "pdf (*.pdf)".
    QString filter() const;
};

inline FileType pVelicant;
inline FileType pPdf;
inline FileType pICCProfile;

void Initialize();
const FileType& Pdf();

} // namespace ChartTypes

// Remembered window positions (screen pixels), kept in the preferences side file.
namespace Windowpositions {

// The positions with their initial values, written here once: reset() puts a fresh set in place.
struct Positions {
    int32_t mainwindowleft = 0;
    int32_t mainwindowtop = 0;
    int32_t infowindowleft = 0;
    int32_t infowindowtop = 0;
    int32_t suggestleft = 0;
    int32_t suggesttop = 0;
    // Set when suggesttop was given its default place before the main window's frame was known
    // (the first start): the place goes below the frame once the main window has one
    // (Preferences::placeSuggestionsBelowMainWindow).
    bool suggesttopawaitsframe = false;
};

inline Positions positions;
inline constexpr int32_t& mainwindowleft = positions.mainwindowleft;
inline constexpr int32_t& mainwindowtop = positions.mainwindowtop;
inline constexpr int32_t& infowindowleft = positions.infowindowleft;
inline constexpr int32_t& infowindowtop = positions.infowindowtop;
inline constexpr int32_t& suggestleft = positions.suggestleft;
inline constexpr int32_t& suggesttop = positions.suggesttop;
inline constexpr bool& suggesttopawaitsframe = positions.suggesttopawaitsframe;

inline void reset() { positions = Positions{}; }

} // namespace Windowpositions

namespace Images {

inline QImage about;
inline QImage eyeonecalibrated;
inline QImage eyeonemeasure;

} // namespace Images
