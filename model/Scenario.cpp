/*
 * Reads scenario JSON onto Settings, writes it back and builds the matching schema, all three
 * driven by the parameter table, so a parameter added there needs no code here unless it brings a
 * new kind. Reading goes from readScenario to readScenarioBytes, which checks the outer object
 * first and then hands the settings one by one to readValue. Writing goes the other way:
 * scenarioObject gets its values from valueOf, and scenarioJson and writeScenario turn the object
 * into text and a file. readValue, valueOf and scenarioSchema switch on the same kinds and must
 * agree on how each is represented.
 */
#include "Scenario.h"

#include "Parameters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include "WholeFile.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

// Written by scenarioObject and compared exactly by readScenarioBytes, so changing it makes
// existing scenario files unreadable.
const char* const ScenarioFormat = "flu-epivex-scenario";

namespace {

// The shortest decimal that reads back as the same float: 0.17f is written
// 0.17, not 0.17000000178813934.
double shortest(float f)
{
    // Nine significant digits are enough to tell any two single-precision numbers apart. 16777216
    // fails at six digits (16777200) and at seven (16777220), and is taken at eight.
    for (int digits = 6; digits <= 9; ++digits) {
        const double d = QString::number(double(f), 'g', digits).toDouble();
        if (static_cast<float>(d) == f)
            return d;
    }
    // Only a NaN gets here, as it compares unequal even to itself.
    return double(f);
}

// Words for the "found ..." end of a message: simple values are shown as they are, lists and
// objects only by their kind.
QString jsonTypeName(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::String:
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    // An undefined value, which is what QJsonObject::value() gives for a missing key.
    default:
        return QStringLiteral("nothing");
    }
}

// The phrase that follows "must be" in readValue's message, so it has to read on from there.
QString expectedOf(const Parameter& p)
{
    switch (p.kind) {
    case ParameterKind::Flag:
        return QStringLiteral("true or false");
    case ParameterKind::Choice:
        return QStringLiteral("one of \"%1\"").arg(p.choices.join(QStringLiteral("\", \"")));
    case ParameterKind::RealList:
        return QStringLiteral("a list of %1 numbers, each %2")
            .arg(p.listDefault.size())
            .arg(p.rangeText());
    case ParameterKind::Integer:
        return QStringLiteral("a whole number, %1").arg(p.rangeText());
    case ParameterKind::Real:
        return p.rangeText();
    }
    return QString();
}

// Reads one key onto `s`; an empty result means it was taken.
QString readValue(const Parameter& p, const QJsonValue& v, Settings& s)
{
    // Built before the checks because several branches return it. The three strings go into one
    // arg() call, which fills them in a single pass, so a "%1" inside the file's own text is not
    // taken for a placeholder.
    const QString problem = QStringLiteral("\"%1\" must be %2, found %3")
                                .arg(QLatin1String(p.key), expectedOf(p), jsonTypeName(v));
    switch (p.kind) {
    case ParameterKind::Flag:
        if (!v.isBool())
            return problem;
        s.*(p.intField) = v.toBool() ? 1 : 0;
        return QString();
    case ParameterKind::Choice: {
        // Only the file's text is lower-cased, so the table's choices have to be in lower case to
        // match. What is stored is the position in the list: with choices "off", "on", the text
        // "On" becomes 1.
        const int i = p.choices.indexOf(v.toString().toLower());
        if (!v.isString() || i < 0)
            return problem;
        s.*(p.intField) = i;
        return QString();
    }
    case ParameterKind::RealList: {
        // toArray() gives an empty array for any other type, so isArray() is tested as well as the
        // length.
        const QJsonArray a = v.toArray();
        if (!v.isArray() || a.size() != static_cast<int>(p.listDefault.size()))
            return problem;
        // Filled completely before it is assigned, so a bad entry leaves the list in `s`
        // untouched. It has six places, so no RealList parameter may have a longer listDefault.
        std::array<float, 6> values{};
        for (int i = 0; i < a.size(); ++i) {
            if (!a[i].isDouble() || !p.accepts(a[i].toDouble()))
                return QStringLiteral("\"%1\" entry %2 must be %3, found %4")
                    .arg(QLatin1String(p.key))
                    .arg(i + 1)
                    .arg(p.rangeText(), jsonTypeName(a[i]));
            values[static_cast<std::size_t>(i)] = static_cast<float>(a[i].toDouble());
        }
        s.*(p.listField) = values;
        return QString();
    }
    case ParameterKind::Integer:
    case ParameterKind::Real: {
        const double d = v.toDouble();
        // A real must also fit a single-precision number.
        if (!v.isDouble() || !p.accepts(d) || (p.realField && std::fabs(d) > double(FLT_MAX)))
            return problem;
        p.setValue(s, d);
        return QString();
    }
    }
    return problem;
}

