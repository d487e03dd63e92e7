#include "MpiRunner.h"

#include "CliHost.h"
#include "RunnerBatch.h"
#include "RunnerOptions.h"

#include "dynamics/Batch.h"
#include "dynamics/BatchReport.h"
#include "dynamics/Simulation.h"
#include "model/InputTables.h"
#include "model/SimConstants.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTextStream>

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// What the ranks tell the first rank during a batch, in this order per rank:
// progress and finished runs while their runs execute, then one closing
// message. MPI keeps the order of one sender's messages.
enum Tag { TagProgress = 1, TagRunDone = 2, TagClosing = 3 };

void broadcastInt(int& value)
{
    MPI_Bcast(&value, 1, MPI_INT, 0, MPI_COMM_WORLD);
}

void broadcastBytes(QByteArray& bytes)
{
    int size = bytes.size();
    broadcastInt(size);
    bytes.resize(size);
    MPI_Bcast(bytes.data(), size, MPI_BYTE, 0, MPI_COMM_WORLD);
}

QByteArray receiveBytes(const MPI_Status& probed)
{
    int size = 0;
    MPI_Get_count(&probed, MPI_BYTE, &size);
    QByteArray bytes(size, Qt::Uninitialized);
    MPI_Recv(bytes.data(), size, MPI_BYTE, probed.MPI_SOURCE, probed.MPI_TAG, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
    return bytes;
}

std::vector<int> receiveInts(const MPI_Status& probed)
{
    int size = 0;
    MPI_Get_count(&probed, MPI_INT, &size);
    std::vector<int> values(size);
    MPI_Recv(values.data(), size, MPI_INT, probed.MPI_SOURCE, probed.MPI_TAG, MPI_COMM_WORLD,
             MPI_STATUS_IGNORE);
    return values;
}

void sendInts(const std::vector<int>& values, Tag tag)
{
    MPI_Send(values.data(), static_cast<int>(values.size()), MPI_INT, 0, tag, MPI_COMM_WORLD);
}

// Files travel as (name, bytes) pairs in one Qt data stream.
struct NamedFile {
    QString name;
    QByteArray bytes;
};

QDataStream& operator<<(QDataStream& s, const NamedFile& f)
{
    return s << f.name << f.bytes;
}

QDataStream& operator>>(QDataStream& s, NamedFile& f)
{
    return s >> f.name >> f.bytes;
}

// Writes a file another rank produced into the working folder. The name is a
// plain file name: a rank never asks for a file elsewhere.
void writeHere(const NamedFile& f, QStringList& errors)
{
    if (f.name.isEmpty() || QFileInfo(f.name).fileName() != f.name) {
        errors << QStringLiteral("Refused to write a file named \"%1\"").arg(f.name);
        return;
    }
    QFile out(f.name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        errors << QStringLiteral("Cannot create the output file %1 in %2: %3")
                      .arg(f.name, QDir::currentPath(), out.errorString());
        return;
    }
    if (out.write(f.bytes) != f.bytes.size() || !out.flush()) {
        errors
            << QStringLiteral("Cannot write the output file %1: %2").arg(f.name, out.errorString());
        return;
    }
    out.close();
    if (out.error() != QFileDevice::NoError)
        errors
            << QStringLiteral("Cannot write the output file %1: %2").arg(f.name, out.errorString());
}

// A finished run as one message: the run number, its population, the
// length, the virus 1, virus 2 and total series, then its outcomes (their
// days and regions, 0 and 0 when none were kept, and their counts).
std::vector<int> packRun(const RunRecord& r)
{
    const DaySeries& s = r.series;
    std::vector<int> m{r.runNumber, r.population, s.length()};
    m.insert(m.end(), s.infectedP.begin(), s.infectedP.end());
    m.insert(m.end(), s.infectedS.begin(), s.infectedS.end());
    m.insert(m.end(), s.infectedTotal.begin(), s.infectedTotal.end());
    // The timeline's days, the trigger and who the people were.
    m.push_back(r.trigger.first);
    m.push_back(r.trigger.last);
    m.push_back(static_cast<int>(static_cast<std::uint32_t>(r.populationDigest)));
    m.push_back(static_cast<int>(static_cast<std::uint32_t>(r.populationDigest >> 32)));
    m.push_back(static_cast<int>(r.interventionDays.size()));
    m.insert(m.end(), r.interventionDays.begin(), r.interventionDays.end());
    m.push_back(r.outcomes.days());
    m.push_back(r.outcomes.regions());
    m.insert(m.end(), r.outcomes.counts().begin(), r.outcomes.counts().end());
    return m;
}

bool unpackRun(const std::vector<int>& m, int runCount, RunRecord& r)
{
    if (m.size() < 5)
        return false;
    r.runNumber = m[0];
    r.population = m[1];
    const int n = m[2];
    if (r.runNumber < 0 || r.runNumber >= runCount || n < 0 || m.size() < 5 + 3 * std::size_t(n))
        return false;
    auto at = m.begin() + 3;
    DaySeries& s = r.series;
    s.infectedP.assign(at, at + n);
    s.infectedS.assign(at + n, at + 2 * n);
    s.infectedTotal.assign(at + 2 * n, at + 3 * n);
    at += 3 * n;
    if (m.end() - at < 7)
        return false;
    r.trigger = {at[0], at[1]};
    r.populationDigest = static_cast<std::uint32_t>(at[2]) |
                         static_cast<std::uint64_t>(static_cast<std::uint32_t>(at[3])) << 32;
    const int policyDays = at[4];
    at += 5;
    if (policyDays < 0 || m.end() - at < policyDays + 2)
        return false;
    r.interventionDays.assign(at, at + policyDays);
    at += policyDays;
    const int days = at[0];
    const int regions = at[1];
    at += 2;
    if (days == 0 && regions == 0)
        return at == m.end();
    r.outcomes = RunOutcomes::fromCounts(days, regions, std::vector<int>(at, m.end()));
    return !r.outcomes.empty();
}

// Finished runs handed from a rank's worker threads to its main thread, the
// only thread that talks to the other ranks.
struct FinishedRuns {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<RunRecord> runs;
    bool workersDone = false;

    void add(RunRecord&& record)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            runs.push_back(std::move(record));
        }
        changed.notify_one();
    }
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            workersDone = true;
        }
        changed.notify_one();
    }
    // Waits up to `wait` for news; returns the finished runs taken and
    // whether the workers are done (with nothing left to take).
    bool take(std::chrono::milliseconds wait, std::vector<RunRecord>& out)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, wait, [this] { return workersDone || !runs.empty(); });
        for (auto& r : runs)
            out.push_back(std::move(r));
        runs.clear();
        return workersDone;
    }
};

} // namespace

