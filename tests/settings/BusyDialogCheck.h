#pragma once

#include "DeviceClassesPage.h"
#include "LanguageList.h"
#include "OrvVelmoApplication.h"
#include "RightsServiceFake.h"
#include "WidgetTestUtil.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

// Translators announce themselves with posted events; this delivers them.
inline void deliverLanguageChange()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

// Deploys Block All from the owner's Device Types page while the service is slow to answer,
// switching to German meanwhile when asked to: the owner's busy dialog offers no button, from
// before the deployment until it closes at its end. The owner is shown; check
// QTest::currentTestFailed() after the call.
inline void checkBusyDialogNeverCancellable(QWidget *owner, RightsServiceFake *service,
                                            bool switchWhileShowing)
{
    auto *busy = owner->findChild<QProgressDialog *>();
    QVERIFY(busy->findChildren<QPushButton *>().isEmpty());

    service->setRightsReadDelay(300); // still busy when the language changes
    child<QPushButton>(owner->findChild<DeviceClassesPage *>(), "blockAllPushButton")->click();
    QVERIFY(busy->isVisible());
    if (switchWhileShowing)
        gApplication->setLanguage(QStringLiteral("de"));
    deliverLanguageChange();
    QCOMPARE(LanguageList::currentCode(), QStringLiteral("de"));
    // Nothing may end the wait before the deployment has.
    QVERIFY(busy->findChildren<QPushButton *>().isEmpty());
    QTRY_VERIFY(!busy->isVisible());
}
