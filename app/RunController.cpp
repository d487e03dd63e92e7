#include "RunController.h"

#include "dynamics/OutcomesReport.h"
#include "dynamics/SimWorker.h"

#include <QDir>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The worker writes days 1 to D; anything outside the series the batch was
// sized for is dropped rather than written past the end.
void storeAt(QVector<double>& series, int index, double value)
{
    if (index >= 0 && index < series.size())
        series[index] = value;
}

const char* const PaceKey = "pace/personDaysPerSecond";
// Before the first batch: a laptop core simulates a few million person-days
// a second, the population's construction included; better to promise too
// long than too short.
constexpr double CautiousPace = 3e6;

} // namespace

RunController::RunController(QObject* parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &RunController::tick);
}

RunController::~RunController()
{
    // The runs must not outlive the host they report to.
    stopAndWait();
    delete m_worker;
    delete m_thread.data();
}

bool RunController::start(const Settings& settings, int jobs, QString* problem)
{
    // One batch per working folder: a runner's batch here would mix its
    // files with this one's.
    m_folderLock = std::make_unique<BatchFolderLock>(QDir::currentPath());
    const BatchFolderLock::Result locked = m_folderLock->tryLock();
    if (locked == BatchFolderLock::Result::Busy || locked == BatchFolderLock::Result::Obstructed) {
        if (problem)
            *problem =
                locked == BatchFolderLock::Result::Busy
                    ? tr("The folder %1 is in use by another batch (%2). Wait for it to "
                         "end, or start Flu EPIVEX in another folder.")
                          .arg(QDir::toNativeSeparators(m_folderLock->folder()),
                               m_folderLock->holder())
                    : tr("The folder %1 cannot hold a batch's lock: there is %2 in its place. "
                         "Remove it and start the batch again.")
                          .arg(QDir::toNativeSeparators(m_folderLock->folder()),
                               m_folderLock->obstruction());
        m_folderLock.reset();
        return false;
    }

    m_settings = settings;
    m_jobs = jobs;
    // Index d holds day d; day 0 stays 0.
    const int days = settings.days;
    virus1Series = QVector<double>(days + 1, 0.0);
    virus2Series = QVector<double>(days + 1, 0.0);
    totalSeries = QVector<double>(days + 1, 0.0);
    daySeries = QVector<double>(days + 1, 0.0);
    m_outputErrors.clear();
    {
        std::lock_guard<std::mutex> lock(m_liveMutex);
        m_inProgress.clear();
        m_completedRuns = BatchRecord();
        m_completedRuns.runCount = settings.runCount;
    }

    m_progress.start(settings.runCount, days, jobs);
    m_clock.start();
    m_timer->start();
    stopRequested = 0;

    // Nothing is built here: the worker builds each run when it starts and
    // releases it when it ends, so the window answers from the click on and
    // a batch holds only the populations of the runs in progress.
    RunOutputs outputs;
    outputs.outcomes = settings.runCount <= MaxRunsWithOutcomes;
    m_worker = new SimWorker(settings, this, jobs, outputs);
    auto* thread = new QThread;
    m_thread = thread;
    m_worker->moveToThread(thread);
    connect(thread, &QThread::started, m_worker, &SimWorker::runSimulation);
    connect(m_worker, &SimWorker::done, thread, &QThread::quit);
    connect(m_worker, &SimWorker::done, this, &RunController::finished);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

void RunController::requestStop()
{
    stopRequested = 1;
}

void RunController::stopAndWait()
{
    m_timer->stop();
    if (!m_thread)
        return;
    stopRequested = 1;
    // The run notices the flag within an hour of simulated time; quit() also
    // ends the thread's event loop if it has not been entered yet.
    m_thread->quit();
    m_thread->wait();
}

RunController::Outcome RunController::finish(SimWorker* worker)
{
    Q_ASSERT(worker == m_worker);
    Q_UNUSED(worker);
    m_timer->stop();
    Outcome outcome;
    outcome.seconds = m_clock.elapsed() / 1000.0;
    if (m_worker) {
        // A batch that lost a run to a fault (an input that could no longer
        // be read, the memory) is no more finished than a stopped one.
        outcome.runCount = m_worker->settings.runCount;
        outcome.runsCompleted = m_worker->runsCompleted();
        outcome.completed = stopRequested == 0 && outcome.runsCompleted == outcome.runCount;
        outcome.curves = m_worker->curves();
        outcome.outcomes = m_worker->outcomes();
    }
    // done() is the worker's last action, but this may run while the worker
    // thread is still inside the emission: the worker is deleted only once
    // its thread has finished.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    m_thread = nullptr;
    if (m_worker)
        outcome.removedRuns = m_worker->removeCutRuns();
    delete m_worker;
    m_worker = nullptr;
    m_folderLock.reset();
    stopRequested = 1;
    outcome.outputErrors = m_outputErrors;
    m_outputErrors.clear();
    if (outcome.completed)
        notePace(outcome);
    return outcome;
}

BatchRecord RunController::Outcome::runsWithOutcomes() const
{
    return ::runsWithOutcomes(curves, outcomes);
}

void RunController::notePace(const Outcome& outcome)
{
    // Person-days of one run per second of one job: the batch's work over
    // its time and the runs it had side by side.
    double personDays = 0;
    for (const RunCurve& run : outcome.curves.runs)
        personDays += double(run.population) * outcome.curves.days;
    const int sideBySide = std::max(1, std::min(m_jobs, outcome.runCount));
    if (personDays <= 0 || outcome.seconds <= 0.05)
        return;
    QSettings().setValue(QLatin1String(PaceKey), personDays / outcome.seconds / sideBySide);
}

double RunController::personDaysPerSecond()
{
    const double pace = QSettings().value(QLatin1String(PaceKey)).toDouble();
    return pace > 0 && std::isfinite(pace) ? pace : CautiousPace;
}

double RunController::estimatedSeconds(double people, int days, int runs, int jobs)
{
    // The runs go to the threads in waves of `jobs`.
    const int waves = (std::max(1, runs) + std::max(1, jobs) - 1) / std::max(1, jobs);
    return waves * std::max(0.0, people) * days / personDaysPerSecond();
}

BatchProgress::Snapshot RunController::progress() const
{
    return m_progress.snapshot(m_clock.isValid() ? m_clock.elapsed() : 0);
}

double RunController::elapsedSeconds() const
{
    return m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0;
}

RunController::Live RunController::live() const
{
    Live view;
    std::lock_guard<std::mutex> lock(m_liveMutex);
    view.runCount = m_settings.runCount;
    view.completed = curvesOf(m_completedRuns, m_settings.days);
    const auto daily = [](const std::vector<int>& cumulative) {
        std::vector<int> out(cumulative.size());
        for (std::size_t d = 0; d < cumulative.size(); ++d)
            out[d] = cumulative[d] - (d > 0 ? cumulative[d - 1] : 0);
        return out;
    };
    for (const auto& [number, series] : m_inProgress) {
        RunCurve curve;
        curve.runNumber = number;
        curve.virus1 = daily(series.infectedP);
        curve.virus2 = daily(series.infectedS);
        curve.total = daily(series.infectedTotal);
        view.inProgress.push_back(std::move(curve));
    }
    return view;
}

void RunController::tick()
{
    // A working folder renamed, moved or removed under the batch stops it:
    // its files would go where the user no longer looks, or nowhere.
    if (stopRequested == 0 && m_folderLock && !m_folderLock->folderInPlace()) {
        const QString message = tr("The working folder %1 was renamed, moved or removed during the "
                                   "batch, which was stopped; its files went with the folder.")
                                    .arg(QDir::toNativeSeparators(m_folderLock->folder()));
        m_outputErrors.append(message);
        stopRequested = 1;
        emit folderLost(message);
    }
    emit progressTick();
}

// ---------------------------------------------------------------------------
// SimulationHost

void RunController::setStatusText(const QString& text)
{
    if (QThread::currentThread() == thread()) {
        emit statusText(text);
        return;
    }
    // From the worker thread: widgets belong to the GUI thread.
    {
        std::lock_guard<std::mutex> lock(m_statusMutex);
        m_pendingStatus = text;
        if (m_statusQueued)
            return;
        m_statusQueued = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            QString latest;
            {
                std::lock_guard<std::mutex> lock(m_statusMutex);
                latest = m_pendingStatus;
                m_statusQueued = false;
            }
            emit statusText(latest);
        },
        Qt::QueuedConnection);
}

