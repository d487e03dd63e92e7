/*
 * Keeps one table of the settings of a run and answers questions about them from it. The builder
 * functions make a Parameter for each kind of value, the Row setters add what concerns files,
 * options, window inputs and documentation, and parameterTable hands out the finished list as one
 * shared constant. A Parameter reaches its setting through a pointer to a member of Settings, so
 * reading, writing, defaults and range checks need no code per setting. Writing does not check, so
 * a caller runs accepts before setValue. The lookups by key and the Markdown page walk the same
 * table in its order.
 */
#include "Parameters.h"

#include <QStringBuilder>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

constexpr double NoMax = DBL_MAX;

// Builders that read as the table's rows.
Parameter integer(const char* key, int Settings::*field, double min, double max, double def)
{
    // The bounds and the default are doubles whatever the kind, which loses nothing here because a
    // double holds every 32-bit int exactly. The builders each set one of the field pointers, and
    // the Parameter methods choose their branch by that pointer.
    Parameter p;
    p.key = key;
    p.kind = ParameterKind::Integer;
    p.intField = field;
    p.min = min;
    p.max = max;
    p.defaultValue = def;
    return p;
}

// A flag is stored as an int that accepts 0 and 1, so it goes through the integer builder and then
// has its kind replaced. The kind matters for text: the Markdown page shows a flag's default as
// true or false instead of a number.
Parameter flag(const char* key, int Settings::*field, double def)
{
    Parameter p = integer(key, field, 0, 1, def);
    p.kind = ParameterKind::Flag;
    return p;
}

// A choice is stored as the index of its word, so the order of the words is part of the meaning of
// the stored number: moving a word changes what constants.txt values and the default select. New
// words belong at the end.
Parameter choice(const char* key, int Settings::*field, QStringList words, double def)
{
    // The upper bound is the last index: the three words none, abs and hosp give the range 0 to 2.
    // The count is taken here, before the list is moved into the parameter below, since a
    // moved-from list no longer has a size to rely on.
    Parameter p = integer(key, field, 0, words.size() - 1, def);
    p.kind = ParameterKind::Choice;
    p.choices = std::move(words);
    return p;
}

// The default stays a double here and is narrowed to float when it is stored or compared. With
// minExcluded the lower bound itself is refused: a reproduction number has the minimum 0 excluded,
// so 0 fails and 0.01 passes.
Parameter real(const char* key, float Settings::*field, double min, double max, double def,
               bool minExcluded = false)
{
    Parameter p;
    p.key = key;
    p.kind = ParameterKind::Real;
    p.realField = field;
    p.min = min;
    p.max = max;
    p.minExcluded = minExcluded;
    p.defaultValue = def;
    return p;
}

// The six defaults go to listDefault, and defaultValue is not set for this kind, so code that
// wants a default has to test for a list first, as setDefault and defaultText do. The bounds are
// those of a single entry, not of a sum: the vaccination chances run from 0 to 1 each.
Parameter list(const char* key, std::array<float, 6> Settings::*field, double min, double max,
               std::array<double, 6> def)
{
    Parameter p;
    p.key = key;
    p.kind = ParameterKind::RealList;
    p.listField = field;
    p.min = min;
    p.max = max;
    p.listDefault = def;
    return p;
}

// Wraps a Parameter so that a table row can be written as one chain of calls. Each setter changes
// the wrapped parameter and returns the same Row, so calls can come in any order except where two
// of them write the same member, as option and percent do. The constructor is left implicit,
// taking the parameter by value and moving it in.
struct Row {
    Parameter p;
    Row(Parameter parameter) : p(std::move(parameter)) {}
    Row& unit(const char* u)
    {
        p.unit = u;
        return *this;
    }
    // The position counts from 1, in the order of the values in constants.txt. The file holds bare
    // numbers without names, so changing a position here makes existing files be understood
    // differently. Rows without this call are the ones the page describes as built in.
    Row& file(int position)
    {
        p.constantsValue = position;
        return *this;
    }
    // The scale is the factor from the stored value to the one shown to the user: with 100 a
    // stored 0.4 stands for 40. The Markdown page writes "(percent)" after an option for any scale
    // other than 1, so another factor would need its own wording there.
    Row& option(const char* name, double scale = 1)
    {
        p.option = name;
        p.optionScale = scale;
        return *this;
    }
    // Adds one input at each call, so a setting shown in several places lists them all, as virus
    // 1's reproduction number does with two. The limits are in the units of the window: the
    // workplace modifier is stored as 0 to 1 but its entry runs from 20 to 100. For a choice there
    // is one call per word, with the word's index as both limits.
    Row& window(const char* object, double min, double max)
    {
        p.window.push_back({object, min, max});
        return *this;
    }
    Row& omittedAtDefault()
    {
        p.omittedAtDefault = true;
        return *this;
    }
    // Shown in percent in the window, as the location modifiers.
    Row& percent()
    {
        // Sets the scale without naming an option, so the Markdown page prints nothing about
        // percent for such a row. A later call of option in the same chain would put the scale
        // back to 1 through its default argument.
        p.optionScale = 100;
        return *this;
    }
    // Here this only changes the page, where the position gets a note: travelEnabled reads as "26
    // (with 2 or more cities)".
    Row& onlyWithSeveralCities()
    {
        p.onlyWithSeveralCities = true;
        return *this;
    }
    // Both texts go into a Markdown table cell as they stand, without escaping. A vertical bar or
    // a line break in them would split the row, and a percent sign directly before a digit in the
    // description would be taken for a placeholder when the row is filled in.
    Row& says(const char* description, const char* source)
    {
        p.description = description;
        p.source = source;
        return *this;
    }
};

