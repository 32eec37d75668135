/*
 * Moves Unix signals into the Qt event loop through a non-blocking pipe: the handler only writes
 * the signal number as one byte, and a socket notifier on the read end calls onSignal in the main
 * thread, which closes all windows and exits. The pipe is shared by the whole process, so only the
 * first watcher takes it and any later one stays inactive.
 */
#include "TerminationSignalWatcher.h"

#include <QApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
const int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(QObject *parent) : QObject(parent)
{
    // A failed pipe2 also returns here, leaving the watcher inactive with no handler installed.
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignalWatcher::onSignal);

    for (const int number : watchedSignals) {
        struct sigaction previous = {};
        sigaction(number, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = &TerminationSignalWatcher::handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
    }
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    if (!m_notifier)
        return;
    for (const int number : watchedSignals) {
        struct sigaction current = {};
        sigaction(number, nullptr, &current);
        // A handler installed by other code since then is left alone.
        if (current.sa_handler == &TerminationSignalWatcher::handler)
            signal(number, SIG_DFL);
    }
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignalWatcher::handler(int signal)
{
    // write can change errno inside the code the signal interrupted; restoring it keeps that
    // code's value.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void TerminationSignalWatcher::onSignal()
{
    unsigned char byte = 0;
    // The read end is non-blocking, so the loop drains every queued byte and stops once the pipe
    // is empty.
    while (read(signalPipe[0], &byte, 1) == 1)
        qDebug() << "closing the windows on signal " << int(byte);
    QApplication::closeAllWindows();
    // Also ends a modal run whose window was not visible yet, and any loop still running.
    QCoreApplication::exit(0);
}
