// The program's widget style: the platform's own style, except that the tool-bar extension
// icons are read from disk the first time they are drawn instead of when a menu bar is made.
// Reading them loads every image-format plugin of the system, which the main window does
// not need before it is on screen (its extension button only shows when the menus overflow).
#pragma once

#include <QProxyStyle>

class DeferredIconStyle : public QProxyStyle {
public:
    DeferredIconStyle();
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
