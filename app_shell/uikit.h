// Small helpers shared by every window of the program: the system fonts, text colours,
// static texts, group boxes, buttons, fields, pop-ups, separators and canvases placed at
// fixed pixel positions, and edge anchors.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace UiKit {

// The system font and the small system font; sizes are in pixels (a text size of n in the
// window tables is n pixels). Size 0 is the font's standard size.
QFont systemFont(int size = 0);
QFont smallSystemFont(int size = 0);

inline const QColor black{0, 0, 0};
inline const QColor red{255, 0, 0};
inline const QColor green{0, 255, 0};
inline const QColor windowBackground{238, 238, 238};

// Text colour of a label (its window-text colour in every colour group).
void setTextColour(QWidget* w, const QColor& c);
QColor textColour(const QWidget* w);

// Sets a static text's text, turning CR and CRLF line ends into display lines.
void setText(QLabel* label, const QString& text);

// Sets a one-line static text's text whole where the label is wide enough for it, else cut at
// its end to what fits followed by "…", measured in the label's font as the label draws it: a
// right-aligned text too wide for its label would otherwise lose its beginning, and what is
// left of a number reads as another number.
void setTextWithin(QLabel* label, const QString& text);

// A label whose text is wider than the label grows to fit it, into the free room of its
// parent up to margin pixels from the parent's edge: a right-aligned label to the left, any
// other to the right. A label whose text fits, or that has no parent, stays as it is.
void widenToText(QLabel* label, int margin);

// Gives a window the plain light grey background the windows draw.
void paintBackground(QWidget* w, const QColor& c = windowBackground);

// A static text at (x, y) in the coordinates of its parent.
QLabel* staticText(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text,
                   Qt::Alignment align = Qt::AlignRight, const QFont& font = systemFont());

// The controls below are placed at (x, y) in the coordinates of their parent and named for
// lookup; each window sets what is its own (default button, focus, alignment) itself.

// A group box: a frame with an optional caption.
QGroupBox* groupBox(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& caption = QString());

// A push button in the given font.
QPushButton* pushButton(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& caption,
                        const QFont& font = systemFont());

// A one-line text field in the system font.
QLineEdit* lineEdit(QWidget* parent, const char* name, int x, int y, int w, int h);

// The characters of a text as the user typed them: a character outside the basic plane (an
// emoji) counts once, not as its two UTF-16 units.
qsizetype characterCount(QStringView text);

// Lets a text field hold at most max characters, counted as characterCount does. Typing or
// pasting beyond the limit keeps what fits, as the field's own length limit does with
// UTF-16 units; a character is never split.
void limitCharacters(QLineEdit* field, int max);

// A check box without a caption, unchecked, in the parent's font.
QCheckBox* checkBox(QWidget* parent, const char* name, int x, int y, int w, int h);

// A pop-up menu in the system font.
QComboBox* popup(QWidget* parent, const char* name, int x, int y, int w, int h);

// A plain horizontal line one pixel high, drawn in the parent's window-text colour unless
// the caller colours it. A null name leaves the line unnamed.
QFrame* separator(QWidget* parent, const char* name, int x, int y, int w);

// A canvas: a plain widget whose painting and mouse moves go to handlers.
class Canvas : public QWidget {
public:
    explicit Canvas(QWidget* parent = nullptr);
    std::function<void(QPainter&)> paintHandler;
    std::function<void(int x, int y)> mouseMoveHandler;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// A canvas at (x, y) in the coordinates of its parent, named for lookup.
Canvas* canvas(QWidget* parent, const char* name, int x, int y, int w, int h);

// The outer corner of a window's frame, the corner move() places a window by: the place a
// window's position is stored as.
QPoint frameCorner(const QWidget* window);
// The window's outer frame, title bar included, as the window system knows it; the same as
// its geometry() while the window has no frame (not shown yet, or no window manager).
QRect frameRect(const QWidget* window);

// Edges a control keeps at a fixed distance when its container changes size.
enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// Moves and stretches anchored widgets when their containers change size. Containers are
// sized only through resizeContainer, so no resize event has to be relied on.
class Anchors {
public:
    void add(QWidget* w, int anchors);
    // Gives container the new size and applies the change to every widget anchored in it,
    // containers inside it included.
    void resizeContainer(QWidget* container, const QSize& size);

private:
    struct Item {
        QPointer<QWidget> widget;
        int anchors;
    };
    std::vector<Item> items_;
};

} // namespace UiKit
