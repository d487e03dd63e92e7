/*
 * Shows an information box, or in automatic mode records its title and text in a file-wide list
 * and returns without waiting.
 */
#include "InfoMessage.h"

#include <QMessageBox>

namespace {
bool answerAutomatically = false;
QVector<InfoMessage::Shown> shown;
} // namespace

void InfoMessage::show(QWidget* parent, const QString& title, const QString& text)
{
    if (answerAutomatically) {
        shown.append({title, text});
        return;
    }
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

void InfoMessage::setAnswerAutomatically(bool on)
{
    answerAutomatically = on;
}

QVector<InfoMessage::Shown> InfoMessage::takeShown()
{
    // The swap empties the list, so a box is handed out once.
    QVector<InfoMessage::Shown> taken;
    taken.swap(shown);
    return taken;
}
