#pragma once

// The libFuzzer side of a target: a working folder made once per process and
// the abort that turns a broken promise into a finding.

#include "FuzzChecks.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzentry {

// A temporary folder holding a copy of the tiny data set, its tables loaded.
inline const QString& folder()
{
    static QTemporaryDir dir;
    static const bool ready = [] {
        if (!dir.isValid() ||
            !fuzzcheck::prepareFolder(QStringLiteral(FLU_FUZZ_DATA_DIR), dir.path())) {
            std::fprintf(stderr, "cannot prepare a working folder from %s\n", FLU_FUZZ_DATA_DIR);
            std::abort();
        }
        return true;
    }();
    (void)ready;
    static const QString path = dir.path();
    return path;
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

inline void require(const QString& problem)
{
    if (problem.isEmpty())
        return;
    std::fprintf(stderr, "broken promise: %s\n", qPrintable(problem));
    std::abort();
}

} // namespace fuzzentry
