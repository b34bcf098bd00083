// The rules for a new proofer name, shared by every window that adds a proofer.
#pragma once

#include <QString>

namespace ProoferNames {

enum class Verdict {
    Accepted,
    TooShort,   // fewer than 2 characters
    TooLong,    // more UTF-8 bytes than a stored string holds
    Taken,      // equal to a name in use, letter case ignored
    ListFull,   // the list already holds as many proofers as the preferences can keep
};

// Checks name, taken as typed (not trimmed), against the proofers in use. Characters are
// counted as typed (an emoji is one). The preferences file stores a name as UTF-8 with a
// one-byte length, so a longer name would be cut at the next save and could then equal
// another proofer. The list is full at Preferences::maxStoredPrinters names: the file keeps
// the count in one signed byte, so a further name would be lost at the next save.
Verdict check(const QString& name);

// The message that tells the user why a name was refused; empty for Accepted.
QString refusal(Verdict verdict);

// Appends an accepted name after the last proofer in use and makes it the current proofer.
// Does nothing when the list is full.
void add(const QString& name);

} // namespace ProoferNames
