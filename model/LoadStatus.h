#pragma once

#include <QString>

// Outcome of reading an input file. The loaders never throw: they return a
// status whose message names the file, the position and what was expected, so
// that the application and the command-line runner can show it as it is.
struct LoadStatus {
    bool ok = true;
    QString message;

    static LoadStatus success() { return {}; }
    static LoadStatus failure(const QString& text) { return {false, text}; }
    explicit operator bool() const { return ok; }
};