// Builds the table afresh at each call; parameterTable is what keeps a single copy. The order of
// the rows is visible outside: it is the order of the page, and it decides which key
// nearestParameterKey suggests when two are equally close.
std::vector<Parameter> makeTable()
{
    // The seed's bounds are the ends of int. rangeText recognises exactly this pair and writes
    // "any whole number from ... to ..." instead of describing limits.
    const double intMin = INT_MIN;
    const double intMax = INT_MAX;
    // The reproduction-number lists of the window: 1.1 to 2 in steps of 0.1.
    const double rMin = 1.1;
    const double rMax = 2.0;
    // The upper bound of the modifiers that are measured against a home contact. It keeps a
    // contact at work or on an errand from being entered as weighing more than 1, while
    // homeModifier, the unit, has no such limit.
    const double fraction = 1;
    // A new setting needs a member in Settings and a row here; lookup, range check, default and
    // documentation then follow from the row. The setters return a reference to a temporary, which
    // lives until the whole list has been built, so the rows are safely copied into the vector
    // before it goes.
    std::vector<Row> rows = {
        Row(integer("seed", &Settings::seed, intMin, intMax, 46780615))
            .file(1)
            .option("seed")
            .window("seedValue", 1, 500000000)
            .says("Base seed of the random table; run r uses seed + r.",
                  "the program's tutorial seed"),
        Row(integer("days", &Settings::days, 1, MaxDays, 125))
            .unit("days")
            .file(2)
            .option("days")
            .window("daysSlider", 100, 150)
            .says("Days to simulate; also the length of every daily series.",
                  "a season's epidemic fits in 125 days (data/README.md, constants.txt)"),
        Row(real("reproductionNumberP", &Settings::reproductionNumberP, 0, FLT_MAX, 1.8, true))
            .file(3)
            .option("r1")
            .window("panRNchoice", rMin, rMax)
            .window("RNdropdownPandemic", rMin, rMax)
            .says("Reproduction number of virus 1, the high-spreading (pandemic) one.",
                  "median R of the 1918 and 1968 pandemics, 1.80 (data/README.md, S5)"),
        Row(real("reproductionNumberS", &Settings::reproductionNumberS, 0, FLT_MAX, 1.3, true))
            .file(4)
            .option("r2")
            .window("seasonalRNchoice", rMin, rMax)
            .window("RNdropdownSeasonal", rMin, rMax)
            .says("Reproduction number of virus 2, the low-spreading (seasonal) one.",
                  "median R of seasonal influenza, 1.28 (data/README.md, S5)"),
        Row(integer("initialInfectedP", &Settings::initialInfectedP, 0, MaxInitialInfected, 30))
            .unit("people")
            .file(5)
            .says("People infected with virus 1 when a run starts, all in the first city.",
                  "assumption: 30 seeds rarely die out by chance (data/README.md)"),
        Row(integer("initialInfectedS", &Settings::initialInfectedS, 0, MaxInitialInfected, 30))
            .unit("people")
            .file(6)
            .says("People infected with virus 2 when a run starts; 0 runs virus 1 alone.",
                  "as initialInfectedP"),
        Row(real("asymptomaticInfectiousness", &Settings::asymptomaticInfectiousness, 0, FLT_MAX,
                 0.5))
            .file(7)
            .says("Infectiousness of an asymptomatic infection relative to a symptomatic one.",
                  "FluTE and FRED (data/README.md, S6, S7)"),
        Row(real("homeModifier", &Settings::homeModifier, 0, FLT_MAX, 1.0))
            .file(8)
            .says("Weight of a contact made at home.", "the unit of the other modifiers"),
        Row(real("workplaceModifier", &Settings::workplaceModifier, 0, fraction, 1.0))
            .unit("fraction of a home contact")
            .file(9)
            .option("workplace", 100)
            .window("workplaceEntry", 20, 100)
            .window("workplaceMod", 0, 100)
            .says("Weight of a contact made at work or school, as a fraction of a home contact.",
                  "baseline 1; POLYMOD supports 0.4 to 0.7 (data/README.md, S8)"),
        Row(real("errandModifier", &Settings::errandModifier, 0, fraction, 1.0))
            .unit("fraction of a home contact")
            .file(10)
            .option("errand", 100)
            .window("errandEntry", 20, 100)
            .window("errandMod", 0, 100)
            .says("Weight of a contact made on an errand, as a fraction of a home contact.",
                  "as workplaceModifier"),
        Row(real("coinfectionFactorP", &Settings::coinfectionFactorP, 0, FLT_MAX, 1.0))
            .file(11)
            .says("Factor on virus 1's reproduction number when caught during a virus-2 infection.",
                  "assumption: no published estimate, 1 is no effect"),
        Row(real("reinfectionFactorP", &Settings::reinfectionFactorP, 0, FLT_MAX, 1.0))
            .file(12)
            .says(
                "Factor on virus 1's reproduction number when caught after recovery from virus 2.",
                "assumption: no published estimate, 1 is no effect"),
        Row(real("spareFactorP", &Settings::spareFactorP, -FLT_MAX, FLT_MAX, 1.0))
            .file(13)
            .says("Read and kept; no part of the model uses it.", "neutral"),
        Row(real("coinfectionFactorS", &Settings::coinfectionFactorS, 0, FLT_MAX, 1.0))
            .file(14)
            .says("Factor on virus 2's reproduction number when caught during a virus-1 infection.",
                  "as coinfectionFactorP"),
        Row(real("reinfectionFactorS", &Settings::reinfectionFactorS, 0, FLT_MAX, 1.0))
            .file(15)
            .says(
                "Factor on virus 2's reproduction number when caught after recovery from virus 1.",
                "as reinfectionFactorP"),
        Row(real("spareFactorS", &Settings::spareFactorS, -FLT_MAX, FLT_MAX, 1.0))
            .file(16)
            .says("Read and kept; no part of the model uses it.", "neutral"),
        Row(choice("absenteeismMode", &Settings::absenteeismMode,
                   {QStringLiteral("none"), QStringLiteral("abs"), QStringLiteral("hosp")}, 0))
            .file(17)
            .option("absenteeism")
            .window("none", 0, 0)
            .window("abs", 1, 1)
            .window("AbdsHosp", 2, 2)
            .says("Sick people stay home: none, abs (absenteeism) or hosp (absenteeism and "
                  "hospitalisation).",
                  "off in the baseline"),
        Row(flag("vaccinateP", &Settings::vaccinateP, 0))
            .file(18)
            .window("pandemicVaccination", 0, 1)
            .says("Vaccination against virus 1; the runner's --vaccinate 1 or both.",
                  "off in the baseline"),
        Row(flag("vaccinateS", &Settings::vaccinateS, 0))
            .file(19)
            .window("seasonalVaccination", 0, 1)
            .says("Vaccination against virus 2; the runner's --vaccinate 2 or both.",
                  "off in the baseline"),
        Row(flag("useAntivirals", &Settings::useAntivirals, 0))
            .file(20)
            .window("AntiViralUse", 0, 1)
            .says("Antivirals for the ages at risk; the runner's --antivirals.",
                  "off in the baseline"),
        Row(integer("threadCount", &Settings::threadCount, 0, MaxThreadCount, 0))
            .unit("threads")
            .file(21)
            .option("threads")
            .says("Threads of one run: the day planning of its cities of 250,000 people or more "
                  "and the registration of its people at home are shared out over them. 0: the "
                  "cores not taken by the other runs at a time. Never changes a result.",
                  "automatic"),
        Row(integer("cityCount", &Settings::cityCount, 1, 4, 4))
            .unit("regions")
            .file(22)
            .says("Regions of Michigan built per run.", "all four regions (data/README.md)"),
        Row(integer("runCount", &Settings::runCount, 1, MaxRunCount, 1))
            .unit("runs")
            .file(23)
            .option("runs")
            .window("numRuns", 1, 30)
            .says("Runs in a batch.", "one run"),
        Row(flag("scaledPopulation", &Settings::scaledPopulation, 1))
            .file(24)
            .says("1: the scaled population of about 100,000 people; 0: the unscaled one of about "
                  "10 million.",
                  "the scaled population (data/README.md)"),
        Row(flag("visitorsEnabled", &Settings::visitorsEnabled, 1))
            .file(25)
            .says("Outside visitors enter the cities every day.", "on (data/README.md)"),
        Row(flag("travelEnabled", &Settings::travelEnabled, 1))
            .file(26)
            .onlyWithSeveralCities()
            .says("People travel between cities; read from constants.txt only with more than one "
                  "city.",
                  "on (data/README.md)"),
        Row(real("severity", &Settings::severity, 0, 1, 0.5))
            .option("severity")
            .window("severityBaseValue", 0.1, 1.0)
            .says("Disease severity; scales the daily chance that a sick person stays home.",
                  "built in"),
        Row(choice("sheddingProfile", &Settings::sheddingProfile,
                   {QStringLiteral("h1n1"), QStringLiteral("h3n2")}, 0))
            .option("profile")
            .window("h1n1", 0, 0)
            .window("h3n2", 1, 1)
            .says(
                "Shedding profiles: h1n1 (by symptoms) or h3n2 (one profile for every infection).",
                "built in"),
        Row(real("vaccineTransmission", &Settings::vaccineTransmission, 0.1, 1, 0.6))
            .option("vaccine-transmission")
            .window("transmissionValue", 0.1, 1.0)
            .says("Factor on the chance of infection when the exposed person is vaccinated.",
                  "built in (data/README.md)"),
        Row(real("vaccineInfectiousness", &Settings::vaccineInfectiousness, 0.1, 1, 0.5))
            .option("vaccine-infectiousness")
            .window("infectiousnessValue", 0.1, 1.0)
            .says("Factor when the infecting person is vaccinated.", "built in (data/README.md)"),
        Row(real("vaccineSeverity", &Settings::vaccineSeverity, 0.1, 1, 0.17))
            .option("vaccine-severity")
            .window("severityValue", 0.1, 1.0)
            .says("Further factor when that vaccinated infecting person is symptomatic.",
                  "built in (data/README.md)"),
        Row(list("vaccinationLikelihood", &Settings::vaccinationLikelihood, 0, 1,
                 {0.434, 0.277, 0.199, 0.1085, 0.2315, 0.3985}))
            .says("Chance of being vaccinated by age band: 0-5, 6-14, 15-17, 18-29, 30-64 and "
                  "65 or older.",
                  "built in (data/README.md)"),
        Row(real("antiviralCoverage", &Settings::antiviralCoverage, 0, 1, 0.5))
            .says("Chance that a person aged 5 or younger or 65 or older takes antivirals.",
                  "built in (data/README.md)"),
        Row(real("antiviralTransmission", &Settings::antiviralTransmission, 0.1, 1, 0.7))
            .option("antiviral-transmission")
            .window("AVtransmissionValue", 0.1, 1.0)
            .says("Factor when the exposed person takes antivirals.", "built in (data/README.md)"),
        Row(real("antiviralInfectiousness", &Settings::antiviralInfectiousness, 0.1, 1, 0.2))
            .option("antiviral-infectiousness")
            .window("AVinfectiousnessValue", 0.1, 1.0)
            .says("Factor when the infecting person takes antivirals.",
                  "built in (data/README.md)"),
        Row(real("antiviralSeverity", &Settings::antiviralSeverity, 0.1, 1, 0.4))
            .option("antiviral-severity")
            .window("AVseverityValue", 0.1, 1.0)
            .says("Further factor when that treated infecting person is symptomatic.",
                  "built in (data/README.md)"),
        Row(integer("vaccinationFromDay", &Settings::vaccinationFromDay, 1, MaxDays, 1))
            .omittedAtDefault()
            .window("vaccinationFromDayInput", 1, 150)
            .unit("run day")
            .option("vaccinate-from")
            .says("Run day from which vaccination protects; who is vaccinated is drawn as the "
                  "run is built, whatever the day.",
                  "day 1: the baseline's vaccination acts from the start"),
        Row(integer("dosesPerDay", &Settings::dosesPerDay, 0, 999999, 0))
            .omittedAtDefault()
            .window("dosesPerDayInput", 0, 999999)
            .unit("doses a day")
            .option("doses-per-day")
            .says("Doses a day over the run's population from the vaccination day on, the age "
                  "bands in order of their hospitalisations per case (65+, 30-64, 0-5, 18-29, "
                  "15-17, 6-14); 0 protects everybody drawn at once.",
                  "0; the 2009 campaign gave about 238 a day per 100,000 (data/README.md, S34)"),
        Row(integer("antiviralsFromDay", &Settings::antiviralsFromDay, 1, MaxDays, 1))
            .omittedAtDefault()
            .window("antiviralsFromDayInput", 1, 150)
            .unit("run day")
            .option("antivirals-from")
            .says("Run day from which antivirals act.",
                  "day 1: the baseline's antivirals act from the start"),
        Row(integer("absenteeismFromDay", &Settings::absenteeismFromDay, 1, MaxDays, 1))
            .omittedAtDefault()
            .window("absenteeismFromDayInput", 1, 150)
            .unit("run day")
            .option("absenteeism-from")
            .says("Run day from which sick people stay home (as absenteeismMode says).",
                  "day 1: the baseline's absenteeism acts from the start"),
        Row(integer("distancingFirstDay", &Settings::distancingFirstDay, 0, MaxDays, 0))
            .omittedAtDefault()
            .window("distancingFirstInput", 0, 150)
            .unit("run day")
            .says("First day of contact distancing (0: none); the runner's --distancing "
                  "FIRST-LAST:WORKPLACE,ERRAND.",
                  "no distancing in the baseline"),
        Row(integer("distancingLastDay", &Settings::distancingLastDay, 0, MaxDays, 0))
            .omittedAtDefault()
            .window("distancingLastInput", 0, 150)
            .unit("run day")
            .says("Last day of contact distancing.", "as distancingFirstDay"),
        Row(real("distancingWorkplace", &Settings::distancingWorkplace, 0, fraction, 1.0))
            .omittedAtDefault()
            .percent()
            .window("distancingWorkplaceInput", 0, 100)
            .unit("fraction of a home contact")
            .says("Weight of a contact at work or school while distancing is in force.",
                  "1, no change; closures and distancing in 2009 cut transmission by 29-50% "
                  "(data/README.md, S35)"),
        Row(real("distancingErrand", &Settings::distancingErrand, 0, fraction, 1.0))
            .omittedAtDefault()
            .percent()
            .window("distancingErrandInput", 0, 100)
            .unit("fraction of a home contact")
            .says("Weight of a contact on an errand while distancing is in force.",
                  "as distancingWorkplace"),
        Row(flag("distancingOnTrigger", &Settings::distancingOnTrigger, 0))
            .omittedAtDefault()
            .window("distancingOnTriggerInput", 0, 1)
            .says("Distancing starts and ends with the trigger instead of on set days; the "
                  "runner's --distancing trigger:WORKPLACE,ERRAND.",
                  "off"),
        Row(integer("schoolClosureFirstDay", &Settings::schoolClosureFirstDay, 0, MaxDays, 0))
            .omittedAtDefault()
            .window("schoolClosureFirstInput", 0, 150)
            .unit("run day")
            .says("First day of school closure (0: none): pupils stay at their lodging in "
                  "school hours on weekdays; the runner's --school-closure FIRST-LAST.",
                  "no closure in the baseline"),
        Row(integer("schoolClosureLastDay", &Settings::schoolClosureLastDay, 0, MaxDays, 0))
            .omittedAtDefault()
            .window("schoolClosureLastInput", 0, 150)
            .unit("run day")
            .says("Last day of school closure.", "as schoolClosureFirstDay"),
        Row(flag("schoolClosureOnTrigger", &Settings::schoolClosureOnTrigger, 0))
            .omittedAtDefault()
            .window("schoolClosureOnTriggerInput", 0, 1)
            .says("Schools close and open with the trigger instead of on set days; the runner's "
                  "--school-closure trigger.",
                  "off"),
        Row(real("triggerCasesPer100k", &Settings::triggerCasesPer100k, 0, 100000, 0))
            .omittedAtDefault()
            .window("triggerInput", 0, 100000)
            .unit("reported cases a day per 100,000")
            .option("trigger")
            .says("Reported new symptomatic cases a day (either virus) per 100,000 people above "
                  "which the trigger starts; 0: no trigger.",
                  "no trigger in the baseline"),
        Row(real("triggerReportedShare", &Settings::triggerReportedShare, 0, 1, 0.45, true))
            .omittedAtDefault()
            .option("trigger-share")
            .says("Share of the symptomatic cases that are reported.",
                  "share of the ill who see a doctor, 45% (data/README.md, S36)"),
        Row(integer("triggerDelayDays", &Settings::triggerDelayDays, 0, 60, 1))
            .omittedAtDefault()
            .unit("days")
            .option("trigger-delay")
            .says("Days from a case to its report.",
                  "FluTE's ascertainment delay, 1 day (data/README.md, S37)"),
        Row(integer("triggerDaysInRow", &Settings::triggerDaysInRow, 1, 60, 3))
            .omittedAtDefault()
            .unit("days")
            .option("trigger-days")
            .says("Days in a row the reports must be at or above the level before the trigger "
                  "starts.",
                  "assumption: three days, so that one noisy day does not start it"),
        Row(integer("triggerLengthDays", &Settings::triggerLengthDays, 1, MaxDays, 14))
            .omittedAtDefault()
            .unit("days")
            .option("trigger-length")
            .says("Days the trigger holds once started.",
                  "two weeks, between 2009's closures of a week and the 12 weeks of planning "
                  "guidance (data/README.md, S38)"),
        Row(real("triggerReleasePer100k", &Settings::triggerReleasePer100k, 0, 100000, 0))
            .omittedAtDefault()
            .unit("reported cases a day per 100,000")
            .option("trigger-release")
            .says("The trigger ends early on the day after the reports fall below this; 0: it "
                  "holds its full length.",
                  "0, the full length"),
        Row(flag("pairedDraws", &Settings::pairedDraws, 0))
            .omittedAtDefault()
            .window("pairedDrawsInput", 0, 1)
            .says("Each person's vaccination and antiviral uptake come from a stream of its own "
                  "(the run's seed and its place in construction order), so that a run's "
                  "population is the same whatever the interventions; the runner's "
                  "--paired-draws.",
                  "off: the draws come from the run's table, in order"),
    };
    std::vector<Parameter> table;
    // Takes the parameters out of their Row wrappers, so that users of the table see plain
    // Parameters. The wrappers are left empty-handed, which does no harm because rows ends with
    // this function.
    for (Row& r : rows)
        table.push_back(std::move(r.p));

    return table;
}

} // namespace

