/*
 * Shows one dialog for two purposes, which differ in their wording but not in what they do. The
 * constructor fills in the texts, browse() puts a picked folder into the line edit, and accept()
 * reads that edit, calls WorkingFolder::setUp() and closes the dialog only if the folder then has
 * inputs. A failed attempt leaves its reason on the dialog, and the user can correct the folder
 * and try again.
 */
#include "WorkingFolderDialog.h"
#include "ui_WorkingFolderDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>

WorkingFolderDialog::WorkingFolderDialog(Purpose purpose, const QString& proposedFolder,
                                         const QString& shippedData, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::WorkingFolderDialog), m_shippedData(shippedData)
{
    m_ui->setupUi(this);
    m_ui->folderEdit->setText(QDir::toNativeSeparators(proposedFolder));
    // Stays hidden until accept() has a problem to report.
    m_ui->problemText->hide();

    QPushButton* ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    QPushButton* cancel = m_ui->buttonBox->button(QDialogButtonBox::Cancel);
    if (purpose == Purpose::FirstStart) {
        setWindowTitle(tr("Set Up a Working Folder"));
        // The text is HTML, so the path is escaped; a folder named "a<b" would otherwise break the
        // markup.
        m_ui->introText->setText(
            tr("<p><b>Welcome to Flu EPIVEX.</b></p>"
               "<p>Flu EPIVEX reads its inputs (constants.txt and the population and disease "
               "tables) from a working folder and writes the statistics files of every run "
               "there. The folder it was started in, %1, holds no input files.</p>"
               "<p>Set up a working folder with a copy of the shipped inputs, which you can "
               "then edit. Flu EPIVEX remembers it and works there from now on.</p>")
                .arg(QDir::toNativeSeparators(QDir::currentPath()).toHtmlEscaped()));
        ok->setText(tr("&Set Up Folder"));
        cancel->setText(tr("&Not Now"));
    } else {
        setWindowTitle(tr("Open Working Folder"));
        m_ui->introText->setText(
            tr("<p>Choose the folder that Flu EPIVEX reads its inputs from and writes the "
               "statistics files of its runs into. The window opens again on that folder; "
               "Flu EPIVEX remembers it for the next start.</p>"));
        ok->setText(tr("&Open Folder"));
    }
    if (shippedData.isEmpty())
        m_ui->sourceText->setText(
            tr("The shipped inputs were not found, so nothing can be copied: choose a folder "
               "that already holds constants.txt and the tables."));
    else
        m_ui->sourceText->setText(
            tr("Input files missing from the folder are copied from %1. Files already in the "
               "folder are kept as they are.")
                .arg(QDir::toNativeSeparators(shippedData)));

    connect(m_ui->browseButton, &QPushButton::clicked, this, &WorkingFolderDialog::browse);
    // accepted() leads to the override below and not straight to QDialog, so the OK button cannot
    // close the dialog on an unusable folder.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &WorkingFolderDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &WorkingFolderDialog::reject);
}

WorkingFolderDialog::~WorkingFolderDialog()
{
    // This frees just the structure of pointers. The widgets are children of the dialog, and Qt
    // deletes them with it.
    delete m_ui;
}

void WorkingFolderDialog::browse()
{
    const QString start = m_ui->folderEdit->text().trimmed();
    // The picker opens in the typed folder if that exists, else in the home folder. Cancelling it
    // returns an empty string, and the edit keeps its text.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, tr("Working Folder"), QDir(start).exists() ? start : QDir::homePath());
    if (!chosen.isEmpty())
        m_ui->folderEdit->setText(QDir::toNativeSeparators(chosen));
}

void WorkingFolderDialog::accept()
{
    const QString typed = QDir::fromNativeSeparators(m_ui->folderEdit->text().trimmed());
    QString problem;
    if (typed.isEmpty()) {
        problem = tr("Please name a folder.");
    } else {
        // A folder typed without a path is meant in the home folder, not
        // wherever the program happened to be started.
        const QString folder = QDir::cleanPath(
            QDir(QDir::homePath())
                .absoluteFilePath(typed.startsWith(QLatin1String("~/")) ? typed.mid(2) : typed));
        // The set-up comes before the check for inputs, since copying may be what supplies them. A
        // refused attempt can therefore leave a new folder behind, and m_copy describes the latest
        // attempt.
        m_copy = WorkingFolder::setUp(folder, m_shippedData);
        if (!m_copy.ok())
            problem = m_copy.error;
        else if (!WorkingFolder::hasInputs(folder))
            problem = tr("The folder %1 holds no constants.txt, and there are no shipped inputs "
                         "to copy into it.")
                          .arg(QDir::toNativeSeparators(folder));
        else
            m_folder = folder;
    }
    // m_folder was assigned just in the successful branch, so folder() does not report a refused
    // path.
    if (!problem.isEmpty()) {
        m_ui->problemText->setText(problem);
        m_ui->problemText->show();
        return;
    }
    // The base version closes the dialog with the result Accepted, which is what exec() hands to
    // the caller.
    QDialog::accept();
}
