#pragma once

#include "LoadStatus.h"

#include <QString>
#include <QStringList>

#include <array>

// The model constants and run settings of one batch, by value. The front ends
// fill a record of their own (SimConstants) from "constants.txt", a scenario
// and their inputs; a batch takes a copy when it starts and every run of it
// reads only its copy, so batches with different settings can live side by
// side in one process. What each field means, its range and its default are
// described once, in the parameter table (Parameters.h).
struct Settings {
    // Reads "constants.txt" from `directory` (the working directory when empty)
    // and sets the built-in values. On an error the fields read so far keep
    // their values, every other field keeps a defined default, and the status
    // names the file, the value and what was expected.
    LoadStatus loadConstants(const QString& directory = QString());

    // Every setting at the parameter table's default: what a scenario's
    // missing keys take where the working folder holds no "constants.txt".
    void setTableDefaults();

    // Puts the built-in intervention values and the workplace file names in place.
    void setBuiltInValues();

    // The settings a tutorial run starts from (also the runner's --tutorial-defaults).
    void applyTutorialDefaults();
    void setDefaultEffectiveness();

    const QString& workplaceFile(int cityIndex) const;

    // Run settings.
    int seed = 0;
    int days = 0;
    int runCount = 0;
    int cityCount = 0;
    int scaledPopulation = 0;
    int threadCount = 0;
    int initialInfectedP = 0;
    int initialInfectedS = 0;
    int visitorsEnabled = 0;
    int travelEnabled = 0;

    // Disease and contact parameters.
    float reproductionNumberP = 0;
    float reproductionNumberS = 0;
    float asymptomaticInfectiousness = 0;
    float homeModifier = 0;
    float workplaceModifier = 0;
    float errandModifier = 0;
    float coinfectionFactorP = 0;
    float reinfectionFactorP = 0;
    float spareFactorP = 0;
    float coinfectionFactorS = 0;
    float reinfectionFactorS = 0;
    float spareFactorS = 0;
    float severity = 0.5f;
    int sheddingProfile = 0;
    int absenteeismMode = 0;

    // Interventions.
    int vaccinateP = 0;
    int vaccinateS = 0;
    std::array<float, 6> vaccinationLikelihood{};
    float vaccineTransmission = 0;
    float vaccineInfectiousness = 0;
    float vaccineSeverity = 0;
    int useAntivirals = 0;
    float antiviralCoverage = 0;
    float antiviralTransmission = 0;
    float antiviralInfectiousness = 0;
    float antiviralSeverity = 0;

    // The intervention timeline, in run days (day 1 is the first day of the
    // run). Every default leaves the interventions as they are above: in
    // force from day 1 to the end, no closure, no distancing, no trigger.
    int vaccinationFromDay = 1;
    // Doses a day over the run's population (0: everybody drawn is protected
    // at once), given in order of priority over the age bands.
    int dosesPerDay = 0;
    int antiviralsFromDay = 1;
    int absenteeismFromDay = 1;
    // Distancing: days first to last (0: none) with their own workplace and
    // errand modifiers, or from the trigger.
    int distancingFirstDay = 0;
    int distancingLastDay = 0;
    float distancingWorkplace = 1.0f;
    float distancingErrand = 1.0f;
    int distancingOnTrigger = 0;
    // School closure: days first to last (0: none), or from the trigger.
    int schoolClosureFirstDay = 0;
    int schoolClosureLastDay = 0;
    int schoolClosureOnTrigger = 0;
    // The trigger: reported new symptomatic cases a day per 100,000 people
    // (0: no trigger), the share of cases reported and the delay of the
    // reports, the days in a row above it, how long it then holds, and the
    // release level below which it ends early (0: none).
    float triggerCasesPer100k = 0;
    float triggerReportedShare = 0.45f;
    int triggerDelayDays = 1;
    int triggerDaysInRow = 3;
    int triggerLengthDays = 14;
    float triggerReleasePer100k = 0;
    // Vaccination and antiviral uptake drawn from a stream of each person's
    // own, so that the population is the same whatever the interventions.
    int pairedDraws = 0;

    // Every setting of the timeline at its default.
    void clearTimeline();
    // Whether any part of the timeline differs from "everything from day 1".
    bool hasTimeline() const;
    // A trigger with something to start: a level, and a closure or
    // distancing that waits for it.
    bool hasTrigger() const
    {
        return triggerCasesPer100k > 0 && (schoolClosureOnTrigger != 0 || distancingOnTrigger != 0);
    }
    // A window of days is set (first >= 1 and last >= first).
    static bool windowSet(int first, int last) { return first >= 1 && last >= first; }

    QStringList scaledWorkplaceFiles;
    QStringList unscaledWorkplaceFiles;
};

// The largest run settings a batch accepts, from "constants.txt", a scenario
// and the runner's options alike. Each sizes what a batch holds or starts:
// series of `days` entries, `runCount` runs, `threadCount` threads for the
// construction step, two draws and a place in the infected list per initial
// case. Beyond these a run fails for want of memory or threads rather than
// simulating.
constexpr int MaxDays = 10000;
constexpr int MaxRunCount = 10000;
constexpr int MaxThreadCount = 256;
constexpr int MaxInitialInfected = 10000000;

// Fixed seed and settings of the tutorial runs.
constexpr int TutorialSeed = 46780615;
