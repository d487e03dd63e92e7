#pragma once

struct Settings;

// What a batch needs of the machine's memory: each run in progress holds its
// own population (about 200 bytes per person with the contact pools and the
// presence index, plus 20 MB of tables and buffers: 1.9 GB for the unscaled
// population of about 10 million, 40 MB for the scaled one).
namespace BatchMemory {

// People in a household on average, from the household table.
double peoplePerHousehold();

// People a run's population will hold, from the start-up tables and the
// settings' cities and population.
double expectedPeople(const Settings& k);

// Bytes one run in progress of `people` people holds; with `threadsPerRun`,
// also the stacks of its threads where they count (under an address-space
// limit).
double bytesPerRun(double people);
double bytesPerRun(double people, int threadsPerRun);

// The memory the process can still be given: what the system has available
// (/proc/meminfo), within the process's address-space limit; -1 where
// unknown.
double availableBytes();

// How many runs of `people` fit side by side in `available` bytes, leaving a
// fifth for everything else; at least 0, at most `wanted`. With an unknown
// `available` (negative), `wanted`. Under an address-space limit each of a
// run's `threadsPerRun` threads (its own and those of the construction's
// parallel step) reserves a stack as well.
int runsThatFit(int wanted, double available, double people, int threadsPerRun = 1);

// Threads a run of these settings uses at most: its own and those of the
// parallel step of city construction.
int threadsPerRun(const Settings& k);

} // namespace BatchMemory
