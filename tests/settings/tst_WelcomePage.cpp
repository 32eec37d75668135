// The welcome page: its captions, its picture and the location it announces.
#include "SettingsTestMain.h"
#include "WelcomePage.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>

namespace {

// Returns null when the page has no QLabel with that object name, so each caller's dereference
// relies on the name existing.
QLabel *label(QWidget *page, const char *name)
{
    return page->findChild<QLabel *>(QLatin1String(name));
}

// Both tests expect this exact style sheet on the picture label, in English and in German.
const QString PictureStyle =
    QStringLiteral("background-image: url(:/resources/images/trust_me.png);");

} // namespace

class TestWelcomePage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void textsAndPicture();
    void languageChange();
};

// Resets the language after every test so that the next one starts from the English captions;
// processing events lets the page handle the change first.
void TestWelcomePage::cleanup()
{
    gApplication->setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
}

void TestWelcomePage::textsAndPicture()
{
    WelcomePage page;
    QCOMPARE(page.size(), QSize(634, 652));
    QCOMPARE(label(&page, "label_2")->text(), QStringLiteral("Nice picture:"));
    QCOMPARE(label(&page, "label_4")->text(), QStringLiteral("Some shortcuts here?"));
    QLabel *picture = label(&page, "label_3");
    QVERIFY(picture->text().isEmpty());
    QCOMPARE(picture->styleSheet(), PictureStyle);

    // The spy counts every show, so hiding and showing again must add a second emission.
    QSignalSpy shown(&page, &WelcomePage::widgetShown);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Welcome"));
    page.hide();
    page.show();
    QCOMPARE(shown.size(), 2);

    // The picture is there, whole: the label shows it pixel for pixel where it is opaque.
    const QImage image(QStringLiteral(":/resources/images/trust_me.png"));
    QCOMPARE(image.size(), QSize(400, 190));
    QCOMPARE(picture->size(), image.size());
    const QImage shownImage = picture->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shownImage.size(), image.size());
    int compared = 0;
    // The grid starts at 5 and steps 17 rows and 13 columns: y takes 11 values up to 192 and x
    // takes 31 values up to 395, which gives 341 sampled points at most.
    for (int y = 5; y < image.height(); y += 17)
        for (int x = 5; x < image.width(); x += 13) {
            const QRgb expected = image.pixel(x, y);
            // Partly transparent pixels are skipped because the grab blends them with whatever is
            // behind the label.
            if (qAlpha(expected) != 255)
                continue;
            QCOMPARE(QColor(shownImage.pixel(x, y)), QColor(expected));
            ++compared;
        }
    // More than 300 of the 341 points must be opaque and compared.
    QVERIFY(compared > 300);
}

void TestWelcomePage::languageChange()
{
    WelcomePage page;
    QSignalSpy shown(&page, &WelcomePage::widgetShown);
    gApplication->setLanguage(QStringLiteral("de"));
    // Runs pending events so the page can update its captions before the labels are read.
    QCoreApplication::processEvents();
    QCOMPARE(label(&page, "label_2")->text(), QStringLiteral("Schönes Bild:"));
    QCOMPARE(label(&page, "label_4")->text(), QStringLiteral("Hier einige Verknüpfungen?"));
    QVERIFY(label(&page, "label_3")->text().isEmpty());
    QCOMPARE(label(&page, "label_3")->styleSheet(), PictureStyle);
    page.show();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Willkommen"));
}

ORV_SETTINGS_TEST_MAIN(TestWelcomePage)
#include "tst_WelcomePage.moc"
