// A window's control found by its objectName: how tests and benchmarks reach the controls a
// window keeps to itself. Header-only, so that the benchmarks, which do not link the test
// framework, use it too.
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace TestSupport {

// The one child of window of type T named name. A missing, renamed, retyped or doubled
// control stops the program with a message, so that no check can pass by looking at nothing.
template <class T> T* control(const QObject* window, const char* name)
{
    const QList<T*> found = window->findChildren<T*>(QString::fromLatin1(name));
    if (found.size() != 1) {
        std::fprintf(stderr, "%s \"%s\" has %lld controls named \"%s\" of the expected type, not one\n",
                     window->metaObject()->className(), qPrintable(window->objectName()),
                     static_cast<long long>(found.size()), name);
        std::fflush(stderr);
        std::abort();
    }
    return found.front();
}

// The widget that Tab moves the focus to from from: the next one in the focus chain that
// takes focus by Tab (from itself when no other does).
inline QWidget* nextTabStop(QWidget* from)
{
    QWidget* n = from->nextInFocusChain();
    while (n != from && !(n->focusPolicy() & Qt::TabFocus))
        n = n->nextInFocusChain();
    return n;
}

// Types text into widget one character per key press, as a keyboard or an input method
// sends it: a character outside the basic plane (an emoji) is one press, not two.
inline void typeCharacters(QWidget* widget, const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace TestSupport
