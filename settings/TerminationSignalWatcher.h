#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl-C, a stop from a script) into closing
// every open window, so the program ends the way it does when the user closes it: the
// window's geometry and language are stored and the local server's socket file is removed.
// Signals that were ignored when the program started stay ignored.
class TerminationSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignalWatcher(QObject *parent = nullptr);
    ~TerminationSignalWatcher() override;

    bool isActive() const { return m_notifier != nullptr; }

private slots:
    void onSignal();

private:
    static void handler(int signal);

    QSocketNotifier *m_notifier = nullptr;
};
