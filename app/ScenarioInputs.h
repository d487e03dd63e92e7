#pragma once

#include "model/Settings.h"

#include <QHash>
#include <QString>

class QWidget;

// The window's inputs of the settings, as the parameter table names them:
// their ranges, showing a set of settings in them and reading them back.
class ScenarioInputs {
public:
    // Gives every input under `root` that the table names the table's range.
    static void applyTableRanges(QWidget* root);

    // Shows `s` in the inputs under `root`. A value outside an input's range
    // widens the range to hold it (a "custom" entry in a list); a value the
    // input cannot show exactly (67.5 % in a whole-percent box) is kept, and
    // read() gives it back for as long as the input shows what it was given.
    void show(QWidget* root, const Settings& s);
    // Reads the inputs under `root` into `s`; settings without an input there
    // keep their values.
    void read(const QWidget* root, Settings& s) const;
    // Forgets the exact values kept by show().
    void clear() { m_exact.clear(); }

private:
    struct Exact {
        double shown = 0; // what the input was given, in its unit
        double value = 0; // the setting
    };
    QHash<QString, Exact> m_exact; // by object name
};
