#pragma once

#include <QStringList>
#include <QTemporaryDir>

class RunnerOptions;
class SimConstants;

// One process of a batch spread over the ranks of an MPI job. The first rank
// reads the working folder's inputs and writes the batch summary; every rank
// runs its share of the runs on --jobs threads.
struct Rank {
    int rank = 0;
    int size = 1;
    bool first() const { return rank == 0; }
};

// The first rank's command line, for every rank: all ranks parse the same
// words and so take the same settings, whatever their own launch said.
QStringList firstRankArguments(const Rank& me);

// The first rank's outcome of a start-up step, for every rank.
int firstRankOutcome(int outcome);

// The most severe of the ranks' outcomes of a start-up step (Continue is the
// mildest), so that every rank takes the same turn.
int agreeOnOutcome(int outcome);

// The inputs of the batch as the first rank read them. The first rank loads
// the working folder (reporting a problem as the one-machine runner does) and
// sends the bytes of every input file to the others, which load the same
// bytes from a private copy: a rank on another machine needs no copy of the
// working folder. Every rank builds its cities from the copy of the workplace
// files, so all runs see the same inputs even if the folder changes meanwhile.
class SharedInputs {
public:
    // Settles the batch's settings in `k` on every rank as the one-machine
    // runner does (constants.txt, the tables, the scenario, the options),
    // the first rank from the working folder and the others from the copy,
    // the scenario file included. Returns the outcome, the same on every rank.
    int load(RunnerOptions& options, const Rank& me, SimConstants& k);
    // Points the workplace files of `k` at the copy (after any --check, whose
    // summary names the files as the working folder has them).
    void buildCitiesFromCopy(SimConstants& k) const;

private:
    QTemporaryDir m_copy;
};

// Runs 0..runCount-1 spread over the ranks (run r on rank r mod size), each
// rank with options.jobs() threads, the first rank holding the working folder; the first rank shows
// the progress of the whole batch, averages the runs and writes the summary and saved series.
// Per-run files are written by the rank that ran them into its working
// folder, or with --gather-files sent to the first rank and written there.
// Returns the exit code, the same on every rank.
int runBatchOnRanks(const RunnerOptions& options, const SimConstants& k, const Rank& me);
