#pragma once

#include "LoadStatus.h"

#include <QString>
#include <QStringList>

#include <array>

struct Settings;

// The start-up tables: read once from the working directory, shared read-only
// by every run and city afterwards. Rows are numbered from 0 in file order.

struct HouseholdRow {
    int adults = 0;
    int children = 0;
    float cumulative = 0;
};

struct ChildAgeRow {
    int ageBound = 0;
    float cumulative = 0;
    int schoolType = 0;
};

struct AdultAgeRow {
    int ageBound = 0;
    float cumulative = 0;
};

struct ZipRow {
    int zipCode = 0;
    float share = 0;
};

// Note the file order of the visitor columns: unscaled before scaled, the
// reverse of the household pair.
struct RegionRow {
    float travelRate = 0;
    float attraction = 0;
    int householdsScaled = 0;
    int householdsUnscaled = 0;
    int visitorsUnscaled = 0;
    int visitorsScaled = 0;
};

// The largest sizes the loaders accept. They keep every count of a run (people
// of a city and of a run, workplaces of a city) within 32 bits, far above any
// real region: 20 adults and 20 children per household, ten million
// households per region, ten million workplaces of one type.
constexpr int MaxHouseholdMembers = 20;
// The oldest age an age band may reach: a person's age is kept in 16 bits,
// and no real population comes near this.
constexpr int MaxAge = 150;
constexpr int MaxHouseholds = 10000000;
constexpr int MaxWorkplacesOfType = 10000000;
// Memory a run can be given: a city of at most ten million workplaces in all,
// a run of at most fifty million residents (five times Michigan's), at most
// ten million visitor draws a day per city.
constexpr int MaxWorkplacesPerCity = 10000000;
constexpr long long MaxPeoplePerRun = 50000000;
constexpr int MaxVisitors = 10000000;
// Contacts a person collects at one place in an hour: far above any real
// setting (the shipped data have 3 to 9), and the lists of the day's contacts
// of every infected person grow with it.
constexpr int MaxContactsPerPlace = 100;

constexpr int HouseholdRows = 10;
constexpr int ChildAgeRows = 6;
constexpr int AdultAgeRows = 4;
constexpr int ZipRows = 58;
constexpr int RegionRows = 4;
constexpr int SheddingKinds = 7;
constexpr int SheddingDays = 11;

struct InputTables {
    std::array<HouseholdRow, HouseholdRows> householdTable{};
    std::array<ChildAgeRow, ChildAgeRows> childAgeTable{};
    std::array<AdultAgeRow, AdultAgeRows> adultAgeTable{};
    std::array<ZipRow, ZipRows> zipTable{};
    std::array<RegionRow, RegionRows> regionTable{};
    // Profile kinds 1 to 7 at index kind - 1; days of illness 0 to 10.
    std::array<std::array<float, SheddingDays>, SheddingKinds> sheddingProfiles{};

    float shedding(int kind, int day) const { return sheddingProfiles[kind - 1][day]; }
};

// The process-wide tables.
InputTables& inputTables();

// The files in the order they are read, and the profile kind each shedding file holds.
struct SheddingFile {
    const char* name;
    int kind;
};
extern const std::array<SheddingFile, SheddingKinds> sheddingFiles;

// Reads the twelve start-up files from `directory` (the working directory when
// empty) into `tables`, checking that each holds its records as numbers and
// keeps the orders the model relies on (non-decreasing cumulative columns,
// increasing age bounds). Stops at the first problem.
LoadStatus loadInputTables(InputTables& tables, const QString& directory = QString());
// The same into the process-wide tables, and then the checks below for the
// cities of these settings.
LoadStatus loadInputTables(const Settings& k, const QString& directory = QString());
// The workplace files of the cities in use, which each run reads again when
// it builds its cities.
LoadStatus checkWorkplaceFiles(const Settings& k, const QString& directory = QString());
// Every file a batch reads from the working folder: "constants.txt", the
// start-up tables and the workplace files of the cities in use. A copy of
// these files is all a run needs of the folder.
QStringList batchInputFiles(const Settings& k);
// Whether the cities in use could hold more people than a run may: every
// household of the largest composition of the table.
LoadStatus checkRunSize(const Settings& k);

// One record of a city's workplace file.
struct WorkplaceTypeRecord {
    int code = 0;
    int count = 0;
    float workShare = 0;
    float weekdayErrandShare = 0;
    float weekendErrandShare = 0;
    float spareShare = 0;
    int contactCount = 0;
    int spareCount = 0;
    std::array<float, 4> spareReals{};
};

constexpr int WorkplaceRecords = 15;
using WorkplaceTypeTable = std::array<WorkplaceTypeRecord, WorkplaceRecords>;

// Reads the 15 records of a workplace file. On failure `records` is left all zero
// (a city without workplaces) and the status says why; `opened` tells whether
// the file could be opened at all.
LoadStatus readWorkplaceFile(const QString& path, WorkplaceTypeTable& records,
                             bool* opened = nullptr);
