#include "RightsDeployment.h"

#include "RightsMerge.h"
#include "ServiceClient.h"
#include "StyleSheetResource.h"

#include <QDebug>
#include <QProgressDialog>
#include <QtConcurrent>

namespace {

const char BusyStyleSheet[] = ":/resources/qss/IndeterminateProgressDialogStyleSheet.qss";

} // namespace

RightsDeployment::RightsDeployment()
{
    // One thread: the pool's queue keeps the order in which deployments were asked for.
    m_pool.setMaxThreadCount(1);
}

RightsDeployment::~RightsDeployment()
{
    waitForDone();
}

QFuture<void> RightsDeployment::start(const QString &listToSend)
{
    // The job gets its own copy: the owner may keep a newer list before this one runs.
    return QtConcurrent::run(&m_pool, deployRightsWorker, listToSend);
}

void RightsDeployment::waitForDone()
{
    m_pool.waitForDone();
}

QProgressDialog *RightsDeployment::createBusyDialog(QWidget *owner, const QString &title)
{
    auto *dialog = new QProgressDialog(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint |
                                                  Qt::WindowCloseButtonHint);
    dialog->setRange(0, 0);
    // Not setCancelButton(nullptr): the dialog would make its default Cancel button again
    // on every language change. A null text removes the button and keeps it away.
    dialog->setCancelButtonText(QString());
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    // Shown only for a deployment, never by the dialog's own timer.
    dialog->reset();
    return dialog;
}

void RightsDeployment::showBusyDialog(QProgressDialog *dialog, const QString &label)
{
    dialog->setLabelText(label);
    dialog->setStyleSheet(StyleSheetResource::read(QString::fromLatin1(BusyStyleSheet)));
    dialog->show();
}

void deployRightsWorker(QString listToSend)
{
    const ServiceClient client(L"service");
    ServiceOutcome outcome = ServiceOutcome::ConnectFailed;
    const QString current = client.sendRequest(QStringLiteral("GET:RIGHTS:"), &outcome);
    if (!isAnswered(outcome)) {
        qDebug() << "deployRightsWorker: could not read the current rights list, nothing sent";
        return;
    }
    // No rights line starts with it; merging it would store the error text as a rule.
    if (current.startsWith(QLatin1String("ERROR"))) {
        qDebug() << "deployRightsWorker: the service did not give its rights list, nothing sent";
        return;
    }
    const QString merged = mergeRightsLists(listToSend, current);
    client.sendRequest(QStringLiteral("PUT:RIGHTS:") + merged);
}
