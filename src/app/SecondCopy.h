#pragma once

#include <QString>

class InstanceLock;

// A second copy of the program started on the settings another running copy uses would
// save over the first one's changes when it quits. It asks the user instead: start
// read-only (no settings file is written) or quit.
namespace SecondCopy {

enum class Start {
    Normally, // this copy has the settings (or nobody can tell: said on standard error)
    ReadOnly, // another copy has them; the user chose to look without saving
    Quit,     // another copy has them; the user chose not to start
};

// The question, naming the settings file.
QString question(const QString &settingsPath);

// Asks only when lock is held by another copy.
Start decide(const InstanceLock &lock, const QString &settingsPath);

} // namespace SecondCopy
