// Settings and inputs the runner must refuse at start-up, each with a message
// naming the file, the position, what was expected and what was found, and
// exit code 3, for a batch and for --check alike: --check never shows a value a
// batch would refuse. Inputs that are not files (pipes, devices) are refused
// at once rather than waited for or read without end. The largest settings
// that are accepted are served.

#include "RobustnessFixture.h"

#include <QtTest>

#include <sys/stat.h>

namespace {

// Replaces value `column` (from 1) of row `row` (from 0) of a table of the folder.
bool setTableValue(const WorkFolder& f, const QString& name, int row, int column,
                   const QByteArray& value)
{
    // Splitting at each line feed and joining the same way leaves the other rows byte for byte as
    // they were, including a line feed at the end of the file.
    QList<QByteArray> lines = f.read(name).split('\n');
    // Returning false lets the caller's QVERIFY stop the test, where an edit that silently missed
    // would start the runner on valid data.
    if (row >= lines.size())
        return false;
    // simplified() turns runs of blanks and tabs into one space, so they do not count as empty
    // columns. The edited row is written back with single spaces.
    QList<QByteArray> values = lines[row].simplified().split(' ');
    if (column < 1 || column > values.size())
        return false;
    // Columns count from 1 as in the runner's messages, so column 3 is index 2.
    values[column - 1] = value;
    lines[row] = values.join(' ');
    return f.write(name, lines.join('\n'));
}

const QString Region1 = QStringLiteral("workplaces_MI_region1_scaled_Jan14.txt");

// The output files a batch would have begun with.
bool anyOutputFile(const WorkFolder& f)
{
    // One match is enough. Only files count, and Run_* covers the per-run output whatever its
    // number.
    return !QDir(f.dir.path())
                .entryList({QStringLiteral("Run_*"), QStringLiteral("locationCheck.txt"),
                            QStringLiteral("output_general_stats.txt")},
                           QDir::Files)
                .isEmpty();
}

} // namespace

// Each test function builds its own WorkFolder, so an edit made for one row cannot reach another.
class InputGuards : public QObject {
    Q_OBJECT
private slots:
    void refusedAtStartUp_data();
    void refusedAtStartUp();
    void notAFileIsRefusedAtOnce_data();
    void notAFileIsRefusedAtOnce();
    void largestSettingsAreServed_data();
    void largestSettingsAreServed();
    void optionsAndFileShareTheirRanges_data();
    void optionsAndFileShareTheirRanges();
};

void InputGuards::refusedAtStartUp_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row"); // -1: constants.txt, `column` is the position
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("message");
    // The row of -1 sends these cases to setConstant(), and the file name is then not used for the
    // edit.
    const auto constant = [](const char* name, int position, const char* value,
                             const char* message) {
        QTest::newRow(name) << QStringLiteral("constants.txt") << -1 << position
                            << QByteArray(value) << QString::fromLatin1(message);
    };
    // The row counts from 0 and the column from 1, as setTableValue() expects and as the messages
    // report them.
    const auto table = [](const char* name, const QString& file, int row, int column,
                          const char* value, const char* message) {
        QTest::newRow(name) << file << row << column << QByteArray(value)
                            << QString::fromLatin1(message);
    };
    // Settings that size memory or threads.
    constant("a thousand construction threads", constant::ThreadCount, "1000",
             "constants.txt: value 21 (threadCount) must be 0 to 256, found 1000");
    // The bound itself, 10000, is shown to be accepted by optionsAndFileShareTheirRanges().
    constant("twenty thousand days", 2, "20000",
             "constants.txt: value 2 (days) must be 1 to 10000, found 20000");
    constant("fifty thousand runs", constant::RunCount, "50000",
             "constants.txt: value 23 (runCount) must be 1 to 10000, found 50000");
    // Values outside their meaning.
    constant(
        "a reproduction number of -1", 3, "-1",
        "constants.txt: value 3 (reproductionNumberP) must be a number greater than 0, found -1");
    constant("minus five initial cases", constant::InitialInfectedS, "-5",
             "constants.txt: value 6 (initialInfectedS) must be 0 to 10000000, found -5");
    constant("absenteeism 4", 17, "4",
             "constants.txt: value 17 (absenteeismMode) must be 0 to 2, found 4");
    constant("vaccination 3", 18, "3",
             "constants.txt: value 18 (vaccinateP) must be 0 or 1, found 3");
    constant("travel 2", constant::TravelEnabled, "2",
             "constants.txt: value 26 (travelEnabled) must be 0 or 1, found 2");
    // 2e39 is greater than 0 but above about 3.4e38, the largest single-precision float. The
    // stated range alone would not explain the refusal, so the message quotes the text and adds
    // the reason.
    constant("a reproduction number of 2e38 times ten", 4, "2e39",
             "constants.txt: value 4 (reproductionNumberS) must be a number greater than 0, found "
             "\"2e39\", "
             "which is out of range");
    // Row 0 and column 3 must come back as "row 0, value 3", which also pins how the runner
    // counts.
    table("minus one household", QStringLiteral("regions.txt"), 0, 3, "-1",
          "regions.txt: row 0, value 3 (householdsScaled) must be 0 to 10000000, found -1");
    table("negative visitors", QStringLiteral("regions.txt"), 1, 6, "-4",
          "regions.txt: row 1, value 6 (visitorsScaled) must be 0 to 10000000, found -4");
    table("a travel rate of 2", QStringLiteral("regions.txt"), 1, 1, "2",
          "regions.txt: row 1, value 1 (travelRate) must be 0 to 1, found 2");
    table("shedding 1.5", QStringLiteral("gamma1.txt"), 2, 2, "1.5",
          "gamma1.txt: row 2, value 2 (value) must be 0 to 1, found 1.5");
    table("a negative workplace count", Region1, 3, 2, "-1",
          "workplaces_MI_region1_scaled_Jan14.txt: row 3, value 2 (count) must be 0 to 10000000, "
          "found -1");
    table("five hundred contacts", Region1, 13, 7, "500",
          "workplaces_MI_region1_scaled_Jan14.txt: row 13, value 7 (contactCount) must be 0 to "
          "100, found 500");
    table("a negative work share", Region1, 2, 3, "-0.2",
          "workplaces_MI_region1_scaled_Jan14.txt: row 2, value 3 (workShare) must be 0 to 1, "
          "found -0.2");
    table("twenty-one children", QStringLiteral("households.txt"), 5, 2, "21",
          "households.txt: row 5, value 2 (children) must be 0 to 20, found 21");
}

