// Shared set-up of the report tests: a clean shared state, a stand-in main window whose result
// fields hold known texts, answered print dialogs, and a paint device that records what is
// drawn on it.
#pragma once

#include "app_shell/windows.h"
#include "shell_fixture.h"

#include <QFont>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QPrinter;

namespace ReportsTest {

// The main window as the reports see it: the texts of its result fields by name.
class FakeMainWindow : public ShellTest::FakeMainWindow {
public:
    FakeMainWindow();
    // Sets the text of the result field name.
    void setResult(const char* name, const QString& text);
    QString resultText(const char* field) const override;

private:
    std::map<std::string, QString> results_;
};

// One piece of text or one line drawn on a RecordingDevice, in device coordinates.
struct DrawnText {
    QString text;
    double x = 0, y = 0;
    double size = 0;   // text size in device dots
    QFont font;
    QRectF box;        // from the baseline's start: the advance width, the font's ascent and descent
    QRectF ink;        // the glyphs' own outline
};
struct DrawnLine {
    QLineF line;
};
struct DrawnImage {
    QRectF rect;          // in device coordinates
    size_t textsBefore;   // how many texts had been drawn when the picture was
};

class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return beginSucceeds; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override;
    void drawLines(const QLineF* lines, int lineCount) override;
    void drawLines(const QLine* lines, int lineCount) override;
    // The report's shapes are not recorded; its picture only by its place.
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF& rect, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        images.push_back({rect, texts.size()});
    }
    Type type() const override { return QPaintEngine::User; }

    bool beginSucceeds = true;
    double lastWidth = 0;
    int dpi = 72;
    std::vector<DrawnText> texts;
    std::vector<DrawnLine> lines;
    std::vector<DrawnImage> images;
};

// A page of the given resolution and size in device dots that records every text and line.
class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(int dpi, int width, int height);
    QPaintEngine* paintEngine() const override { return engine_.get(); }
    RecordingEngine& engine() const { return *engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<RecordingEngine> engine_;
    int dpi_, width_, height_;
};

// Every shared state reset, the stand-in main window installed, the reports' windows
// installed, print dialogs answered by the test; every print window gone afterwards.
class ReportsTestBase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Deletes the print window, if any, at once.
    static void destroyPrintwindow();

    std::unique_ptr<ShellTest::ShellEnvironment> shell;
    std::unique_ptr<FakeMainWindow> main;
    int pageSetupDialogs = 0;
    int printDialogs = 0;
    bool pageSetupAnswer = true;
    // The device the print dialog hands out; nullptr means the dialog is cancelled.
    QPaintDevice* printTarget = nullptr;
};

} // namespace ReportsTest
