/*
 * Loads the numeric text inputs of a run and refuses them at the first value that is missing,
 * malformed, out of range or out of order. Each reader walks one file row by row through a
 * NumberReader, which keeps the first failure and the position it names, so the checks here come
 * directly after the read they judge. The table loader works on a copy and hands it over once the
 * last file has passed. The overload taking settings then measures the loaded tables against the
 * size limit of a run and tries the workplace files, in that order, because the size check reads
 * the process-wide tables just filled.
 */
#include "InputTables.h"

#include "NumberReader.h"
#include "Settings.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

const std::array<SheddingFile, SheddingKinds> sheddingFiles = {{
    {"gamma1.txt", 1},
    {"gamma2.txt", 4},
    {"lognorm1.txt", 2},
    {"lognorm2.txt", 5},
    {"weib1.txt", 3},
    {"weib2.txt", 6},
    {"h3n2.txt", 7},
}};

InputTables& inputTables()
{
    // Built on the first call, which the language makes safe between threads. Later assignments by
    // the loader have no such guard, so loading must be over before runs read the tables.
    static InputTables tables;
    return tables;
}

namespace {

QString pathIn(const QString& directory, const char* name)
{
    return QDir(directory.isEmpty() ? QDir::currentPath() : directory)
        .filePath(QString::fromLatin1(name));
}

// A cumulative column must never decrease: the draws compare against
// neighbouring rows and a decrease would make rows unreachable or overlapping.
void checkCumulative(NumberReader& in, float value, float previous, int row)
{
    // Equal neighbours pass. A value that failed to read is not stored, so without the ok() test
    // the comparison would look at a stale number.
    if (in.ok() && row > 0 && value < previous)
        in.fail(QStringLiteral("must not be below the row before (%1), found %2")
                    .arg(double(previous))
                    .arg(double(value)));
}

void checkIncreasing(NumberReader& in, int value, int previous, int row)
{
    // Stricter than checkCumulative: a repeated bound is refused as well.
    if (in.ok() && row > 0 && value <= previous)
        in.fail(QStringLiteral("must be greater than the row before (%1), found %2")
                    .arg(previous)
                    .arg(value));
}

void checkAge(NumberReader& in, int value)
{
    if (in.ok() && (value < 0 || value > MaxAge))
        in.fail(QStringLiteral("must be an age of 0 to %1, found %2").arg(MaxAge).arg(value));
}

LoadStatus readHouseholds(InputTables& t, const QString& dir)
{
    NumberReader in(pathIn(dir, "households.txt"), QStringLiteral("households.txt"));
    for (int r = 0; r < HouseholdRows && in.ok(); ++r) {
        HouseholdRow& row = t.householdTable[r];
        // Restarts the value count quoted in messages and examines the row just finished for
        // surplus values, so it has to precede the first read of each row.
        in.beginRow(r);
        // Sizes a run can hold: a city's population is a 32-bit count.
        in.readInt(row.adults, "adults", {0, MaxHouseholdMembers});
        in.readInt(row.children, "children", {0, MaxHouseholdMembers});
        in.readFloat(row.cumulative, "cumulative");
        // The test on r is needed here although the check repeats it: the argument itself would
        // index row -1.
        if (r > 0)
            checkCumulative(in, row.cumulative, t.householdTable[r - 1].cumulative, r);
    }
    return in.status();
}

LoadStatus readChildAges(InputTables& t, const QString& dir)
{
    NumberReader in(pathIn(dir, "age_child.txt"), QStringLiteral("age_child.txt"));
    for (int r = 0; r < ChildAgeRows && in.ok(); ++r) {
        ChildAgeRow& row = t.childAgeTable[r];
        in.beginRow(r);
        in.readInt(row.ageBound, "ageBound");
        checkAge(in, row.ageBound);
        if (r > 0)
            checkIncreasing(in, row.ageBound, t.childAgeTable[r - 1].ageBound, r);
        in.readFloat(row.cumulative, "cumulative");
        if (r > 0)
            checkCumulative(in, row.cumulative, t.childAgeTable[r - 1].cumulative, r);
        in.readInt(row.schoolType, "schoolType");
        // Row 0 is exempt and may hold any whole number.
        if (in.ok() && r > 0 && (row.schoolType < 0 || row.schoolType > 13))
            in.fail(
                QStringLiteral("must be a workplace type 0 to 13, found %1").arg(row.schoolType));
    }
    return in.status();
}

LoadStatus readAdultAges(InputTables& t, const QString& dir)
{
    NumberReader in(pathIn(dir, "age_adult.txt"), QStringLiteral("age_adult.txt"));
    for (int r = 0; r < AdultAgeRows && in.ok(); ++r) {
        AdultAgeRow& row = t.adultAgeTable[r];
        in.beginRow(r);
        in.readInt(row.ageBound, "ageBound");
        checkAge(in, row.ageBound);
        // Adults begin at 22, so the bands above it must climb from there.
        if (in.ok() && r == 1 && row.ageBound <= 22)
            in.fail(QStringLiteral("must be greater than 22, found %1").arg(row.ageBound));
        // Starts at row 2 because row 1 is measured against 22 instead of against row 0, whose
        // bound only has to be a valid age.
        if (r > 1)
            checkIncreasing(in, row.ageBound, t.adultAgeTable[r - 1].ageBound, r);
        in.readFloat(row.cumulative, "cumulative");
        // With four rows this compares row 2 with row 1 and nothing else; the values in rows 0 and
        // 3 need only be numbers.
        if (r > 1 && r < AdultAgeRows - 1)
            checkCumulative(in, row.cumulative, t.adultAgeTable[r - 1].cumulative, r);
    }
    return in.status();
}

LoadStatus readZipCodes(InputTables& t, const QString& dir)
{
    NumberReader in(pathIn(dir, "zipcode.txt"), QStringLiteral("zipcode.txt"));
    for (int r = 0; r < ZipRows && in.ok(); ++r) {
        in.beginRow(r);
        in.readInt(t.zipTable[r].zipCode, "zipCode");
        in.readFloat(t.zipTable[r].share, "share");
    }
    return in.status();
}

LoadStatus readRegions(InputTables& t, const QString& dir)
{
    NumberReader in(pathIn(dir, "regions.txt"), QStringLiteral("regions.txt"));
    for (int r = 0; r < RegionRows && in.ok(); ++r) {
        RegionRow& row = t.regionTable[r];
        in.beginRow(r);
        // Chances compared with a uniform draw: a person's daily chance of a
        // trip, and a city's share of the trips that lead there.
        in.readFloat(row.travelRate, "travelRate", {0, 1});
        in.readFloat(row.attraction, "attraction", {0, 1});
        // A negative count would empty the region without a word.
        in.readInt(row.householdsScaled, "householdsScaled", {0, MaxHouseholds});
        in.readInt(row.householdsUnscaled, "householdsUnscaled", {0, MaxHouseholds});
        // The two visitor columns share one range, so swapping these reads would raise no error
        // and would exchange the figures silently.
        in.readInt(row.visitorsUnscaled, "visitorsUnscaled", {0, MaxVisitors});
        in.readInt(row.visitorsScaled, "visitorsScaled", {0, MaxVisitors});
    }
    return in.status();
}

LoadStatus readShedding(InputTables& t, const QString& dir, const SheddingFile& file)
{
    NumberReader in(pathIn(dir, file.name), QString::fromLatin1(file.name));
    // A reference into the copy being loaded, so the values read below land directly in this
    // kind's slot.
    auto& profile = t.sheddingProfiles[file.kind - 1];
    for (int d = 0; d < SheddingDays && in.ok(); ++d) {
        in.beginRow(d);
        int day = 0;
        in.readInt(day, "day"); // read and discarded: the row number is the day
        // The proportion of the whole shedding that falls on this day.
        in.readFloat(profile[d], "value", {0, 1});
    }
    return in.status();
}

} // namespace

