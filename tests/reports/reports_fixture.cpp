#include "reports_fixture.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "platform/platform.h"
#include "reports/install.h"
#include "reports/printwindow.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPrinter>
#include <QTextItem>

namespace ReportsTest {

namespace {

// The only names setResult accepts; the constructor creates an entry for each.
const char* resultFields[] = {"PassFail", "CyanDE", "MagentaDE", "YellowDE", "BlackDE", "paperDE",
                              "AverageDE", "MaximumDE", "CyanTolerance", "PaperTolerance",
                              "AverageTolerance", "MaximumTolerance", "CyanDH", "MagentaDH", "YellowDH",
                              "BlackDH", "greybalanceDH", "CyanDHTol", "greybalanceDHTol"};

} // namespace

FakeMainWindow::FakeMainWindow()
{
    window.setGeometry(300, 40, 790, 434);
    for (const char* name : resultFields)
        results_[name] = QString();
}

void FakeMainWindow::setResult(const char* name, const QString& text)
{
    auto field = results_.find(name);
    // An unknown name fails the test and leaves every field unchanged.
    ASSERT_NE(field, results_.end()) << name;
    field->second = text;
}

QString FakeMainWindow::resultText(const char* field) const
{
    auto found = results_.find(field);
    // Unknown names give an empty text, as unset fields do.
    return found != results_.end() ? found->second : QString();
}

void RecordingEngine::drawTextItem(const QPointF& p, const QTextItem& textItem)
{
    const QFont font = textItem.font();
    // Size in device dots: the pixel size when the font has one, otherwise points scaled by
    // dpi/72, e.g. 8 pt on a 144 dpi device gives 16.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpi / 72.0;
    const QRectF box(p.x(), p.y() - textItem.ascent(), textItem.width(), textItem.ascent() + textItem.descent());
    const QRectF ink = QFontMetricsF(font, paintDevice()).tightBoundingRect(textItem.text()).translated(p);
    // One drawText may come as several items (one per script and font used); they join up end
    // to end exactly. Two texts drawn apart are kept apart even when they touch within a
    // fraction of a dot, so that a check of the room between them can see it.
    if (!texts.empty()) {
        DrawnText& last = texts.back();
        // Merged only when on the same baseline, starting within 1e-3 of where the previous run's
        // advance ended, at the same size; lastWidth holds the whole merged advance.
        if (qFuzzyCompare(last.y, p.y()) && std::abs(last.x + lastWidth - p.x()) < 1e-3
            && qFuzzyCompare(last.size, size)) {
            last.text += textItem.text();
            last.box |= box;
            last.ink |= ink;
            lastWidth += textItem.width();
            return;
        }
    }
    texts.push_back({textItem.text(), p.x(), p.y(), size, font, box, ink});
    // A new entry restarts the running width for later merges.
    lastWidth = textItem.width();
}

void RecordingEngine::drawLines(const QLineF* l, int lineCount)
{
    for (int i = 0; i < lineCount; ++i)
        lines.push_back({l[i]});
}

void RecordingEngine::drawLines(const QLine* l, int lineCount)
{
    // Integer lines are stored as QLineF, so both overloads record alike.
    for (int i = 0; i < lineCount; ++i)
        lines.push_back({QLineF(l[i])});
}

RecordingDevice::RecordingDevice(int dpi, int width, int height)
    : engine_(std::make_unique<RecordingEngine>()), dpi_(dpi), width_(width), height_(height)
{
    // Shares the device resolution so drawTextItem converts points as the device measures.
    engine_->dpi = dpi;
}

int RecordingDevice::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth:
        return width_;
    case PdmHeight:
        return height_;
    case PdmWidthMM:
        // Truncated, e.g. 2480 dots at 300 dpi gives 209.97, so 209 mm.
        return static_cast<int>(width_ * 25.4 / dpi_);
    case PdmHeightMM:
        return static_cast<int>(height_ * 25.4 / dpi_);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return dpi_;
    case PdmDepth:
        return 24;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}

void ReportsTestBase::SetUp()
{
    shell = std::make_unique<ShellTest::ShellEnvironment>();
    main = std::make_unique<FakeMainWindow>();
    // Both lookups hand out the fake window, so the reports read its result fields.
    Windows::existingMainwindow = [this] { return main.get(); };
    Windows::mainwindow = [this] { return main.get(); };
    installReportsSubsystem();
    MenuHandlers::pageSetupDialogHandler = [this](QPrinter&) {
        ++pageSetupDialogs;
        return pageSetupAnswer;
    };
    Platform::printDialogHandler = [this](QPrinter&) {
        ++printDialogs;
        return printTarget;
    };
    // Replaces the shared printer with one writing PDF, so no test prints to a real device.
    App::PS = std::make_shared<QPrinter>(QPrinter::HighResolution);
    App::PS->setOutputFormat(QPrinter::PdfFormat);
}

void ReportsTestBase::TearDown()
{
    destroyPrintwindow();
    ShellTest::clearWindowHooks();
    App::PS.reset();
    main.reset();
    // Its end clears the platform's and the menus' hooks.
    shell.reset();
}

void ReportsTestBase::destroyPrintwindow()
{
    delete printwindowIfExists();
    // Also processes pending deferred deletions now rather than in a later test's event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace ReportsTest