// The inverse of readValue: what it returns for a setting is in the form readValue takes for the
// same parameter.
QJsonValue valueOf(const Parameter& p, const Settings& s)
{
    switch (p.kind) {
    case ParameterKind::Flag:
        return s.*(p.intField) != 0;
    case ParameterKind::Choice:
        // value() gives an empty string for an index outside the list, where at() would not
        // tolerate one.
        return p.choices.value(s.*(p.intField));
    case ParameterKind::RealList: {
        QJsonArray a;
        for (float f : s.*(p.listField))
            a.append(shortest(f));
        return a;
    }
    case ParameterKind::Integer:
        return s.*(p.intField);
    case ParameterKind::Real:
        return shortest(s.*(p.realField));
    }
    return QJsonValue();
}

QString knownKeys(const QStringList& keys)
{
    return QLatin1Char('"') + keys.join(QStringLiteral("\", \"")) + QLatin1Char('"');
}

} // namespace

// The size limit applies while reading, before any JSON is parsed.
LoadStatus readScenario(const QString& path, Scenario& scenario)
{
    QByteArray bytes;
    QString error;
    if (!readWholeFile(path, MaxScenarioBytes, bytes, &error, QStringLiteral("a scenario")))
        return LoadStatus::failure(QStringLiteral("%1: %2").arg(path, error));
    return readScenarioBytes(bytes, path, scenario);
}

