// A small PDF-writing document class over QPdfWriter and QPainter, with the operations the
// report calls: A4 portrait pages, positions in points with the origin at the bottom left,
// fonts loaded from the files the host-font enumeration reported, text laid into boxes,
// paths, rectangles, circles and pictures. The document is built in memory; CloseFile
// writes it to its file in one atomic save, so a failed report never touches the file.
#pragma once

#include "platform/pdf_kit/picturestreams.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPair>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPaintDevice;
class QPainter;
class QPdfWriter;

// One installed font as the enumeration reports it.
struct HostFont {
    QString family;         // the family name fontconfig gives first
    QString postScriptName;
    int32_t style = 0;      // DynapdfMBS::StyleItalic | StyleBold
    int32_t baseType = 0;   // DynapdfMBS::BaseTrueType, BaseOpenType, BaseType1, BaseOther
    // Whether the face may be embedded: empty until the face's own flags have been read
    // (DynapdfMBS::mayBeEmbedded reads them); a face that is not an outline face is refused
    // from the start.
    std::optional<bool> embeddable;
    QString path;           // the font file
    int32_t faceIndex = 0;  // the face inside a font collection
    QString styleName;      // the style name fontconfig gives first; empty when not listed
};

// The enumeration event's "may be embedded" argument. Reading it opens the face's file the
// first time in a run (DynapdfMBS::mayBeEmbedded); a face no handler asks about is never opened.
class EmbeddingPermission {
public:
    explicit EmbeddingPermission(const HostFont& font) : font_(&font) {}
    explicit operator bool() const;

private:
    const HostFont* font_;
};

class DynapdfMBS {
public:
    static constexpr int32_t StyleItalic = 1;
    static constexpr int32_t StyleBold = 2;
    static constexpr int32_t BaseTrueType = 0;
    static constexpr int32_t BaseOpenType = 1;
    static constexpr int32_t BaseType1 = 2;
    static constexpr int32_t BaseOther = 3;

    // Fill modes of Rectangle and DrawCircle.
    static constexpr int32_t FillModeStroke = 4;
    static constexpr int32_t FillModeFillStroke = 5;

    // Error types of Event_Error. ErrWrite: CloseFile could not write the file (saveError
    // says why).
    static constexpr int32_t ErrFile = 1;
    static constexpr int32_t ErrFont = 2;
    static constexpr int32_t ErrImage = 3;
    static constexpr int32_t ErrState = 4;
    static constexpr int32_t ErrWrite = 5;

    // Document information fields of SetDocInfo.
    static constexpr int32_t DocAuthor = 0;
    static constexpr int32_t DocCreator = 1;
    static constexpr int32_t DocTitle = 5;

    // A4 portrait in points (Qt's A4 page).
    static constexpr double PageWidth = 595.0;
    static constexpr double PageHeight = 842.0;

    DynapdfMBS();
    virtual ~DynapdfMBS();
    DynapdfMBS(const DynapdfMBS&) = delete;
    DynapdfMBS& operator=(const DynapdfMBS&) = delete;

    // Whether the library is usable. Always true for this kit; tests replace it.
    bool APIloaded() const;
    static inline std::function<bool()> apiLoadedHandler;

    // The installed fonts; tests replace the list. Without a handler, fontconfig's list, read
    // once per run and again when fontconfig's configuration changed; no font file is opened.
    static std::vector<HostFont> installedFonts();
    static inline std::function<std::vector<HostFont>()> hostFontsHandler;
    // The embedding permission of a font file's face from its fsType flags: false for
    // "restricted licence" and "bitmap embedding only"; false when FreeType cannot open it.
    static bool fontMayBeEmbedded(const QString& path, int32_t faceIndex);
    // The listed face's permission: as listed, or else from its fsType flags, read the first
    // time the face is asked about in a run and kept.
    static bool mayBeEmbedded(const HostFont& font);

    // Document set-up. The values Qt's PDF writer cannot express are recorded only.
    bool SetPDFVersion(int32_t version);
    // Starts a new document that CloseFile writes to path. False (and nothing started) when
    // the path is empty, names a folder or lies in a folder that does not exist.
    bool CreateNewPDF(const QString& path);
    bool SetPageCoords(int32_t coords);
    bool SetDocInfo(int32_t field, const QString& text);
    bool SetCompressionLevel(int32_t level);
    bool SetUseSystemFonts(bool use);
    // Reports every installed font through Event_EnumHostFontEx before it returns; the
    // number of fonts reported. Only the faces whose permission a handler reads are opened.
    int32_t EnumHostFontsEx();

