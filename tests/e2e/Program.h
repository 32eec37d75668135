/*
 * Wraps a QProcess that the constructor starts with standard output and error merged into one
 * channel. output() appends whatever has arrived to a buffer kept across calls, so earlier text
 * stays readable. stop() ends the process the way a normal session end would. The destructor
 * terminates a process that is still running, and kills it if it has not finished after ten
 * seconds.
 */
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program whose merged output is collected as it comes.
class Program
{
public:
    Program(const QString &path, const QStringList &arguments, const QProcessEnvironment &env,
            const QString &workingDirectory)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workingDirectory);
        m_process.start(path, arguments);
        m_process.waitForStarted(15000);
    }

    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool isRunning() const { return m_process.state() == QProcess::Running; }

    QString output()
    {
        m_output += m_process.readAll();
        return QString::fromUtf8(m_output);
    }

    // Stops it as the session's end would, and gives its exit code.
    int stop()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
        // Reads the lines left after the exit, so output() still shows the process's last words.
        m_output += m_process.readAll();
        // A crash or a kill gives -1 instead of an exit code, so a caller comparing the result
        // with 0 sees it.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};
