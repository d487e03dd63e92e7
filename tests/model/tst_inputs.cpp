// The random table of a run, "constants.txt" and the start-up tables.

#include "ModelFixture.h"

#include "model/NumberReader.h"

#include <QtTest>

#include <climits>
#include <cmath>

#include <sys/stat.h>

using namespace fixture;

namespace {

// This is 2^31 - 1, the modulus of the generator. The expected entries divide a state by it in
// double and narrow the quotient to float once, so the tests can compare entries for equality.
constexpr double Modulus = 2147483647.0;

// 25 values, each distinct, so that a value read into the wrong field shows.
QString constantsText(int cityCount, const QString& tail = QString())
{
    // `%1` is value 22, the city count; the thread count stands before it and the run count,
    // population scale and visitor flag behind it. `tail` goes directly after value 25, so it has
    // to bring its own separator, as in " 1". Tests replace values by their position in this list,
    // so inserting one shifts every later position.
    return QStringLiteral("46780615 125 1.8 1.3 30 31 0.45 1.25 0.9 0.8 1.1 1.2 1.3 1.4 1.5 1.6 "
                          "2 1 0 1 3 %1 5 1 1")
               .arg(cityCount) +
           tail + QStringLiteral("\n");
}

// A complete, valid set of the twelve start-up files.
void writeValidTables(const QString& dir)
{
    // Ten rows, numbered 0 to 9 in the messages, with adults, children and the cumulative share.
    // The shares may not fall from row to row. The largest household here has 5 people, 2 adults
    // and 3 children.
    writeText(dir, "households.txt",
              "0 0 0.0\n1 0 0.2\n2 0 0.4\n1 1 0.5\n2 1 0.6\n2 2 0.7\n1 2 0.8\n"
              "2 3 0.9\n3 0 0.95\n3 1 1.0\n");
    writeText(dir, "age_child.txt", "0 0.0 0\n3 0.2 7\n6 0.4 7\n12 0.6 3\n18 0.8 4\n23 1.0 5\n");
    writeText(dir, "age_adult.txt", "22 0.0\n30 0.25\n65 0.75\n90 1.0\n");
    QString zip;
    // The zip code carries its row number, so row 57 holds 48057 and a shifted row shows up at
    // once.
    for (int r = 0; r < ZipRows; ++r)
        zip += QStringLiteral("%1 %2\n").arg(48000 + r).arg(1.0 / ZipRows);
    writeText(dir, "zipcode.txt", zip);
    // The columns are travel rate, attraction, scaled households, unscaled households, unscaled
    // visitors and scaled visitors. Households come scaled first, visitors unscaled first, which
    // visitorColumnsAreUnscaledThenScaled pins down.
    writeText(dir, "regions.txt",
              "0.01 0.25 17 1760 200 20\n0.02 0.15 12 1200 120 12\n"
              "0.03 0.10 8 800 60 6\n0.04 0.20 20 2000 220 22\n");
    // Each profile file holds its kind in the values, so a file read into the
    // wrong kind shows: kind k, day d has value k / 10 + d / 1000.
    for (const SheddingFile& f : sheddingFiles) {
        QString text;
        for (int d = 0; d < SheddingDays; ++d)
            text += QStringLiteral("%1 %2\n").arg(d).arg(f.kind / 10.0 + d / 1000.0);
        writeText(dir, QString::fromLatin1(f.name), text);
    }
}

// `text` with value `column` (from 1) of row `row` (from 0) replaced.
QString withValue(const QString& text, int row, int column, const QString& value)
{
    // Rows count from 0 and columns from 1, as in the loader's messages. For row 1, column 3 and
    // "-5", the line "0.02 0.15 12 1200 120 12" becomes "0.02 0.15 -5 1200 120 12". simplified()
    // reduces runs of blanks to one space, so splitting yields no empty values. The row and the
    // column have to exist.
    QStringList lines = text.split('\n');
    QStringList values = lines[row].simplified().split(' ');
    values[column - 1] = value;
    lines[row] = values.join(' ');
    return lines.join('\n');
}

// `text` with `extra` appended to the line of row `row`.
QString withExtra(const QString& text, int row, const QString& extra)
{
    // `extra` has to start with a blank or a tab; without one it would lengthen the last value of
    // the row instead of adding another.
    QStringList lines = text.split('\n');
    lines[row] += extra;
    return lines.join('\n');
}

// A file that cannot be opened gives an empty string, so writeValidTables has to fill the
// directory first.
QString readFixture(const QString& dir, const char* name)
{
    return readText(QDir(dir).filePath(QString::fromLatin1(name)));
}

// Writes the bytes untouched, where writeText would encode a string as UTF-8 first. The tests need
// this for byte-order marks, UTF-16 and files of an exact length. A short write counts as a
// failure.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

// The tests write small input files into temporary directories, load them and compare fields or
// the exact error text. A function whose name ends in _data supplies the rows for the test of the
// same name. Where the simulation or the workplace check is involved, a TinyWorld provides the
// workplace files and the working directory.
class InputsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and each data row, also after a failed one. The constants live in one
    // process-wide object, so a value left over from one test would reach the next. The
    // process-wide input tables are not reset here; a test that depends on them needs a TinyWorld,
    // which sets them.
    void cleanup() { resetConstants(); }

    // Random table.
    void startStateOne();
    void degenerateStartStates_data();
    void degenerateStartStates();
    void negativeStartState();
    void drawsCycleThroughNineThousandNineHundredNinetyNineEntries();
    void uniformOfEqualBoundsIsTheBound();
    void truncatedPositionsStayInRangeUnlessTheEntryIsOne();
    void equalStartStatesDrawEqualSequences();
    void simulationSeedsItsTableWithSeedPlusRunNumber_data();
    void simulationSeedsItsTableWithSeedPlusRunNumber();

    // constants.txt.
    void constantsLandInTheirFields();
    void travelFlagIsReadOnlyForSeveralCities_data();
    void travelFlagIsReadOnlyForSeveralCities();
    void builtInValuesOverrideNothingFromTheFile();
    void extraConstantsAreIgnored();
    void constantsAtTheEdgesOfTheirRangesLoad_data();
    void constantsAtTheEdgesOfTheirRangesLoad();
    void malformedConstants_data();
    void malformedConstants();
    void constantsOutsideTheirRanges_data();
    void constantsOutsideTheirRanges();

    // Start-up tables and workplace files.
    void tablesLandInTheirFields();
    void extraRecordsAreIgnored();
    void profileDaysAreTakenInRowOrder();
    void malformedTables_data();
    void malformedTables();
    void visitorColumnsAreUnscaledThenScaled_data();
    void visitorColumnsAreUnscaledThenScaled();
    void workplaceFileRecords();
    void malformedWorkplaceFiles_data();
    void malformedWorkplaceFiles();
    void startUpChecksTheWorkplaceFilesOfTheCitiesInUse();
    void tableValuesOutsideTheirRanges_data();
    void tableValuesOutsideTheirRanges();
    void workplaceValuesOutsideTheirRanges_data();
    void workplaceValuesOutsideTheirRanges();
    void populationBeyondWhatARunCanHold_data();
    void populationBeyondWhatARunCanHold();

    // What an input file must be, and what the messages name.
    void inputsThatAreNotPlainFiles_data();
    void inputsThatAreNotPlainFiles();
    void messagesNameTheRealCause_data();
    void messagesNameTheRealCause();
    void byteOrderMarkIsSkipped_data();
    void byteOrderMarkIsSkipped();
    void layoutsWithoutAnExtraValueLoad_data();
    void layoutsWithoutAnExtraValueLoad();
};

void InputsTest::startStateOne()
{
    const RandomTable t(1);
    // The cursor marks the entry used last, so the first draw moves on and reads entry 2.
    QCOMPARE(t.cursor, 1);
    // The start state itself is not stored. Entry 1 comes from 16807 * 1, entry 2 from 16807 *
    // 16807 = 282475249, and entry 3 is the first for which the modulus matters.
    QCOMPARE(t.entries[1], float(16807 / Modulus));
    QCOMPARE(t.entries[2], float(282475249 / Modulus));
    QCOMPARE(t.entries[3], float(1622650073 / Modulus));
    // The classic check of the minimal standard generator: state 10000 from 1.
    QCOMPARE(t.generatorState, 1043618065);
    QCOMPARE(t.entries[RandomTable::Size], float(1043618065 / Modulus));
    // 1.0 has to be allowed although the state normally stays below the modulus: a float has 24
    // significant bits, so a state within about 64 of the modulus rounds up to 1.0. Zero would
    // mean that the generator had reached state 0.
    for (int i = 1; i <= RandomTable::Size; ++i)
        QVERIFY2(t.entries[i] > 0.0f && t.entries[i] <= 1.0f, qPrintable(QString::number(i)));
}

void InputsTest::degenerateStartStates_data()
{
    QTest::addColumn<int>("startState");
    QTest::newRow("0") << 0;
    // This is minus the modulus and so congruent to 0, which leads to the same fixed state as the
    // other two rows.
    QTest::newRow("-2147483647") << -2147483647;
    QTest::newRow("2147483647") << 2147483647;
}

