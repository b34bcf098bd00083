#include "app_shell/uikit.h"

#include "platform/platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QValidator>
#include <QWindow>

#include <algorithm>

namespace UiKit {

namespace {

constexpr int systemFontPixels = 13;
constexpr int smallSystemFontPixels = 11;

// Whether a character of two UTF-16 units starts at i.
bool pairAt(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
}

// Keeps a field's text within a number of characters. A change that makes the text too long
// ends at the cursor (what was typed or pasted), so the characters cut are the last ones of
// that change, just before the cursor; the field then takes the shortened text.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int max, QObject* parent) : QValidator(parent), max_(max) {}

    State validate(QString& input, int& pos) const override
    {
        qsizetype excess = characterCount(input) - max_;
        if (excess <= 0)
            return Acceptable;
        qsizetype end = std::clamp<qsizetype>(pos, 0, input.size());
        if (end > 0 && pairAt(input, end - 1))
            ++end;   // the cursor never sits inside a character
        qsizetype start = end;
        while (excess > 0 && start > 0) {
            --start;
            if (start > 0 && pairAt(input, start - 1))
                --start;
            --excess;
        }
        input.remove(start, end - start);
        pos = static_cast<int>(start);
        // A cursor too near the start to take the whole excess: the rest comes off the end.
        while (excess > 0) {
            input.chop(input.size() >= 2 && pairAt(input, input.size() - 2) ? 2 : 1);
            --excess;
        }
        pos = std::min(pos, static_cast<int>(input.size()));
        return Acceptable;
    }

private:
    int max_;
};

QFont sizedFont(int size, int standard)
{
    QFont f = QApplication::font();
    f.setPixelSize(size > 0 ? size : standard);
    // Set explicitly so that a control never inherits the bold caption of its group box.
    f.setBold(false);
    return f;
}

} // namespace

QFont systemFont(int size)
{
    return sizedFont(size, systemFontPixels);
}

QFont smallSystemFont(int size)
{
    return sizedFont(size, smallSystemFontPixels);
}

void setTextColour(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, c);
    p.setColor(QPalette::Inactive, QPalette::WindowText, c);
    p.setColor(QPalette::Active, QPalette::ButtonText, c);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, c);
    w->setPalette(p);
}

QColor textColour(const QWidget* w)
{
    return w->palette().color(QPalette::Active, QPalette::WindowText);
}

void setText(QLabel* label, const QString& text)
{
    label->setText(Platform::DisplayText(text));
}

void setTextWithin(QLabel* label, const QString& text)
{
    const QFontMetricsF metrics(label->font(), label);
    const int margins = 2 * label->margin() + std::max(0, label->indent());
    label->setText(metrics.elidedText(Platform::DisplayText(text), Qt::ElideRight, label->contentsRect().width() - margins));
}

void widenToText(QLabel* label, int margin)
{
    const int need = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    if (need <= label->width() || !label->parentWidget())
        return;
    QRect r = label->geometry();
    if (label->alignment() & Qt::AlignRight)
        r.setLeft(std::max(margin, r.right() + 1 - need));
    else
        r.setWidth(std::min(need, label->parentWidget()->width() - margin - r.left()));
    label->setGeometry(r);
}

void paintBackground(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel* staticText(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text,
                   Qt::Alignment align, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, h);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    if (!(align & Qt::AlignVertical_Mask))
        align |= Qt::AlignVCenter;
    label->setAlignment(align);
    setTextColour(label, black);
    setText(label, text);
    return label;
}

QGroupBox* groupBox(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& caption)
{
    auto* b = new QGroupBox(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    return b;
}

QPushButton* pushButton(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& caption,
                        const QFont& font)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    b->setFont(font);
    return b;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(x, y, w, h);
    f->setFont(systemFont());
    return f;
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (pairAt(text, i))
            ++i;
    }
    return count;
}

void limitCharacters(QLineEdit* field, int max)
{
    field->setValidator(new CharacterLimit(max, field));
}

QCheckBox* checkBox(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x, y, w, h);
    return c;
}

QComboBox* popup(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x, y, w, h);
    c->setFont(systemFont());
    return c;
}

QFrame* separator(QWidget* parent, const char* name, int x, int y, int w)
{
    auto* line = new QFrame(parent);
    if (name)
        line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setGeometry(x, y, w, 1);
    return line;
}

Canvas::Canvas(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Canvas::paintEvent(QPaintEvent*)
{
    if (!paintHandler)
        return;
    QPainter g(this);
    paintHandler(g);
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    if (mouseMoveHandler) {
        const QPoint p = event->position().toPoint();
        mouseMoveHandler(p.x(), p.y());
    }
    QWidget::mouseMoveEvent(event);
}

Canvas* canvas(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* c = new Canvas(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x, y, w, h);
    return c;
}

void Anchors::add(QWidget* w, int anchors)
{
    items_.push_back(Item{w, anchors});
}

void Anchors::resizeContainer(QWidget* container, const QSize& size)
{
    const QSize old = container->size();
    container->resize(size);
    const int dw = size.width() - old.width();
    const int dh = size.height() - old.height();
    if (dw == 0 && dh == 0)
        return;
    for (const Item& item : items_) {
        QWidget* w = item.widget;
        if (!w || w->parentWidget() != container)
            continue;
        QRect r = w->geometry();
        const int a = item.anchors;
        if ((a & AnchorLeft) && (a & AnchorRight))
            r.setWidth(r.width() + dw);
        else if (a & AnchorRight)
            r.moveLeft(r.left() + dw);
        if ((a & AnchorTop) && (a & AnchorBottom))
            r.setHeight(r.height() + dh);
        else if (a & AnchorBottom)
            r.moveTop(r.top() + dh);
        // A container inside container passes its own change on to its controls.
        if (r.size() != w->size())
            resizeContainer(w, r.size());
        w->move(r.topLeft());
    }
}

QPoint frameCorner(const QWidget* window)
{
    // x() and y() take off the frame's size as it was at the window's last move or resize. A
    // window manager that frames the window after it is on the screen (one that starts after
    // the program) keeps the window's content where it was: the window sees no move, and x()
    // and y() stay its inner corner. The platform window asks the window system for the
    // frame's size again after each change the window manager reports.
    if (const QWindow* handle = window->windowHandle(); handle && handle->handle())
        return handle->framePosition();
    return window->pos();
}

QRect frameRect(const QWidget* window)
{
    // As frameCorner: the platform window knows a frame the window manager added late.
    if (const QWindow* handle = window->windowHandle(); handle && handle->handle())
        return handle->frameGeometry();
    return window->frameGeometry();
}

} // namespace UiKit