// Stops at the first fault and reports only that one. `scenario` is written to at the very end,
// after every check has passed.
LoadStatus readScenarioBytes(const QByteArray& bytes, const QString& fileName, Scenario& scenario)
{
    auto fail = [&](const QString& what) {
        return LoadStatus::failure(QStringLiteral("%1: %2").arg(fileName, what));
    };
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("is not valid JSON: %1 at byte %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    if (!doc.isObject())
        return fail(QStringLiteral("is not a scenario: the file must hold one JSON object"));
    // The inner object is taken only when the outer one has no "format" key; an object that has
    // one is judged as a scenario itself, and a "scenario" key in it is then refused as unknown.
    QJsonObject root = doc.object();
    // A saved series' sidecar holds the scenario that made the series.
    if (!root.contains(QStringLiteral("format")) &&
        root.value(QStringLiteral("scenario")).isObject())
        root = root.value(QStringLiteral("scenario")).toObject();

    const QStringList topKeys{QStringLiteral("format"), QStringLiteral("version"),
                              QStringLiteral("name"), QStringLiteral("description"),
                              QStringLiteral("settings")};
    // Comes before the format test, so a JSON object of some other kind is usually refused for a
    // key it holds rather than for its format.
    for (auto it = root.constBegin(); it != root.constEnd(); ++it)
        if (!topKeys.contains(it.key()))
            return fail(QStringLiteral("unknown key \"%1\"; a scenario holds %2")
                            .arg(it.key(), knownKeys(topKeys)));
    // toString() is empty for a missing or non-text value, so those fail this comparison too.
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(ScenarioFormat))
        return fail(QStringLiteral("is not a scenario: \"format\" must be \"%1\", found %2")
                        .arg(QLatin1String(ScenarioFormat),
                             jsonTypeName(root.value(QStringLiteral("format")))));
    const QJsonValue version = root.value(QStringLiteral("version"));
    // Compared as a double, so that 1.5 is refused rather than cut down to 1.
    if (!version.isDouble() || version.toDouble() != ScenarioVersion)
        return fail(QStringLiteral("\"version\" must be %1 (this program reads version %1), "
                                   "found %2")
                        .arg(ScenarioVersion)
                        .arg(jsonTypeName(version)));
    for (const char* text : {"name", "description"}) {
        // Both texts are optional: a missing key is undefined and passes, while an explicit null
        // is refused.
        const QJsonValue v = root.value(QLatin1String(text));
        if (!v.isUndefined() && !v.isString())
            return fail(QStringLiteral("\"%1\" must be a text, found %2")
                            .arg(QLatin1String(text), jsonTypeName(v)));
    }
    const QJsonValue settingsValue = root.value(QStringLiteral("settings"));
    if (!settingsValue.isUndefined() && !settingsValue.isObject())
        return fail(QStringLiteral("\"settings\" must be an object of settings, found %1")
                        .arg(jsonTypeName(settingsValue)));

    // Read onto a copy: a fault leaves the caller's settings as they were.
    Settings s = scenario.settings;
    // Empty when "settings" is missing, so the loop does nothing and every setting keeps its
    // value.
    const QJsonObject settings = settingsValue.toObject();
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        // A null result means the table has no such key; a misspelt setting is thus an error
        // rather than silently ignored.
        const Parameter* p = findParameter(it.key());
        if (!p)
            return fail(QStringLiteral("unknown setting \"%1\" (did you mean \"%2\"?)")
                            .arg(it.key(), nearestParameterKey(it.key())));
        const QString problem = readValue(*p, it.value(), s);
        if (!problem.isEmpty())
            return fail(problem);
    }
    // Settings the file leaves out keep the caller's values, but a missing name or description
    // becomes empty, so the texts of an earlier scenario do not linger.
    scenario.settings = s;
    scenario.name = root.value(QStringLiteral("name")).toString();
    scenario.description = root.value(QStringLiteral("description")).toString();
    return LoadStatus::success();
}

// Without `everyKey`, parameters marked omittedAtDefault are left out while at their default. As
// the reader leaves absent keys alone, such a parameter comes back at its default only if the
// settings read onto already have it there.
QJsonObject scenarioObject(const Scenario& scenario, bool everyKey)
{
    QJsonObject settings;
    for (const Parameter& p : parameterTable())
        if (everyKey || !p.omittedAtDefault || !p.isDefault(scenario.settings))
            settings.insert(QLatin1String(p.key), valueOf(p, scenario.settings));
    QJsonObject root{{QStringLiteral("format"), QLatin1String(ScenarioFormat)},
                     {QStringLiteral("version"), ScenarioVersion},
                     {QStringLiteral("settings"), settings}};
    if (!scenario.name.isEmpty())
        root.insert(QStringLiteral("name"), scenario.name);
    if (!scenario.description.isEmpty())
        root.insert(QStringLiteral("description"), scenario.description);
    return root;
}

QByteArray scenarioJson(const Scenario& scenario)
{
    return QJsonDocument(scenarioObject(scenario)).toJson(QJsonDocument::Indented);
}

bool writeScenario(const QString& path, const Scenario& scenario, QString* error)
{
    return writeWholeFile(path, scenarioJson(scenario), error);
}

