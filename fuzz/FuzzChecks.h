#pragma once

// The bodies of the fuzz targets. Each takes one input, feeds it to a reader of
// the model's files and checks what the reader promises about the result. An
// empty string means the input was handled as promised; anything else says
// which promise broke. The libFuzzer entry points abort on such a message, and
// the robustness tests replay the inputs the fuzzers found, through the same
// functions, in the ordinary and the sanitizer builds.

#include <QByteArray>
#include <QString>

namespace fuzzcheck {

// Saved-series reader on a buffer: Ok leaves exactly the announced values,
// which write back as the same bytes; Damaged and NoData keep their promises.
QString seriesInput(const QByteArray& data);

// constants.txt read from `dir`: a file that loads keeps the ranges the model
// relies on (days, cityCount, runCount; no travel with one city).
QString constantsInput(const QByteArray& data, const QString& dir);

// One start-up table replaced: the first byte chooses which of the twelve files
// (modulo twelve), the rest is its content; the other eleven files in `dir`
// must be valid. The file is put back afterwards. Tables that load keep their
// cumulative columns non-decreasing and their age bounds increasing.
QString tableInput(const QByteArray& data, const QString& dir);

// A workplace file: a file that fails leaves the records all zero; one that
// loads is also built into a small one-city run, run for two days, whenever its
// workplaces number at most `maxWorkplaces` (larger cities only cost memory).
// `dir` must hold valid start-up tables and becomes the working directory
// while the run is built.
QString workplaceInput(const QByteArray& data, const QString& dir, int maxWorkplaces = 2000);

// Copies the input files (*.txt) of the data folder `from` into `dir` and
// loads its start-up tables into the process-wide set, as the targets that
// build runs need. False when the copy or the load failed.
bool prepareFolder(const QString& from, const QString& dir);

// The names of the twelve start-up files, in the order of their selector byte.
const char* tableFileName(int selector);
constexpr int TableFileCount = 12;

} // namespace fuzzcheck
