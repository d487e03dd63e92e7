#pragma once

#include <QDateTime>

// "Now" for everything that puts the time into a name. Tests fix it so that a
// suggested file name is known in advance.
class Clock {
public:
    // The local date and time, or the fixed one while a test has set it.
    static QDateTime currentDateTime();

    static void setFixed(const QDateTime& now);
    static void reset();
};
