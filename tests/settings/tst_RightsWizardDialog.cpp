// The rights wizard: preselection, Read Only per device type, the label, and the result
// codes of Save, Escape, the close button and Return.
#include "LogCapture.h"
#include "RightsWizardDialog.h"
#include "SettingsTestMain.h"
#include "UsbDevice.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Builds a device with a fixed product name and product id 0x5567. The vendor name defaults to
// empty and the vendor id to 0; only the label rows set them.
UsbDevice device(int type, int right, const QString &vendorName = QString(), int vendorId = 0)
{
    UsbDevice d;
    d.setType(type);
    d.setRight(right);
    d.setVendorName(vendorName);
    d.setVendorId(vendorId);
    d.setProductName(QStringLiteral("Cruzer Blade"));
    d.setProductId(0x5567);
    return d;
}

// Looks the button up by object name; Qt's findChild gives null when no child has that name.
QRadioButton *radio(QDialog *dialog, const QString &name)
{
    return dialog->findChild<QRadioButton *>(name);
}

} // namespace

class TestRightsWizardDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void form();
    void readOnlyOffered_data();
    void readOnlyOffered();
    void preselection_data();
    void preselection();
    void result_data();
    void result();
    void resultOfTheModalRun();
    void label_data();
    void label();
};

// Resets the language to English because label() may switch it to German.
void TestRightsWizardDialog::cleanup()
{
    gApplication->setLanguage(QStringLiteral("en"));
}

