#pragma once

// How many runs of a batch the window runs side by side unless told otherwise:
// one per core, but no more than the memory available can hold, each run in
// progress holding its own population (about 200 bytes per person plus 20 MB;
// 1.9 GB for the unscaled population of about 10 million). Never less than one.
// A negative `availableBytes` means unknown: one per core.
int defaultRunsAtATime(int cores, double availableBytes, double people);

// The memory the system can still give, from /proc/meminfo; -1 where unknown.
double availableMemoryBytes();

// People a run's population will hold, from the start-up tables and settings.
double expectedPeople();
