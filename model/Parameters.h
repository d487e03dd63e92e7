#pragma once

#include "NumberReader.h"
#include "Settings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The parameter table: every setting a run or a batch reads, described once.
// The "constants.txt" loader, the runners' options and their help, the
// window's input ranges, the scenario reader and writer, its JSON Schema and
// docs/parameters.md are all made from it, and a test holds the man pages and
// the window's forms to it.
enum class ParameterKind {
    Integer,  // a whole number
    Real,     // a single-precision number
    Flag,     // 0 or 1 in the model; true or false in a scenario
    Choice,   // a small integer named by a word in a scenario and on the command line
    RealList, // vaccinationLikelihood: six reals by age band
};

// A window input that sets the parameter, with the range it offers (in the
// runner option's unit: percent for the location modifiers); a radio button
// selects the value `min`. The window keeps some ranges narrower than the
// setting's meaning (a run of 100 to 150 days, 1 to 30 runs); a scenario's
// value outside them is shown as it is, never changed.
struct WindowInput {
    const char* object = nullptr;
    double min = 0;
    double max = 0;
};

struct Parameter {
    const char* key = nullptr;
    ParameterKind kind = ParameterKind::Real;
    const char* unit = "";
    // The range of the setting's meaning, inclusive unless minExcluded; for a
    // list, the range of each entry.
    double min = 0;
    double max = 0;
    bool minExcluded = false;
    double defaultValue = 0;
    std::array<double, 6> listDefault{};
    const char* description = "";
    // Where the default comes from, in a word (data/README.md has the figures).
    const char* source = "";
    // Position in "constants.txt" (1 to 26), or 0 for a setting built in.
    int constantsValue = 0;
    // Read from "constants.txt" only when more than one city is in use.
    bool onlyWithSeveralCities = false;
    // The runner's option that sets it alone (without "--"), or null; its
    // value is the setting times optionScale (100: a percentage).
    const char* option = nullptr;
    double optionScale = 1;
    // Left out of a scenario (and of the records that hold one) while at its
    // default: the intervention timeline, whose defaults change nothing, so
    // that the record of a batch without a timeline reads as it always has.
    bool omittedAtDefault = false;
    // The words of a Choice, by value from 0.
    QStringList choices;
    std::vector<WindowInput> window;

    int Settings::*intField = nullptr;
    float Settings::*realField = nullptr;
    std::array<float, 6> Settings::*listField = nullptr;

    bool isInteger() const
    {
        return kind != ParameterKind::Real && kind != ParameterKind::RealList;
    }
    double value(const Settings& s) const;
    void setValue(Settings& s, double v) const;
    // Puts the table's default (every entry of a list) into `s`.
    void setDefault(Settings& s) const;
    // The value in `s` is the default (every entry of a list).
    bool isDefault(const Settings& s) const;
    bool accepts(double v) const;
    // The range in words, as messages give it ("1 to 10000", "0 or 1",
    // "a number greater than 0"); scaled by `scale` for an option's unit.
    QString rangeText(double scale = 1) const;
    IntRange intRange() const;
    RealRange realRange() const;
};

const std::vector<Parameter>& parameterTable();
// The parameter of a key, or null.
const Parameter* findParameter(const QString& key);
// The known key nearest to an unknown one (by edit distance), for "did you mean".
QString nearestParameterKey(const QString& key);

// docs/parameters.md, written from the table.
QString parametersMarkdown();
