/*
 * Shows warnings and questions through a replaceable function if one is installed, otherwise
 * through a modal QMessageBox.
 */
#include "Messages.h"

#include <QMessageBox>

namespace Messages {
namespace {
Handler& installedHandler()
{
    // Built on first use, so a handler can be installed even during static initialization.
    static Handler handler;
    return handler;
}
Question& installedQuestion()
{
    static Question question;
    return question;
}
} // namespace

void warning(QWidget* parent, const QString& title, const QString& text)
{
    if (installedHandler()) {
        installedHandler()(parent, title, text);
        return;
    }
    QMessageBox::warning(parent, title, text);
}

Handler setHandler(Handler handler)
{
    // A moved-from std::function has an unspecified value; the assignment that follows makes it
    // definite again.
    Handler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

bool confirm(QWidget* parent, const QString& title, const QString& text)
{
    if (installedQuestion())
        return installedQuestion()(parent, title, text);
    // Cancel is the default button, so pressing Enter straight away returns false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Yes;
}

Question setQuestion(Question question)
{
    Question previous = std::move(installedQuestion());
    installedQuestion() = std::move(question);
    return previous;
}

} // namespace Messages