void InputGuards::refusedAtStartUp()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QByteArray, value);
    QFETCH(QString, message);
    // Both ways of starting must give the identical result, so the expected message is written
    // once per row.
    for (const QStringList& args :
         {QStringList{"--check"}, QStringList{"--quiet", "--days", "2"}}) {
        // A new folder for each pass keeps the edit and any output of the first pass away from the
        // second.
        WorkFolder folder;
        QVERIFY(row < 0 ? folder.setConstant(column, value)
                        : setTableValue(folder, file, row, column, value));
        const auto r = folder.run(args, 60000);
        QCOMPARE(r.exitCode, 3);
        // The whole error output is compared, so a second message or an extra warning fails the
        // test too.
        QCOMPARE(r.err, "flu-epivex-cli: " + message + "\n");
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        // The refusal has to come before a batch opens its output, not after it has left partial
        // files.
        QVERIFY(!anyOutputFile(folder));
    }
}

void InputGuards::notAFileIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("file");
    // Either "fifo", for a pipe made on the spot, or the path of a device to link to.
    QTest::addColumn<QString>("kind");
    QTest::newRow("constants.txt a named pipe") << "constants.txt"
                                                << "fifo";
    QTest::newRow("households.txt a named pipe") << "households.txt"
                                                 << "fifo";
    QTest::newRow("a workplace file a named pipe") << Region1 << "fifo";
    QTest::newRow("zipcode.txt the random device") << "zipcode.txt"
                                                   << "/dev/urandom";
    QTest::newRow("constants.txt the zero device") << "constants.txt"
                                                   << "/dev/zero";
    QTest::newRow("a workplace file the zero device") << Region1 << "/dev/zero";
    QTest::newRow("h3n2.txt a terminal") << "h3n2.txt"
                                         << "/dev/tty";
}

void InputGuards::notAFileIsRefusedAtOnce()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    WorkFolder folder;
    const QString path = folder.path(file);
    // The valid file has to go first, because mkfifo() and link() both fail on a name that exists.
    QVERIFY(QFile::remove(path));
    if (kind == QLatin1String("fifo")) {
        // Nothing ever opens this pipe for writing, so a plain blocking open for reading would
        // wait for good.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        // The row is skipped, not failed, where the device is absent.
        if (!QFileInfo::exists(kind))
            QSKIP("this system has no such device");
        // The first argument is the target and the second the name of the link. The runner
        // therefore finds a symbolic link under the input's name and must judge what it leads to.
        QVERIFY(QFile::link(kind, path));
    }
    // One folder serves both passes here, since a refused start leaves the pipe or link in place.
    for (const QStringList& args :
         {QStringList{"--check"}, QStringList{"--quiet", "--days", "2"}}) {
        // Refused at once: a reader that waited or read on would reach the limit.
        const auto r = folder.run(args, 20000);
        // The message names the input file, never the device behind it, so one text fits all rows.
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err,
                 "flu-epivex-cli: " + file +
                     ": is not a regular file (a device, pipe or socket); the inputs must be "
                     "plain text files\n");
    }
}