// 0 maps to the modulus and the modulus to itself: every entry is exactly 1.0
// and every draw returns its upper bound.
void InputsTest::degenerateStartStates()
{
    QFETCH(int, startState);
    RandomTable t(startState);
    // Once the state equals the modulus, multiplying it gives a remainder of 0, which is mapped to
    // the modulus again, so the generator never leaves this state.
    QCOMPARE(t.generatorState, 2147483647);
    for (int i = 1; i <= RandomTable::Size; ++i)
        QVERIFY2(t.entries[i] == 1.0f, qPrintable(QString::number(i)));
    // With an entry of 1.0 the formula gives 3 + (7 - 3) * 1.0 = 7.
    QCOMPARE(double(t.uniform(3, 7)), 7.0);
    QCOMPARE(double(t.uniform(-5, 0)), 0.0);
    // Used as a position in a list of three, this result would be one past the end. Code that
    // picks list elements this way has to handle it.
    QCOMPARE(int(t.uniform(0, 3)), 3);
}

void InputsTest::negativeStartState()
{
    const RandomTable t(-1);
    // 16807 * -1 is negative, and adding the modulus brings it back into range: 2147483647 - 16807
    // = 2147466840.
    QCOMPARE(t.entries[1], float(2147466840 / Modulus));
    // The next state follows from 2147466840 like any other.
    const long long next = 16807LL * 2147466840LL % 2147483647LL;
    // The product for `next` is about 3.6e13, far beyond 32 bits, hence the long long factors. The
    // remainder fits a double exactly.
    QCOMPARE(t.entries[2], float(double(next) / Modulus));
}

void InputsTest::drawsCycleThroughNineThousandNineHundredNinetyNineEntries()
{
    RandomTable t(1);
    // Each entry is overwritten with its own index, so a draw between 0 and 1 returns the position
    // it was read from. Floats hold whole numbers of this size exactly.
    for (int i = 0; i <= RandomTable::Size; ++i)
        t.entries[i] = float(i);
    QCOMPARE(double(t.uniform(0, 1)), 2.0);
    QCOMPARE(t.cursor, 2);
    for (int i = 3; i <= 9999; ++i)
        QCOMPARE(double(t.uniform(0, 1)), double(i));
    // 9998 draws so far.
    QCOMPARE(t.cursor, 9999);
    // The draw after entry 9999 goes back to entry 1, not to 0 and not on to 10000, so the cycle
    // is 9999 draws long.
    QCOMPARE(double(t.uniform(0, 1)), 1.0);
    QCOMPARE(t.cursor, 1);
    QCOMPARE(double(t.uniform(0, 1)), 2.0);
    // Entry 10000 is never drawn.
    bool sawLast = false;
    // Three table lengths cover more than three full cycles, enough for a wrap at the wrong place
    // to show.
    for (int i = 0; i < 3 * RandomTable::Size; ++i)
        sawLast = sawLast || t.uniform(0, 1) == RandomTable::Size;
    QVERIFY(!sawLast);
}

void InputsTest::uniformOfEqualBoundsIsTheBound()
{
    RandomTable t(12345);
    // The extreme ints check that equal bounds work at both ends of the type. A double holds each
    // 32-bit int exactly, so the comparison is not blurred by rounding.
    for (int a : {0, 1, -7, 22, 100000, INT_MIN, INT_MAX}) {
        const int before = t.cursor;
        QCOMPARE(double(t.uniform(a, a)), double(a));
        // The cursor has to move even though the result does not depend on the entry. Skipping the
        // draw would shift every later draw of a run and change its outcome for the same seed.
        QCOMPARE(t.cursor, before + 1); // still a draw
    }
    // a + (b - a) * e over the full entry.
    t.cursor = 1;
    // With the cursor at 1 the next draw reads entry 2: 10 + 20 * 0.25 = 15. The one after it
    // reads entry 3: -4 + 8 * 0.5 = 0.
    t.entries[2] = 0.25f;
    QCOMPARE(double(t.uniform(10, 30)), 15.0);
    t.entries[3] = 0.5f;
    QCOMPARE(double(t.uniform(-4, 4)), 0.0);
}

void InputsTest::truncatedPositionsStayInRangeUnlessTheEntryIsOne()
{
    RandomTable t(987654321);
    for (int i = 0; i < RandomTable::Size; ++i) {
        // Truncation turns a draw between 0 and 3 into a position in a list of three. An entry of
        // 0.99 gives 2.97 and so 2; an entry of exactly 1.0 gives 3.
        const int k = int(t.uniform(0, 3));
        // After the draw the cursor still stands on the entry that was used, so the entry can be
        // read back here.
        if (t.entries[t.cursor] == 1.0f)
            QCOMPARE(k, 3);
        else
            QVERIFY(k >= 0 && k <= 2);
    }
}

void InputsTest::equalStartStatesDrawEqualSequences()
{
    RandomTable a(46780615);
    RandomTable b(46780615);
    RandomTable c(46780616);
    bool differs = false;
    // Twice the table length takes both sequences past the wrap, so the second pass is compared
    // too.
    for (int i = 0; i < 2 * RandomTable::Size; ++i) {
        const long double x = a.uniform(0, 100);
        QCOMPARE(double(x), double(b.uniform(0, 100)));
        // Table `c` starts one state higher and has to differ somewhere. The || stops drawing from
        // it after the first difference, which is enough, as only the existence of a difference is
        // checked.
        differs = differs || x != c.uniform(0, 100);
    }
    QVERIFY(differs);
}

void InputsTest::simulationSeedsItsTableWithSeedPlusRunNumber_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("runNumber");
    QTest::addColumn<int>("startState");
    QTest::newRow("seed 5, run 2") << 5 << 2 << 7;
    // The sum of seed and run number wraps in 32 bits, so INT_MAX + 1 becomes INT_MIN. The
    // expected start state pins that result.
    QTest::newRow("wraps past the largest int") << INT_MAX << 1 << INT_MIN;
    QTest::newRow("seed -1, run 0") << -1 << 0 << -1;
}

void InputsTest::simulationSeedsItsTableWithSeedPlusRunNumber()
{
    QFETCH(int, seed);
    QFETCH(int, runNumber);
    QFETCH(int, startState);
    // The world has to exist before the seed is set, because its constructor resets the constants
    // and with them the seed to 1. Zero households keep its city small.
    TinyWorld world(0);
    QVERIFY(world.ok());
    SimConstants::instance()->seed = seed;
    // settings() is called after the seed has been changed, so the simulation gets the seed of
    // this row.
    Simulation sim(runNumber, nullptr, SimConstants::instance()->settings());
    const RandomTable expected(startState);
    // The generator state and the entries are compared, but not the cursor, which tells how many
    // draws have been made rather than how the table was seeded.
    QCOMPARE(sim.randomTable.generatorState, expected.generatorState);
    QVERIFY(sim.randomTable.entries == expected.entries);
}

void InputsTest::constantsLandInTheirFields()
{
    QTemporaryDir dir;
    // With one city the 25 values are complete, so no travel flag is needed.
    writeText(dir.path(), "constants.txt", constantsText(1));
    SimConstants& k = *SimConstants::instance();
    const LoadStatus s = k.loadConstants(dir.path());
    QVERIFY2(s.ok, qPrintable(s.message));
    // The expected reals are float literals, since the fields are floats: 1.8 as a double would
    // not equal the stored value.
    QCOMPARE(k.seed, 46780615);
    QCOMPARE(k.days, 125);
    QCOMPARE(k.reproductionNumberP, 1.8f);
    QCOMPARE(k.reproductionNumberS, 1.3f);
    QCOMPARE(k.initialInfectedP, 30);
    QCOMPARE(k.initialInfectedS, 31);
    QCOMPARE(k.asymptomaticInfectiousness, 0.45f);
    QCOMPARE(k.homeModifier, 1.25f);
    QCOMPARE(k.workplaceModifier, 0.9f);
    QCOMPARE(k.errandModifier, 0.8f);
    QCOMPARE(k.coinfectionFactorP, 1.1f);
    QCOMPARE(k.reinfectionFactorP, 1.2f);
    QCOMPARE(k.spareFactorP, 1.3f);
    QCOMPARE(k.coinfectionFactorS, 1.4f);
    QCOMPARE(k.reinfectionFactorS, 1.5f);
    QCOMPARE(k.spareFactorS, 1.6f);
    QCOMPARE(k.absenteeismMode, 2);
    QCOMPARE(k.vaccinateP, 1);
    QCOMPARE(k.vaccinateS, 0);
    QCOMPARE(k.useAntivirals, 1);
    QCOMPARE(k.threadCount, 3);
    QCOMPARE(k.cityCount, 1);
    QCOMPARE(k.runCount, 5);
    QCOMPARE(k.scaledPopulation, 1);
    QCOMPARE(k.visitorsEnabled, 1);
}

