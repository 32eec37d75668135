// The application password: its digest, its store in the service, and the login dialog.
#include "LogCapture.h"
#include "LoginDialog.h"
#include "PasswordStore.h"
#include "ServiceClient.h"
#include "SettingsTestMain.h"
#include "TestPeer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

std::string hashReply(const QString &password)
{
    // Builds the service reply for GET:SETTING:Hash: "12:" followed by the raw digest bytes, the
    // same form storeRequests sees the store send.
    const QByteArray digest = PasswordStore::hashPassword(password);
    return "12:" + digest.toStdString();
}

} // namespace

class TestPassword : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void digest_data();
    void digest();
    void storeRequests_data();
    void storeRequests();
    void storedValues_data();
    void storedValues();
    void loginAttempts();
    void hintLink_data();
    void hintLink();
    void closingRejects_data();
    void closingRejects();

private:
    // Installs a handler that answers requests found in the map exactly. Any other request has its
    // connection closed at once, as with a setting that has no value.
    void answer(const std::map<std::string, std::string> &replies);

    std::unique_ptr<TestPeer> m_service;
};

void TestPassword::init()
{
    m_service = std::make_unique<TestPeer>(ServiceClient::socketPath("service").toStdString());
    QVERIFY(m_service->start());
}

void TestPassword::cleanup()
{
    m_service.reset();
}

void TestPassword::answer(const std::map<std::string, std::string> &replies)
{
    // The map is captured by value, so the handler keeps its replies after the caller's map is
    // gone.
    m_service->setHandler([replies](const std::string &request) {
        const auto found = replies.find(request);
        return found == replies.end() ? TestPeer::Reply::closeAtOnce()
                                      : TestPeer::Reply::text(found->second);
    });
}

void TestPassword::digest_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("md5");

    // MD5 over the UTF-16 code units, low byte first.
    QTest::newRow("one letter") << "a" << QByteArray("4144e195f46de78a3623da7364d04f11");
    QTest::newRow("word") << "secret" << QByteArray("098b021580ff4c0248f029e427f0bc1a");
    QTest::newRow("accents") << QString::fromUtf8("p\u00e4ssw\u00f6rd")
                             << QByteArray("5635299b0882ffccd11e311d65a7ccf1");
    // U+1F600 lies outside the Basic Multilingual Plane, so in UTF-16 it is a surrogate pair. With
    // the "x", the digest covers three code units, that is six bytes.
    QTest::newRow("beyond U+FFFF, two units")
        << QString::fromUtf8("x\U0001F600") << QByteArray("526db0ee3a444f3628dc5060f6e6183e");
}

void TestPassword::digest()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, md5);
    // hashPassword returns the raw digest bytes; toHex gives the lowercase hex string the rows
    // use.
    QCOMPARE(PasswordStore::hashPassword(password).toHex(), md5);
}

void TestPassword::storeRequests_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QStringList>("requests");

    // The expected digest comes from the store itself, so this test checks only the wire format;
    // the digest test checks the values.
    const QByteArray digest = PasswordStore::hashPassword(QStringLiteral("secret"));
    QTest::newRow("set both") << "secret"
                              << "my cat"
                              << QStringList{
                                     QString::fromLatin1("PUT:SETTING:Hash:12:" + digest.toHex()),
                                     "PUT:SETTING:Hint:10:my cat"};
    // An empty password and an empty hint remove both settings rather than storing empty values.
    QTest::newRow("reset both") << ""
                                << "" << QStringList{"REMOVE:SETTING:Hash", "REMOVE:SETTING:Hint"};
}

void TestPassword::storeRequests()
{
    QFETCH(QString, password);
    QFETCH(QString, hint);
    QFETCH(QStringList, requests);

    // Every request is answered "OK", so both setters report success.
    m_service->setDefaultReply(TestPeer::Reply::text("OK"));
    QVERIFY(PasswordStore::instance().setPassword(password));
    QVERIFY(PasswordStore::instance().setHint(hint));

    QStringList seen;
    for (const std::string &request : m_service->requestTexts()) {
        const QByteArray bytes = QByteArray::fromStdString(request);
        // The digest is raw bytes on the wire; compare it in hex.
        if (bytes.startsWith("PUT:SETTING:Hash:12:"))
            seen << QString::fromLatin1("PUT:SETTING:Hash:12:" + bytes.mid(20).toHex());
        else
            seen << QString::fromUtf8(bytes);
    }
    QCOMPARE(seen, requests);
}

