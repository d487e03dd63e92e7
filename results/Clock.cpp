#include "Clock.h"

namespace {
QDateTime fixedNow; // invalid while the real clock is used
}

QDateTime Clock::currentDateTime()
{
    return fixedNow.isValid() ? fixedNow : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& now)
{
    fixedNow = now;
}

void Clock::reset()
{
    fixedNow = QDateTime();
}