double Parameter::value(const Settings& s) const
{
    if (intField)
        return s.*intField;
    if (realField)
        return double(s.*realField);
    return 0;
}

// Stores without checking, so accepts has to come first. The cast to int cuts off the fraction,
// turning 2.9 into 2, and a number beyond the range of int has no defined result. For a list the
// call does nothing.
void Parameter::setValue(Settings& s, double v) const
{
    if (intField)
        s.*intField = static_cast<int>(v);
    else if (realField)
        s.*realField = static_cast<float>(v);
}

// Writes one setting and leaves the others in s alone. A full set of defaults therefore takes a
// walk over the whole table.
void Parameter::setDefault(Settings& s) const
{
    // Lists are handled apart because setValue passes over them; without this branch the six
    // entries would silently keep their old contents.
    if (listField) {
        for (std::size_t i = 0; i < listDefault.size(); ++i)
            (s.*listField)[i] = static_cast<float>(listDefault[i]);
    } else {
        setValue(s, defaultValue);
    }
}

// Compares exactly, without a tolerance, so a value counts as default when it is the very number
// setDefault would store. A list is default only if all six entries are.
bool Parameter::isDefault(const Settings& s) const
{
    if (listField) {
        // The default is narrowed to float before comparing, the same way setDefault stores it.
        // Without the cast 0.434 as a double would differ from 0.434 as a float, and a list just
        // set to its defaults would be reported as changed.
        for (std::size_t i = 0; i < listDefault.size(); ++i)
            if ((s.*listField)[i] != static_cast<float>(listDefault[i]))
                return false;
        return true;
    }
    if (intField)
        return s.*intField == static_cast<int>(defaultValue);
    // Reached when the parameter has neither a list nor an int field, so realField has to be set
    // here. The builders guarantee that; a Parameter filled in by hand without a field would break
    // it.
    return s.*realField == static_cast<float>(defaultValue);
}

