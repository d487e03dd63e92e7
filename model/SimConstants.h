#pragma once

#include "LoadStatus.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class Simulation;

// The one process-wide record of model constants and run settings. Filled once
// at start-up from "constants.txt" plus built-in values, partly overwritten by
// whoever drives a batch (the main window's pages, the command-line runner)
// before each batch, and read directly by every part of the model. It also owns
// the runs of the latest batch.
class SimConstants {
public:
    // Read many times an hour by the model: the lookup is inline.
    static SimConstants* instance() { return s_instance ? s_instance : create(); }
    // Destroys the record and with it every Simulation still in `simulations`.
    static void destroyInstance();

    // Reads "constants.txt" from `directory` (the working directory when empty)
    // and sets the built-in values. On an error the fields read so far keep
    // their values, every other field keeps a defined default, and the status
    // names the file, the value and what was expected.
    LoadStatus loadConstants(const QString& directory = QString());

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

    QStringList scaledWorkplaceFiles;
    QStringList unscaledWorkplaceFiles;

    // The runs of the latest batch, in run order; emptying the list destroys
    // them. Whoever builds a run hands over its destruction with it, so the
    // record needs to know nothing of what a run is.
    using OwnedRun = std::unique_ptr<Simulation, void (*)(Simulation*)>;
    std::vector<OwnedRun> simulations;

    ~SimConstants();

private:
    SimConstants() = default;

private:
    static SimConstants* s_instance;
    static SimConstants* create();
};

// The largest run settings a batch accepts, from "constants.txt" and from the
// runner's options alike. Each sizes what a batch holds or starts: series of
// `days` entries, `runCount` runs, `threadCount` threads for the construction
// step, two draws and a place in the infected list per initial case. Beyond
// these a run fails for want of memory or threads rather than simulating.
constexpr int MaxDays = 10000;
constexpr int MaxRunCount = 10000;
constexpr int MaxThreadCount = 256;
constexpr int MaxInitialInfected = 10000000;

// Fixed seed and settings of the tutorial runs.
constexpr int TutorialSeed = 46780615;
