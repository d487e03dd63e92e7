#pragma once

#include "LoadStatus.h"

#include <QByteArray>
#include <QString>

#include <cfloat>
#include <climits>

// The range a value of an input file must lie in. The bounds are inclusive
// unless `minExcluded` is set; a bound at the end of the type's range means
// "no bound" and is left out of messages.
struct IntRange {
    int min = INT_MIN;
    int max = INT_MAX;
};

struct RealRange {
    double min = -FLT_MAX;
    double max = FLT_MAX;
    bool minExcluded = false;
};

// Reads whitespace-separated numbers from a text file, one value at a time, the
// way the model's files are laid out (a fixed number of values, extra text after
// them ignored). Unlike a bare scanf it checks every value: the first value that
// is missing, not a number of the expected kind or outside its range becomes
// the reader's error, and every later read fails quietly, so callers can read a
// whole record and test once.
//
// Only regular files are read, and only up to MaxInputFileBytes: a device, a
// pipe or a folder named like an input is refused before it is opened, so that
// start-up can neither block on a pipe nor read without end from a device.
class NumberReader {
public:
    // Far above any valid input (a few kilobytes of numbers), with room for notes.
    static constexpr qint64 MaxInputFileBytes = 1 << 20;

    // fileName is what messages call the file; path is where it is read from.
    NumberReader(const QString& path, const QString& fileName);

    bool isOpen() const { return m_open; }
    bool ok() const { return m_error.isEmpty(); }
    LoadStatus status() const;

    // Sets the position used in messages: rows are counted from 0 as in the
    // tables, values within a row from 1. Without a row, values are counted
    // through the whole file from 1.
    void beginRow(int row);

    bool readInt(int& out, const char* field);
    bool readInt(int& out, const char* field, IntRange range);
    bool readFloat(float& out, const char* field);
    bool readFloat(float& out, const char* field, RealRange range);

    // Records a problem found by the caller at the value just read.
    void fail(const QString& what);
    QString position() const;
    const QString& fileName() const { return m_fileName; }

    // What a range reads as in messages ("1 to 4", "0 or 1", "at least 1").
    static QString describe(IntRange range);
    static QString describe(RealRange range);
    // A token as it stands in the file, with invisible and non-text bytes
    // written out, so that a message never shows a value that looks valid.
    static QString shown(const QByteArray& token);

private:
    bool nextToken(QByteArray& token, const char* field, const char* kind);
    // The next value as a number of the kind `parse` reads, without its range
    // check: false, with the failure recorded, when there is none, it is not
    // such a number or it is beyond what the type holds.
    template <class T, class Parse>
    bool readNumber(T& value, QByteArray& token, const char* field, const char* kind,
                    const QString& expected, Parse parse);
    void noteExtraValues();
    bool lineHasTextBetween(int from, int to) const;

    QString m_fileName;
    QByteArray m_data;
    int m_pos = 0;
    bool m_open = false;
    int m_row = -1;
    int m_column = 0;
    int m_valueCount = 0;
    QString m_field;
    QString m_error;

    // Where the current row's first value starts and its last one ends, for
    // telling a row with an extra value from the rows read out of step after it.
    int m_rowStart = -1;
    int m_rowEnd = -1;
    QString m_extraValue; // the first such problem, reported in place of a later error
};
