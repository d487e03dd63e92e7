#pragma once

#include "LoadStatus.h"

#include <QByteArray>
#include <QString>

// Reads whitespace-separated numbers from a text file, one value at a time, the
// way the model's files are laid out (a fixed number of values, extra text after
// them ignored). Unlike a bare scanf it checks every value: the first value that
// is missing or not a number of the expected kind becomes the reader's error,
// and every later read fails quietly, so callers can read a whole record and
// test once.
class NumberReader {
public:
    // fileName is what messages call the file; path is where it is read from.
    NumberReader(const QString& path, const QString& fileName);

    bool isOpen() const { return m_open; }
    bool ok() const { return m_error.isEmpty(); }
    LoadStatus status() const;

    // Sets the position used in messages: rows are counted from 0 as in the
    // tables, values within a row from 1. Without a row, values are counted
    // through the whole file from 1.
    void beginRow(int row) { m_row = row; m_column = 0; }

    bool readInt(int& out, const char* field);
    bool readFloat(float& out, const char* field);

    // Records a problem found by the caller at the value just read.
    void fail(const QString& what);
    QString position() const;
    const QString& fileName() const { return m_fileName; }

private:
    bool nextToken(QByteArray& token, const char* field, const char* kind);

    QString m_fileName;
    QByteArray m_data;
    int m_pos = 0;
    bool m_open = false;
    int m_row = -1;
    int m_column = 0;
    int m_valueCount = 0;
    QString m_field;
    QString m_error;
};
