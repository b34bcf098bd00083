// One window of a kind at a time: created on first use, forgotten as soon as it is destroyed,
// so the next use creates a fresh one.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

template <class W>
class SingleInstance {
public:
    // The window when one exists, else nullptr. Never creates one.
    static W* existing() { return pointer().data(); }

    // The window. When none exists, make() creates it; it is remembered before open(w) runs, so
    // the opening already finds it, and shown afterwards when show is set and it still exists.
    // Returns nullptr when the opening closed and destroyed the window again.
    static W* obtain(const std::function<W*()>& make, const std::function<void(W*)>& open = nullptr,
                     bool show = false)
    {
        QPointer<W>& p = pointer();
        if (p)
            return p.data();
        W* w = make();
        p = w;
        if (open)
            open(w);
        if (show && p)
            p->show();
        return p.data();
    }

    // Forgets w when it is the window in use, so that a window that is closing (and deleted
    // later) is no longer handed out.
    static void release(const W* w)
    {
        if (pointer().data() == w)
            pointer() = nullptr;
    }

private:
    static QPointer<W>& pointer()
    {
        static QPointer<W> p;
        return p;
    }
};

// Shows a window, brings it to the front and gives it the focus. A window already open only
// comes to the front; nullptr (a window whose opening closed it again) is left alone.
inline void bringUp(QWidget* w)
{
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}
