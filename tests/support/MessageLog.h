#pragma once

// The window's message boxes, caught for a test instead of shown: each as its
// title and its text on the next line, for as long as the log lives.

#include "Messages.h"

#include <QStringList>

class MessageLog {
public:
    MessageLog()
    {
        Messages::setHandler([this](QWidget*, const QString& title, const QString& text) {
            m_messages << title + QLatin1Char('\n') + text;
        });
    }
    ~MessageLog() { Messages::setHandler({}); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    const QStringList& messages() const { return m_messages; }
    void clear() { m_messages.clear(); }
    QString takeFirst() { return m_messages.takeFirst(); }

private:
    QStringList m_messages;
};
