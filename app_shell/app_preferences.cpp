// The preferences store (App::SetPreferences), the defaults (App::SetDefaults), the first
// start and the upgrade from an older main preferences file.
#include "app_shell/app_preferences.h"

#include "app_shell/app.h"
#include "app_shell/app_startup.h"
#include "app_shell/pagesetup.h"
#include "app_shell/savefailures.h"
#include "app_shell/tolerancetext.h"
#include "app_shell/uikit.h"
#include "app_shell/upgradewindow.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/binarystream.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QHash>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace Preferences {

const QStringList& mainFileNames()
{
    static const QStringList names = {QStringLiteral("Preferences"), QStringLiteral("Preferences14"),
                                      QStringLiteral("Preferences15"), QStringLiteral("Preferenced181")};
    return names;
}

int formatNumber(const QString& version)
{
    auto digit = [](QChar c) { return c.isDigit() && c.unicode() < 128 ? c.unicode() - '0' : 0; };
    if (version.isEmpty())
        return 0;
    return 10 * digit(version.front()) + digit(version.back());
}

QPoint defaultMainWindowPosition()
{
    const QRect display = Platform::DisplayArea();
    const int w = display.width();
    const int h = display.height();
    if (w <= 0 || h <= 0)
        return QPoint(32, 32);
    const int left = static_cast<int>(std::trunc((w - 1057) / 2.0 + 285.0));
    const int top = static_cast<int>(std::trunc((h - 313) / 3.0));
    return QPoint(std::max(left, 32), std::max(top, 32));
}

void setDefaultPositions(bool withSuggestions)
{
    const QPoint p = defaultMainWindowPosition();
    Windowpositions::mainwindowleft = p.x();
    Windowpositions::mainwindowtop = p.y();
    Windowpositions::infowindowleft = p.x() - 285;
    Windowpositions::infowindowtop = p.y();
    if (withSuggestions) {
        Windowpositions::suggestleft = p.x() + 50;
        MainWindowServices* w = Windows::mainwindowIfAny();
        // The stored tops are those of the outer frames: the suggestions window goes below
        // the main window's frame, title bar included.
        Windowpositions::suggesttop = Windowpositions::mainwindowtop + (w ? w->widget()->frameGeometry().height() : 0);
        Windowpositions::suggesttopawaitsframe = w && !w->widget()->isVisible();
    }
}

void placeSuggestionsBelowMainWindow()
{
    if (!Windowpositions::suggesttopawaitsframe)
        return;
    MainWindowServices* w = Windows::existingMainwindowIfAny();
    const QWidget* main = w ? w->widget() : nullptr;
    if (!main || !main->isVisible())
        return;
    const QRect frame = UiKit::frameRect(main);
    if (frame == main->geometry())
        return;   // no frame yet
    Windowpositions::suggesttop = frame.bottom() + 1;
    Windowpositions::suggesttopawaitsframe = false;
}

void ensurePageSetupObject()
{
    if (App::PS)
        return;
    App::PS = std::make_shared<QPrinter>();
    PageSetup::setSetupString(*App::PS, App::pagesettings);
}

QString mainFilePath(int generation)
{
    return App::userFolder() + QLatin1Char('/') + mainFileNames().at(generation);
}

QString sideFilePath(const char* name)
{
    return App::userFolder() + QLatin1Char('/') + QString::fromLatin1(name);
}

int removeSaveLeftovers()
{
    if (Platform::ApplicationSupportFolder().isEmpty())
        return 0;
    return SafeFile::removeLeftovers(App::userFolder()) + SafeFile::removeLeftovers(App::chartsFolder())
           + SafeFile::removeLeftoverFolders(App::userFolder());
}

} // namespace Preferences

