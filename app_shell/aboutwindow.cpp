/*
 * Builds and runs the about dialog, a fixed-size window of labels, an OK button and a picture
 * canvas placed at absolute pixel positions. The constructor lays out the widgets, then calls
 * aboutcanvas_Open to put in the picture and Event_Open to fill the serial number and version
 * texts. The canvas passes each mouse press to aboutcanvas_MouseDown, which, only with Alt held,
 * shows a box listing the instrument's settings in optionKeys order. The free function
 * aboutwindow() hands out the window through SingleInstance, and closing the dialog deletes it.
 */
#include "app_shell/aboutwindow.h"

#include "app_shell/app.h"
#include "app_shell/singleinstance.h"
#include "app_shell/uikit.h"
#include "colour_engine/i1cmodul.h"
#include "localisation/languages.h"
#include "platform/platform.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

// The canvas that shows the about picture and reports mouse presses to its window.
class AboutCanvas : public QWidget {
public:
    // The owner is also the parent, so the canvas is destroyed with its window and owner_ never
    // outlives it.
    AboutCanvas(class aboutwindow* owner, QWidget* parent) : QWidget(parent), owner_(owner)
    {
        // The canvas never takes keyboard focus, so Return keeps reaching the default OK button.
        setFocusPolicy(Qt::NoFocus);
    }
    // Filled by aboutcanvas_Open; while it is null only the window colour is painted.
    QImage backdrop;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The window colour is painted first so any area the image does not cover matches the
        // dialog.
        p.fillRect(rect(), palette().color(QPalette::Window));
        if (!backdrop.isNull())
            p.drawImage(0, 0, backdrop);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        // The return value of the handler is not used here.
        owner_->aboutcanvas_MouseDown(pos.x(), pos.y(), event->modifiers());
    }

private:
    class aboutwindow* owner_;
};

// A pixelSize of 0 keeps the inherited font; AlignTop is always added so wrapped text starts at
// the top of its box.
QLabel* staticText(QWidget* parent, const char* name, QRect geometry, const QString& text,
                   Qt::Alignment align, int pixelSize = 0)
{
    auto* l = new QLabel(Platform::DisplayText(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setAlignment(align | Qt::AlignTop);
    if (pixelSize > 0) {
        QFont f = l->font();
        f.setPixelSize(pixelSize);
        l->setFont(f);
    }
    return l;
}

} // namespace

const QStringList& aboutwindow::optionKeys()
{
    // Built once on first call; this order is the order of the lines in the Alt-click box.
    static const QStringList keys = {
        QStringLiteral("MeasurementMode"),       QStringLiteral("Recognition"),
        QStringLiteral("ColorSpaceDescription.Type"), QStringLiteral("Colorimetric.Observer"),
        QStringLiteral("Colorimetric.WhiteBase"), QStringLiteral("LastError"),
        QStringLiteral("SerialNumber"),
    };
    return keys;
}

aboutwindow::aboutwindow()
{
    setObjectName(QStringLiteral("aboutwindow"));
    // Closing deletes the dialog, so its labels and canvas go with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Languages::lang_win_about_title_quorvanel());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    // While shown, input to every other window of the application is blocked.
    setWindowModality(Qt::ApplicationModal);
    // The geometries below are absolute pixels inside this fixed 497 by 258 area.
    setFixedSize(497, 258);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(238, 238, 238));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    StaticText2 = staticText(this, "StaticText2", {20, 218, 151, 20},
                             Languages::lang_win_about_label_eyeoneserialnumber(), Qt::AlignRight);
    // A longer translation of the label (Norwegian) takes the room to its left rather than
    // being cut: the label stays right-aligned against the serial number.
    UiKit::widenToText(StaticText2, 4);
    StaticText3 = staticText(this, "StaticText3", {20, 21, 231, 46}, Languages::lang_label_quorvanel(), Qt::AlignRight, 30);
    PushButton1 = new QPushButton(Languages::lang_button_ok(), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(397, 218, 80, 20);
    // Return presses OK, which closes the dialog.
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    // Stays empty when no instrument is connected, since Event_Open only writes it then.
    serialno = staticText(this, "serialno", {199, 218, 186, 20}, QString(), Qt::AlignLeft);
    StaticText4 = staticText(this, "StaticText4", {17, 73, 234, 34}, Languages::lang_win_about_label_programmedby(),
                             Qt::AlignRight, 9);
    StaticText4->setWordWrap(true);
    version = staticText(this, "version", {99, 112, 152, 21}, QString(), Qt::AlignRight, 9);
    version->setWordWrap(true);
    // The credit text runs to several lines; its box grows to show it whole and the version
    // line moves down below it when needed (there is room above the serial number).
    const int creditHeight = std::max(StaticText4->height(), StaticText4->heightForWidth(StaticText4->width()));
    StaticText4->resize(StaticText4->width(), creditHeight);
    version->move(version->x(), std::max(version->y(), StaticText4->y() + creditHeight + 4));
    aboutcanvas = new AboutCanvas(this, this);
    aboutcanvas->setObjectName(QStringLiteral("aboutcanvas"));
    aboutcanvas->setGeometry(282, 17, 195, 157);

    // Both steps run in the constructor, so the dialog is complete before it is first shown.
    aboutcanvas_Open();
    Event_Open();
}

void aboutwindow::Event_Open()
{
    if (I1CModul::I1IsConnected())
        serialno->setText(I1CModul::i1GetSerialNumber());
    // The third value is NonReleaseVersion() + 100, which is 100 while NonReleaseVersion returns
    // 0.
    version->setText(Languages::getlang(Languages::lang_label_version(), App::LongVersion(),
                                        QString::number(App::NonReleaseVersion() + 100)));
}

void aboutwindow::aboutcanvas_Open()
{
    // Pictures are loaded on first need; this loads them only when none is loaded yet.
    App::ensureImagesLoaded();
    if (!Images::about.isNull())
        static_cast<AboutCanvas*>(aboutcanvas)->backdrop = Images::about;
}

bool aboutwindow::aboutcanvas_MouseDown(int, int, Qt::KeyboardModifiers keyboard)
{
    // A plain click does nothing; both paths return false.
    if (!(keyboard & Qt::AltModifier))
        return false;
    // Each line of the box ends in a carriage return, the line break the shell's message boxes
    // use.
    const QString lineEnd = QStringLiteral("\r");
    QString text = Languages::getlang(Languages::lang_msgbox_abouteyeone()) + lineEnd;
    // One line per option key, holding the value the instrument reports for it, below the heading
    // line.
    for (const QString& key : optionKeys())
        text += I1CModul::I1GetOption(key) + lineEnd;
    Platform::MsgBox(text);
    return false;
}

void aboutwindow::PushButton1_Action()
{
    close();
}

class aboutwindow* aboutwindow()
{
    // The elaborated "class aboutwindow" is needed because this function's name hides the class;
    // the lambda builds a new window when obtain asks for one.
    return SingleInstance<class aboutwindow>::obtain([] { return new class aboutwindow(); });
}