LoadStatus loadInputTables(InputTables& tables, const QString& directory)
{
    // Read into a copy, so that a failed load leaves the caller's tables as they were.
    InputTables t = tables;
    // These five share one signature and can be called through a list; the shedding reader needs
    // the file entry too and has its own loop.
    for (auto reader : {readHouseholds, readChildAges, readAdultAges, readZipCodes, readRegions}) {
        const LoadStatus s = reader(t, directory);
        if (!s)
            return s;
    }
    for (const SheddingFile& file : sheddingFiles) {
        const LoadStatus s = readShedding(t, directory, file);
        if (!s)
            return s;
    }
    tables = t;
    return LoadStatus::success();
}

LoadStatus loadInputTables(const Settings& k, const QString& directory)
{
    // The tables are replaced as soon as this succeeds; a failure in the checks that follow does
    // not bring the old ones back.
    LoadStatus s = loadInputTables(inputTables(), directory);
    if (s)
        s = checkRunSize(k);
    return s ? checkWorkplaceFiles(k, directory) : s;
}

LoadStatus checkRunSize(const Settings& k)
{
    const InputTables& t = inputTables();
    int largest = 0;
    // Row 0 does not take part in the maximum. A row of 2 adults and 3 children counts as 5
    // people.
    for (int r = 1; r < HouseholdRows; ++r)
        largest = std::max(largest, t.householdTable[r].adults + t.householdTable[r].children);
    long long people = 0;
    // The total is an upper bound that runs across the cities, and the row reported is the one
    // that passes the limit. With 5 people at most and 3,000,000 households in each of four
    // regions it goes 15, 30, 45, 60 million, so row 3 is named. Exactly 50 million passes.
    for (int i = 0; i < std::min(k.cityCount, RegionRows); ++i) {
        const RegionRow& row = t.regionTable[i];
        const bool scaled = k.scaledPopulation != 0;
        const int households = scaled ? row.householdsScaled : row.householdsUnscaled;
        people += static_cast<long long>(households) * largest;
        if (people > MaxPeoplePerRun)
            return LoadStatus::failure(
                QStringLiteral(
                    "regions.txt: row %1, value %2 (%3) must be smaller: %4 households of "
                    "up to %5 people (households.txt) bring the cities in use to as many "
                    "as %6 people, more than the %7 a run may hold")
                    .arg(i)
                    .arg(scaled ? 3 : 4)
                    .arg(scaled ? QStringLiteral("householdsScaled")
                                : QStringLiteral("householdsUnscaled"))
                    .arg(households)
                    .arg(largest)
                    .arg(people)
                    .arg(MaxPeoplePerRun));
    }
    return LoadStatus::success();
}