void InputsTest::travelFlagIsReadOnlyForSeveralCities_data()
{
    QTest::addColumn<int>("cityCount");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<int>("travelEnabled");
    // With one city the file holds 25 values; a 26th is not read.
    QTest::newRow("1 city, 25 values") << 1 << QString() << 0;
    QTest::newRow("1 city, a 26th value") << 1 << QStringLiteral(" 1") << 0;
    QTest::newRow("2 cities, travel on") << 2 << QStringLiteral(" 1") << 1;
    QTest::newRow("3 cities, travel off") << 3 << QStringLiteral(" 0") << 0;
    // The flag stands on a line of its own, which must make no difference to the reader.
    QTest::newRow("4 cities, travel on") << 4 << QStringLiteral("\n1") << 1;
}

void InputsTest::travelFlagIsReadOnlyForSeveralCities()
{
    QFETCH(int, cityCount);
    QFETCH(QString, tail);
    QFETCH(int, travelEnabled);
    QTemporaryDir dir;
    writeText(dir.path(), "constants.txt", constantsText(cityCount, tail));
    SimConstants& k = *SimConstants::instance();
    k.travelEnabled = 1; // whatever a previous load left
    const LoadStatus s = k.loadConstants(dir.path());
    QVERIFY2(s.ok, qPrintable(s.message));
    // Checked along with the flag, because the city count decides whether value 26 is read at all.
    QCOMPARE(k.cityCount, cityCount);
    QCOMPARE(k.travelEnabled, travelEnabled);
}

void InputsTest::builtInValuesOverrideNothingFromTheFile()
{
    QTemporaryDir dir;
    writeText(dir.path(), "constants.txt", constantsText(2, " 1"));
    SimConstants& k = *SimConstants::instance();
    // Both fields are set to values that differ from the built-in ones, so the load has to restore
    // them for the checks below to pass.
    k.sheddingProfile = 1;
    k.vaccineTransmission = 0.1f;
    QVERIFY(k.loadConstants(dir.path()).ok);
    QVERIFY(k.loadConstants(dir.path()).ok); // loading twice keeps four names per list
    QCOMPARE(k.sheddingProfile, 0);
    const std::array<float, 6> likelihood = {0.434f, 0.277f, 0.199f, 0.1085f, 0.2315f, 0.3985f};
    QVERIFY(k.vaccinationLikelihood == likelihood);
    QCOMPARE(k.vaccineTransmission, 0.6f);
    QCOMPARE(k.vaccineInfectiousness, 0.5f);
    QCOMPARE(k.vaccineSeverity, 0.17f);
    QCOMPARE(k.antiviralCoverage, 0.5f);
    QCOMPARE(k.antiviralTransmission, 0.7f);
    QCOMPARE(k.antiviralInfectiousness, 0.2f);
    QCOMPARE(k.antiviralSeverity, 0.4f);
    QCOMPARE(k.scaledWorkplaceFiles, QStringList({"workplaces_MI_region1_scaled_Jan14.txt",
                                                  "workplaces_MI_region2_scaled_Jan14.txt",
                                                  "workplaces_MI_region3_scaled_Jan14.txt",
                                                  "workplaces_MI_region4_scaled_Jan14.txt"}));
    QCOMPARE(k.unscaledWorkplaceFiles, QStringList({"workplaces_MI_region1_unscaled_Jan14.txt",
                                                    "workplaces_MI_region2_unscaled_Jan14.txt",
                                                    "workplaces_MI_region3_unscaled_Jan14.txt",
                                                    "workplaces_MI_region4_unscaled_Jan14.txt"}));
    // The file's values are untouched by the built-ins.
    QCOMPARE(k.workplaceModifier, 0.9f);
    QCOMPARE(k.travelEnabled, 1);
}

void InputsTest::extraConstantsAreIgnored()
{
    QTemporaryDir dir;
    // Reading stops after value 26, so neither the surplus numbers nor the word "nine", which
    // would be refused as a value, does any harm.
    writeText(dir.path(), "constants.txt", constantsText(2, " 1 7 8 nine\n10"));
    SimConstants& k = *SimConstants::instance();
    const LoadStatus s = k.loadConstants(dir.path());
    QVERIFY2(s.ok, qPrintable(s.message));
    QCOMPARE(k.travelEnabled, 1);
    QCOMPARE(k.visitorsEnabled, 1);
}

void InputsTest::constantsAtTheEdgesOfTheirRangesLoad_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("value");
    // Positions count from 1 and match the value numbers in the error messages, so 6 is
    // initialInfectedS.
    QTest::newRow("no initial cases of virus 2") << 6 << "0";
    QTest::newRow("the most initial cases") << 5 << "10000000";
    QTest::newRow("the lowest seed") << 1 << "-2147483648";
    QTest::newRow("one day") << 2 << "1";
    QTest::newRow("the most days") << 2 << "10000";
    QTest::newRow("the most runs") << 23 << "10000";
    QTest::newRow("automatic thread count") << 21 << "0";
    QTest::newRow("the most construction threads") << 21 << "256";
    // Small, yet well inside what a float can hold. A value such as 1e-60, which a float cannot
    // hold, is refused instead.
    QTest::newRow("a tiny reproduction number") << 3 << "1e-30";
    // The largest float is about 3.4028e38, so this one just fits, while 3.5e38 is refused as out
    // of range.
    QTest::newRow("the largest reproduction number") << 4 << "3.4e38";
    QTest::newRow("no workplace contact") << 9 << "0";
    QTest::newRow("errands as close as home") << 10 << "1.0";
    // The home modifier has no upper bound, whereas the workplace and errand modifiers end at 1.
    QTest::newRow("a home modifier above 1") << 8 << "2.5";
    // Value 13 has no range of its own, so even a negative number loads as long as it fits a
    // float.
    QTest::newRow("a negative spare factor, used by nothing") << 13 << "-4";
    QTest::newRow("absenteeism with hospitalisation") << 17 << "2";
    QTest::newRow("unscaled population") << 24 << "0";
    QTest::newRow("a plus sign") << 20 << "+1";
}

// The city count has to name existing rows and files, a batch needs at least
// one day and one run, and every value has a range (constantsOutsideTheirRanges);
// the values at the edges of those ranges are taken as they stand.
void InputsTest::constantsAtTheEdgesOfTheirRangesLoad()
{
    QFETCH(int, position);
    QFETCH(QString, value);
    // simplified() drops the final newline, so the split gives exactly 25 values and value n sits
    // at index n - 1.
    QStringList values = constantsText(1).simplified().split(' ');
    values[position - 1] = value;
    QTemporaryDir dir;
    writeText(dir.path(), "constants.txt", values.join(' '));
    const LoadStatus s = SimConstants::instance()->loadConstants(dir.path());
    QVERIFY2(s.ok, qPrintable(s.message));
}

void InputsTest::malformedConstants_data()
{
    QTest::addColumn<QString>("text"); // empty: no file at all
    QTest::addColumn<QString>("message");
    const QString full = constantsText(1);
    QTest::newRow("missing file") << QString() << "constants.txt: cannot open the file";
    // Fields 0 to 23 are the first 24 values, so the reader runs out at value 25 and names it.
    QTest::newRow("24 values") << full.section(' ', 0, 23)
                               << "constants.txt: value 25 (visitorsEnabled) must be a whole "
                                  "number, but the file ends here";
    // Two cities make value 26 compulsory, and constantsText adds none without a tail.
    QTest::newRow("two cities without the travel flag")
        << constantsText(2)
        << "constants.txt: value 26 (travelEnabled) must be a whole number, "
           "but the file ends here";
    // A lone newline stands for the empty file, because an empty text in this table means that no
    // file is written.
    QTest::newRow("empty file") << QStringLiteral("\n")
                                << "constants.txt: value 1 (seed) must be a whole number, but "
                                   "the file ends here";
    // The blanks around the search text restrict the match to a whole value.
    QTest::newRow("a word for a real")
        << QString(full).replace(" 1.8 ", " fast ")
        << "constants.txt: value 3 (reproductionNumberP) must be a number, found \"fast\"";
    QTest::newRow("a real for an int")
        << QString(full).replace(" 30 31 ", " 30 2.5 ")
        << "constants.txt: value 6 (initialInfectedS) must be a whole number, found \"2.5\"";
    // The travel flag is supplied so that the city count is the only thing wrong with the text.
    QTest::newRow("cityCount 7") << constantsText(7, " 1")
                                 << "constants.txt: value 22 (cityCount) must be 1 to 4, found 7";
    QTest::newRow("cityCount 0") << constantsText(0)
                                 << "constants.txt: value 22 (cityCount) must be 1 to 4, found 0";
    QStringList noDays = full.simplified().split(' ');
    noDays[1] = "0";
    QTest::newRow("days 0") << noDays.join(' ')
                            << "constants.txt: value 2 (days) must be 1 to 10000, found 0";
    QStringList noRuns = full.simplified().split(' ');
    // Index 22 is value 23, the run count, as the list counts from 0 and the messages from 1.
    noRuns[22] = "0";
    QTest::newRow("runCount 0") << noRuns.join(' ')
                                << "constants.txt: value 23 (runCount) must be 1 to 10000, found 0";
}

