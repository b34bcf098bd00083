// The preferences window: preference tolerances, evaluation and report options, company
// name, date style of labels, the proofer and chart lists and the interface language.
// Its controls are the edit buffer; the values live in the shared state. Most settings take
// effect on OK; the two option boxes and the proofer and chart buttons act at once.
#pragma once

#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Prefswindow : public QDialog {
public:
    Prefswindow();

    // Controls, in creation order; each carries its name as objectName.
    QGroupBox* GroupBox1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QFrame* Separator6 = nullptr;
    QComboBox* datelist = nullptr;
    QLabel* StaticText8 = nullptr;
    QFrame* Separator4 = nullptr;
    QLineEdit* companyname = nullptr;
    QLabel* StaticText1 = nullptr;
    QFrame* Separator2 = nullptr;
    QComboBox* printerlist = nullptr;
    QPushButton* addprinterbutton = nullptr;
    QPushButton* removeprinterbutton = nullptr;
    QLabel* StaticText7 = nullptr;
    QFrame* Separator3 = nullptr;
    QComboBox* targetlist = nullptr;
    QPushButton* addstandard = nullptr;
    QPushButton* removestandard = nullptr;
    QLabel* StaticText15 = nullptr;
    QFrame* Separator7 = nullptr;
    QComboBox* languagemenu = nullptr;

    QGroupBox* GroupBox2 = nullptr;
    QLabel* primarydelabel = nullptr;
    QLineEdit* PrimaryDE = nullptr;
    QLabel* paperdelabel = nullptr;
    QLineEdit* PaperDE = nullptr;
    QLabel* averagedelabel = nullptr;
    QLineEdit* AverageDE = nullptr;
    QLabel* maximumdelabel = nullptr;
    QLineEdit* MaximumDE = nullptr;
    QLabel* StaticText13 = nullptr;
    QCheckBox* useiso126477 = nullptr;
    QLabel* StaticText14 = nullptr;
    QLabel* maximumdelabel1 = nullptr;
    QLineEdit* PrimaryDH = nullptr;
    QLabel* maximumdelabel11 = nullptr;
    QLineEdit* GreyBalanceDH = nullptr;
    QLabel* StaticText9 = nullptr;
    QCheckBox* usecharttolerances = nullptr;

    QLabel* StaticText10 = nullptr;
    QCheckBox* openpdf = nullptr;
    QLabel* StaticText11 = nullptr;
    QCheckBox* showsuggestion = nullptr;

    QPushButton* Cancel = nullptr;
    QPushButton* defaults = nullptr;
    QPushButton* OK = nullptr;

    // Control handlers.
    void defaults_Action();
    void Cancel_Action();
    void OK_Action();
    void useiso126477_Action();
    void usecharttolerances_Action();
    void datelist_Change();
    void printerlist_Change();
    void addprinterbutton_Action();
    void removeprinterbutton_Action();
    void addstandard_Action();
    void removestandard_Action();
    void languagemenu_Open();

    // Window events.
    void Event_Activate();
    void Event_Close();
    bool Event_KeyDown(const QString& key);
    void Event_Open();

    // Operations.
    void updatelists();
    void updatemainwindow();
    void updatetolerances();

    static QString lang_msgbox_onechartdefined();

    static constexpr int designWidth = 838;
    static constexpr int designHeight = 426;


protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Layout {
        int32_t perRow = 0;
        int32_t rows = 0;
        bool operator==(const Layout&) const = default;
    };
    static Layout loadedLayout();
    // Keeps a finished measurement only while the chart in force can be loaded, has the
    // layout the measurement was made on and, when it is another chart, gives plausible
    // differences; otherwise the measurement is cleared.
    void settleMeasurement(bool chartLoaded, bool chartChanged);
    // Reads the six tolerance fields; false after telling the user which one is refused.
    bool readTolerances(std::array<float, 6>& values);
    // Refills both pop-ups from the chart and proofer lists, each selecting the entry in use
    // (else its first row). With keepPicks a row the user picked stays picked while it is still
    // listed, unless the entry in use changed since the last fill: a chart or proofer just added
    // is then picked. With putInUse the rows that match the chart and proofer in use (else the
    // first rows) become the chart and proofer in use, in the list's letter case.
    void filllists(bool keepPicks, bool putInUse);

    // The chart and proofer in use when the pop-ups were last filled.
    struct InUse {
        QString chart;
        QString proofer;
    };
    InUse filledFor_;

    // The patch layout of the measurement in hand: the chart in force when the window opened.
    Layout measuredLayout_;
    // What the window changes at once, as it was when the window opened: the chart-tolerances
    // box, the proofer list ("+" and "-"), the chart and proofer in use, the remembered window
    // places (Defaults resets them). Cancel puts it back.
    struct Opening {
        bool chartTolerances = true;
        std::array<QString, ColourManager::listSlots> proofers;
        int32_t proofercount = 0;
        QString proofer;
        QString chart;
        Windowpositions::Positions positions;
    };
    Opening opening_;
};

// The single preferences window: created and opened (Event_Open) on first use; closing it
// destroys it.
class Prefswindow* Prefswindow();
// The window when one exists, without creating it.
class Prefswindow* PrefswindowIfExists();