// States the rules of readScenarioBytes as a schema, so a change to what the reader accepts
// belongs here too.
QByteArray scenarioSchema()
{
    QJsonObject properties;
    for (const Parameter& p : parameterTable()) {
        QJsonObject property{{QStringLiteral("description"), QLatin1String(p.description)}};
        // Shared by single numbers, where it writes into the property itself, and by lists, where
        // it writes into the schema of one entry.
        auto bounds = [&](QJsonObject& o) {
            // A real whose minimum is at or below the lowest float has no lower bound worth
            // stating. The maximum is capped at FLT_MAX, the limit readValue sets for reals.
            if (p.isInteger() || p.min > -double(FLT_MAX))
                o.insert(p.minExcluded ? QStringLiteral("exclusiveMinimum")
                                       : QStringLiteral("minimum"),
                         p.min);
            o.insert(QStringLiteral("maximum"), std::min(p.max, double(FLT_MAX)));
        };
        switch (p.kind) {
        case ParameterKind::Flag:
            property.insert(QStringLiteral("type"), QStringLiteral("boolean"));
            property.insert(QStringLiteral("default"), p.defaultValue != 0);
            break;
        case ParameterKind::Choice:
            property.insert(QStringLiteral("type"), QStringLiteral("string"));
            // An enum matches exactly, so the schema is stricter than the reader, which ignores
            // the case of the file's text.
            property.insert(QStringLiteral("enum"), QJsonArray::fromStringList(p.choices));
            // For a choice, defaultValue is a position in `choices` and must lie within it, since
            // at() requires a valid index.
            property.insert(QStringLiteral("default"),
                            p.choices.at(static_cast<int>(p.defaultValue)));
            break;
        case ParameterKind::RealList: {
            QJsonObject item{{QStringLiteral("type"), QStringLiteral("number")}};
            bounds(item);
            QJsonArray def;
            for (double d : p.listDefault)
                def.append(d);
            property.insert(QStringLiteral("type"), QStringLiteral("array"));
            property.insert(QStringLiteral("items"), item);
            // Equal lower and upper limits demand the exact length, as readValue does.
            property.insert(QStringLiteral("minItems"), static_cast<int>(p.listDefault.size()));
            property.insert(QStringLiteral("maxItems"), static_cast<int>(p.listDefault.size()));
            property.insert(QStringLiteral("default"), def);
            break;
        }
        case ParameterKind::Integer:
            property.insert(QStringLiteral("type"), QStringLiteral("integer"));
            bounds(property);
            property.insert(QStringLiteral("default"), p.defaultValue);
            break;
        case ParameterKind::Real:
            property.insert(QStringLiteral("type"), QStringLiteral("number"));
            bounds(property);
            property.insert(QStringLiteral("default"), p.defaultValue);
            break;
        }
        // `unit` must point to a string; an empty one means there is no unit to mention.
        if (*p.unit)
            property.insert(QStringLiteral("$comment"),
                            QStringLiteral("unit: %1").arg(QLatin1String(p.unit)));
        properties.insert(QLatin1String(p.key), property);
    }
    // No extra properties are allowed, matching the reader's refusal of unknown settings.
    const QJsonObject settings{{QStringLiteral("type"), QStringLiteral("object")},
                               {QStringLiteral("properties"), properties},
                               {QStringLiteral("additionalProperties"), false}};
    const QJsonObject schema{
        {QStringLiteral("$schema"), QStringLiteral("https://json-schema.org/draft/2020-12/schema")},
        {QStringLiteral("$id"), QStringLiteral("urn:flu-epivex:scenario:1")},
        {QStringLiteral("title"), QStringLiteral("Flu EPIVEX scenario")},
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("required"),
         QJsonArray{QStringLiteral("format"), QStringLiteral("version")}},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("properties"),
         QJsonObject{
             {QStringLiteral("format"),
              QJsonObject{{QStringLiteral("const"), QLatin1String(ScenarioFormat)}}},
             {QStringLiteral("version"), QJsonObject{{QStringLiteral("const"), ScenarioVersion}}},
             {QStringLiteral("name"),
              QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}},
             {QStringLiteral("description"),
              QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}},
             {QStringLiteral("settings"), settings},
         }},
    };
    return QJsonDocument(schema).toJson(QJsonDocument::Indented);
}