bool RunController::isStopRequested() const
{
    return stopRequested != 0;
}

void RunController::setDay(int index, double value)
{
    storeAt(daySeries, index, value);
}

void RunController::setNewInfectedTotal(int index, double value)
{
    storeAt(totalSeries, index, value);
}

void RunController::setNewInfectedVirus1(int index, double value)
{
    storeAt(virus1Series, index, value);
}

void RunController::setNewInfectedVirus2(int index, double value)
{
    storeAt(virus2Series, index, value);
}

void RunController::reportOutputError(const QString& message)
{
    if (QThread::currentThread() == thread()) {
        m_outputErrors.append(message);
        return;
    }
    // Queued before the worker's done(), so it arrives before finish().
    QMetaObject::invokeMethod(
        this, [this, message] { m_outputErrors.append(message); }, Qt::QueuedConnection);
}

void RunController::runStarted(int run)
{
    m_progress.runStarted(run, m_clock.elapsed());
    std::lock_guard<std::mutex> lock(m_liveMutex);
    m_inProgress[run] = DaySeries();
}

void RunController::dayRecorded(int run, const DaySeries& soFar)
{
    // One day's three numbers, not the whole series: a day is the unit here.
    std::lock_guard<std::mutex> lock(m_liveMutex);
    DaySeries& mine = m_inProgress[run];
    for (int d = mine.length(); d < soFar.length(); ++d) {
        mine.infectedP.push_back(soFar.infectedP[std::size_t(d)]);
        mine.infectedS.push_back(soFar.infectedS[std::size_t(d)]);
        mine.infectedTotal.push_back(soFar.infectedTotal[std::size_t(d)]);
    }
}

void RunController::dayEnded(int run, int day)
{
    m_progress.dayEnded(run, day, m_clock.elapsed());
}

void RunController::runEnded(int run, bool completed)
{
    m_progress.runEnded(run, m_clock.elapsed());
    std::lock_guard<std::mutex> lock(m_liveMutex);
    auto it = m_inProgress.find(run);
    if (it == m_inProgress.end())
        return;
    if (completed) {
        // In run order, as the batch averages them.
        RunRecord record;
        record.runNumber = run;
        record.completed = true;
        record.series = std::move(it->second);
        auto& runs = m_completedRuns.runs;
        auto at =
            std::lower_bound(runs.begin(), runs.end(), run,
                             [](const RunRecord& r, int number) { return r.runNumber < number; });
        runs.insert(at, std::move(record));
    }
    m_inProgress.erase(it);
}
