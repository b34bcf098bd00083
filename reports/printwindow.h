// The print window: the job name, the time of the measurement, the chart and the proofer of a
// finished measurement, and the buttons that make the PDF certification report and the printed
// proof label from it.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class DynaPDFMBS_zarnet;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;

class printwindow : public QDialog {
public:
    printwindow();

    // Controls.
    QLabel* StaticText1 = nullptr;
    QLineEdit* jobID = nullptr;
    QLabel* datetimelabel = nullptr;
    QLabel* datetime = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* chartstandard = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* proofername = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* savepdf = nullptr;
    QPushButton* printreport = nullptr;

    // Events and handlers.
    void Event_Open();
    void jobID_TextChange();
    void savepdf_Action();
    void printreport_Action();
    void cancel_Action();

    // The proof label.
    // Asks for the printer, draws the label on the printer's page and prints it.
    void printlabel();
    // Draws text on g with its left end at device x and its baseline at device Int(y × s), at
    // the largest whole text size from 2 up to Int(8 × s) at which it fits between x and the
    // right edge of g's device (size 2 when even that does not fit, or the cap is below 2).
    void textscaled(QPainter& g, const QString& text, int32_t x, int32_t y, double s);
    // Draws the whole label on g, whose device has the scale s (device dots per label unit),
    // in the report's Latin face with its Chinese face for the characters the Latin one lacks;
    // pageWidth is the page's full width in device units, where the signing line ends. An item
    // of the left part that would reach the next item to its right is drawn at the largest
    // whole size at which it ends a label unit before it.
    void drawlabel(QPainter& g, double s, int32_t pageWidth);

    // ---- The PDF report's operations (written by the PDF report; see pdfreport*.cpp) ----
    // Asks where to save, writes the report and opens it when the preferences say so; false
    // when no report was written.
    bool makepdf();
    // Adds page p of pages to the document, draws it whole and ends it.
    void drawpdfpage(DynaPDFMBS_zarnet& pdf, int32_t p, int32_t pages);
    // One row of the tolerance block.
    void drawtolerance(DynaPDFMBS_zarnet& pdf, int32_t y, const QString& label, bool showDE, bool showDH,
                       double deValue, double deTolerance, double dhValue, double dhTolerance, bool dePassed,
                       bool dhPassed);
    // Writes L, a and b in a row of three right-aligned boxes from (x, y).
    void drawlabvalue(DynaPDFMBS_zarnet& pdf, int32_t x, int32_t y, double L, double a, double b);
    // A 16 × 12 colour swatch of the patch at index, reference or measured, lower-left at (x, y).
    void drawpdfbox(DynaPDFMBS_zarnet& pdf, int32_t x, int32_t y, int32_t index, bool reference);
    // A circle at (a, b) of the a/b diagram whose lower-left corner is (x, y).
    void drawpoint(DynaPDFMBS_zarnet& pdf, int32_t x, int32_t y, double a, double b, double radius, bool filled);
    // Moves the current path to (draw false) or extends it to (draw true) (a, b) of the diagram.
    void movepoint(DynaPDFMBS_zarnet& pdf, int32_t x, int32_t y, double a, double b, bool draw);
    // Writes text into the box with left edge x, top edge y + height, width + 1 wide, aligned
    // "left", "center" or "right"; unused is not looked at.
    void showtextboxed(DynaPDFMBS_zarnet& pdf, const QString& text, int32_t x, int32_t y, int32_t width,
                       int32_t height, const QString& alignment, const QString& unused);
    // ---- end of the PDF report's operations ----

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The single print window, created (and opened) on first use.
class printwindow* printwindow();
// The print window when one exists, else nullptr.
class printwindow* printwindowIfExists();