void InputsTest::malformedConstants()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QTemporaryDir dir;
    if (!text.isEmpty())
        writeText(dir.path(), "constants.txt", text);
    const LoadStatus s = SimConstants::instance()->loadConstants(dir.path());
    QVERIFY(!s.ok);
    // For a missing file only the start of the message is compared; whatever follows "cannot open
    // the file" is left open.
    if (text.isEmpty())
        QVERIFY2(s.message.startsWith(message), qPrintable(s.message));
    else
        QCOMPARE(s.message, message);
}

void InputsTest::tablesLandInTheirFields()
{
    QTemporaryDir dir;
    writeValidTables(dir.path());
    InputTables t;
    // This overload fills the table set it is given and needs no workplace files. The one that
    // takes the constants fills the process-wide set and checks the workplace files as well.
    const LoadStatus s = loadInputTables(t, dir.path());
    QVERIFY2(s.ok, qPrintable(s.message));
    QCOMPARE(t.householdTable[3].adults, 1);
    QCOMPARE(t.householdTable[3].children, 1);
    QCOMPARE(t.householdTable[3].cumulative, 0.5f);
    QCOMPARE(t.householdTable[9].adults, 3);
    QCOMPARE(t.childAgeTable[4].ageBound, 18);
    QCOMPARE(t.childAgeTable[4].cumulative, 0.8f);
    QCOMPARE(t.childAgeTable[4].schoolType, 4);
    QCOMPARE(t.adultAgeTable[2].ageBound, 65);
    QCOMPARE(t.adultAgeTable[2].cumulative, 0.75f);
    // The code 48057 was generated from row number 57, so it confirms that no row was skipped or
    // read twice.
    QCOMPARE(t.zipTable[57].zipCode, 48057);
    QCOMPARE(t.regionTable[1].travelRate, 0.02f);
    QCOMPARE(t.regionTable[1].attraction, 0.15f);
    // 12 and 1200 differ by a factor of 100, so mixing up the scaled and the unscaled column
    // cannot go unnoticed.
    QCOMPARE(t.regionTable[1].householdsScaled, 12);
    QCOMPARE(t.regionTable[1].householdsUnscaled, 1200);
    // Profile kinds by file: gamma1 1, lognorm1 2, weib1 3, gamma2 4, lognorm2 5,
    // weib2 6, h3n2 7.
    for (int kind = 1; kind <= SheddingKinds; ++kind)
        for (int d = 0; d < SheddingDays; ++d)
            QCOMPARE(t.shedding(kind, d), float(kind / 10.0 + d / 1000.0));
    // The values checked above cannot reveal a name paired with the wrong kind, because
    // writeValidTables takes both from the same list. This independent list, ordered by kind from
    // 1, catches it.
    const QStringList expectedFiles = {"gamma1.txt",   "lognorm1.txt", "weib1.txt", "gamma2.txt",
                                       "lognorm2.txt", "weib2.txt",    "h3n2.txt"};
    for (const SheddingFile& f : sheddingFiles)
        QCOMPARE(QString::fromLatin1(f.name), expectedFiles.at(f.kind - 1));
}

void InputsTest::extraRecordsAreIgnored()
{
    QTemporaryDir dir;
    writeValidTables(dir.path());
    // Row 10 would break the rising cumulative shares and row 11 is no number at all. The load
    // succeeds because the table ends with row 9.
    writeText(dir.path(), "households.txt",
              "0 0 0.0\n1 0 0.2\n2 0 0.4\n1 1 0.5\n2 1 0.6\n2 2 0.7\n1 2 0.8\n"
              "2 3 0.9\n3 0 0.95\n3 1 1.0\n9 9 0.1\nnot a number\n");
    writeText(dir.path(), "age_adult.txt", "22 0.0\n30 0.25\n65 0.75\n90 1.0\n100 0.5\n");
    InputTables t;
    const LoadStatus s = loadInputTables(t, dir.path());
    QVERIFY2(s.ok, qPrintable(s.message));
    // Had row 10 replaced the last one, 0.1 would stand here.
    QCOMPARE(t.householdTable[9].cumulative, 1.0f);
    QCOMPARE(t.adultAgeTable[3].ageBound, 90);
}

void InputsTest::profileDaysAreTakenInRowOrder()
{
    QTemporaryDir dir;
    writeValidTables(dir.path());
    QString text;
    // The day column runs backwards, 100, 93, 86 and so on, while the values rise in steps of 0.1.
    // Row 3 has to give day 3 the value 0.3, so the number in the day column is read but does not
    // choose the slot.
    for (int d = 0; d < SheddingDays; ++d)
        text += QStringLiteral("%1 %2\n").arg(100 - 7 * d).arg(d / 10.0);
    writeText(dir.path(), "weib1.txt", text);
    InputTables t;
    QVERIFY(loadInputTables(t, dir.path()).ok);
    // Kind 3 is the profile read from weib1.txt.
    for (int d = 0; d < SheddingDays; ++d)
        QCOMPARE(t.shedding(3, d), float(d / 10.0));
}

void InputsTest::malformedTables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text"); // empty: the file is removed
    QTest::addColumn<QString>("message");
    QTest::newRow("missing households")
        << "households.txt" << QString() << "households.txt: cannot open the file";
    QTest::newRow("missing profile") << "h3n2.txt" << QString() << "h3n2.txt: cannot open the file";
    // Row 2 reaches 0.4 and row 3 falls back to 0.35. The message quotes the earlier share as
    // well, so that both sides of the conflict can be found.
    QTest::newRow("cumulative decreases")
        << "households.txt"
        << "0 0 0.0\n1 0 0.2\n2 0 0.4\n1 1 0.35\n2 1 0.6\n2 2 0.7\n1 2 0.8\n2 3 0.9\n3 0 0.95\n3 1 "
           "1.0\n"
        << "households.txt: row 3, value 3 (cumulative) must not be below the row before (0.4), "
           "found 0.35";
    QTest::newRow("child cumulative decreases")
        << "age_child.txt"
        << "0 0.0 0\n3 0.2 7\n6 0.4 7\n12 0.3 3\n18 0.8 4\n23 1.0 5\n"
        << "age_child.txt: row 3, value 2 (cumulative) must not be below the row before (0.4), "
           "found 0.3";
    // An age equal to the one before is already refused, while a cumulative share only has to be
    // no smaller than the one before.
    QTest::newRow("child ages do not increase")
        << "age_child.txt"
        << "0 0.0 0\n3 0.2 7\n6 0.4 7\n6 0.6 3\n18 0.8 4\n23 1.0 5\n"
        << "age_child.txt: row 3, value 1 (ageBound) must be greater than the row before (6), "
           "found 6";
    QTest::newRow("adult ages do not increase")
        << "age_adult.txt"
        << "22 0.0\n30 0.25\n29 0.75\n90 1.0\n"
        << "age_adult.txt: row 2, value 1 (ageBound) must be greater than the row before (30), "
           "found 29";
    // The age is greater than the one before, so the order is in place and only the bound of 150
    // refuses it.
    QTest::newRow("adult age beyond any real one")
        << "age_adult.txt"
        << "22 0.0\n30 0.25\n65 0.75\n40000 1.0\n"
        << "age_adult.txt: row 3, value 1 (ageBound) must be an age of 0 to 150, found 40000";
    QTest::newRow("negative child age")
        << "age_child.txt"
        << "-70000 0.0 0\n3 0.2 7\n6 0.4 7\n12 0.6 3\n18 0.8 4\n23 1.0 5\n"
        << "age_child.txt: row 0, value 1 (ageBound) must be an age of 0 to 150, found -70000";
    // Five rows are present, numbered 0 to 4, so the reader misses the first value of row 5.
    QTest::newRow("short household table")
        << "households.txt"
        << "0 0 0.0\n1 0 0.2\n2 0 0.4\n1 1 0.5\n2 1 0.6\n"
        << "households.txt: row 5, value 1 (adults) must be a whole number, but the file ends here";
    QTest::newRow("short zip table")
        << "zipcode.txt"
        << "48000 0.5\n48001 0.5\n"
        << "zipcode.txt: row 2, value 1 (zipCode) must be a whole number, but the file ends here";
    QTest::newRow("short profile")
        << "gamma2.txt"
        << "0 0.0\n1 0.1\n2 0.2\n"
        << "gamma2.txt: row 3, value 1 (day) must be a whole number, but the file ends here";
    // The row is 1 because rows count from 0; it is the second line of the file.
    QTest::newRow("region value not a number")
        << "regions.txt"
        << "0.01 0.25 17 1760 200 20\n0.02 many 12 1200 120 12\n0.03 0.10 8 800 60 6\n"
           "0.04 0.20 20 2000 220 22\n"
        << "regions.txt: row 1, value 2 (attraction) must be a number, found \"many\"";
}

