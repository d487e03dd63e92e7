#pragma once

// Every setting of the parameter table as text, "key value", to compare two
// sets of settings to the last bit of each float.

#include "model/Parameters.h"

#include <QStringList>

inline QStringList settingsValues(const Settings& s)
{
    QStringList values;
    for (const Parameter& p : parameterTable()) {
        if (p.listField) {
            for (float f : s.*(p.listField))
                values
                    << QStringLiteral("%1 %2").arg(QLatin1String(p.key)).arg(double(f), 0, 'g', 9);
        } else {
            values << QStringLiteral("%1 %2").arg(QLatin1String(p.key)).arg(p.value(s), 0, 'g', 9);
        }
    }
    return values;
}