// Judges one number against the kind and the range, before it is cast to the type of the setting.
// For a list it is the test of one entry, not of the list as a whole.
bool Parameter::accepts(double v) const
{
    // Refuses NaN and the infinities before any comparison, so the tests below deal with ordinary
    // numbers only.
    if (!std::isfinite(v))
        return false;
    // A whole number may arrive as a double: 3.0 passes and 2.5 is refused here, where setValue
    // would quietly make it 2.
    if (isInteger() && v != std::floor(v))
        return false;
    // With the bound excluded, v has to be strictly above it: for triggerReportedShare 0 is
    // refused and 0.001 goes on to the next test. Otherwise v may equal min.
    if (minExcluded ? !(v > min) : v < min)
        return false;
    // The upper bound is always inclusive. The comparison is made in double, so 1.00000001 is
    // refused for a maximum of 1 even though it would round to 1 as a float.
    return v <= max;
}

// Meant for parameters whose bounds fit in an int. A real parameter may have FLT_MAX as its
// maximum, and casting that to int has no defined result.
IntRange Parameter::intRange() const
{
    return {static_cast<int>(min), static_cast<int>(max)};
}

RealRange Parameter::realRange() const
{
    return {min, max, minExcluded};
}

// The range as messages and the page show it. The scale turns stored bounds into the user's units:
// a modifier from 0 to 1 is described as 0 to 100 with a scale of 100. A choice ignores the scale
// and lists its words.
QString Parameter::rangeText(double scale) const
{
    if (kind == ParameterKind::Choice)
        return choices.join(QStringLiteral(", "));
    if (isInteger()) {
        // Tested before scaling, since the ends of int multiplied by a larger scale would no
        // longer fit the cast below. Both ends must be open; a range open on one side goes on to
        // describe, which leaves the open bound out.
        if (min <= INT_MIN && max >= INT_MAX)
            return QStringLiteral("any whole number from %1 to %2").arg(INT_MIN).arg(INT_MAX);
        return NumberReader::describe(
            IntRange{static_cast<int>(min * scale), static_cast<int>(max * scale)});
    }
    // Both ends open, as for the spare factors, which take any finite number that fits a float.
    if (min <= -FLT_MAX && max >= FLT_MAX)
        return QStringLiteral("any number");
    // An open maximum stays FLT_MAX instead of being multiplied. Scaled by 100 it would no longer
    // equal the value that stands for "no bound", and the message would show a huge number as if
    // it were a limit.
    RealRange r{min * scale, max >= FLT_MAX ? FLT_MAX : max * scale, minExcluded};
    return NumberReader::describe(r);
}