void InputsTest::malformedTables()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeValidTables(dir.path());
    if (text.isEmpty())
        QVERIFY(QFile::remove(QDir(dir.path()).filePath(file)));
    else
        writeText(dir.path(), file, text);
    InputTables t;
    t.householdTable[1].adults = 42; // a failed load leaves the tables as they were
    const LoadStatus s = loadInputTables(t, dir.path());
    QVERIFY(!s.ok);
    if (text.isEmpty())
        QVERIFY2(s.message.startsWith(message), qPrintable(s.message));
    else
        QCOMPARE(s.message, message);
    // The valid files give this field the value 1. That 42 is still there, even when
    // households.txt itself was fine and another file failed, shows that a load takes effect as a
    // whole or not at all.
    QCOMPARE(t.householdTable[1].adults, 42);
}

void InputsTest::visitorColumnsAreUnscaledThenScaled_data()
{
    QTest::addColumn<QString>("regionLine");
    QTest::addColumn<int>("scaledPopulation");
    QTest::addColumn<int>("householdCount");
    QTest::addColumn<int>("visitorAttempts");
    // The scaled run takes columns 3 and 6, hence 3 households and 7 visitor attempts. The
    // unscaled run takes columns 4 and 5, hence 30 and 70.
    QTest::newRow("scaled") << "0.1 0.2 3 30 70 7" << 1 << 3 << 7;
    QTest::newRow("unscaled") << "0.1 0.2 3 30 70 7" << 0 << 30 << 70;
    // Swapping the last two columns must swap the visitor attempts and leave the households as
    // they were, so each column is tied to its meaning by position.
    QTest::newRow("5th and 6th swapped, scaled") << "0.1 0.2 3 30 7 70" << 1 << 3 << 70;
    QTest::newRow("5th and 6th swapped, unscaled") << "0.1 0.2 3 30 7 70" << 0 << 30 << 7;
}

void InputsTest::visitorColumnsAreUnscaledThenScaled()
{
    QFETCH(QString, regionLine);
    QFETCH(int, scaledPopulation);
    QFETCH(int, householdCount);
    QFETCH(int, visitorAttempts);
    // The world comes first: it supplies the workplace files that this kind of load checks, and
    // the valid tables are then written into its directory.
    TinyWorld world;
    QVERIFY(world.ok());
    writeValidTables(world.path());
    // All four region rows are required although one city is in use, so the same line is repeated.
    writeText(world.path(), "regions.txt", (regionLine + "\n").repeated(4));
    const LoadStatus s = loadInputTables(*SimConstants::instance(), world.path());
    QVERIFY2(s.ok, qPrintable(s.message));
    // The scale is chosen after the load. The tables keep both sets of counts, and the simulation
    // picks one from the settings it is given.
    SimConstants::instance()->scaledPopulation = scaledPopulation;
    Simulation sim(0, nullptr, SimConstants::instance()->settings());
    const City& city = *sim.cities.at(0);
    QCOMPARE(city.householdCount, householdCount);
    // The first check looks at the configured count, this one at the households the city reports,
    // so a city that was only configured and not built would fail here.
    QCOMPARE(city.numberOfHouseholds(), householdCount);
    QCOMPARE(city.visitorAttempts, visitorAttempts);
    QCOMPARE(city.travelRate, 0.1f);
    QCOMPARE(city.attraction, 0.2f);
}

void InputsTest::workplaceFileRecords()
{
    QTemporaryDir dir;
    QStringList lines = workplaceFileText(tinyTypes()).split('\n', Qt::SkipEmptyParts);
    lines[14] = QStringLiteral("14 1 0.1 0.2 0.2 0.75 2 9 1.5 2.5 3.5 4.5");
    lines << QStringLiteral("99 99 99 99 99 99 99 99 99 99 99 99"); // a 16th record is not read
    writeText(dir.path(), "w.txt", lines.join('\n'));
    WorkplaceTypeTable records;
    bool opened = false;
    const LoadStatus s = readWorkplaceFile(QDir(dir.path()).filePath("w.txt"), records, &opened);
    QVERIFY2(s.ok, qPrintable(s.message));
    QVERIFY(opened);
    const auto types = tinyTypes();
    // Record r describes type r - 1, hence the shifted index. Record 0 is the leading line of
    // zeros and has no type.
    for (int r = 1; r < WorkplaceRecords; ++r) {
        QCOMPARE(records[r].code, r);
        QCOMPARE(records[r].count, types[r - 1].count);
        QCOMPARE(records[r].workShare, types[r - 1].workShare);
        QCOMPARE(records[r].weekdayErrandShare, types[r - 1].weekdayShare);
        QCOMPARE(records[r].weekendErrandShare, types[r - 1].weekendShare);
        QCOMPARE(records[r].contactCount, types[r - 1].contactCount);
    }
    // The spare reals are checked at both ends, 1.5 and 4.5, so a shift by one column would show.
    QCOMPARE(records[14].spareShare, 0.75f);
    QCOMPARE(records[14].spareCount, 9);
    QCOMPARE(records[14].spareReals[0], 1.5f);
    QCOMPARE(records[14].spareReals[3], 4.5f);
}

void InputsTest::malformedWorkplaceFiles_data()
{
    QTest::addColumn<QString>("text"); // empty: no file
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("message");
    const QStringList lines = workplaceFileText(tinyTypes()).split('\n', Qt::SkipEmptyParts);
    QTest::newRow("missing") << QString() << false << "w.txt: cannot open the file";
    // The first 14 lines are records 0 to 13, so record 14 is the one found missing.
    QTest::newRow("14 records") << lines.mid(0, 14).join('\n') << true
                                << "w.txt: row 14, value 1 (code) must be a whole number, but "
                                   "the file ends here";
    // Record 14 has four of its twelve values, so the message names the fifth.
    QTest::newRow("record cut short") << lines.mid(0, 14).join('\n') + "\n14 1 0.0 0.1" << true
                                      << "w.txt: row 14, value 5 (weekendErrandShare) must be a "
                                         "number, but the file ends here";
    QStringList bad = lines;
    bad[3] = "3 two 0.2 0.3 0.2 0 5 0 0 0 0 0";
    QTest::newRow("count not a number")
        << bad.join('\n') << true
        << "w.txt: row 3, value 2 (count) must be a whole number, found \"two\"";
}

// A file that cannot be read whole gives a city without workplaces, never
// half-read types.
void InputsTest::malformedWorkplaceFiles()
{
    QFETCH(QString, text);
    QFETCH(bool, opened);
    QFETCH(QString, message);
    QTemporaryDir dir;
    if (!text.isEmpty())
        writeText(dir.path(), "w.txt", text);
    WorkplaceTypeTable records;
    // A failed read has to clear this count. That differs from loadInputTables, which leaves its
    // target as it was.
    records[2].count = 5;
    // Starts as the opposite of the expected answer, so the test passes only if the function sets
    // the flag itself, on failure as well.
    bool wasOpened = !opened;
    const LoadStatus s = readWorkplaceFile(QDir(dir.path()).filePath("w.txt"), records, &wasOpened);
    QVERIFY(!s.ok);
    QCOMPARE(wasOpened, opened);
    if (text.isEmpty())
        QVERIFY2(s.message.startsWith(message), qPrintable(s.message));
    else
        QCOMPARE(s.message, message);
    for (const WorkplaceTypeRecord& r : records)
        QCOMPARE(r.count, 0);
}

void InputsTest::startUpChecksTheWorkplaceFilesOfTheCitiesInUse()
{
    TinyWorld world;
    QVERIFY(world.ok());
    writeValidTables(world.path());
    SimConstants& k = *SimConstants::instance();
    // Index 2 is the file of the third city, so two cities can start without it and three cannot.
    QVERIFY(QFile::remove(QDir(world.path()).filePath(k.scaledWorkplaceFiles[2])));
    k.cityCount = 2;
    LoadStatus s = loadInputTables(*SimConstants::instance(), world.path());
    QVERIFY2(s.ok, qPrintable(s.message));
    // All four region rows are loaded even though two cities are in use; the city count limits
    // only which workplace files are checked.
    QCOMPARE(inputTables().regionTable[3].householdsUnscaled, 2000);
    k.cityCount = 3;
    s = loadInputTables(*SimConstants::instance(), world.path());
    QVERIFY(!s.ok);
    // The message names the workplace file itself, which tells the user which of the files is
    // missing.
    QVERIFY2(s.message.startsWith(k.scaledWorkplaceFiles[2] + ": cannot open the file"),
             qPrintable(s.message));
    // The unscaled population reads the other list.
    k.scaledPopulation = 0;
    s = loadInputTables(*SimConstants::instance(), world.path());
    QVERIFY2(s.ok, qPrintable(s.message));
}