void TestRightsWizardDialog::form()
{
    UsbDevice d = device(1, 0);
    RightsWizardDialog dialog(&d);
    QCOMPARE(dialog.objectName(), QStringLiteral("RightsWizardDialog"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select Right"));
    QCOMPARE(dialog.size(), QSize(264, 153));
    QCOMPARE(dialog.windowFlags(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QCOMPARE(radio(&dialog, "denyRadioButton")->text(), QStringLiteral("Deny Access"));
    QCOMPARE(radio(&dialog, "allowRadioButton")->text(), QStringLiteral("Allow Access"));
    QCOMPARE(radio(&dialog, "readOnlyRadioButton")->text(), QStringLiteral("Read Only Access"));
    QCOMPARE(dialog.findChild<QPushButton *>("okPushButton")->text(), QStringLiteral("Save"));
}

void TestRightsWizardDialog::readOnlyOffered_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("enabled");
    // In these rows, Read Only is enabled for types 1, 8, 10, 11, 12 and 13, and disabled for the
    // others, including -1 and 29 at either end.
    for (int type : {1, 8, 10, 11, 12, 13})
        QTest::addRow("type %d", type) << type << true;
    for (int type : {-1, 0, 2, 6, 9, 14, 16, 28, 29})
        QTest::addRow("type %d", type) << type << false;
}

void TestRightsWizardDialog::readOnlyOffered()
{
    QFETCH(int, type);
    QFETCH(bool, enabled);
    UsbDevice d = device(type, 1);
    RightsWizardDialog dialog(&d);
    QRadioButton *readOnly = radio(&dialog, "readOnlyRadioButton");
    QCOMPARE(readOnly->isEnabled(), enabled);
    // A type without Read Only keeps the button visible and only disables it.
    QVERIFY(!readOnly->isHidden()); // offered or not, it stays in view
}

void TestRightsWizardDialog::preselection_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("checked"); // empty: none

    QTest::newRow("deny") << 1 << 0 << "denyRadioButton";
    QTest::newRow("allow") << 1 << 1 << "allowRadioButton";
    QTest::newRow("read-only") << 1 << 10 << "readOnlyRadioButton";
    // Right 10 on type 16 still checks Read Only, even though the button is disabled for that
    // type.
    QTest::newRow("read-only on a printer, disabled but checked")
        << 16 << 10 << "readOnlyRadioButton";
    // A right other than 0, 1 or 10 leaves all three buttons unchecked.
    QTest::newRow("right 500: none") << 1 << 500 << "";
    QTest::newRow("right 101: none") << 1 << 101 << "";
}

void TestRightsWizardDialog::preselection()
{
    QFETCH(int, type);
    QFETCH(int, right);
    QFETCH(QString, checked);
    LogCapture log;
    UsbDevice d = device(type, right);
    RightsWizardDialog dialog(&d);
    for (const char *name : {"denyRadioButton", "allowRadioButton", "readOnlyRadioButton"})
        QCOMPARE(radio(&dialog, name)->isChecked(), checked == QLatin1String(name));
    // The expected log line has two spaces before the right.
    QVERIFY(log.contains(
        QStringLiteral("RightsWizardDialog::initialize: device has right:  %1").arg(right)));
}

void TestRightsWizardDialog::result_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("right");
    // What the user does, in order: "deny", "allow", "readOnly" (check that button), "save",
    // "escape", "close", "return", "enter".
    QTest::addColumn<QStringList>("steps");
    // 99 is not a result code; it marks rows where finished must never be emitted.
    QTest::addColumn<int>("result"); // 99: the dialog is still open
    QTest::addColumn<QString>("line");

    // Saving an unchanged right finishes with -1 and logs "Nothing to save!".
    QTest::newRow("unchanged") << 1 << 1 << QStringList{"save"} << -1 << "Nothing to save!";
    QTest::newRow("allowed, denied")
        << 1 << 1 << QStringList{"deny", "save"} << 0 << "Save right:  0";
    QTest::newRow("denied, allowed")
        << 1 << 0 << QStringList{"allow", "save"} << 1 << "Save right:  1";
    QTest::newRow("denied, read-only")
        << 8 << 0 << QStringList{"readOnly", "save"} << 10 << "Save right:  10";
    QTest::newRow("printer read-only, unchanged")
        << 16 << 10 << QStringList{"save"} << -1 << "Nothing to save!";
    // With nothing checked, Save gives 0, which means Deny Access.
    QTest::newRow("right 500, nothing checked: deny")
        << 1 << 500 << QStringList{"save"} << 0 << "Save right:  0";
    QTest::newRow("escape") << 1 << 1 << QStringList{"deny", "escape"} << -1 << "";
    QTest::newRow("escape on a denied device") << 1 << 0 << QStringList{"escape"} << -1 << "";
    // The close button also gives -1, even after Allow is checked, and closeEvent is logged.
    QTest::newRow("close button") << 1 << 0 << QStringList{"allow", "close"} << -1
                                  << "RightsWizardDialog::closeEvent";
    // Neither Return nor Enter may finish the dialog, whether the key goes to the dialog or to the
    // focused Save button.
    QTest::newRow("return and enter do not save")
        << 1 << 0 << QStringList{"allow", "return", "enter"} << 99 << "";
}

void TestRightsWizardDialog::result()
{
    QFETCH(int, type);
    QFETCH(int, right);
    QFETCH(QStringList, steps);
    QFETCH(int, result);
    QFETCH(QString, line);

    LogCapture log;
    UsbDevice d = device(type, right);
    RightsWizardDialog dialog(&d);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // open() shows the dialog without blocking, so the steps below run against it while it is up.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const QString &step : steps) {
        if (step == QLatin1String("save"))
            QTest::mouseClick(dialog.findChild<QPushButton *>("okPushButton"), Qt::LeftButton);
        else if (step == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (step == QLatin1String("close"))
            dialog.close();
        else if (step == QLatin1String("return")) {
            QTest::keyClick(&dialog, Qt::Key_Return);
            // Also with the focus on Save itself.
            dialog.findChild<QPushButton *>("okPushButton")->setFocus();
            QTest::keyClick(dialog.findChild<QPushButton *>("okPushButton"), Qt::Key_Return);
        } else if (step == QLatin1String("enter"))
            QTest::keyClick(&dialog, Qt::Key_Enter);
        else
            radio(&dialog, step + QStringLiteral("RadioButton"))->click();
    }

    if (result == 99) {
        QCOMPARE(finished.count(), 0);
        QVERIFY(dialog.isVisible());
        return;
    }
    QCOMPARE(finished.count(), 1);
    // The first argument of finished is the code the dialog ended with.
    QCOMPARE(finished.first().first().toInt(), result);
    QVERIFY(!dialog.isVisible());
    if (!line.isEmpty())
        QVERIFY2(log.contains(line), qPrintable(log.joined()));
}

void TestRightsWizardDialog::resultOfTheModalRun()
{
    // The page reads the code from exec(); the close button must not give the base
    // class's rejection (0, which would mean Deny Access).
    UsbDevice d = device(1, 0);
    RightsWizardDialog closed(&d);
    // The zero-delay timer fires only once exec() runs its event loop, so close() reaches a modal
    // dialog; the test expects exec() to return -1.
    QTimer::singleShot(0, &closed, [&] { closed.close(); });
    QCOMPARE(closed.exec(), -1);

    RightsWizardDialog saved(&d);
    QTimer::singleShot(0, &saved, [&] {
        radio(&saved, "readOnlyRadioButton")->click();
        saved.findChild<QPushButton *>("okPushButton")->click();
    });
    // The same type 1 device, read as denied, ends with 10 after Read Only and Save.
    QCOMPARE(saved.exec(), 10);
}

void TestRightsWizardDialog::label_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("vendorName");
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<QString>("text");

    QTest::newRow("name and id") << "en"
                                 << "SanDisk" << 0x0781
                                 << "Select right for device SanDisk (0781).";
    // These rows expect the vendor id padded to four hex digits when a name is shown ("0781") or
    // when it is 0 ("0000"), but "781" when the id stands alone.
    QTest::newRow("id only") << "en"
                             << "" << 0x0781 << "Select right for device 781.";
    QTest::newRow("neither") << "en"
                             << "" << 0 << "Select right for device 0000.";
    // A "%2" inside the vendor name must appear literally, not be replaced.
    QTest::newRow("a name holding %2")
        << "en"
        << "Odd %2 Co" << 0x1 << "Select right for device Odd %2 Co (0001).";
    QTest::newRow("German") << "de"
                            << "SanDisk" << 0x0781
                            << QString::fromUtf8(
                                   "W\u00e4hlen Sie das Recht f\u00fcr das Ger\u00e4t "
                                   "SanDisk (0781).");
}

void TestRightsWizardDialog::label()
{
    QFETCH(QString, language);
    QFETCH(QString, vendorName);
    QFETCH(int, vendorId);
    QFETCH(QString, text);

    // The language is set before the dialog is built, so the label text is produced in that
    // language.
    gApplication->setLanguage(language);
    UsbDevice d = device(1, 1, vendorName, vendorId);
    RightsWizardDialog dialog(&d);
    // The vendor only, never the product.
    QCOMPARE(dialog.findChild<QLabel *>("deviceDescriptionLabel")->text(), text);
}

ORV_SETTINGS_TEST_MAIN(TestRightsWizardDialog)
#include "tst_RightsWizardDialog.moc"
