#pragma once

#include "Settings.h"

#include <cstdint>

// What is in force on one run day, as the day's policy step decided it before
// any city planned (dynamics/Interventions.*). The cities and their people
// read it through what the run's cities share (City::Shared); nothing else
// switches an intervention.
struct DayPolicy {
    // The interventions by bit, as a day's record of them keeps them
    // (RunInterventions::days).
    enum : std::uint8_t {
        Vaccination = 1,
        Antivirals = 2,
        Absenteeism = 4,
        Distancing = 8,
        SchoolClosure = 16,
        Trigger = 32,
    };
    // Vaccination protects those who are protected (drawn, and given their
    // dose when doses are rationed); antivirals act for those who take them.
    bool vaccination = true;
    bool antivirals = true;
    // absenteeismMode as it applies today (0 before absenteeism starts).
    int absenteeismMode = 0;
    // The day's contact modifiers (distancing changes the last two).
    float homeModifier = 1.0f;
    float workplaceModifier = 1.0f;
    float errandModifier = 1.0f;
    // Pupils stay at their lodging in school hours.
    bool schoolsClosed = false;
    // Which interventions are in force today, by the bits above.
    std::uint8_t inForce = 0;
};

// The interventions a day's policy has in force, by DayPolicy's bits: those
// switched on in the settings that act that day, and the distancing and
// closure of the day (`distancing`: its modifiers are the day's).
inline std::uint8_t inForceBits(const Settings& k, const DayPolicy& p, bool distancing,
                                bool triggered)
{
    return static_cast<std::uint8_t>(
        ((k.vaccinateP == 1 || k.vaccinateS == 1) && p.vaccination ? DayPolicy::Vaccination : 0) |
        (k.useAntivirals == 1 && p.antivirals ? DayPolicy::Antivirals : 0) |
        (p.absenteeismMode != 0 ? DayPolicy::Absenteeism : 0) |
        (distancing ? DayPolicy::Distancing : 0) |
        (p.schoolsClosed ? DayPolicy::SchoolClosure : 0) | (triggered ? DayPolicy::Trigger : 0));
}

// The policy of a run without a timeline, and of any day on which nothing of
// the timeline applies: every intervention switched on acts, with the
// settings' modifiers.
inline DayPolicy standingPolicy(const Settings& k)
{
    DayPolicy p;
    p.absenteeismMode = k.absenteeismMode;
    p.homeModifier = k.homeModifier;
    p.workplaceModifier = k.workplaceModifier;
    p.errandModifier = k.errandModifier;
    p.inForce = inForceBits(k, p, false, false);
    return p;
}