void InputsTest::constantsOutsideTheirRanges_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // The expected text leaves out the leading "constants.txt: ", which the test adds when it
    // compares.
    const auto row = [](const char* name, int position, const char* value, const char* expected) {
        QTest::newRow(name) << position << QString::fromLatin1(value)
                            << QString::fromLatin1(expected);
    };
    // What sizes memory or threads.
    row("a thread more than the most", 21, "257",
        "value 21 (threadCount) must be 0 to 256, found 257");
    row("a negative thread count", 21, "-1", "value 21 (threadCount) must be 0 to 256, found -1");
    row("a day more than the most", 2, "10001", "value 2 (days) must be 1 to 10000, found 10001");
    // 4294967296 is 2^32 and would become 0 if it were cut to 32 bits. The message quotes the text
    // from the file and says that it is out of range.
    row("days past a whole number", 2, "4294967296",
        "value 2 (days) must be 1 to 10000, found \"4294967296\", which is out of range");
    row("a run more than the most", 23, "10001",
        "value 23 (runCount) must be 1 to 10000, found 10001");
    row("negative runs", 23, "-3", "value 23 (runCount) must be 1 to 10000, found -3");
    row("more initial cases than the most", 6, "10000001",
        "value 6 (initialInfectedS) must be 0 to 10000000, found 10000001");
    // Values outside their meaning.
    row("no spread at all", 3, "0",
        "value 3 (reproductionNumberP) must be a number greater than 0, found 0");
    row("a negative reproduction number", 4, "-0.5",
        "value 4 (reproductionNumberS) must be a number greater than 0, found -0.5");
    row("negative initial cases", 5, "-1",
        "value 5 (initialInfectedP) must be 0 to 10000000, found -1");
    row("negative asymptomatic infectiousness", 7, "-0.1",
        "value 7 (asymptomaticInfectiousness) must be a number at least 0, found -0.1");
    row("a negative home modifier", 8, "-1",
        "value 8 (homeModifier) must be a number at least 0, found -1");
    // 1.5 would be accepted as a home modifier; here the upper bound is 1.
    row("workplaces closer than home", 9, "1.5",
        "value 9 (workplaceModifier) must be 0 to 1, found 1.5");
    row("a negative errand modifier", 10, "-0.2",
        "value 10 (errandModifier) must be 0 to 1, found -0.2");
    row("a negative co-infection factor", 14, "-3",
        "value 14 (coinfectionFactorS) must be a number at least 0, found -3");
    row("a negative re-infection factor", 12, "-0.01",
        "value 12 (reinfectionFactorP) must be a number at least 0, found -0.01");
    row("an absenteeism mode past hospitalisation", 17, "3",
        "value 17 (absenteeismMode) must be 0 to 2, found 3");
    row("a negative absenteeism mode", 17, "-1",
        "value 17 (absenteeismMode) must be 0 to 2, found -1");
    row("antivirals 5", 20, "5", "value 20 (useAntivirals) must be 0 or 1, found 5");
    row("vaccination -1", 19, "-1", "value 19 (vaccinateS) must be 0 or 1, found -1");
    row("scaled population 2", 24, "2", "value 24 (scaledPopulation) must be 0 or 1, found 2");
    row("visitors 7", 25, "7", "value 25 (visitorsEnabled) must be 0 or 1, found 7");
}

// Refused with the file, the position, what was expected and what was found;
// the values before it are loaded, the one refused is not.
void InputsTest::constantsOutsideTheirRanges()
{
    QFETCH(int, position);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QStringList values = constantsText(1).simplified().split(' ');
    // One value is replaced and the other 24 stay valid, so the message can concern only the value
    // under test.
    values[position - 1] = value;
    QTemporaryDir dir;
    writeText(dir.path(), "constants.txt", values.join(' '));
    const LoadStatus s = SimConstants::instance()->loadConstants(dir.path());
    QVERIFY(!s.ok);
    QCOMPARE(s.message, "constants.txt: " + message);
}

void InputsTest::tableValuesOutsideTheirRanges_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // `r` counts rows from 0 and `c` counts values from 1, the same numbering that withValue and
    // the messages use.
    const auto row = [](const char* name, const char* file, int r, int c, const char* value,
                        const char* expected) {
        QTest::newRow(name) << QString::fromLatin1(file) << r << c << QString::fromLatin1(value)
                            << QString::fromLatin1(expected);
    };
    row("negative adults", "households.txt", 4, 1, "-1",
        "households.txt: row 4, value 1 (adults) must be 0 to 20, found -1");
    // The check follows the value it is about, so the adults are named.
    row("too many adults", "households.txt", 2, 1, "30",
        "households.txt: row 2, value 1 (adults) must be 0 to 20, found 30");
    row("negative children", "households.txt", 6, 2, "-2",
        "households.txt: row 6, value 2 (children) must be 0 to 20, found -2");
    // Column 3 holds the scaled count. Both household columns are checked whatever population is
    // chosen, as this load is not told about a scale.
    row("a negative household count", "regions.txt", 1, 3, "-5",
        "regions.txt: row 1, value 3 (householdsScaled) must be 0 to 10000000, found -5");
    row("unscaled households past the most", "regions.txt", 3, 4, "10000001",
        "regions.txt: row 3, value 4 (householdsUnscaled) must be 0 to 10000000, found 10000001");
    row("negative visitors", "regions.txt", 0, 5, "-200",
        "regions.txt: row 0, value 5 (visitorsUnscaled) must be 0 to 10000000, found -200");
    row("visitors past the most", "regions.txt", 2, 6, "20000000",
        "regions.txt: row 2, value 6 (visitorsScaled) must be 0 to 10000000, found 20000000");
    row("a negative travel rate", "regions.txt", 2, 1, "-0.1",
        "regions.txt: row 2, value 1 (travelRate) must be 0 to 1, found -0.1");
    row("a travel rate above certainty", "regions.txt", 0, 1, "1.5",
        "regions.txt: row 0, value 1 (travelRate) must be 0 to 1, found 1.5");
    row("an attraction of 2", "regions.txt", 1, 2, "2",
        "regions.txt: row 1, value 2 (attraction) must be 0 to 1, found 2");
    row("negative shedding", "lognorm2.txt", 3, 2, "-0.01",
        "lognorm2.txt: row 3, value 2 (value) must be 0 to 1, found -0.01");
    // Row 10 belongs to the last day of the profile, so the check reaches the end of the table.
    row("a day's shedding above the whole", "h3n2.txt", 10, 2, "1.2",
        "h3n2.txt: row 10, value 2 (value) must be 0 to 1, found 1.2");
    // Workplace types run from 0 to 13, while records in a workplace file run from 1 to 14. A type
    // of 14 is therefore one too many, although a record of that number exists.
    row("a school type past the last", "age_child.txt", 2, 3, "14",
        "age_child.txt: row 2, value 3 (schoolType) must be a workplace type 0 to 13, found 14");
}

void InputsTest::tableValuesOutsideTheirRanges()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeValidTables(dir.path());
    // The valid text is read back, changed in one value and written over the file, so the rest of
    // the directory stays loadable.
    writeText(dir.path(), file,
              withValue(readFixture(dir.path(), qPrintable(file)), row, column, value));
    InputTables t;
    const LoadStatus s = loadInputTables(t, dir.path());
    QVERIFY(!s.ok);
    QCOMPARE(s.message, message);
}

void InputsTest::workplaceValuesOutsideTheirRanges_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("a negative workplace count")
        << 4 << 2 << "-2"
        << "w.txt: row 4, value 2 (count) must be 0 to 10000000, found -2";
    // Here row and column are both 7 by coincidence: record 7 and its seventh value, the contact
    // count.
    QTest::newRow("a negative contact count")
        << 7 << 7 << "-1"
        << "w.txt: row 7, value 7 (contactCount) must be 0 to 100, found -1";
    QTest::newRow("more contacts than a place gives")
        << 2 << 7 << "101"
        << "w.txt: row 2, value 7 (contactCount) must be 0 to 100, found 101";
    QTest::newRow("a negative work share")
        << 9 << 3 << "-0.5"
        << "w.txt: row 9, value 3 (workShare) must be 0 to 1, found -0.5";
    QTest::newRow("a weekend share above the whole")
        << 11 << 5 << "1.01"
        << "w.txt: row 11, value 5 (weekendErrandShare) must be 0 to 1, found 1.01";
    // 4e40 does not fit a float, so the message quotes the text and adds that it is out of range,
    // on top of the permitted 0 to 1.
    QTest::newRow("a weekday share past any float")
        << 1 << 4 << "4e40"
        << "w.txt: row 1, value 4 (weekdayErrandShare) must be 0 to 1, found \"4e40\", which is "
           "out "
           "of range";
    // Each type within its bound, the city past its own.
    QTest::newRow("more workplaces than a city may have")
        << 6 << 2 << "9999999"
        << "w.txt: row 6, value 2 (count) brings the city's workplaces to 10000006, more than the "
           "10000000 a city may have";
}

// Refused whole: a city built from such a file has no workplaces, never a part.
void InputsTest::workplaceValuesOutsideTheirRanges()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString text = workplaceFileText(tinyTypes());
    // Only this row lowers the count of record 5 to 1. Records 1 to 5 then hold 1 + 2 + 0 + 3 + 1
    // = 7 workplaces, and 9999999 more in record 6 bring the running total to 10000006, the number
    // in the message.
    if (QTest::currentDataTag() == QLatin1String("more workplaces than a city may have"))
        text = withValue(text, 5, 2, "1");
    writeText(dir.path(), "w.txt", withValue(text, row, column, value));
    WorkplaceTypeTable records;
    const LoadStatus s = readWorkplaceFile(QDir(dir.path()).filePath("w.txt"), records);
    QVERIFY(!s.ok);
    QCOMPARE(s.message, message);
    // Earlier records were valid when the bad one was met, so zeros everywhere show that they were
    // dropped again.
    for (const WorkplaceTypeRecord& r : records)
        QCOMPARE(r.count, 0);
}

