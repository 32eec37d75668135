#pragma once

#include <QFuture>
#include <QString>
#include <QThreadPool>

class QProgressDialog;
class QWidget;

// Sends a new rights list to the service: reads the service's current list, merges the new
// lines over it and writes the result back. Used by every owner of the rights pages (the
// main window, the first-run assistant).
//
// Deployments run one at a time, in the order they were asked for, on a thread of their
// own, so a second list always merges over the first one's result and none is lost.
// Destroying the deployment waits for every deployment asked for.
class RightsDeployment
{
public:
    RightsDeployment();
    ~RightsDeployment();

    RightsDeployment(const RightsDeployment &) = delete;
    RightsDeployment &operator=(const RightsDeployment &) = delete;

    // Queues a deployment of this list; the future finishes when it has ended.
    QFuture<void> start(const QString &listToSend);
    // Blocks until every deployment asked for has ended.
    void waitForDone();

    // The owner's busy dialog, made once: a modal window with a busy indicator and no
    // cancel button. It shows only when showBusyDialog is called.
    static QProgressDialog *createBusyDialog(QWidget *owner, const QString &title);
    // Sets the text and the style sheet and shows the dialog for one deployment.
    static void showBusyDialog(QProgressDialog *dialog, const QString &label);

private:
    QThreadPool m_pool;
};

// The job of one deployment, on a pool thread: "GET:RIGHTS:", merge, "PUT:RIGHTS:". When
// the current list cannot be read, nothing is written: the new lines alone would replace
// every other rule the service holds.
void deployRightsWorker(QString listToSend);
