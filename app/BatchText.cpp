/*
 * Turns batch figures into translated, user-facing text. progress() words a
 * BatchProgress::Snapshot and hands its remaining seconds to duration(); settings() builds a
 * multi-line caption from the batch's constants, taking the timed measures from timeline() and the
 * head count from BatchMemory. The functions keep no state, so each result depends on the
 * arguments and the installed translation. They are free functions without a tr() of their own, so
 * each string names the "MainWindow" context, which is part of the key a translation is looked up
 * by.
 */
#include "BatchText.h"

#include "dynamics/BatchMemory.h"
#include "dynamics/Interventions.h"
#include "model/SimConstants.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace BatchText {

QString duration(double seconds)
{
    // Rounding comes before the unit is chosen, so 59.6 becomes 60 and reads "1 min 0 s", never
    // "60 s".
    const qint64 whole = qRound64(seconds);
    if (whole < 60)
        return QCoreApplication::translate("MainWindow", "%1 s").arg(whole);
    if (whole < 3600)
        return QCoreApplication::translate("MainWindow", "%1 min %2 s")
            .arg(whole / 60)
            .arg(whole % 60);
    // Leftover seconds are cut off, not rounded: 7199 s gives 7199 / 3600 = 1 and 3599 / 60 = 59,
    // so "1 h 59 min".
    return QCoreApplication::translate("MainWindow", "%1 h %2 min")
        .arg(whole / 3600)
        .arg(whole % 3600 / 60);
}

QString progress(const BatchProgress::Snapshot& s, bool withTimeLeft)
{
    QString text;
    if (s.active.empty()) {
        // With no run in progress, the next one is named: 3 completed of 10 reads "Run 4 of 10".
        // The cap keeps a batch with all 10 completed from reading "Run 11 of 10".
        text = QCoreApplication::translate("MainWindow", "Run %1 of %2")
                   .arg(std::min(s.completed + 1, s.runCount))
                   .arg(s.runCount);
    } else if (s.active.size() == 1) {
        // Run indices count from 0 in the snapshot and from 1 on screen. The day is the number of
        // days done, so it reads 0 until the run's first day has ended.
        text = QCoreApplication::translate("MainWindow", "Run %1 of %2, day %3 of %4")
                   .arg(s.active.front() + 1)
                   .arg(s.runCount)
                   .arg(s.day)
                   .arg(s.days);
    } else {
        // "Runs 3 and 5 of 10", "Runs 3, 4 and 5 of 10"; the day is the first one's.
        QStringList numbers;
        for (int run : s.active)
            numbers << QString::number(run + 1);
        // At least two runs are active here, so something is left to join once the last is taken
        // off: 3, 4, 5 splits into "3, 4" and "5".
        const QString last = numbers.takeLast();
        text = QCoreApplication::translate("MainWindow", "Runs %1 and %2 of %3, day %4 of %5")
                   .arg(numbers.join(QStringLiteral(", ")), last)
                   .arg(s.runCount)
                   .arg(s.day)
                   .arg(s.days);
    }
    if (!withTimeLeft)
        return text;
    // Only a negative value means that no estimate exists yet; zero is a real estimate and reads
    // "about 0 s left".
    if (s.secondsLeft < 0)
        return QCoreApplication::translate("MainWindow", "%1, estimating the time left").arg(text);
    return QCoreApplication::translate("MainWindow", "%1, about %2 left")
        .arg(text, duration(s.secondsLeft));
}