void InputGuards::largestSettingsAreServed_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("args");
    // 256 is the top of the range that refusedAtStartUp() exceeds with 1000. Two jobs make two
    // runs use that setting at once.
    QTest::newRow("256 construction threads, two runs at a time")
        << int(constant::ThreadCount) << QByteArray("256")
        << QStringList{"--runs", "2", "--jobs", "2"};
    // The file's value only has to pass the range check; --runs 2 keeps the batch short.
    QTest::newRow("ten thousand runs in the file, two asked for")
        << int(constant::RunCount) << QByteArray("10000") << QStringList{"--runs", "2"};
    // Position 9 is set to 0 in the file and the errand setting by its option, so both are 0 in
    // one batch.
    QTest::newRow("no workplace or errand contact")
        << 9 << QByteArray("0") << QStringList{"--errand", "0"};
}

void InputGuards::largestSettingsAreServed()
{
    QFETCH(int, position);
    QFETCH(QByteArray, value);
    QFETCH(QStringList, args);
    WorkFolder folder;
    QVERIFY(folder.setConstant(position, value));
    const auto r = folder.run(QStringList{"--quiet", "--days", "3"} + args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The table has one row for each of the three days asked for.
    QCOMPARE(folder.table(QStringLiteral("output_general_stats.txt")).size(), 3);
}

void InputGuards::optionsAndFileShareTheirRanges_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("fileValue"); // the same setting as the file holds it
    // The workplace and errand options take percent where the file holds a fraction, so 1.01 in
    // the file goes with 101 here. The other settings use the same text in both.
    QTest::addColumn<QByteArray>("optionValue");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("days 10000") << "--days" << 2 << QByteArray("10000") << QByteArray("10000")
                                << true;
    QTest::newRow("days 10001") << "--days" << 2 << QByteArray("10001") << QByteArray("10001")
                                << false;
    QTest::newRow("runs 10001") << "--runs" << int(constant::RunCount) << QByteArray("10001")
                                << QByteArray("10001") << false;
    // The lower bound is open: 0 itself is refused.
    QTest::newRow("r1 0") << "--r1" << 3 << QByteArray("0") << QByteArray("0") << false;
    // 3e38 still fits a single-precision float and 1e39 in the next row does not, so the pair
    // brackets the upper limit.
    QTest::newRow("r1 3e38") << "--r1" << 3 << QByteArray("3e38") << QByteArray("3e38") << true;
    QTest::newRow("r2 1e39") << "--r2" << 4 << QByteArray("1e39") << QByteArray("1e39") << false;
    QTest::newRow("workplace 100 percent")
        << "--workplace" << 9 << QByteArray("1") << QByteArray("100") << true;
    QTest::newRow("workplace 101 percent")
        << "--workplace" << 9 << QByteArray("1.01") << QByteArray("101") << false;
    // -1 percent is -0.01 as a fraction, just under the lower bound of 0.
    QTest::newRow("errand below 0")
        << "--errand" << 10 << QByteArray("-0.01") << QByteArray("-1") << false;
}

// A setting the runner's option refuses is refused in constants.txt too, and
// one it takes loads from the file.
void InputGuards::optionsAndFileShareTheirRanges()
{
    QFETCH(QString, option);
    QFETCH(int, position);
    QFETCH(QByteArray, fileValue);
    QFETCH(QByteArray, optionValue);
    QFETCH(bool, accepted);
    WorkFolder folder;
    // The option is tried while constants.txt is still unedited, so a refusal can only come from
    // the option.
    const auto byOption = folder.run({"--check", option, QString::fromLatin1(optionValue)});
    // A refused option exits with 2 and a refused input file with 3, so the codes differ though
    // the verdict must agree.
    QCOMPARE(byOption.exitCode, accepted ? 0 : 2);
    QVERIFY(folder.setConstant(position, fileValue));
    // No option is given this time, as it could stand in for the file's value and hide the result.
    const auto byFile = folder.run({"--check"});
    QCOMPARE(byFile.exitCode, accepted ? 0 : 3);
}

QTEST_GUILESS_MAIN(InputGuards)
#include "tst_inputguards.moc"