    bool Append();
    bool EndPage();
    // Selects the installed font whose PostScript or family name is name (a face of the
    // given style preferred), loaded from its own file. An unknown or unloadable font raises
    // Event_Error and returns -1; the font in force stays.
    int32_t SetFontEx(const QString& name, int32_t style, double size, bool embed, int32_t codePage);
    bool ChangeFontSize(double size);
    // The width in points of text (its widest line) in the font and size in force, measured
    // exactly as the page lays it out; -1 (and the error event) without a font or a document.
    double GetTextWidth(const QString& text);
    // The ascent in points of the font and size in force, as the page lays text out; -1 (and
    // the error event) without a font or a document.
    double GetAscent();
    // The descent in points of the font and size in force, likewise.
    double GetDescent();
    // How much narrower text may measure at a larger size than at a smaller one. The kit
    // measures in the faces' design metrics (they are loaded without hinting): each glyph's
    // advance and kerning is proportional to the size the face is scaled to, which never
    // shrinks as the size grows, and rounded to 1/64 of a point. Only the rounding can make a
    // larger size measure narrower, by less than 2/64 of a point for each such term, of which
    // a character brings two at most.
    static double widthSlack(const QString& text);
    bool SetLineWidth(double width);
    static uint32_t RGB(int32_t red, int32_t green, int32_t blue);
    bool SetFillColor(uint32_t colour);
    bool SetStrokeColor(uint32_t colour);
    bool MoveTo(double x, double y);
    bool LineTo(double x, double y);
    bool StrokePath();
    bool Rectangle(double x, double y, double width, double height, int32_t fillMode);
    bool DrawCircle(double x, double y, double radius, int32_t fillMode);
    // Lays text into the box whose left edge is x and top edge y, width wide; height -1: no
    // limit. Alignment 0 left, 1 centre, 2 right. A line that GetTextWidth measures within the
    // width stands whole on one line; a wider one is wrapped at word boundaries (inside a word
    // that does not fit).
    bool WriteFTextEx(double x, double y, double width, double height, int32_t align, const QString& text);
    // Draws the file's picture number index (from 1) scaled into the box, without lossy
    // re-encoding. An unreadable file raises Event_Error. The picture's compressed stream is
    // made once per process (picturestreams.h); should Qt's writer not write its stand-in as
    // expected, Event_Error is raised and the document is not saved.
    bool InsertImageEx(double x, double y, double width, double height, const QString& file, int32_t index);
    // Finishes the document and writes it to its file in one atomic save. False when no
    // document was started or the file could not be written (the error event says why).
    bool CloseFile();
    // Why the last CloseFile could not write the file: the path, then the system's reason, as
    // the save gave them; empty when that save succeeded or was not reached.
    const QString& saveError() const { return saveError_; }

    // Events; the base class handlers do nothing and return 0.
    virtual int32_t Event_EnumHostFontEx(const QString& familyName, const QString& postScriptName, int32_t style,
                                         int32_t baseType, const EmbeddingPermission& embeddable,
                                         const QString& fontFilePath);
    virtual int32_t Event_Error(int32_t errorType, const QString& message, int32_t errorCode);

    // What the kit recorded, for the values Qt cannot write and for tests.
    struct Recorded {
        int32_t pdfVersion = 0;
        int32_t compressionLevel = 0;
        int32_t pageCoords = 1;
        bool useSystemFonts = false;
        QString author;
        QString creator;
        QString title;
        bool lastEmbed = false;
        int32_t lastCodePage = 0;
        int32_t pages = 0;
    };
    const Recorded& recorded() const { return rec_; }
    // The font in force (empty before the first successful SetFontEx).
    const QFont& currentFont() const { return font_; }
    // The file the document is written to.
    QString fileName() const { return path_; }