namespace {

using namespace Preferences;

// The bytes each stored string was read from, by the text shown for them. A string the user
// has not edited is written back with exactly these bytes (older files hold Mac Roman, which
// a UTF-8 round trip would change); an edited one is written as UTF-8.
QHash<QString, QByteArray>& storedBytes()
{
    static QHash<QString, QByteArray> bytes;
    return bytes;
}

void writeStoredString(BinaryWriter& w, const QString& text)
{
    const auto it = storedBytes().constFind(text);
    if (it != storedBytes().constEnd())
        w.writePStringBytes(it.value());
    else
        w.writePString(text);
}

// A stored Double as the Single the program keeps; a value beyond the Single range becomes
// an infinity of its sign rather than an undefined conversion.
float toSingle(double d)
{
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// The main file's fields after the version string, in file order. Each names the state it
// holds and the first format number that has it; writing, reading and committing a read
// file all walk this one list.
struct TextField {          // string; written back with the bytes it was read from
    QString* state;
    QString* alsoInto = nullptr;   // a second property that takes the text read
};
struct FlagField {          // Boolean
    bool* state;
};
struct ToleranceField {     // Double, kept as a Single; one no one could have typed is damage
    float* state;
};
struct NumberField {        // Int8
    int32_t* state;
};
struct UnnamedStringField {};   // string kept as its bytes (Preferences::unnamedField)
struct ProoferListField {};     // Int8 count (at most maxStoredPrinters), then that many strings
struct LanguageField {};        // string; Languages::langcode, read for the language check

using FieldKind = std::variant<TextField, FlagField, ToleranceField, NumberField, UnnamedStringField,
                               ProoferListField, LanguageField>;

struct Field {
    int sinceFormat;
    FieldKind kind;
};

const std::vector<Field>& mainFileFields()
{
    using namespace ColourManager;
    static const std::vector<Field> fields = {
        {11, TextField{&companyname}},
        {11, TextField{&currenttarget, &targetfilename}},   // the chart in use
        {11, FlagField{&usecharttolerances}},
        {11, ToleranceField{&prefsprimarytolerance}},
        {11, ToleranceField{&prefspapertolerance}},
        {11, ToleranceField{&prefsmaximumtolerance}},
        {11, ToleranceField{&prefsaveragetolerance}},
        {11, TextField{&currentprinter}},
        {11, ProoferListField{}},
        {11, FlagField{&App::infovisible}},
        {11, UnnamedStringField{}},
        {11, FlagField{&App::openpdf}},
        {11, FlagField{&showsuggestions}},
        {13, ToleranceField{&prefsprimaryDHTolerance}},
        {13, ToleranceField{&prefsgreybalanceDHTolerance}},
        {13, NumberField{&App::dateformat}},
        {14, LanguageField{}},
    };
    return fields;
}

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Writes every field from the shared state.
void writeFields(BinaryWriter& w)
{
    for (const Field& field : mainFileFields()) {
        std::visit(Overloaded{
                       [&w](const TextField& f) { writeStoredString(w, *f.state); },
                       [&w](const FlagField& f) { w.writeBoolean(*f.state); },
                       [&w](const ToleranceField& f) { w.writeDouble(*f.state); },
                       [&w](const NumberField& f) { w.writeInt8(*f.state); },
                       [&w](const UnnamedStringField&) { w.writePStringBytes(unnamedField); },
                       [&w](const ProoferListField&) {
                           // The count is one signed byte: at most 127 proofers are stored.
                           const int count = std::clamp(ColourManager::totalprinters, 0, maxStoredPrinters);
                           w.writeInt8(count);
                           for (int i = 0; i < count; ++i) {
                               writeStoredString(w, ColourManager::printers.at(i));
                               App::yield();
                           }
                       },
                       [&w](const LanguageField&) { w.writePString(Languages::langcode); },
                   },
                   field.kind);
    }
}

// One field's value as read; std::monostate for a field read whole but not to be applied.
using FieldValue = std::variant<std::monostate, QString, bool, float, int32_t, QByteArray, QStringList>;

// A main file read field by field into a temporary. Only fields read whole are kept: a file
// cut short or damaged ends at the field it breaks in, and that field and all after it are
// missing from values. A proofer list cut among its names is kept with the names read whole.
struct MainFileContent {
    // The format number; 0 when the version string itself is cut (an empty file).
    int format = 0;
    // The file broke off before its end mark (cut short, or a proofer count below 0).
    bool cut = false;
    // The end mark was read and is "EOF" (letter case ignored).
    bool endMark = false;
    // A field holds a value the program never writes (a tolerance not finite or not above
    // 0); that field is not applied, the ones around it are.
    bool damaged = false;
    // One value per field read whole, in the list's order.
    std::vector<FieldValue> values;
    QString language;   // the file's own language; empty when its field was not read whole
    QHash<QString, QByteArray> storedBytes;
};

MainFileContent parseMainFile(const QByteArray& bytes)
{
    MainFileContent c;
    BinaryReader r(bytes);
    // A version string cut short reads as the empty text: format 0.
    c.format = formatNumber(r.readPString());
    if (r.failed()) {
        c.cut = true;
        return c;
    }
    QHash<QString, QByteArray> texts;
    auto readText = [&r, &texts] {
        const QByteArray raw = r.readPStringBytes();
        const QString text = BinaryReader::decodeText(raw);
        if (!r.failed())
            texts.insert(text, raw);
        return text;
    };
    if (c.format >= 11) {
        for (const Field& field : mainFileFields()) {
            if (field.sinceFormat > c.format)
                break;
            std::optional<FieldValue> value;
            bool keptThroughCut = false;   // a value taken although the cut falls in its field
            std::visit(Overloaded{
                           [&](const TextField&) { value = readText(); },
                           [&](const FlagField&) { value = r.readBoolean(); },
                           [&](const ToleranceField&) {
                               const float tolerance = toSingle(r.readDouble());
                               if (r.failed())
                                   return;
                               if (isValidTolerance(tolerance)) {
                                   value = tolerance;
                               } else {
                                   value = std::monostate();
                                   c.damaged = true;
                               }
                           },
                           [&](const NumberField&) { value = r.readInt8(); },
                           [&](const UnnamedStringField&) { value = r.readPStringBytes(); },
                           [&](const ProoferListField&) {
                               // A count below 0 (a damaged file) is not taken. A list cut
                               // among its names keeps the names read whole; cut before its
                               // first name whole, it is not taken.
                               const int32_t count = r.readInt8();
                               if (r.failed() || count < 0)
                                   return;
                               QStringList names;
                               for (int32_t i = 0; i < count; ++i) {
                                   const QString name = readText();
                                   if (r.failed())
                                       break;
                                   names << name;
                                   App::yield();
                               }
                               if (!names.isEmpty() || !r.failed())
                                   value = names;
                               keptThroughCut = r.failed() && value;
                           },
                           [&](const LanguageField&) {
                               c.language = r.readPString();   // empty when cut
                               value = c.language;
                           },
                       },
                       field.kind);
            if (value && (!r.failed() || keptThroughCut)) {
                c.values.push_back(std::move(*value));
                // The bytes of a text are remembered once its field is taken.
                c.storedBytes.insert(texts);
                texts.clear();
            }
            if (r.failed() || !value) {
                c.cut = true;
                return c;
            }
        }
    }
    const QString mark = r.readPString();
    c.cut = r.failed();
    c.endMark = !c.cut && mark.compare(QString::fromLatin1(endMark), Qt::CaseInsensitive) == 0;
    return c;
}

// Puts the fields read whole into the shared state (the language goes through the start-up
// language check instead). The fields after them keep their values.
void commitFields(const MainFileContent& c)
{
    auto value = c.values.cbegin();
    for (const Field& field : mainFileFields()) {
        if (value == c.values.cend())
            break;
        std::visit(Overloaded{
                       [&value](const TextField& f) {
                           *f.state = std::get<QString>(*value);
                           if (f.alsoInto)
                               *f.alsoInto = *f.state;
                       },
                       [&value](const FlagField& f) { *f.state = std::get<bool>(*value); },
                       [&value](const ToleranceField& f) {
                           if (const float* tolerance = std::get_if<float>(&*value))
                               *f.state = *tolerance;
                       },
                       [&value](const NumberField& f) { *f.state = std::get<int32_t>(*value); },
                       [&value](const UnnamedStringField&) { unnamedField = std::get<QByteArray>(*value); },
                       [&value](const ProoferListField&) {
                           const QStringList& names = std::get<QStringList>(*value);
                           for (qsizetype i = 0; i < names.size(); ++i)
                               ColourManager::printers.at(static_cast<size_t>(i)) = names.at(i);
                           ColourManager::totalprinters = static_cast<int32_t>(names.size());
                       },
                       [](const LanguageField&) {},
                   },
                   field.kind);
        ++value;
    }
    // A whole file gives the bytes of every text; a cut one only of the texts it gave, and
    // the texts kept from before keep theirs.
    if (c.cut)
        storedBytes().insert(c.storedBytes);
    else
        storedBytes() = c.storedBytes;
}

// The "windowpositions" file's six Int16 fields in file order: the suggestions window's top
// comes before its left.
const std::array<int32_t*, 6>& positionFields()
{
    using namespace Windowpositions;
    static const std::array<int32_t*, 6> fields = {&mainwindowleft, &mainwindowtop, &infowindowleft,
                                                   &infowindowtop,  &suggesttop,    &suggestleft};
    return fields;
}

// Writes the side files and the main file from the shared state. Each file is replaced
// whole or keeps its old content; when any cannot be written (full disk, read-only folder,
// something that is not a file in its place) the user is told once, naming the folder and
// the first failure's reason, and the result is False.
bool writeAll()
{
    using namespace ColourManager;

    QString failedPath;
    QString failure;
    auto save = [&failedPath, &failure](const QString& path, const QByteArray& bytes) {
        QString why;
        if (SafeFile::writeFileAtomically(path, bytes, &why))
            return true;
        qWarning("preferences not saved: %s", qPrintable(why));
        if (failedPath.isEmpty()) {
            failedPath = path;
            failure = why;
        }
        return false;
    };

    // "language": one line.
    save(sideFilePath("language"), Languages::langcode.toUtf8() + '\n');

    // "pagesettings": exactly the page-setup text.
    save(sideFilePath("pagesettings"), App::pagesettings.toUtf8());

    // "windowpositions".
    placeSuggestionsBelowMainWindow();
    BinaryWriter pos;
    for (int32_t* field : positionFields())
        pos.writeInt16(*field);
    save(sideFilePath("windowpositions"), pos.bytes());

    // The main file. The chart stored is the chart in use, whatever a rebuild of the chart
    // list last read.
    BinaryWriter w;
    w.writePString(QString::fromLatin1(writtenVersion));
    writeFields(w);
    w.writePString(QString::fromLatin1(endMark));
    save(mainFilePath(newestGeneration), w.bytes());

    if (failedPath.isEmpty())
        return true;
    SaveFailures::tell(QFileInfo(failedPath).absolutePath(), failedPath, failure);
    return false;
}

void readWindowPositions()
{
    const QString path = sideFilePath("windowpositions");
    if (QFileInfo::exists(path)) {
        const std::optional<QByteArray> bytes = SafeFile::readRegularFile(path, 12);
        if (!bytes)
            return;   // exists but cannot be opened: the positions stay
        if (bytes->size() == 12) {
            BinaryReader r(*bytes);
            for (int32_t* field : positionFields())
                *field = r.readInt16();
            // A stored place is no default: it is kept as read.
            Windowpositions::suggesttopawaitsframe = false;
            if (Windowpositions::mainwindowleft < -30000) {
                Windowpositions::mainwindowleft = 32;
                Windowpositions::mainwindowtop = 32;
                Windowpositions::infowindowleft = 722;
                Windowpositions::infowindowtop = 32;
            }
            return;
        }
        // A short file holds no positions: the defaults as for a missing file.
    }
    setDefaultPositions(false);
}

QString readLanguageSideFile()
{
    const std::optional<QByteArray> bytes = SafeFile::readRegularFile(sideFilePath("language"), 4096);
    if (!bytes)
        return QString();
    const QString text = QString::fromUtf8(*bytes);
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return (end < 0 ? text : text.left(end)).trimmed();
}

QString readPageSettings()
{
    const std::optional<QByteArray> bytes =
        SafeFile::readRegularFile(sideFilePath("pagesettings"), maxPageSettingsBytes, true);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// Loads the page setup into the page-setup object; one made later takes it when it is made.
void applyPageSettings()
{
    if (App::PS)
        PageSetup::setSetupString(*App::PS, App::pagesettings);
}

enum class ReadOutcome { Complete, Incomplete, Quit };

// Reads the main file's bytes and the side files into the shared state. Every field of the
// main file read whole before a cut is taken; a format below 11 (an empty or garbage file
// too) resets to the defaults.
ReadOutcome readAll(const QByteArray& bytes)
{
    readWindowPositions();
    const QString sideLanguage = readLanguageSideFile();

    const MainFileContent file = parseMainFile(bytes);

    // The language the file gives; empty leaves the language in force.
    QString language;
    const bool older = file.format < 11;
    if (older) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_resettingpreferences()));
        App::SetDefaults(false);
    } else {
        commitFields(file);
        // Formats 11 to 13 are English; from 14 on the side file's language wins over the
        // file's own.
        language = QStringLiteral("en");
        if (file.format >= 14)
            language = !sideLanguage.isEmpty() ? sideLanguage : file.language;
    }

