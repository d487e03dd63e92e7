/*
 * Picks a folder, makes it the current one and builds the main window there, since the window
 * takes its inputs from the current folder while it is constructed. start() does this once at
 * launch; later the window's own request leads through askForAnotherFolder() to openFolder(),
 * which replaces the window. A folder that could not be remembered is parked in m_notRemembered
 * until the next window exists to report it.
 */
#include "WindowHost.h"

#include "Messages.h"
#include "WorkingFolder.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

WindowHost::WindowHost(QObject* parent)
    : QObject(parent), m_shippedData(WorkingFolder::shippedDataFolder())
{
}

WindowHost::~WindowHost() = default;

QString WindowHost::ask(WorkingFolderDialog::Purpose purpose, const QString& proposedFolder,
                        QWidget* parent)
{
    // A question set from outside replaces the dialog completely, so no modal window opens.
    if (m_question)
        return m_question(purpose, proposedFolder, parent);
    WorkingFolderDialog dialog(purpose, proposedFolder, m_shippedData, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.folder() : QString();
}

void WindowHost::start()
{
    QString folder = QDir::currentPath();
    if (!WorkingFolder::hasInputs(folder)) {
        const QString remembered = WorkingFolder::remembered();
        if (WorkingFolder::hasInputs(remembered)) {
            folder = remembered;
        } else {
            // A remembered folder that lost its inputs is proposed again.
            const QString chosen =
                ask(WorkingFolderDialog::Purpose::FirstStart,
                    remembered.isEmpty() ? WorkingFolder::defaultLocation() : remembered, nullptr);
            // When the user declines, the folder stays the current one and the window opens there
            // without inputs.
            if (!chosen.isEmpty()) {
                if (!WorkingFolder::remember(chosen))
                    m_notRemembered = chosen;
                folder = chosen;
            }
        }
    }
    openFolder(folder);
}

void WindowHost::openFolder(const QString& folder)
{
    // The old window goes first: it owns the process-wide model record that
    // the new one builds again from the new folder's inputs.
    QRect geometry;
    // Position and state are read before the old window is destroyed, so that the new one can take
    // its place on the screen.
    bool maximized = false;
    if (m_window) {
        geometry = m_window->geometry();
        maximized = m_window->isMaximized();
    }
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    // For a moment there is no window at all. Without this, losing the last one could end the
    // application before the new one is shown.
    QApplication::setQuitOnLastWindowClosed(false);
    m_window.reset();

    // The current folder has to change before MainWindow is built. If it cannot change, the window
    // is built again on the folder in use so far.
    if (!QDir::setCurrent(folder))
        Messages::warning(nullptr, tr("Working folder"),
                          tr("The folder %1 cannot be opened; Flu EPIVEX stays in %2.")
                              .arg(QDir::toNativeSeparators(folder),
                                   QDir::toNativeSeparators(QDir::currentPath())));

    m_window = std::make_unique<MainWindow>();
    if (!m_notRemembered.isEmpty()) {
        // Said once, with whatever else the window has to say at its start.
        m_window->noteStartupProblem(
            tr("The working folder %1 is used for this session, but it cannot be remembered "
               "for the next start: the settings file %2 cannot be written.")
                .arg(QDir::toNativeSeparators(m_notRemembered),
                     QDir::toNativeSeparators(QSettings().fileName())));
        m_notRemembered.clear();
    }
    // Queued, because openFolder() destroys the window that emits the signal; a direct call would
    // do so while that window's own method is still running.
    connect(m_window.get(), &MainWindow::openWorkingFolderRequested, this,
            &WindowHost::askForAnotherFolder, Qt::QueuedConnection);
    // At the first start no geometry was saved, the rectangle is invalid, and the window keeps its
    // own default size.
    if (geometry.isValid())
        m_window->setGeometry(geometry);
    if (maximized)
        m_window->showMaximized();
    else
        m_window->show();
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
    emit windowOpened(m_window.get());
}

void WindowHost::askForAnotherFolder()
{
    if (!m_window)
        return;
    const QString chosen =
        ask(WorkingFolderDialog::Purpose::OpenAnother, QDir::currentPath(), m_window.get());
    if (chosen.isEmpty())
        return;
    if (!WorkingFolder::remember(chosen))
        m_notRemembered = chosen;
    openFolder(chosen);
}
