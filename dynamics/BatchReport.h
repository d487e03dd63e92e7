#pragma once

#include "Batch.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class QIODevice;
struct Settings;

// What users take away from a batch besides the plot: figures that sum it up,
// a table a spreadsheet reads, and the comparison of two batches run by run.
// Everything here works from the runs' daily series a batch keeps.

// One setting that made a batch, as a name and its value in plain text with
// a decimal point. The list is the header of an exported table and the
// settings of a saved series' sidecar.
struct BatchSetting {
    QString name;
    QString value;
};
using BatchSettings = QVector<BatchSetting>;

// The run settings that decide a batch's result, in a fixed order.
BatchSettings settingsOf(const Settings& k);
// The value of `name`, or an empty string.
QString settingValue(const BatchSettings& settings, const QString& name);

// The scenario of these settings on one line, as a CSV table records it
// (a "# scenario" line): the scenario file's object, compact.
QString scenarioLine(const Settings& k);

// A SHA-256 checksum (hex) over the input files a batch reads from `directory`:
// "constants.txt", the start-up tables and the workplace files, each name
// followed by its bytes, in a fixed order. A missing file counts as empty.
QString inputChecksum(const Settings& k, const QString& directory = QString());

// One run's daily numbers of newly infected people, entry d - 1 for day d.
struct RunCurve {
    int runNumber = 0;
    int population = 0;
    std::vector<int> virus1;
    std::vector<int> virus2;
    std::vector<int> total;
    // What was in force on each day (DayPolicy bits, by day - 1), and who
    // the people were (RunRecord::populationDigest; 0 when not known, as for
    // a run read back from a table).
    std::vector<std::uint8_t> interventionDays;
    std::uint64_t populationDigest = 0;
};

// How many of the runs had each intervention in force on each day of the
// batch: for every DayPolicy bit that some run had on some day, its counts
// by day - 1.
struct InterventionDay {
    std::uint8_t bit = 0;
    std::vector<int> runs;
};

// The completed runs of a batch over its days, with the averages the batch
// plotted and wrote: each day's sum over the runs divided by their number in
// integer arithmetic.
struct BatchCurves {
    int days = 0;
    std::vector<RunCurve> runs;
    std::vector<int> meanVirus1;
    std::vector<int> meanVirus2;
    std::vector<int> meanTotal;
};

BatchCurves curvesOf(const BatchRecord& batch, int days);
std::vector<InterventionDay> interventionDaysOf(const BatchCurves& curves);

// A figure over the runs: their mean, the lowest and the highest run.
struct Spread {
    double mean = 0;
    double lowest = 0;
    double highest = 0;
};
Spread spreadOf(const std::vector<double>& values);

// Per virus and for either virus: the share of the population infected over
// the batch's days; the day of the most new infections (the first such day)
// and that number.
struct CurveFigures {
    Spread shareInfected;
    Spread peakDay;
    Spread peakHeight;
};

struct BatchFigures {
    int runs = 0;
    Spread population;
    CurveFigures virus1;
    CurveFigures virus2;
    CurveFigures total;
};

BatchFigures figuresOf(const BatchCurves& curves);

// The figures as a small table of plain text, one row per curve.
QStringList figuresTable(const BatchFigures& figures);

// The exported table (RFC 4180, CRLF line ends, UTF-8): lines beginning with
// '#' give the program, the settings and the input checksum; then the header
// row "day,average_total,average_virus_1,average_virus_2,run_<n>..." and one
// row per day 1..days, the run columns holding each completed run's daily new
// infections with either virus. Returns false when the device took less than
// everything.
bool writeCsv(QIODevice& out, const BatchCurves& curves, const BatchSettings& settings);

// A table written by writeCsv, read back: its settings, its days and columns.
struct CsvTable {
    BatchSettings settings;
    QStringList columns;
    std::vector<std::vector<long long>> rows; // one per day, one entry per column
    QString error;                            // empty when the table was read whole
};
CsvTable readCsv(QIODevice& in);
// What makes a table read by readCsv unfit to compare with, or an empty
// text: the table comes from outside, and each of its rows and columns is
// checked as the runner writes them (the four leading columns, one run_<r>
// column per run of the batch, days 1 to D in order as its "# days" line
// says, counts of people that are not negative and fit), and a batch of
// other cities or population is not the same population. The message names
// the line and the column.
QString tableProblem(const CsvTable& table);

// Two batches made with the same base seed and run count: run r of both drew
// from the same random table, so their difference run by run shows what the
// change of settings did, free of the spread between runs.
struct PairedComparison {
    std::vector<int> runNumbers;
    // Per paired run, the earlier batch's people infected with either virus
    // over the days minus this batch's: infections averted.
    std::vector<double> averted;
    Spread spread;
    QString error; // why the two batches cannot be paired; empty when they can
};

// Why batches with these settings cannot be paired, or an empty string.
QString pairingProblem(const BatchSettings& a, const BatchSettings& b);

// Pairs `current` with `earlier` by run number. Both need the same "seed",
// "runs" and "days" settings; only runs completed in both are paired.
PairedComparison comparePaired(const BatchSettings& earlierSettings, const BatchCurves& earlier,
                               const BatchSettings& currentSettings, const BatchCurves& current);

// "averted: mean X, lowest Y, highest Z of N paired runs"
QString comparisonLine(const PairedComparison& comparison);

// Whether the paired runs of two batches had the same people: an empty
// string when every pair's population digests agree (or either is unknown),
// else a plain sentence of the first pair that differs and why.
QString populationDifference(const BatchCurves& earlier, const BatchCurves& current);
// The same told from what made two batches (their tables' settings, the
// scenario line included), for tables that keep no digest: their runs drew
// different numbers of uptake draws from the run's table.
QString drawsDifference(const BatchSettings& earlier, const BatchSettings& current);

// The run curves held by an exported table: the run columns become the total
// curves (the virus columns of single runs are not exported).
BatchCurves curvesOfTable(const CsvTable& table);

// Where the runs lie, day by day: for each day the band's lower and upper
// edge. With fewer than ten values the band runs from the lowest to the
// highest; from ten on it runs from the 10th to the 90th percentile, so that
// one unusual run no longer sets its width.
struct DailyBand {
    std::vector<double> lower;
    std::vector<double> upper;
    bool percentiles = false;
};

// The p-th quantile (0 <= p <= 1) of `values`, interpolating linearly between
// the two nearest ranks; 0 for no values.
double quantileOf(std::vector<double> values, double p);

// The band of each day's values, `values[run][day]`, over the runs.
DailyBand bandOf(const std::vector<std::vector<double>>& values, int days);

// The band of one curve (&RunCurve::virus1, ::virus2 or ::total) over the
// completed runs, entry d - 1 for day d.
DailyBand bandOf(const BatchCurves& curves, const std::vector<int> RunCurve::*curve);

// Two batches paired run by run, day by day: per paired run the earlier
// batch's daily new infections with either virus minus this batch's; the mean
// over the paired runs and their band.
struct PairedDays {
    std::vector<int> runNumbers;
    std::vector<std::vector<double>> difference; // one row per paired run
    std::vector<double> mean;
    DailyBand band;
};
PairedDays pairedDays(const BatchCurves& earlier, const BatchCurves& current);
