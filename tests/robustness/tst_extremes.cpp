// Settings at the edges of what the inputs allow still give complete runs:
// every row runs flu-epivex-cli on the tiny data set with one change and checks
// that the batch ends normally with all its days written and the epidemic's
// bookkeeping intact. In the sanitizer build the runner is instrumented too, so
// a row that reads out of bounds or overflows fails there.

#include "RobustnessFixture.h"

#include <QtTest>

namespace {

// The tiny workplace file with the counts of some records (1 to 14) set to 0.
QByteArray withoutRecords(const QByteArray& file, const QList<int>& records)
{
    QList<QByteArray> lines = file.split('\n');
    for (int r : records) {
        QList<QByteArray> values = lines[r].simplified().split(' ');
        values[1] = "0";
        lines[r] = values.join(' ');
    }
    return lines.join('\n');
}

// Applies one named change to the working folder.
bool applyEdit(const WorkFolder& f, const QString& edit)
{
    const QString region1 = QStringLiteral("workplaces_MI_region1_scaled_Jan14.txt");
    if (edit.isEmpty())
        return true;
    if (edit == QLatin1String("one household per city"))
        return f.setConstant(constant::CityCount, "4") &&
               f.write(QStringLiteral("regions.txt"), "0.05 0.3 1 1 2 2\n0.05 0.2 1 1 2 2\n"
                                                      "0.05 0.1 1 1 2 2\n0.05 0.2 1 1 2 2\n");
    if (edit == QLatin1String("no schools, day care, after-school places or lodging"))
        // Records of the school types named in age_child.txt (1 to 5), of
        // after-school places (type 8) and of lodging (type 12).
        return f.write(region1, withoutRecords(f.read(region1), {2, 3, 4, 5, 6, 9, 13}));
    if (edit == QLatin1String("no workplaces at all"))
        return f.write(region1, withoutRecords(f.read(region1),
                                               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    if (edit == QLatin1String("no initial infections"))
        return f.setConstant(constant::InitialInfectedP, "0") &&
               f.setConstant(constant::InitialInfectedS, "0");
    if (edit == QLatin1String("every household empty"))
        return f.write(QStringLiteral("households.txt"),
                       QByteArray("0 0 0.0\n").repeated(9) + "0 0 1.0\n");
    if (edit == QLatin1String("only children"))
        return f.write(QStringLiteral("households.txt"), "0 0 0.0\n0 1 0.5\n0 3 1.0\n"
                                                         "0 3 1.0\n0 3 1.0\n0 3 1.0\n0 3 1.0\n"
                                                         "0 3 1.0\n0 3 1.0\n0 3 1.0\n");
    if (edit == QLatin1String("four cities with travel"))
        return f.setConstant(constant::CityCount, "4") &&
               f.setConstant(constant::TravelEnabled, "1") &&
               f.setConstant(constant::VisitorsEnabled, "1");
    if (edit == QLatin1String("cumulative columns past 1"))
        // A draw of 1.0 then falls in the last row instead of in none, so
        // seed 0 builds people whose every position draw points one past its range.
        return f.write(QStringLiteral("households.txt"),
                       f.read(QStringLiteral("households.txt")).replace("1 2 1.0", "1 2 1.5")) &&
               f.write(QStringLiteral("age_child.txt"),
                       f.read(QStringLiteral("age_child.txt")).replace("22 1.0 5", "22 1.5 5"));
    if (edit == QLatin1String("many construction threads"))
        return f.setConstant(constant::ThreadCount, "16");
    return false;
}

} // namespace

class Extremes : public QObject {
    Q_OBJECT
private slots:
    void runsToTheEnd_data();
    void runsToTheEnd();
};

void Extremes::runsToTheEnd_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("nobodyInfected");

    const QStringList one{"--quiet", "--runs", "1"};
    // Seed 0 fills the random table with 1.0: every position draw points one
    // past its range and no errand hour can be drawn.
    QTest::newRow("seed 0") << "" << one + QStringList{"--seed", "0", "--days", "10"} << 10
                            << false;
    QTest::newRow("seed 0, cumulative columns past 1")
        << "cumulative columns past 1" << one + QStringList{"--seed", "0", "--days", "10"} << 10
        << false;
    QTest::newRow("negative seed")
        << "" << QStringList{"--quiet", "--runs", "2", "--seed", "-2147483648", "--days", "10"}
        << 10 << false;
    // Run 1 of this batch starts from seed + 1, past the largest int.
    QTest::newRow("largest seed, two runs")
        << "" << QStringList{"--quiet", "--runs", "2", "--seed", "2147483647", "--days", "10"} << 10
        << false;
    QTest::newRow("one household per city")
        << "one household per city" << one + QStringList{"--days", "20"} << 20 << false;
    QTest::newRow("no schools, day care, after-school places or lodging")
        << "no schools, day care, after-school places or lodging"
        << one + QStringList{"--days", "20"} << 20 << false;
    QTest::newRow("no workplaces at all")
        << "no workplaces at all" << one + QStringList{"--days", "20"} << 20 << false;
    QTest::newRow("no initial infections")
        << "no initial infections" << one + QStringList{"--days", "20"} << 20 << true;
    QTest::newRow("every household empty")
        << "every household empty" << one + QStringList{"--days", "10"} << 10 << true;
    QTest::newRow("only children")
        << "only children" << one + QStringList{"--days", "20"} << 20 << false;
    QTest::newRow("every intervention") << "" << one + QStringList{"--days",
                                                                   "30",
                                                                   "--vaccinate",
                                                                   "both",
                                                                   "--antivirals",
                                                                   "--absenteeism",
                                                                   "hosp",
                                                                   "--profile",
                                                                   "h3n2",
                                                                   "--severity",
                                                                   "1"}
                                        << 30 << false;
    QTest::newRow("150 days, four cities, travel")
        << "four cities with travel" << one + QStringList{"--days", "150"} << 150 << false;
    QTest::newRow("one day") << "" << one + QStringList{"--days", "1"} << 1 << false;
    QTest::newRow("many construction threads")
        << "many construction threads" << one + QStringList{"--days", "5"} << 5 << false;
}

void Extremes::runsToTheEnd()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, args);
    QFETCH(int, days);
    QFETCH(bool, nobodyInfected);

    WorkFolder folder;
    QVERIFY(applyEdit(folder, edit));
    const auto r = folder.run(args);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(!r.err.contains("runtime error") && !r.err.contains("Sanitizer"), qPrintable(r.err));

    // A day line for every day in the batch summary. The run file has at
    // least as many: a city that travellers reach later keeps the run going
    // until it has had all its days.
    const auto lines = folder.table(QStringLiteral("Run_no0_output_general_stats.txt"));
    QVERIFY(lines.size() >= days);
    QCOMPARE(folder.table(QStringLiteral("output_general_stats.txt")).size(), days);

    // Cumulative infections never fall and stay within the population; the
    // virus counts add up to at least the total (a person may have both).
    int previous = 0;
    for (int d = 0; d < lines.size(); ++d) {
        const auto& v = lines[d];
        QCOMPARE(v.size(), 14);
        QCOMPARE(v[0].toInt(), d + 1);
        const int population = v[1].toInt();
        const int total = v[2].toInt();
        QVERIFY(total >= previous);
        QVERIFY2(total <= population || population == 0, v.join(' ').constData());
        QVERIFY(v[3].toInt() + v[5].toInt() >= total);
        for (const QByteArray& x : v)
            QVERIFY2(x.toInt() >= 0, v.join(' ').constData());
        previous = total;
    }
    if (nobodyInfected)
        QCOMPARE(previous, 0);
}

QTEST_GUILESS_MAIN(Extremes)
#include "tst_extremes.moc"
