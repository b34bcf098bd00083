// The suggestions window: a floating window with the list of suggestions after a failed
// verification. One instance at a time, created on first use (and visible when created).
#pragma once

#include <QWidget>

class QLabel;

class suggestions : public QWidget {
public:
    QLabel* suggestiontext = nullptr;

    void Event_Open();
    void Event_Close();
    void Event_MouseExit();

    // Notes where the window stands, as its closing does, for a save made while it exists.
    void notePosition();

    // The getter's work.
    static suggestions* instance();
    static suggestions* existingInstance();

protected:
    void closeEvent(QCloseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    suggestions();
};

// The single suggestions window, created and opened when none exists.
suggestions* suggestions();
// The suggestions window when it exists, without creating it.
class suggestions* suggestionsIfExists();