    // The page setup is taken before the language check, which may end the program.
    App::pagesettings = readPageSettings();
    applyPageSettings();

    if (!older && Languages::startupLanguageCheck(language)) {
        Startup::quit(0);
        return ReadOutcome::Quit;
    }

    const bool complete = file.endMark && !file.damaged && ColourManager::totalprinters > 0;
    return complete ? ReadOutcome::Complete : ReadOutcome::Incomplete;
}

bool setPreferences(bool save)
{
    if (Platform::ApplicationSupportFolder().isEmpty()) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_cannotaccessappsupp()));
        return false;
    }

    // First start: no "Quorvanel" folder yet. The factory charts create it; when even that
    // fails (copycharts has said why) the call ends here instead of starting over.
    if (!QFileInfo::exists(App::userFolder())) {
        App::copycharts();
        if (!QFileInfo::exists(App::userFolder()))
            return false;
        return setPreferences(true);
    }

    int found = -1;
    for (int g = 0; g <= newestGeneration; ++g) {
        if (SafeFile::existsAsItem(mainFilePath(g)))
            found = g;
        App::yield();
    }

    // A save while the program runs stores the settings in force, also when the main file (or
    // the whole folder) was removed meanwhile, as a clean-up or a synchronising tool may: its
    // values are in memory, and nothing is reset or asked again.
    if (found < 0 && save && readInThisRun)
        return writeAll();

    if (found < 0) {
        // No main file of any generation: the defaults, then a write whatever was asked.
        App::SetDefaults(true);
        // With no chart chosen yet (the first start), the chart in force is the one the rebuild
        // of the chart list left loaded: that one is stored, not the initial "0".
        if (ColourManager::currenttarget == QLatin1String("0") && !ColourManager::targetfilename.isEmpty())
            ColourManager::currenttarget = ColourManager::targetfilename;
        // No stored preferences exist to be kept from this run's values: later saves write
        // whatever this one managed, so a side file that failed now is tried again.
        readInThisRun = true;
        return writeAll();
    }

    if (save)
        return writeAll();

    // Reading.
    QPointer<class upgradewindow> upgrade;
    if (found < newestGeneration) {
        App::upgradeclosed = false;
        if (found == 0)
            setDefaultPositions(true);
        upgrade = upgradewindow();
        if (found == 0) {
            upgrade->move(Windowpositions::mainwindowleft + (790 - upgrade->width()) / 2,
                          Windowpositions::mainwindowtop + 10);
        } else {
            // The other generations keep the window's own placement: centred on the screen.
            const QRect display = Platform::DisplayArea();
            const QRect frame = upgrade->frameGeometry();
            upgrade->move(display.x() + (display.width() - frame.width()) / 2,
                          display.y() + (display.height() - frame.height()) / 2);
        }
        upgrade->repaint();
        upgrade->raise();
        upgrade->activateWindow();
        upgrade->setFocus();
        App::copycharts();
    }

    // A FIFO, a device or a link leading outside in the file's place is refused at once,
    // like a file that cannot be opened.
    const std::optional<QByteArray> bytes = SafeFile::readRegularFile(mainFilePath(found), maxMainFileBytes);
    if (!bytes) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorloadingpref()));
        return false;
    }

    const ReadOutcome outcome = readAll(*bytes);
    if (outcome == ReadOutcome::Quit)
        return false;
    readInThisRun = true;

    if (upgrade)
        upgrade->finish();

    if (outcome == ReadOutcome::Incomplete) {
        App::windowtoopen = QStringLiteral("setdefaultswindow");
        return false;
    }
    const bool loaded = App::buildtargetlist();
    if (MainWindowServices* w = Windows::mainwindowIfAny()) {
        w->updatelists();
        w->refresh(false);
    }
    return loaded;
}

} // namespace