// The settings a batch reads, from the record as the batch starts with it.
QString settings(const SimConstants& k)
{
    // Six significant digits hide the noise of widening a float to double: 0.1f prints as 0.1, not
    // 0.100000001.
    const auto number = [](float value) { return QString::number(double(value), 'g', 6); };
    const auto percent = [](float value) { return QString::number(qRound(double(value) * 100)); };

    QString runs;
    if (k.runCount == 1) {
        runs = QCoreApplication::translate("MainWindow", "1 run of %1 days, seed %2")
                   .arg(k.days)
                   .arg(k.seed);
    } else {
        // Run r uses seed + r.
        const int last =
            static_cast<int>(static_cast<unsigned>(k.seed) + static_cast<unsigned>(k.runCount - 1));
        runs = QCoreApplication::translate("MainWindow",
                                           "Average of %1 runs of %2 days, seeds %3 to %4")
                   .arg(k.runCount)
                   .arg(k.days)
                   .arg(k.seed)
                   .arg(last);
    }
    const QString line1 =
        QCoreApplication::translate("MainWindow", "%1; R1 %2, R2 %3; %4 shedding profile")
            .arg(runs, number(k.reproductionNumberP), number(k.reproductionNumberS),
                 k.sheddingProfile == 1 ? QCoreApplication::translate("MainWindow", "H3N2")
                                        : QCoreApplication::translate("MainWindow", "H1N1"));
    const QString line2 =
        QCoreApplication::translate(
            "MainWindow",
            "Workplace contact %1 %, errand contact %2 % of home contact; severity %3")
            .arg(percent(k.workplaceModifier), percent(k.errandModifier), number(k.severity));

    QStringList interventions;
    if (k.vaccinateP == 1 || k.vaccinateS == 1) {
        // At least one of the two flags is 1 here, so the last branch can only mean virus 2 alone.
        const QString which = k.vaccinateP == 1 && k.vaccinateS == 1
                                  ? QCoreApplication::translate("MainWindow", "viruses 1 and 2")
                              : k.vaccinateP == 1
                                  ? QCoreApplication::translate("MainWindow", "virus 1")
                                  : QCoreApplication::translate("MainWindow", "virus 2");
        interventions
            << QCoreApplication::translate(
                   "MainWindow",
                   "Vaccination against %1 (infectiousness %2, transmission %3, severity %4)")
                   .arg(which, number(k.vaccineInfectiousness), number(k.vaccineTransmission),
                        number(k.vaccineSeverity));
    } else {
        interventions << QCoreApplication::translate("MainWindow", "No vaccination");
    }
    if (k.useAntivirals == 1)
        interventions << QCoreApplication::translate(
                             "MainWindow",
                             "antivirals (infectiousness %1, transmission %2, severity %3)")
                             .arg(number(k.antiviralInfectiousness),
                                  number(k.antiviralTransmission), number(k.antiviralSeverity));
    else
        interventions << QCoreApplication::translate("MainWindow", "no antivirals");
    interventions << (k.absenteeismMode == 2 ? QCoreApplication::translate(
                                                   "MainWindow", "absenteeism with hospitalization")
                      : k.absenteeismMode == 1
                          ? QCoreApplication::translate("MainWindow", "absenteeism")
                          : QCoreApplication::translate("MainWindow", "no absenteeism"));
    // Whom it ran on: the population the tables build for these settings.
    const double people = BatchMemory::expectedPeople(k);
    // The count is rounded to whole thousands, 1234567 becoming "1,235,000", and grouped the
    // English way whatever the user's locale.
    const QString population =
        (k.cityCount == 1 ? QCoreApplication::translate(
                                "MainWindow", "Population: about %1 people in %2 region, %3")
                          : QCoreApplication::translate(
                                "MainWindow", "Population: about %1 people in %2 regions, %3"))
            .arg(QLocale(QLocale::English).toString(qRound64(people / 1000.0) * 1000),
                 QString::number(k.cityCount),
                 k.scaledPopulation != 0 ? QCoreApplication::translate("MainWindow", "scaled")
                                         : QCoreApplication::translate("MainWindow", "full size"));
    const QString timed = timeline(k);
    // The timeline brings its own line break, so a batch without one gets no blank line before the
    // population.
    return line1 + QLatin1Char('\n') + line2 + QLatin1Char('\n') +
           interventions.join(QStringLiteral("; ")) + QLatin1Char('\n') +
           (timed.isEmpty() ? QString() : timed + QLatin1Char('\n')) + population;
}

// settings() tests this result with isEmpty(), so a batch with nothing timed must give an empty
// string, not a placeholder.
QString timeline(const Settings& k)
{
    return timelineText(k);
}

} // namespace BatchText