void TestPassword::storedValues_data()
{
    // hashReply is the raw reply string for the Hash setting; an empty value means the request
    // goes unanswered.
    QTest::addColumn<QString>("hashReply");
    QTest::addColumn<bool>("serviceUp");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("secretMatches");

    // Latin-1 keeps each raw digest byte as one character, and storedValues converts back with
    // toLatin1, so the bytes reach the wire unchanged.
    const QString right = QString::fromLatin1(QByteArray::fromStdString(hashReply("secret")));
    QTest::newRow("the digest of the password") << right << true << false << true;
    QTest::newRow("no password") << QString() << true << true << false;
    // A value sent with the "10:" prefix counts as no password at all.
    QTest::newRow("stored as text") << "10:whatever" << true << true << false;
    // Removing the last byte leaves 15 digest bytes: the password is not empty, yet nothing
    // matches it.
    QTest::newRow("not 16 bytes") << right.left(right.size() - 1) << true << false << false;
    // The peer is destroyed after its handler is installed, so no one answers, and the password
    // counts as empty.
    QTest::newRow("service down") << right << false << true << false;
}

void TestPassword::storedValues()
{
    QFETCH(QString, hashReply);
    QFETCH(bool, serviceUp);
    QFETCH(bool, empty);
    QFETCH(bool, secretMatches);

    answer({{"GET:SETTING:Hash", hashReply.toLatin1().toStdString()}});
    if (!serviceUp)
        m_service.reset();

    PasswordStore &store = PasswordStore::instance();
    QCOMPARE(store.isPasswordEmpty(), empty);
    QCOMPARE(store.checkPassword(QStringLiteral("secret")), secretMatches);
    // Matching is case-sensitive, and an empty input matches in no row.
    QVERIFY(!store.checkPassword(QStringLiteral("Secret")));
    QVERIFY(!store.checkPassword(QString()));
}

void TestPassword::loginAttempts()
{
    answer({{"GET:SETTING:Hash", hashReply("secret")}});
    LoginDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("passwordLineEdit"));
    auto *error = dialog.findChild<QLabel *>(QStringLiteral("incorrectPassLabel"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("okPushButton"));
    QVERIFY(field && error && ok);
    QVERIFY(!error->isVisible());
    QCOMPARE(field->echoMode(), QLineEdit::Password);

    // An empty field never matches.
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(error->isVisible());
    QVERIFY(dialog.isVisible());

    for (const char *wrong : {"secre", "secret "}) {
        field->setText(QString::fromLatin1(wrong));
        // The selection is cleared before each click so the check below shows that a failed
        // attempt selects the whole text and puts focus back in the field.
        field->deselect();
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(error->isVisible());
        QCOMPARE(field->selectedText(), QString::fromLatin1(wrong));
        QVERIFY(field->hasFocus());
    }

    // Return in the field presses OK.
    field->clear();
    // Typed with keyClicks, then Return, so the dialog accepts through the field's own key
    // handling.
    QTest::keyClicks(field, QStringLiteral("secret"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestPassword::hintLink_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no hint") << QString() << "No hint defined!";
    // A stored hint with markup and an ampersand must appear literally, because the label uses
    // plain text.
    QTest::newRow("a hint, shown as stored") << "<b>cat</b> & dog"
                                             << "<b>cat</b> & dog";
}

void TestPassword::hintLink()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    std::map<std::string, std::string> replies{{"GET:SETTING:Hash", hashReply("secret")}};
    // Without a stored hint the Hint request goes unanswered, and the dialog shows its fallback
    // text.
    if (!stored.isEmpty())
        replies["GET:SETTING:Hint"] = "10:" + stored.toStdString();
    answer(replies);

    LoginDialog dialog;
    dialog.show();
    auto *link = dialog.findChild<QLabel *>(QStringLiteral("showHintLabel"));
    auto *hint = dialog.findChild<QLabel *>(QStringLiteral("hintLabel"));
    QVERIFY(link && hint);
    QVERIFY(!hint->isVisible());
    // Emitting the signal stands in for clicking the link.
    emit link->linkActivated(QStringLiteral("s"));
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), shown);
    QCOMPARE(hint->textFormat(), Qt::PlainText);
}

void TestPassword::closingRejects_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Escape") << true;
    QTest::newRow("close button") << false;
}

void TestPassword::closingRejects()
{
    QFETCH(bool, escape);
    answer({{"GET:SETTING:Hash", hashReply("secret")}});

    LoginDialog dialog;
    // Runs once exec's loop has started; Escape and the close button must both make exec return
    // Rejected.
    QTimer::singleShot(0, &dialog, [&] {
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

ORV_SETTINGS_TEST_MAIN(TestPassword)
#include "tst_Password.moc"
