/*
 * Routes Qt messages through one static handler to the newest LogCapture. A global mutex guards
 * that pointer and the handler swap, and each capture's own mutex guards its lines, so readers on
 * other threads get a consistent list.
 */
#include "LogCapture.h"

namespace {
LogCapture *current = nullptr;
QMutex currentMutex;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&currentMutex);
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&currentMutex);
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&currentMutex);
    if (!current)
        return;
    {
        QMutexLocker own(&current->m_mutex);
        current->m_lines.append(message);
    }
    // The message is forwarded while the global mutex is still held, so a destructor waits until
    // forwarding has ended.
    if (current->m_previous)
        current->m_previous(type, context, message);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

bool LogCapture::contains(const QString &text) const
{
    return joined().contains(text);
}

QString LogCapture::joined() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines.join(QLatin1Char('\n'));
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}