QStringList firstRankArguments(const Rank& me)
{
    QByteArray bytes;
    if (me.first()) {
        QDataStream s(&bytes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_15);
        s << QCoreApplication::arguments();
    }
    broadcastBytes(bytes);
    QStringList arguments;
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_5_15);
    s >> arguments;
    return arguments;
}

int firstRankOutcome(int outcome)
{
    broadcastInt(outcome);
    return outcome;
}

int agreeOnOutcome(int outcome)
{
    int agreed = outcome;
    MPI_Allreduce(&outcome, &agreed, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return agreed;
}

int SharedInputs::load(RunnerOptions& options, const Rank& me, SimConstants& k)
{
    // The scenario travels with the inputs under a name no input has.
    const QString scenarioCopy = QStringLiteral(".scenario.json");
    const QString scenario = options.scenarioFile();
    int outcome = Continue;
    QByteArray packed;
    if (me.first()) {
        outcome = prepareRunnerSettings(options, k, options.program(), QString(), scenario);
        if (outcome == Continue) {
            QDataStream s(&packed, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_5_15);
            QStringList names = batchInputFiles(k);
            // A scenario may stand in for a folder's missing constants.txt.
            if (!scenario.isEmpty() && !QFileInfo::exists(names.first()))
                names.removeFirst();
            // The other workplace files go too, where the folder has them:
            // the batch's input checksum covers them all.
            for (const QString& name : k.scaledWorkplaceFiles + k.unscaledWorkplaceFiles)
                if (!names.contains(name) && QFileInfo(name).isFile())
                    names << name;
            QStringList sources = names;
            if (!scenario.isEmpty()) {
                names << scenarioCopy;
                sources << scenario;
            }
            s << quint32(names.size());
            for (int i = 0; i < names.size(); ++i) {
                const QString& name = names[i];
                QFile f(sources[i]);
                // Loaded a moment ago; gone or unreadable now is an input error too.
                if (!f.open(QIODevice::ReadOnly)) {
                    runnerErr() << options.program() << ": " << name << ": cannot open the file ("
                                << f.errorString() << ")\n";
                    runnerErr().flush();
                    outcome = InputError;
                    break;
                }
                s << NamedFile{name, f.readAll()};
            }
        }
    }
    broadcastInt(outcome);
    if (outcome != Continue)
        return outcome;
    broadcastBytes(packed);

    // Every rank keeps the copy: the cities read their workplace files from it.
    const QString prefix = QStringLiteral("%1: rank %2").arg(options.program()).arg(me.rank);
    QStringList problems;
    if (!m_copy.isValid()) {
        problems << QStringLiteral("cannot create a folder for the inputs: %1")
                        .arg(m_copy.errorString());
    } else {
        QDataStream s(packed);
        s.setVersion(QDataStream::Qt_5_15);
        quint32 count = 0;
        s >> count;
        for (quint32 i = 0; i < count && problems.isEmpty(); ++i) {
            NamedFile f;
            s >> f;
            QFile out(m_copy.filePath(f.name));
            if (!out.open(QIODevice::WriteOnly) || out.write(f.bytes) != f.bytes.size() ||
                !out.flush())
                problems << QStringLiteral("cannot keep a copy of %1: %2")
                                .arg(f.name, out.errorString());
        }
    }
    for (const QString& p : problems) {
        runnerErr() << prefix << ": " << p << "\n";
        runnerErr().flush();
        outcome = InputError;
    }
    if (outcome == Continue && !me.first())
        outcome =
            prepareRunnerSettings(options, k, prefix, m_copy.path(),
                                  scenario.isEmpty() ? QString() : m_copy.filePath(scenarioCopy));
    return agreeOnOutcome(outcome);
}

void SharedInputs::buildCitiesFromCopy(SimConstants& k) const
{
    for (QString& name : k.scaledWorkplaceFiles)
        name = m_copy.filePath(QFileInfo(name).fileName());
    for (QString& name : k.unscaledWorkplaceFiles)
        name = m_copy.filePath(QFileInfo(name).fileName());
}

int runBatchOnRanks(const RunnerOptions& options, const SimConstants& k, const Rank& me)
{
    const int runCount = k.runCount;
    const bool gather = options.isSet(QStringLiteral("gather-files"));
    const bool quiet = options.quiet();

    // What the first rank compares with and writes is checked before any run.
    std::optional<CsvTable> earlier;
    int checked = Continue;
    if (me.first()) {
        checked = checkOutputTargets(options);
        if (checked == Continue)
            checked = checkEarlierOutcomes(options, k);
        if (checked == Continue && options.isSet(QStringLiteral("compare-to"))) {
            earlier.emplace();
            checked = readEarlierBatch(options, k, *earlier);
        }
    }
    if (const int agreed = firstRankOutcome(checked); agreed != Continue)
        return agreed;
    // Each rank within the memory of its own machine; the first rank says it.
    const int jobs = runsAtATimeThatFit(options.program(), k, options.jobs(), !me.first());
    if (const int fits = agreeOnOutcome(jobs == 0 ? InputError : Continue); fits != Continue)
        return fits;

    // One batch per working folder: the first rank holds it for all ranks,
    // whose files go into it too.
    BatchFolderLock folderLock(QDir::currentPath());
    const int locked =
        firstRankOutcome(me.first() ? lockFolderForBatch(options.program(), folderLock) : Continue);
    if (locked != Continue)
        return locked;

    // With --gather-files the other ranks run in a private folder and send
    // what their runs wrote there; the first rank writes into the working folder.
    // Made only then: a rank that another one's failure ends (MPI_Abort)
    // leaves its folder behind.
    std::optional<QTemporaryDir> privateFolder;
    if (gather && !me.first()) {
        privateFolder.emplace();
        if (!privateFolder->isValid() || !QDir::setCurrent(privateFolder->path())) {
            runnerErr() << options.program() << ": rank " << me.rank
                        << ": cannot create a folder for the run files: "
                        << privateFolder->errorString() << "\n";
            runnerErr().flush();
            MPI_Abort(MPI_COMM_WORLD, OutputFailure);
        }
    }

    CliHost::Progress progress = CliHost::Progress::None;
    if (me.first())
        progress = progressFor(options);
    else if (!quiet)
        progress = CliHost::Progress::Tracked;
    CliHost host(runCount, k.days, progress);
    // mpirun and batch schedulers stop a job with SIGTERM to every rank.
    installStopSignals(&host);
    // The first rank holds the working folder, and watches it.
    std::optional<FolderWatch> watch;
    if (me.first())
        watch.emplace(folderLock, host);

    QElapsedTimer clock;
    clock.start();
    std::vector<int> mine;
    for (int r = me.rank; r < runCount; r += me.size)
        mine.push_back(r);
    FinishedRuns finished;
    // A run cut short by a stop is not a result: its files go, on the rank
    // that wrote them (before any are gathered), and it is not sent on.
    QList<int> removedHere;
    std::mutex removedMutex;
    std::thread workers([&] {
        RunOutputs outputs;
        outputs.outcomes = options.isSet(QStringLiteral("outcomes")) ||
                           options.isSet(QStringLiteral("summary")) ||
                           options.isSet(QStringLiteral("csv")) ||
                           options.isSet(QStringLiteral("compare-outcomes"));
        executeRuns(
            k.settings(), &host, jobs, mine, true,
            [&](RunRecord&& record) {
                if (record.completed) {
                    finished.add(std::move(record));
                    return;
                }
                for (const QString& name : record.incompleteFiles)
                    QFile::remove(name);
                std::lock_guard<std::mutex> lock(removedMutex);
                removedHere << record.runNumber;
            },
            outputs);
        finished.finish();
    });

    int code = Success;
    if (!me.first()) {
        // Report finished runs at once and the days of the runs in progress
        // twice a second; then what remains: errors and, when gathering, files.
        std::vector<int> lastReported(runCount, 0);
        QElapsedTimer sinceReport;
        sinceReport.start();
        for (bool done = false; !done;) {
            std::vector<RunRecord> runs;
            done = finished.take(std::chrono::milliseconds(200), runs);
            for (const RunRecord& run : runs) {
                sendInts(packRun(run), TagRunDone);
                lastReported[run.runNumber] = k.days;
            }
            if (progress == CliHost::Progress::Tracked && sinceReport.elapsed() >= 500) {
                sinceReport.restart();
                const std::vector<int> days = host.daysDone();
                std::vector<int> changes;
                for (int r : mine) {
                    if (days[r] != lastReported[r] && lastReported[r] < k.days) {
                        changes.push_back(r);
                        changes.push_back(days[r]);
                        lastReported[r] = days[r];
                    }
                }
                if (!changes.empty())
                    sendInts(changes, TagProgress);
            }
        }
        workers.join();
        removeStopSignals();

        QByteArray closing;
        QDataStream s(&closing, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_15);
        s << qint32(host.stop.load()) << QSysInfo::machineHostName() << host.outputErrors;
        QStringList names;
        if (gather)
            names = QDir::current().entryList(QDir::Files, QDir::Name);
        s << quint32(names.size());
        for (const QString& name : names) {
            QFile f(name);
            NamedFile file{name, QByteArray()};
            if (f.open(QIODevice::ReadOnly))
                file.bytes = f.readAll();
            s << file;
        }
        MPI_Send(closing.data(), closing.size(), MPI_BYTE, 0, TagClosing, MPI_COMM_WORLD);
    } else {
        // The first rank collects every run's series and shows the batch's
        // progress while its own runs execute on the worker threads.
        std::vector<RunRecord> records(runCount);
        std::vector<char> have(runCount, 0);
        bool anyStopped = false;
        int stopSignal = 0; // the first signal another rank stopped on
        QStringList remoteErrors;
        host.countRuns();
        auto store = [&](RunRecord&& record) {
            const int run = record.runNumber;
            if (have[run])
                return;
            have[run] = 1;
            records[run] = std::move(record);
            host.runFinished(run, records[run].series.length());
        };
        int ranksOpen = me.size - 1;
        bool ownDone = false;
        while (!ownDone || ranksOpen > 0) {
            std::vector<RunRecord> runs;
            ownDone = finished.take(std::chrono::milliseconds(ownDone ? 0 : 20), runs);
            for (RunRecord& run : runs)
                store(std::move(run));
            bool heard = false;
            for (;;) {
                int waiting = 0;
                MPI_Status status;
                MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status);
                if (!waiting)
                    break;
                heard = true;
                if (status.MPI_TAG == TagProgress) {
                    const std::vector<int> changes = receiveInts(status);
                    for (std::size_t i = 0; i + 1 < changes.size(); i += 2)
                        host.setDaysDone(changes[i], changes[i + 1]);
                } else if (status.MPI_TAG == TagRunDone) {
                    RunRecord record;
                    if (unpackRun(receiveInts(status), runCount, record))
                        store(std::move(record));
                } else if (status.MPI_TAG == TagClosing) {
                    const QByteArray closing = receiveBytes(status);
                    QDataStream s(closing);
                    s.setVersion(QDataStream::Qt_5_15);
                    qint32 stopped = 0;
                    QString machine;
                    QStringList errors;
                    quint32 count = 0;
                    s >> stopped >> machine >> errors >> count;
                    anyStopped = anyStopped || stopped != 0;
                    if (stopped != 0 && stopSignal == 0)
                        stopSignal = stopped;
                    const QString from =
                        QStringLiteral("rank %1 on %2: ").arg(status.MPI_SOURCE).arg(machine);
                    for (const QString& e : errors)
                        remoteErrors << from + e;
                    QStringList writeErrors;
                    for (quint32 i = 0; i < count; ++i) {
                        NamedFile f;
                        s >> f;
                        writeHere(f, writeErrors);
                    }
                    remoteErrors << writeErrors;
                    --ranksOpen;
                } else {
                    receiveBytes(status); // not ours to read: drop it
                }
            }
            if (ownDone && !heard && ranksOpen > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        workers.join();
        watch.reset();

        // Only completed runs reach this rank, so the summary averages those
        // alone, as on one machine after a stop.
        int completed = 0;
        {
            // The summary is written only now, with every rank's runs in:
            // a batch that loses a rank ends without one.
            std::vector<const DaySeries*> averaged;
            for (int r = 0; r < runCount; ++r)
                if (have[r])
                    averaged.push_back(&records[r].series);
            completed = static_cast<int>(averaged.size());
            if (completed > 0)
                averageRuns(averaged, k.days, &host);
        }
        int none = 0;
        if (anyStopped)
            host.stop.compare_exchange_strong(none, stopSignal);
        host.finishProgress();
        removeStopSignals();
        host.outputErrors << remoteErrors;
        std::sort(removedHere.begin(), removedHere.end());
        // The completed runs as one machine's batch would keep them, for
        // --summary, --csv and --compare-to.
        BatchRecord batch;
        batch.runCount = runCount;
        for (int r = 0; r < runCount; ++r)
            if (have[r]) {
                RunRecord& record = records[r];
                record.completed = true;
                batch.runs.push_back(std::move(record));
            }
        code = finishBatch(options, k, host, batch, clock.elapsed() / 1000.0,
                           earlier ? &*earlier : nullptr, removedHere);
    }
    broadcastInt(code);
    return code;
}