void InputsTest::populationBeyondWhatARunCanHold_data()
{
    QTest::addColumn<int>("cities");
    QTest::addColumn<int>("scaled");
    QTest::addColumn<QString>("regions");
    QTest::addColumn<QString>("message"); // empty: loads
    // Ten million scaled households but only 1000 unscaled ones, so the same line is too large for
    // one scale and harmless for the other.
    const QString big = QStringLiteral("0.1 0.1 10000000 1000 0 0\n");
    // One city is enough: 10000000 households of at most 6 people are 60000000, above the limit of
    // 50000000.
    QTest::newRow("one region of ten million households of up to 6")
        << 1 << 1 << big.repeated(4)
        << "regions.txt: row 0, value 3 (householdsScaled) must be smaller: 10000000 households of "
           "up "
           "to 6 people (households.txt) bring the cities in use to as many as 60000000 people, "
           "more than the 50000000 a run may hold";
    // At most 4 * 1000 * 6 = 24000 people count here, since the scaled column is not in use.
    QTest::newRow("only the unscaled counts are in use") << 4 << 0 << big.repeated(4) << QString();
    // Three cities of 2500000 households may hold 45000000 people, which still passes. The fourth
    // adds 6000000 and brings the total to 51000000, so row 3 is the one named.
    QTest::newRow("the fourth city tips it over")
        << 4 << 1
        << QStringLiteral("0.1 0.1 2500000 1 0 0\n").repeated(3) + "0.1 0.1 1000000 1 0 0\n"
        << "regions.txt: row 3, value 3 (householdsScaled) must be smaller: 1000000 households of "
           "up "
           "to 6 people (households.txt) bring the cities in use to as many as 51000000 people, "
           "more than the 50000000 a run may hold";
    // The fourth region would be far too large, but with three cities its row is not counted.
    QTest::newRow("a region not in use")
        << 3 << 1 << QStringLiteral("0.1 0.1 10 10 0 0\n").repeated(3) + big << QString();
}

// Households of the largest composition of the table in every city in use:
// more people than memory can be counted on for is refused at start-up rather
// than left to fail while a run builds its cities.
void InputsTest::populationBeyondWhatARunCanHold()
{
    QFETCH(int, cities);
    QFETCH(int, scaled);
    QFETCH(QString, regions);
    QFETCH(QString, message);
    TinyWorld world;
    QVERIFY(world.ok());
    writeValidTables(world.path());
    writeText(world.path(), "regions.txt", regions);
    // Row 7 becomes 2 adults and 4 children, so the largest household has 6 people instead of the
    // 5 of the valid table. The totals in the messages depend on this.
    writeText(world.path(), "households.txt",
              "0 0 0.0\n1 0 0.2\n2 0 0.4\n1 1 0.5\n2 1 0.6\n2 2 0.7\n1 2 0.8\n"
              "2 4 0.9\n3 0 0.95\n3 1 1.0\n");
    SimConstants& k = *SimConstants::instance();
    k.cityCount = cities;
    k.scaledPopulation = scaled;
    const LoadStatus s = loadInputTables(*SimConstants::instance(), world.path());
    if (message.isEmpty()) {
        QVERIFY2(s.ok, qPrintable(s.message));
    } else {
        QVERIFY(!s.ok);
        QCOMPARE(s.message, message);
    }
}

void InputsTest::inputsThatAreNotPlainFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString notRegular = QStringLiteral(
        ": is not a regular file (a device, pipe or socket); the inputs must be plain text files");
    // The three files stand for the three ways in: loadConstants, loadInputTables and
    // readWorkplaceFile. Each has to refuse the same kinds of file with the same words.
    for (const char* file : {"constants.txt", "age_adult.txt", "w.txt"}) {
        const QString f = QString::fromLatin1(file);
        QTest::newRow(qPrintable(f + ", a named pipe")) << f << "fifo" << f + notRegular;
        QTest::newRow(qPrintable(f + ", the endless zero device"))
            << f << "/dev/zero" << f + notRegular;
        QTest::newRow(qPrintable(f + ", the empty null device"))
            << f << "/dev/null" << f + notRegular;
        QTest::newRow(qPrintable(f + ", a folder"))
            << f << "folder" << f + ": is a folder, not a file";
        // The bound is 1048576 bytes, one MiB, and this file is a single byte longer. The last row
        // below has exactly that size and has to load.
        QTest::newRow(qPrintable(f + ", a byte past the bound"))
            << f << "oversized"
            << f + ": is 1048577 bytes long, more than an input file may hold (1048576 bytes)";
        QTest::newRow(qPrintable(f + ", UTF-16 text"))
            << f << "utf16"
            << f + ": is saved as UTF-16 text; save it as plain text (ASCII or UTF-8)";
        QTest::newRow(qPrintable(f + ", notes up to the bound"))
            << f << "at the bound" << QString();
    }
}

