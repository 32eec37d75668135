#pragma once

#include "ServiceSettings.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

// One of our programs run by a test, its merged output collected as it comes. Whatever is
// still running at the end is stopped as the session's end would stop it.
class Program
{
public:
    Program(const QString &path, const QStringList &arguments,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
            const QString &workingDirectory = QString())
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.start(path, arguments);
        m_started = m_process.waitForStarted(15000);
    }

    ~Program() { stop(); }

    bool started() const { return m_started; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    bool exitedWith(int code) const
    {
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == code;
    }

    QString output()
    {
        m_output += m_process.readAll();
        return QString::fromUtf8(m_output);
    }

    // Waits until the output holds text; false when the program ended or time ran out first.
    bool waitForOutput(const QString &text, int timeoutMs = 15000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!output().contains(text)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return output().contains(text);
            m_process.waitForReadyRead(50);
        }
        return true;
    }

    // True as well when it had ended already.
    bool waitForExit(int timeoutMs = 15000)
    {
        const bool ended =
            m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
        m_output += m_process.readAll();
        return ended;
    }

    // SIGTERM, as a logout or Ctrl-C sends; without waiting.
    void terminate() { m_process.terminate(); }

    // SIGTERM, as at the end of a session (SIGKILL when that is not heeded); the exit code,
    // or -1 when it did not exit normally.
    int stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
        m_output += m_process.readAll();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_started = false;
};

// Waits until orv-service, run as service, answers on the service's path; false when it ended
// or time ran out first.
inline bool waitUntilServiceAnswers(const Program &service, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (ServiceSettings::sendRaw("GET:FILETRACING").isEmpty()) {
        if (deadline.hasExpired() || !service.isRunning())
            return false;
        QTest::qWait(20);
    }
    return true;
}