LoadStatus checkWorkplaceFiles(const Settings& k, const QString& directory)
{
    const int cities = std::min(k.cityCount, 4);
    for (int i = 0; i < cities; ++i) {
        // Filled only to validate the file, then dropped.
        WorkplaceTypeTable records;
        const LoadStatus s =
            readWorkplaceFile(QDir(directory.isEmpty() ? QDir::currentPath() : directory)
                                  .filePath(k.workplaceFile(i)),
                              records);
        if (!s)
            return s;
    }
    return LoadStatus::success();
}

LoadStatus readWorkplaceFile(const QString& path, WorkplaceTypeTable& records, bool* opened)
{
    // Cleared before anything can fail, so an early return leaves zeros and not the caller's
    // earlier records.
    records = WorkplaceTypeTable{};
    NumberReader in(path, QFileInfo(path).fileName());
    if (opened)
        *opened = in.isOpen();
    if (!in.isOpen())
        return in.status();
    WorkplaceTypeTable read{};
    long long total = 0;
    for (int r = 0; r < WorkplaceRecords && in.ok(); ++r) {
        WorkplaceTypeRecord& w = read[r];
        in.beginRow(r);
        in.readInt(w.code, "code");
        in.readInt(w.count, "count", {0, MaxWorkplacesOfType});
        // A count that failed to read is still 0 here and adds nothing. Two types of 6,000,000
        // each pass their own limit, but the second brings the total to 12,000,000 and fails. The
        // test stands before the next read so that the message names the count.
        total += w.count;
        if (in.ok() && total > MaxWorkplacesPerCity)
            in.fail(QStringLiteral(
                        "brings the city's workplaces to %1, more than the %2 a city may have")
                        .arg(total)
                        .arg(MaxWorkplacesPerCity));
        in.readFloat(w.workShare, "workShare", {0, 1});
        in.readFloat(w.weekdayErrandShare, "weekdayErrandShare", {0, 1});
        in.readFloat(w.weekendErrandShare, "weekendErrandShare", {0, 1});
        in.readFloat(w.spareShare, "spareShare");
        in.readInt(w.contactCount, "contactCount", {0, MaxContactsPerPlace});
        // The spare values must be present and numeric too: a record is twelve numbers, and
        // skipping one would shift every later record.
        in.readInt(w.spareCount, "spareCount");
        for (float& x : w.spareReals)
            in.readFloat(x, "spare");
    }
    // Records read before a failure stay in the local table, so the caller gets all fifteen or
    // none.
    if (in.ok())
        records = read;
    return in.status();
}

QStringList batchInputFiles(const Settings& k)
{
    QStringList names{QStringLiteral("constants.txt"), QStringLiteral("households.txt"),
                      QStringLiteral("age_child.txt"), QStringLiteral("age_adult.txt"),
                      QStringLiteral("zipcode.txt"),   QStringLiteral("regions.txt")};
    for (const SheddingFile& f : sheddingFiles)
        names << QString::fromLatin1(f.name);
    // Keep this limit equal to the one in checkWorkplaceFiles; otherwise a folder copied from this
    // list could lack a file that the check opens.
    for (int i = 0; i < std::min(k.cityCount, 4); ++i)
        names << k.workplaceFile(i);
    return names;
}