    // Writes bytes to path in one atomic save; replaceable so tests can make it fail. On
    // failure the error text names the path and the reason, as SafeFile's does.
    static inline std::function<bool(const QString&, const QByteArray&, QString*)> fileSaveHandler;
    // Test seam: when set, each page (numbered from 1) is drawn on the device it returns
    // instead of the document, so that a test can record what a page draws.
    static inline std::function<QPaintDevice*(int32_t page)> pageDeviceHandler;
    // Whether a picture's compressed stream is made once per process (picturestreams.h), and
    // whether a text of one line is drawn at the point Qt's layout of its box would put it;
    // tests turn them off to compare with the document Qt writes when it draws the picture
    // itself and lays every text out in its box.
    static inline bool keepPictureStreams = true;
    static inline bool drawLinesAtOrigin = true;

private:
    QPainter* painter();
    // The painter while a page is open; null between pages.
    QPainter* pagePainter();
    // What one font at one size measures on the page's device: its metrics, and the width of
    // each line measured in it so far (a report measures the same few texts over and over).
    struct Measures {
        // font: the font in force as the device resolves it.
        explicit Measures(const QFont& onDevice)
            : metrics(onDevice), font(onDevice), ascent(metrics.ascent()), descent(metrics.descent()),
              height(metrics.height())
        {
        }
        double width(const QString& line);
        // How far the glyph of c reaches past its advance, as Qt measures it (negative) or not.
        double rightBearing(QChar c);
        QFontMetricsF metrics;
        QFont font;
        double ascent, descent, height;
        QHash<QString, double> widths;
        // The line measured last, most often measured again at once.
        QString lastLine;
        double lastWidth = 0;
        std::array<std::optional<double>, 128> asciiBearings;
        // Whether the face itself holds c, without the faces Qt takes glyphs it lacks from.
        bool holds(QChar c);
        std::optional<QRawFont> face;
        std::array<int8_t, 128> ascii{};   // of the first 128 characters: 1 held, -1 not, 0 not yet known
    };
    struct FontHash {
        size_t operator()(const QFont& f) const noexcept { return qHash(f); }
    };
    // The measures of the font and size in force; null (and the error event) without a font or
    // a document.
    Measures* measures();
    // Forgets the picture streams to replace: the document ended or a new one began.
    void forgetPictures();
    // Forgets every measure: the document, its device or the faces it can load changed.
    void forgetMeasures();
    double toQtY(double y) const;
    QPointF toQt(double x, double y) const { return QPointF(x, toQtY(y)); }
    QRectF toQtBox(double x, double y, double width, double height) const;
    // The lines WriteFTextEx draws text in, in a box width wide, in the font in force: each line
    // of text that measures within the width as it is; a wider one broken where Qt's wrapping
    // breaks it at that width.
    QString linesInBox(const QString& text, double width);
    // Where Qt's drawing of line into box (aligned at the top, not wrapped) puts the line's
    // origin, for a line that Qt lays out as GetTextWidth measures it and draws unclipped; empty
    // for any other text, which is then drawn into its box.
    std::optional<QPointF> lineOrigin(const QString& line, const QRectF& box, Qt::Alignment horizontal);
    void applyPen();
    void raise(int32_t code, const QString& message);
    void listFonts();
    const HostFont* findFont(const QString& name, int32_t style);
    // The host face as a Qt font, loaded from its own file; empty when it cannot be.
    std::optional<QFont> loadFont(const HostFont& host);
    // No other listed file gives a face the family and fontconfig style name of host.
    bool onlyFaceWithItsNames(const HostFont& host) const;

    Recorded rec_;
    QString path_;
    QString saveError_;
    QByteArray bytes_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    // What the painter draws on: the writer, or the page device of pageDeviceHandler.
    QPaintDevice* device_ = nullptr;
    bool pageOpen_ = false;
    bool fontsListed_ = false;
    std::vector<HostFont> fonts_;
    // The font each name and style selected, and each listed face's loaded font: a report
    // selects its few fonts over and over.
    QHash<QPair<QString, int32_t>, const HostFont*> found_;
    QHash<const HostFont*, QFont> loaded_;
    QFont font_;
    bool hasFont_ = false;
    // The measures of each font and size measured on device_, kept until the document ends,
    // its device changes or a face is loaded; current_: those of font_, once looked up.
    std::unordered_map<QFont, Measures, FontHash> measured_;
    Measures* current_ = nullptr;
    // The font last given to the painter since it began on its device.
    std::optional<QFont> painterFont_;
    QColor fill_ = Qt::black;
    // The pen texts are drawn with, in fill_: given to the painter as the same pen, it is known
    // to be in force without being compared.
    QPen textPen_{QColor(Qt::black)};
    QColor stroke_ = Qt::black;
    double lineWidth_ = 1.0;
    QPainterPath path_qt_;
    // The pictures' stand-ins drawn in the document (by cache key), the streams CloseFile puts
    // in their place, and whether a stand-in was drawn that cannot be replaced.
    QSet<qint64> standInsDrawn_;
    std::vector<PdfPictureStreams::Replacement> replacements_;
    bool pictureLost_ = false;
};