bool App::SetPreferences(bool save)
{
    // Nothing is written over stored preferences that this run has not read.
    if (save && !readInThisRun)
        return false;
    if (save && Platform::InsideYield()) {
        // Asked for while a handler lets the event loop run (the closing save of a quit or a
        // close that arrives there), the save would store what that handler has half changed.
        // It is made once no handler does, as it was asked for.
        const bool toldInRunOnly = SaveFailures::toldInRunOnlyNow();
        Platform::AfterYields([toldInRunOnly] {
            std::optional<SaveFailures::Ending> asAsked;
            if (toldInRunOnly)
                asAsked.emplace();
            if (readInThisRun)
                setPreferences(true);
        });
        return true;
    }
    return setPreferences(save);
}

void App::SaveForSession()
{
    MainWindowServices* w = Windows::existingMainwindowIfAny();
    if (w && w->widget()->isVisible())
        w->notePositions();
    SetPreferences(true);
}

void App::SetDefaults(bool openwindow)
{
    setDefaultPositions(true);
    ColourManager::usecharttolerances = true;
    buildtargetlist();
    if (MainWindowServices* w = Windows::mainwindowIfAny()) {
        w->updatelists();
        w->updatemainwindow();
    }
    if (openwindow)
        windowtoopen = QStringLiteral("setdefaultswindow");
}