// Looked at before it is opened: a pipe would block start-up until something
// writes to it, a device such as /dev/zero would be read without end.
void InputsTest::inputsThatAreNotPlainFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TinyWorld world;
    QVERIFY(world.ok());
    writeValidTables(world.path());
    const QDir dir(world.path());
    QString valid;
    if (file == QLatin1String("constants.txt"))
        valid = constantsText(1);
    else if (file == QLatin1String("w.txt"))
        valid = workplaceFileText(tinyTypes());
    else
        valid = readFixture(world.path(), qPrintable(file));
    // One path serves all kinds: the valid file, if there is one, is removed first, since creating
    // a pipe, link or folder fails when the name is already taken.
    const QString path = dir.filePath(file);
    QFile::remove(path);
    if (kind == QLatin1String("fifo")) {
        // Nothing ever writes to this pipe, so a reader that opened it in the ordinary way would
        // hang the test instead of failing it.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind.startsWith('/')) {
        if (!QFileInfo::exists(kind))
            QSKIP("this system has no such device");
        // The input is a link in the temporary directory that leads to the device, so the check
        // has to judge what the link points to and not the link itself.
        QVERIFY(QFile::link(kind, path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(dir.mkdir(file));
    } else if (kind == QLatin1String("utf16")) {
        // FF FE is the little-endian byte-order mark. The valid texts are plain ASCII, so the high
        // byte of each character is 0 and can be added as a constant.
        QByteArray bytes("\xFF\xFE", 2);
        for (const QChar c : valid) {
            bytes += char(c.unicode());
            bytes += '\0';
        }
        QVERIFY(writeBytes(path, bytes));
    } else {
        // Notes after the values, up to the bound or one byte past it.
        const int size =
            NumberReader::MaxInputFileBytes + (kind == QLatin1String("oversized") ? 1 : 0);
        // The newline separates the filler from the last value. The filler is one long run of x,
        // which nothing reads once the last value has been taken, so a file of the permitted size
        // still loads.
        QByteArray bytes = valid.toUtf8() + "\n";
        bytes += QByteArray(size - bytes.size(), 'x');
        QVERIFY(writeBytes(path, bytes));
    }

    // The file name decides which of the three loaders runs; the checks below are the same for all
    // of them.
    LoadStatus s;
    if (file == QLatin1String("constants.txt")) {
        s = SimConstants::instance()->loadConstants(world.path());
    } else if (file == QLatin1String("w.txt")) {
        WorkplaceTypeTable records;
        s = readWorkplaceFile(path, records);
    } else {
        InputTables t;
        s = loadInputTables(t, world.path());
    }
    if (message.isEmpty()) {
        QVERIFY2(s.ok, qPrintable(s.message));
    } else {
        QVERIFY(!s.ok);
        QCOMPARE(s.message, message);
    }
}

void InputsTest::messagesNameTheRealCause_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // the file as it stands
    QTest::addColumn<QString>("message");
    const QByteArray constants = constantsText(1).toUtf8();
    QTemporaryDir dir;
    writeValidTables(dir.path());
    // Gives the text of a valid table to change. The rows keep copies of the text, so the
    // directory may disappear when this function returns.
    const auto table = [&dir](const char* name) { return readFixture(dir.path(), name); };
    const auto row = [](const char* name, const char* file, const QByteArray& content,
                        const char* message) {
        QTest::newRow(name) << QString::fromLatin1(file) << content << QString::fromLatin1(message);
    };

    // Numbers too large (or too close to 0) for the model's numbers.
    row("a reproduction number past any float", "constants.txt",
        QByteArray(constants).replace(" 1.8 ", " 3.5e38 "),
        "constants.txt: value 3 (reproductionNumberP) must be a number greater than 0, found "
        "\"3.5e38\", which is out of range");
    // The smallest positive float is about 1.4e-45. Rounded, 1e-60 would silently become 0, which
    // is a permitted modifier with a very different meaning, so it is refused.
    row("a modifier closer to 0 than a float holds", "constants.txt",
        QByteArray(constants).replace(" 0.9 ", " 1e-60 "),
        "constants.txt: value 9 (workplaceModifier) must be 0 to 1, found \"1e-60\", which is out "
        "of range");
    // Value 16 has no range of its own, so the message asks only for a number; what refuses it is
    // the size of a float.
    row("a spare factor of -1e39", "constants.txt",
        QByteArray(constants).replace(" 1.6 ", " -1e39 "),
        "constants.txt: value 16 (spareFactorS) must be a number, found \"-1e39\", which is out of "
        "range");
    // One more than the largest 32-bit int, 2147483647.
    row("a seed past the largest whole number", "constants.txt",
        QByteArray(constants).replace("46780615", "2147483648"),
        "constants.txt: value 1 (seed) must be a whole number, found \"2147483648\", which is out "
        "of "
        "range");
    row("a cumulative of 1e39", "age_adult.txt",
        table("age_adult.txt").replace("0.25", "1e39").toUtf8(),
        "age_adult.txt: row 1, value 2 (cumulative) must be a number, found \"1e39\", which is out "
        "of range");

    // Bytes that do not show: they are written out.
    row("a byte-order mark inside the file", "constants.txt",
        QByteArray(constants).replace(" 30 ", " \xEF\xBB\xBF"
                                              "30 "),
        "constants.txt: value 5 (initialInfectedP) must be a whole number, found "
        "\"\\xEF\\xBB\\xBF30\" "
        "(a byte-order mark, U+FEFF, inside the file)");
    // The no-break space takes the place of the blank, so 1.3 and 30 run together into one word.
    // The replacement also hits value 13, which is 1.3 too, but value 4 is read first and is the
    // one reported.
    row("a no-break space between two values", "constants.txt",
        QByteArray(constants).replace(" 1.3 ", " 1.3\xC2\xA0"),
        "constants.txt: value 4 (reproductionNumberS) must be a number, found \"1.3\\xC2\\xA030\"");
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows
    // it, and the 7 is one. The message writes the control byte out and leaves the 7 as it is.
    row("a control character", "regions.txt",
        table("regions.txt")
            .toUtf8()
            .replace(" 17 ", " 1\x01"
                             "7 "),
        "regions.txt: row 0, value 3 (householdsScaled) must be a whole number, found \"1\\x017\"");

    // A row with a value too many puts every later value out of place: the
    // row is named, not the value that came out wrong.
    row("an extra column in the households", "households.txt",
        withExtra(table("households.txt"), 2, " 5").toUtf8(),
        "households.txt: row 2 has more than 3 values: found \"5\" after value 3 (cumulative)");
    row("an extra column in the regions", "regions.txt",
        withExtra(table("regions.txt"), 0, " 0.5").toUtf8(),
        "regions.txt: row 0 has more than 6 values: found \"0.5\" after value 6 (visitorsScaled)");
    // Of the three surplus values only the first is named, as it is where the row goes wrong.
    row("three extra values in a profile", "weib2.txt",
        withExtra(table("weib2.txt"), 4, " 7 8 9").toUtf8(),
        "weib2.txt: row 4 has more than 2 values: found \"7\" after value 2 (value)");
    // The surplus value follows a tab, which separates values just as a blank does.
    row("an extra column in a child age row", "age_child.txt",
        withExtra(table("age_child.txt"), 1, "\t1").toUtf8(),
        "age_child.txt: row 1 has more than 3 values: found \"1\" after value 3 (schoolType)");
    // A workplace record has twelve values, and the last of them are spare columns. The count
    // covers these too, so a thirteenth value is refused.
    row("an extra column in a workplace record", "w.txt",
        withExtra(workplaceFileText(tinyTypes()), 5, " 0.0").toUtf8(),
        "w.txt: row 5 has more than 12 values: found \"0.0\" after value 12 (spare)");
    // A missing value is not an extra one.
    row("a value missing from a row", "households.txt",
        table("households.txt").replace("2 1 0.6", "2 0.6").toUtf8(),
        "households.txt: row 4, value 2 (children) must be a whole number, found \"0.6\"");
}

void InputsTest::messagesNameTheRealCause()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeValidTables(dir.path());
    const QString path = QDir(dir.path()).filePath(file);
    // `content` replaces the valid file byte for byte, while the other tables in the directory
    // stay loadable, so the message has to come from this file.
    QVERIFY(writeBytes(path, content));
    LoadStatus s;
    if (file == QLatin1String("constants.txt")) {
        s = SimConstants::instance()->loadConstants(dir.path());
    } else if (file == QLatin1String("w.txt")) {
        WorkplaceTypeTable records;
        s = readWorkplaceFile(path, records);
    } else {
        InputTables t;
        s = loadInputTables(t, dir.path());
    }
    QVERIFY(!s.ok);
    QCOMPARE(s.message, message);
}

void InputsTest::byteOrderMarkIsSkipped_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("constants.txt") << "constants.txt";
    QTest::newRow("households.txt") << "households.txt";
    QTest::newRow("a workplace file") << "w.txt";
}

// A UTF-8 file saved by an editor that marks its encoding reads as without the
// mark, value for value.
void InputsTest::byteOrderMarkIsSkipped()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    writeValidTables(dir.path());
    const QString path = QDir(dir.path()).filePath(file);
    // The constants are written for two cities so that value 26 is read too, and the test can
    // check both ends of the file.
    const QByteArray plain =
        file == QLatin1String("constants.txt") ? constantsText(2, " 1").toUtf8()
        : file == QLatin1String("w.txt")       ? workplaceFileText(tinyTypes()).toUtf8()
                                               : readFixture(dir.path(), "households.txt").toUtf8();
    QVERIFY(writeBytes(path, "\xEF\xBB\xBF" + plain));
    if (file == QLatin1String("constants.txt")) {
        SimConstants& k = *SimConstants::instance();
        const LoadStatus s = k.loadConstants(dir.path());
        QVERIFY2(s.ok, qPrintable(s.message));
        // The seed stands directly behind the mark and is the value a leftover mark would spoil.
        // The travel flag is the last one read.
        QCOMPARE(k.seed, 46780615);
        QCOMPARE(k.travelEnabled, 1);
    } else if (file == QLatin1String("w.txt")) {
        WorkplaceTypeTable records;
        const LoadStatus s = readWorkplaceFile(path, records);
        QVERIFY2(s.ok, qPrintable(s.message));
        QCOMPARE(records[0].code, 0);
        // Record 2 describes type 1, hence index 1 in the list of types.
        QCOMPARE(records[2].count, tinyTypes()[1].count);
    } else {
        InputTables t;
        const LoadStatus s = loadInputTables(t, dir.path());
        QVERIFY2(s.ok, qPrintable(s.message));
        // The first number of the table follows the mark directly, and the check after it looks at
        // the last row.
        QCOMPARE(t.householdTable[0].adults, 0);
        QCOMPARE(t.householdTable[9].cumulative, 1.0f);
    }
}

void InputsTest::layoutsWithoutAnExtraValueLoad_data()
{
    QTest::addColumn<QString>("regions");
    const QString rows = QStringLiteral("0.01 0.25 17 1760 200 20\n0.02 0.15 12 1200 120 12\n"
                                        "0.03 0.10 8 800 60 6\n0.04 0.20 20 2000 220 22\n");
    QTest::newRow("a record to a line") << rows;
    // Without line ends nothing but the number of values separates one record from the next.
    QTest::newRow("every value on one line") << QString(rows).replace('\n', ' ');
    QTest::newRow("a value to a line") << QString(rows).replace(' ', '\n');
    // Joins rows 0 and 1 and rows 2 and 3. The values that follow a full record on the same line
    // start the next record and do not count as surplus.
    QTest::newRow("two records to a line")
        << QString(rows).replace("20\n0.02", "20 0.02").replace("6\n0.04", "6 0.04");
    // Breaks row 0 after its second value, so a line end inside a record must not end it.
    QTest::newRow("a record over two lines") << QString(rows).replace(" 17 ", "\n17 ");
    // The words follow the last value that is needed. The same words behind an earlier row would
    // have been taken for values of that row or the next.
    QTest::newRow("a note after the last record")
        << QString(rows).replace("22\n", "22 regions 1-4\n");
}

// Files are whitespace-separated values: how they are spread over lines does
// not matter as long as no row holds a value too many.
void InputsTest::layoutsWithoutAnExtraValueLoad()
{
    QFETCH(QString, regions);
    QTemporaryDir dir;
    writeValidTables(dir.path());
    writeText(dir.path(), "regions.txt", regions);
    InputTables t;
    const LoadStatus s = loadInputTables(t, dir.path());
    QVERIFY2(s.ok, qPrintable(s.message));
    // A value from the second row and the very last value of the file: if a layout shifted the
    // reading by one value, both would be wrong.
    QCOMPARE(t.regionTable[1].householdsUnscaled, 1200);
    QCOMPARE(t.regionTable[3].visitorsScaled, 22);
}

QTEST_GUILESS_MAIN(InputsTest)
#include "tst_inputs.moc"
