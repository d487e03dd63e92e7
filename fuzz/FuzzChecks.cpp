/*
 * Feeds one input at a time to a reader of the model's files and turns any broken promise into a
 * message, an empty string meaning none was found. The series check works in memory; the others
 * write the input into a working folder and load it from there. Table and workplace inputs that
 * load may go on to a two-day simulation. These checks share the process-wide settings, input
 * tables and working directory, so they are not for concurrent use. The folder must be prepared
 * before a check that runs a simulation.
 */
#include "FuzzChecks.h"

#include "dynamics/Simulation.h"
#include "model/InputTables.h"
#include "model/SimConstants.h"
#include "results/SeriesFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace fuzzcheck {

namespace {

// A read-only device that cannot seek, so the reader takes its path for pipes
// and sockets, where the size of what is left is not known in advance.
class ByteStream : public QIODevice {
public:
    explicit ByteStream(const QByteArray& data) : m_data(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // The base class may already have pulled bytes into its own buffer. Those are past m_offset
    // but not yet read by the caller, so its count is added.
    qint64 bytesAvailable() const override
    {
        return m_data.size() - m_offset + QIODevice::bytesAvailable();
    }

protected:
    // The copy is cut to what is left: with 10 bytes of data and m_offset at 8, a request for 64
    // yields 2. At the end it yields 0 and the offset stays put.
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - m_offset);
        std::memcpy(out, m_data.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
};

const char* statusName(SeriesReadStatus s)
{
    switch (s) {
    case SeriesReadStatus::Ok:
        return "Ok";
    case SeriesReadStatus::NoData:
        return "NoData";
    case SeriesReadStatus::Damaged:
        return "Damaged";
    case SeriesReadStatus::OpenFailed:
        return "OpenFailed";
    }
    return "?";
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A write can succeed into QFile's buffer and fail only when it reaches the disk, so the flush
    // counts towards success too.
    return f.write(data) == data.size() && f.flush();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Restores the working directory when it goes out of scope.
struct InDirectory {
    // Member initializers run before the constructor body, so this holds the old directory before
    // setCurrent changes it.
    QString previous = QDir::currentPath();
    explicit InDirectory(const QString& dir) { QDir::setCurrent(dir); }
    ~InDirectory() { QDir::setCurrent(previous); }
};

// Settings of the small runs the loaded inputs are tried in: one scaled city
// with cases of both viruses, visitors and every intervention on, two days.
void smallRunSettings()
{
    SimConstants& k = *SimConstants::instance();
    // The settings object is shared by the process, and constantsInput loads input values into it.
    // The built-in values therefore go in first, and the assignments below override them.
    k.setBuiltInValues();
    k.seed = 7;
    k.days = 2;
    k.runCount = 1;
    k.cityCount = 1;
    k.scaledPopulation = 1;
    k.threadCount = 1;
    k.initialInfectedP = 3;
    k.initialInfectedS = 3;
    k.visitorsEnabled = 1;
    k.travelEnabled = 0;
    k.reproductionNumberP = 2.5f;
    k.reproductionNumberS = 1.5f;
    k.asymptomaticInfectiousness = 0.5f;
    k.homeModifier = 1.0f;
    k.workplaceModifier = 1.0f;
    k.errandModifier = 1.0f;
    k.coinfectionFactorP = 1.0f;
    k.reinfectionFactorP = 1.0f;
    k.spareFactorP = 1.0f;
    k.coinfectionFactorS = 1.0f;
    k.reinfectionFactorS = 1.0f;
    k.spareFactorS = 1.0f;
    k.severity = 0.5f;
    k.absenteeismMode = 2;
    k.vaccinateP = 1;
    k.vaccinateS = 1;
    k.useAntivirals = 1;
}

// Builds and runs one small run in `dir` with the process-wide tables as they
// are. Returns a problem, or an empty string.
QString runSmallWorld(const QString& dir)
{
    smallRunSettings();
    // City opens its workplace file relative to the working directory, so this must precede the
    // simulation. Being declared first, it is also destroyed last, after the simulation is gone.
    InDirectory in(dir);
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    sim.run();
    const int days = SimConstants::instance()->days;
    if (sim.seriesLength() < days)
        return QStringLiteral("a run of %1 days kept a series of %2")
            .arg(days)
            .arg(sim.seriesLength());
    // Equal totals on neighbouring days are fine; only a drop is a problem. Day 0 has no
    // predecessor, so the loop starts at 1.
    for (int d = 1; d < sim.seriesLength(); ++d)
        if (sim.seriesInfectedTotal(d) < sim.seriesInfectedTotal(d - 1))
            return QStringLiteral("the cumulative infections fell on day %1").arg(d);
    return QString();
}

} // namespace

bool prepareFolder(const QString& from, const QString& dir)
{
    const QDir source(from);
    const QStringList names = source.entryList({QStringLiteral("*.txt")}, QDir::Files);
    // An empty listing also covers a source folder that does not exist.
    if (names.isEmpty())
        return false;
    for (const QString& name : names) {
        // QFile::copy refuses to overwrite, so a file left from an earlier preparation has to go
        // first.
        QFile::remove(QDir(dir).filePath(name));
        if (!QFile::copy(source.filePath(name), QDir(dir).filePath(name)))
            return false;
    }
    return bool(loadInputTables(inputTables(), dir));
}

QString seriesInput(const QByteArray& data)
{
    // A value the reader did not produce, so that a read which must leave the series alone can be
    // told from one that touched it.
    const QVector<double> sentinel{42.0};
    QVector<double> values = sentinel;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const SeriesReadStatus status = readSeries(buffer, values);

    QVector<double> streamed = sentinel;
    ByteStream pipe(data);
    const SeriesReadStatus pipeStatus = readSeries(pipe, streamed);

    const bool hasCount = data.size() >= 4;
    const quint32 count = hasCount ? qFromBigEndian<quint32>(data.constData()) : 0;
    // A big-endian 32-bit count, then 8 bytes per value: a count of 3 needs 28 bytes. The sum is
    // done in 64 bits because the largest count needs 34359738364.
    const qint64 needed = 4 + 8 * qint64(count);

    switch (status) {
    case SeriesReadStatus::Ok: {
        if (!hasCount || count == 0 || data.size() < needed)
            return QStringLiteral("Ok for %1 bytes announcing %2 values")
                .arg(data.size())
                .arg(count);
        if (values.size() != int(count))
            return QStringLiteral("Ok with %1 values for a count of %2")
                .arg(values.size())
                .arg(count);
        // Bytes after the announced values are allowed, but the reader must stop exactly behind
        // the last value.
        if (buffer.pos() != needed)
            return QStringLiteral("read up to byte %1 instead of %2").arg(buffer.pos()).arg(needed);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Only the announced part is compared, which leaves trailing bytes out. The earlier size
        // check guarantees that needed is no larger than the input.
        if (!writeSeries(out, values) || out.data() != data.left(int(needed)))
            return QStringLiteral("the series read does not write back as the same bytes");
        break;
    }
    case SeriesReadStatus::NoData:
        if (!hasCount || count != 0 || !values.isEmpty())
            return QStringLiteral("NoData for a count of %1 with %2 values left")
                .arg(count)
                .arg(values.size());
        break;
    case SeriesReadStatus::Damaged:
        // A complete series may still be refused when its count is above 67108864 (1u << 26); up
        // to that limit, refusing it is a problem.
        if (hasCount && count != 0 && data.size() >= needed && count <= (1u << 26))
            return QStringLiteral("Damaged although the %1 values are all there").arg(count);
        if (values.size() != 1 || values[0] != 42.0)
            return QStringLiteral("a damaged file changed the series");
        break;
    case SeriesReadStatus::OpenFailed:
        return QStringLiteral("OpenFailed on an open buffer");
    }
    // Whether the reader can see the size or must take the values as they
    // come, it reaches the same verdict and the same values.
    // Values are compared bit for bit: a file may hold NaNs.
    const bool same = streamed.size() == values.size() &&
                      std::memcmp(streamed.constData(), values.constData(),
                                  sizeof(double) * size_t(values.size())) == 0;
    // The message names only the two statuses. If they are the same, it was the values that
    // differed.
    if (pipeStatus != status || !same)
        return QStringLiteral("a seekable buffer gives %1, a sequential one %2")
            .arg(QLatin1String(statusName(status)), QLatin1String(statusName(pipeStatus)));
    return QString();
}

QString constantsInput(const QByteArray& data, const QString& dir)
{
    if (!writeFile(QDir(dir).filePath(QStringLiteral("constants.txt")), data))
        return QStringLiteral("cannot write the input file");
    SimConstants& k = *SimConstants::instance();
    const LoadStatus s = k.loadConstants(dir);
    // This check and the next come before the status is looked at, so they hold for a failed load
    // as well.
    if (k.scaledWorkplaceFiles.size() != 4 || k.unscaledWorkplaceFiles.size() != 4)
        return QStringLiteral("%1 and %2 workplace file names instead of 4 each")
            .arg(k.scaledWorkplaceFiles.size())
            .arg(k.unscaledWorkplaceFiles.size());
    if (k.sheddingProfile != 0)
        return QStringLiteral("the shedding profile came from the file");
    if (!s) {
        if (!s.message.startsWith(QLatin1String("constants.txt: ")))
            return QStringLiteral("a failure that does not name the file: ") + s.message;
        return QString();
    }
    if (k.days < 1 || k.cityCount < 1 || k.cityCount > 4 || k.runCount < 1)
        return QStringLiteral("loaded days %1, cityCount %2, runCount %3")
            .arg(k.days)
            .arg(k.cityCount)
            .arg(k.runCount);
    if (k.cityCount == 1 && k.travelEnabled != 0)
        return QStringLiteral("travel enabled with a single city");
    return QString();
}

const char* tableFileName(int selector)
{
    static const char* const names[TableFileCount] = {
        "households.txt", "age_child.txt", "age_adult.txt", "zipcode.txt",
        "regions.txt",    "gamma1.txt",    "gamma2.txt",    "lognorm1.txt",
        "lognorm2.txt",   "weib1.txt",     "weib2.txt",     "h3n2.txt"};
    // The remainder takes the sign of the dividend, so a second step brings it into range: -1
    // gives -1, then 11, which is h3n2.txt.
    return names[((selector % TableFileCount) + TableFileCount) % TableFileCount];
}

namespace {

QString checkTables(const InputTables& t)
{
    for (int r = 1; r < HouseholdRows; ++r) {
        // Household draws look for a row with previous cumulative <= u < its own. A non-decreasing
        // column lets at most one row match.
        if (t.householdTable[r].cumulative < t.householdTable[r - 1].cumulative)
            return QStringLiteral("households.txt row %1 decreases").arg(r);
        if (t.householdTable[r].adults < 0 || t.householdTable[r].children < 0)
            return QStringLiteral("households.txt row %1 is negative").arg(r);
    }
    for (int r = 1; r < ChildAgeRows; ++r) {
        const ChildAgeRow& row = t.childAgeTable[r];
        // Age bounds must rise strictly, while cumulative values may repeat. The school type is
        // used as an index: assignWorkplaces reads workplace record schoolType + 1, so 13 reaches
        // record 14.
        if (row.ageBound <= t.childAgeTable[r - 1].ageBound ||
            row.cumulative < t.childAgeTable[r - 1].cumulative || row.schoolType < 0 ||
            row.schoolType > 13)
            return QStringLiteral("age_child.txt row %1 out of order or range").arg(r);
    }
    // drawAdultAge starts the first band at a fixed 22, so its upper bound must lie above that.
    // The third band takes whatever the first two leave, so its cumulative value is not consulted.
    if (t.adultAgeTable[1].ageBound <= 22 ||
        t.adultAgeTable[2].ageBound <= t.adultAgeTable[1].ageBound ||
        t.adultAgeTable[3].ageBound <= t.adultAgeTable[2].ageBound ||
        t.adultAgeTable[2].cumulative < t.adultAgeTable[1].cumulative)
        return QStringLiteral("age_adult.txt out of order");
    return QString();
}

// Small enough to build and run in a moment: a run of the loaded tables is
// tried only then.
bool smallWorld(const InputTables& t)
{
    const RegionRow& r = t.regionTable[0];
    if (r.householdsScaled > 200 || r.visitorsScaled > 200)
        return false;
    // City reserves room for the largest composition in every household, so these limits cap the
    // residents at 200 × 40 = 8000.
    for (const HouseholdRow& h : t.householdTable)
        if (h.adults > 20 || h.children > 20)
            return false;
    return true;
}

} // namespace

QString tableInput(const QByteArray& data, const QString& dir)
{
    if (data.isEmpty())
        return QString();
    // Where char is signed, byte 200 would read as -56 and select entry 4. The cast keeps it at
    // 200, which selects entry 8, lognorm2.txt.
    const QString path =
        QDir(dir).filePath(QLatin1String(tableFileName(static_cast<unsigned char>(data[0]))));
    const QByteArray original = readFile(path);
    if (!writeFile(path, data.mid(1)))
        return QStringLiteral("cannot write the input file");

    InputTables& tables = inputTables();
    const InputTables before = tables;
    const LoadStatus s = loadInputTables(tables, dir);
    // Problems are collected here instead of returned at once, so that both outcomes pass through
    // the restoring steps at the end.
    QString problem;
    if (!s) {
        if (std::memcmp(&before, &tables, sizeof tables) != 0)
            problem = QStringLiteral("a failed load changed the tables");
        else if (!s.message.startsWith(
                     QLatin1String(tableFileName(static_cast<unsigned char>(data[0])))))
            problem = QStringLiteral("a failure that names another file: ") + s.message;
    } else {
        problem = checkTables(tables);
        // The run comes only after the order checks, because the city's draws rely on them.
        if (problem.isEmpty() && smallWorld(tables))
            problem = runSmallWorld(dir);
    }
    // The next input replaces a different table and expects the others as prepared, so both the
    // memory and the file go back.
    tables = before;
    writeFile(path, original);
    return problem;
}

QString workplaceInput(const QByteArray& data, const QString& dir, int maxWorkplaces)
{
    const QString name = QStringLiteral("workplaces_MI_region1_scaled_Jan14.txt");
    const QString path = QDir(dir).filePath(name);
    if (!writeFile(path, data))
        return QStringLiteral("cannot write the input file");
    WorkplaceTypeTable records;
    records[3].count = 99; // must not survive a failed read
    bool opened = false;
    const LoadStatus s = readWorkplaceFile(path, records, &opened);
    if (!opened)
        return QStringLiteral("the file was not opened");
    if (!s) {
        const WorkplaceTypeTable zero{};
        // City::readWorkplaces counts on this: after a failed read it goes on with zero records,
        // which means a city without workplaces.
        if (std::memcmp(&zero, &records, sizeof records) != 0)
            return QStringLiteral("a failed read left records behind");
        if (!s.message.startsWith(name))
            return QStringLiteral("a failure that does not name the file: ") + s.message;
        return QString();
    }
    long long workplaces = 0;
    for (int r = 1; r < WorkplaceRecords; ++r)
        workplaces += std::max(records[r].count, 0);
    if (workplaces > maxWorkplaces)
        return QString();
    // The records read above are not handed over; the city reads its workplace file itself from
    // `dir`.
    return runSmallWorld(dir);
}

} // namespace fuzzcheck
