#pragma once

#include "BatchProgress.h"

#include "dynamics/BatchFolderLock.h"
#include "dynamics/BatchReport.h"
#include "dynamics/SimulationHost.h"
#include "model/Settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QThread;
class QTimer;
class SimWorker;

// One batch at a time, apart from the window: the worker and its thread, the
// working folder's lock, the stop flag, progress and the series the batch
// hands back. The window asks it to start and stop, and hears from it on the
// GUI thread: status texts, a progress tick, a live view of the runs and the
// batch's end.
class RunController : public QObject, public SimulationHost {
    Q_OBJECT

public:
    explicit RunController(QObject* parent = nullptr);
    ~RunController() override;

    // 1 while no batch is meant to run (idle, or a stop was asked for), 0 while
    // a batch runs. Written on the GUI thread, polled by the worker thread.
    std::atomic<int> stopRequested{1};

    // Takes the working folder and starts a batch of `settings`, `jobs` runs at
    // a time. False, with the reason for the user, when another batch holds
    // the folder; nothing is started then.
    bool start(const Settings& settings, int jobs, QString* problem);
    // Asks the running batch to stop; it ends at its next hour.
    void requestStop();
    // Stops a running batch and joins its thread (closing the window).
    void stopAndWait();
    // From start() until finish() has disposed of the worker.
    bool active() const { return m_worker != nullptr; }
    SimWorker* worker() const { return m_worker; }

    // After finished(): the batch's outcome, then finish() releases it all.
    struct Outcome {
        bool completed = false;
        int runCount = 0;
        int runsCompleted = 0;
        double seconds = 0;
        BatchCurves curves;
        QList<int> removedRuns; // cut short by the stop, files removed
        QStringList outputErrors;
        // The completed runs' outcomes by region and age group, in the order
        // of curves.runs; empty for a batch too long to keep them.
        std::vector<RunOutcomes> outcomes;
        // The completed runs with their outcomes, as the outcomes' report reads them.
        BatchRecord runsWithOutcomes() const;
    };
    // Batches of up to this many runs keep their outcomes for the plots
    // (about 100 kB a run on the full four regions).
    static constexpr int MaxRunsWithOutcomes = 1000;
    Outcome finish(SimWorker* worker);

    BatchProgress::Snapshot progress() const;
    double elapsedSeconds() const;

    // The runs so far, for the live plot: the completed runs' curves and
    // average as the batch will give them, and each run in progress up to
    // the day it has reached.
    struct Live {
        int runCount = 0;
        BatchCurves completed;
        std::vector<RunCurve> inProgress;
    };
    Live live() const;

    // The averaged series of the last batch, day index d for day d.
    QVector<double> virus1Series;
    QVector<double> virus2Series;
    QVector<double> totalSeries;
    QVector<double> daySeries;

    // This machine's pace: person-days simulated per second by one run, from
    // the batches it has run (kept between sessions), or a cautious figure
    // before the first.
    static double personDaysPerSecond();
    // The wall time of a batch of `runs` runs of `people` people over `days`
    // days, `jobs` at a time, at that pace.
    static double estimatedSeconds(double people, int days, int runs, int jobs);

    // SimulationHost, partly called from the worker's threads.
    void setStatusText(const QString& text) override;
    bool isStopRequested() const override;
    void setDay(int index, double value) override;
    void setNewInfectedTotal(int index, double value) override;
    void setNewInfectedVirus1(int index, double value) override;
    void setNewInfectedVirus2(int index, double value) override;
    void reportOutputError(const QString& message) override;
    void runStarted(int run) override;
    void dayRecorded(int run, const DaySeries& soFar) override;
    void dayEnded(int run, int day) override;
    void runEnded(int run, bool completed) override;

signals:
    // A status text, on the GUI thread.
    void statusText(const QString& text);
    // Four times a second while a batch runs.
    void progressTick();
    // The working folder went away under the batch, which has been asked to stop.
    void folderLost(const QString& message);
    // The worker is done; the receiver calls finish().
    void finished(SimWorker* worker);

private:
    void tick();
    void notePace(const Outcome& outcome);

    Settings m_settings;
    int m_jobs = 1;
    SimWorker* m_worker = nullptr;
    QPointer<QThread> m_thread;
    std::unique_ptr<BatchFolderLock> m_folderLock;
    BatchProgress m_progress;
    QElapsedTimer m_clock;
    QTimer* m_timer = nullptr;

    // Status texts from the worker thread: only the latest matters, so at
    // most one hand-over to the GUI thread is queued at a time.
    std::mutex m_statusMutex;
    QString m_pendingStatus;
    bool m_statusQueued = false;

    QStringList m_outputErrors; // GUI thread only

    // The runs as they go, fed from the worker's threads.
    mutable std::mutex m_liveMutex;
    std::map<int, DaySeries> m_inProgress;
    BatchRecord m_completedRuns;
};
