// The program's widget style: the platform's own style, except that the tool-bar extension
// icons are read from disk the first time they are drawn instead of when a menu bar is made.
// Reading them loads every image-format plugin of the system, which the main window does
// not need before it is on screen (its extension button only shows when the menus overflow).
// Likewise a group box's frame, which the Fusion style draws from an image it reads with the
// image reader's format detection: that loads every image-format plugin of the system (nine
// libraries here, with libtiff, libwebp and libmng) during the main window's first frame. The
// style reads the same image with the built-in PNG reader alone and draws it as Fusion does,
// on the Qt version whose Fusion drawing it copies; on any other the base style draws.
#pragma once

#include <QPixmap>
#include <QProxyStyle>
#include <QString>

class DeferredIconStyle : public QProxyStyle {
public:
    // Over the base style given (the platform's own when null), on the Qt version given as
    // qVersion() reports it.
    explicit DeferredIconStyle(QStyle* base = nullptr, const QString& qtVersion = QString::fromLatin1(qVersion()));
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    const bool copiedFusionGroupBox_;   // the Qt version's Fusion draws group boxes as copied here
    mutable QPixmap groupBoxFrame_;   // Fusion's group box frame, read at the first group box
    mutable bool groupBoxFrameRead_ = false;
};