// The table is built at the first call and then shared. The language makes this initialisation
// happen once even if several threads arrive together, and since the table is constant afterwards,
// references and pointers into it stay valid while the program runs.
const std::vector<Parameter>& parameterTable()
{
    static const std::vector<Parameter> table = makeTable();
    return table;
}

// The match is exact, including case, so "Seed" is not found. The result is null for an unknown
// key and has to be tested; otherwise it points into the shared table and must not be deleted.
const Parameter* findParameter(const QString& key)
{
    for (const Parameter& p : parameterTable())
        if (key == QLatin1String(p.key))
            return &p;
    return nullptr;
}

// Finds a key to suggest after findParameter has failed. There is no limit on the distance, so
// some key comes back even for input that resembles none of them, and the result is a suggestion,
// not a match. An empty key is as far from each candidate as that one is long, which makes the
// answer "seed", the first of the two shortest.
QString nearestParameterKey(const QString& key)
{
    // Edit distance, case folded: a wrong case or a letter off is the common slip.
    auto distance = [](const QString& a, const QString& b) {
        // One row of the edit-distance table is enough, because each step needs only the row
        // before it. At the start row[j] is j, the cost of building the first j letters of b from
        // nothing; the extra element is for the empty prefix.
        std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
        for (int j = 0; j <= b.size(); ++j)
            row[static_cast<std::size_t>(j)] = j;
        // After step i, row[j] is the distance between the first i letters of a and the first j of
        // b. For "dy" against "day" the row goes from 0 1 2 3 to 1 0 1 2 and then to 2 1 1 1; the
        // last number is the answer, one missing letter.
        for (int i = 1; i <= a.size(); ++i) {
            // Overwriting the row in place destroys the value up and to the left that the next
            // column needs, so it is kept in diagonal. The first column is i, the cost of deleting
            // i letters.
            int diagonal = row[0];
            row[0] = i;
            for (int j = 1; j <= b.size(); ++j) {
                const int up = row[static_cast<std::size_t>(j)];
                const int cost = a[i - 1].toLower() == b[j - 1].toLower() ? 0 : 1;
                // The cheapest of three edits: dropping a letter of a, adding a letter of b, or
                // going on from the diagonal, which is free when the letters agree. up was read
                // before this assignment and becomes the diagonal of the next column.
                row[static_cast<std::size_t>(j)] =
                    std::min({up + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + cost});
                diagonal = up;
            }
        }
        return row.back();
    };
    QString best;
    int bestDistance = INT_MAX;
    for (const Parameter& p : parameterTable()) {
        const QString candidate = QLatin1String(p.key);
        const int d = distance(key, candidate);
        // Strictly smaller, so the earlier row of the table wins a tie. Since a distance is below
        // INT_MAX, the first row always replaces the empty starting value.
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

namespace {

QString kindName(const Parameter& p)
{
    // There is no default label, so a compiler with switch warnings on can point out a new kind
    // that has no case here. The empty string after the switch serves a value outside the
    // enumeration.
    switch (p.kind) {
    case ParameterKind::Integer:
        return QStringLiteral("whole number");
    case ParameterKind::Real:
        return QStringLiteral("number");
    case ParameterKind::Flag:
        return QStringLiteral("true or false");
    case ParameterKind::Choice:
        return QStringLiteral("one of ") + p.choices.join(QStringLiteral(", "));
    case ParameterKind::RealList:
        return QStringLiteral("list of 6 numbers");
    }
    return QString();
}

// Writes defaults the way a scenario file spells them, a flag as true or false and a choice as its
// word, so that a reader can copy them from the page. They come from the table's doubles, not from
// stored floats, so 0.45 does not appear as 0.4499999881.
QString defaultText(const Parameter& p)
{
    if (p.kind == ParameterKind::RealList) {
        QStringList entries;
        for (double v : p.listDefault)
            entries << QString::number(v);
        return entries.join(QStringLiteral(", "));
    }
    if (p.kind == ParameterKind::Flag)
        return p.defaultValue != 0 ? QStringLiteral("true") : QStringLiteral("false");
    // The default of a choice has to be a valid index, because at does not accept one outside the
    // list.
    if (p.kind == ParameterKind::Choice)
        return p.choices.at(static_cast<int>(p.defaultValue));
    // Ten significant digits keep the seed's default whole as 46780615; the usual six would print
    // it as 4.67806e+07.
    return QString::number(p.defaultValue, 'g', 10);
}

} // namespace

// Returns the whole page as text and writes no file. By the page's own words a test compares it
// with the stored copy, so a change to a row, to a text below or to the number format means
// writing the page again.
QString parametersMarkdown()
{
    QString md;
    // The literal ends with the header of the settings table. Its ten columns, the ten separators
    // below them and the ten placeholders in the loop have to stay in the same number and order.
    md += QStringLiteral(
        "# Parameters\n\n"
        "Every setting a run or a batch reads, from the program's parameter table "
        "(`model/Parameters.cpp`); this page is written from it by "
        "`flu-epivex-cli --parameters-markdown` and a test keeps the two the same.\n\n"
        "- **Key**: the name in a scenario file (`--scenario`, \"Open Scenario…\") and in "
        "`--scenario-schema`.\n"
        "- **constants.txt**: the value's position in the working folder's `constants.txt`; "
        "settings without one are built in and set by a scenario, the window or an option.\n"
        "- **Range**: what `constants.txt`, a scenario and the runners' options accept. A "
        "window input may offer less (the parameter page runs 1 to 30 runs of 100 to 150 days); "
        "a scenario's value outside it is shown as it is.\n"
        "- **Default**: what a scenario's missing key takes where the working folder has no "
        "`constants.txt`; the shipped `constants.txt` holds the same values.\n\n"
        "Days are run days: day 1 is the first day of the run, and days 6 and 7 of each week "
        "are the weekend.\n\n"
        "## Scenario files\n\n"
        "A scenario is a UTF-8 JSON file: the format and its version, an optional name and "
        "description, and the settings by key. Keys left out keep the working folder's "
        "`constants.txt` values (the defaults below where there is none). Flags are `true` or "
        "`false`, choices their word, `vaccinationLikelihood` a list of six numbers.\n\n"
        "```json\n"
        "{\n"
        "    \"format\": \"flu-epivex-scenario\",\n"
        "    \"version\": 1,\n"
        "    \"name\": \"Vaccination against both viruses\",\n"
        "    \"settings\": { \"vaccinateP\": true, \"vaccinateS\": true, \"runCount\": 10 }\n"
        "}\n"
        "```\n\n"
        "`flu-epivex-cli --write-scenario FILE` writes every setting of a command line, and "
        "`--scenario FILE` repeats it exactly; `--scenario-schema` prints the JSON Schema "
        "(draft 2020-12). A saved series' `.json` record and the `# scenario` line of a CSV "
        "table hold the same object: both open as scenarios. A malformed file, an unknown key, "
        "a wrong type or a value out of range is refused with exit status 3, naming the file, "
        "the key and the allowed range.\n\n"
        "## The settings\n\n"
        "| Key | Type | Unit | Range | Default | constants.txt | Option | Window | Description "
        "| Source |\n"
        "|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Parameter& p : parameterTable()) {
        QStringList inputs;
        // Collects the inputs of one setting for a single cell. What stands in brackets depends on
        // the kind: a number gets its limits, as in "`numRuns` (1 to 30)", a choice the word that
        // the input selects, and a flag nothing.
        for (const WindowInput& w : p.window) {
            const QString object = QStringLiteral("`%1`").arg(QLatin1String(w.object));
            // min holds the index of the word here, so the input AbdsHosp with 2 is shown with
            // "hosp". value gives an empty string for an index outside the list, where at would
            // not allow one.
            if (p.kind == ParameterKind::Choice)
                inputs << QStringLiteral("%1 (%2)").arg(object, p.choices.value(int(w.min)));
            else if (p.kind == ParameterKind::Flag)
                inputs << object;
            else
                inputs << QStringLiteral("%1 (%2 to %3)")
                              .arg(object, QString::number(w.min, 'g', 10),
                                   QString::number(w.max, 'g', 10));
        }
        QString option;
        // The column stays empty for a setting without an option of its own, even if percent gave
        // it a scale; the descriptions of such rows name the combined option where there is one.
        if (p.option)
            option = QStringLiteral("`--%1`").arg(QLatin1String(p.option)) %
                     (p.optionScale != 1 ? QStringLiteral(" (percent)") : QString());
        // Settings that are not in constants.txt leave the column empty, which is how the page
        // tells them from the numbered ones.
        QString position = p.constantsValue > 0 ? QString::number(p.constantsValue) : QString();
        if (p.onlyWithSeveralCities)
            position += QStringLiteral(" (with 2 or more cities)");
        // The first call fills nine placeholders at once and the second fills the one left, the
        // tenth, with the source. The second call takes the lowest placeholder it finds, so a
        // percent sign followed by a digit in one of the first nine texts would receive the source
        // instead. A choice has no entry under Range because its words already stand under Type.
        md += QStringLiteral("| `%1` | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 | %10 |\n")
                  .arg(QLatin1String(p.key), kindName(p), QLatin1String(p.unit),
                       p.kind == ParameterKind::Choice ? QString() : p.rangeText(), defaultText(p),
                       position, option, inputs.join(QStringLiteral(", ")),
                       QLatin1String(p.description))
                  .arg(QLatin1String(p.source));
    }
    return md;
}
