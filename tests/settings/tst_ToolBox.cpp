// The navigation: entries, sections and the accordion.
#include "ActionLabel.h"
#include "CustomToolBox.h"
#include "CustomToolBoxItem.h"
#include "ListPageWidget.h"
#include "SettingsTestMain.h"

#include <QAction>
#include <QGroupBox>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace {

// Clicks a section's title the way a user does, so the toolkit toggles it and emits clicked.
void clickTitle(CustomToolBoxItem *section)
{
    // The title's group box is found by its object name. A failed QVERIFY here returns from this
    // helper only, so the calling test goes on with its own checks but is already recorded as
    // failed.
    auto *box = section->findChild<QGroupBox *>(QStringLiteral("titleGroupbox"));
    QVERIFY(box);
    // The option is filled from the box's own state, title and alignment, with the Flat feature
    // added, so that the box's style can work out where it draws the title's check box.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel;
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.features |= QStyleOptionFrame::Flat;
    const QRect checkBox = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                        QStyle::SC_GroupBoxCheckBox, box);
    // A real mouse click on the centre of that check box makes QGroupBox toggle its checked state
    // and emit clicked. Calling setChecked would emit toggled but never clicked.
    QTest::mouseClick(box, Qt::LeftButton, {}, checkBox.center());
}

} // namespace

class TestToolBox : public QObject
{
    Q_OBJECT

private slots:
    void labelMouse_data();
    void labelMouse();
    void labelToolTip_data();
    void labelToolTip();
    void labelMinimumSize();
    void sectionNames_data();
    void sectionNames();
    void sectionStartsClosedWithItsIcon();
    void accordion();
    void manualSelect();
    void listPage();
};

void TestToolBox::labelMouse_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<QStringList>("signalsSeen");

    // Each row lists the signals in the exact order they must arrive. A release outside the label
    // gives only pressed and released, with no click, activation or trigger of the action. A right
    // button gives contextMenu and nothing else.
    QTest::newRow("left click") << Qt::LeftButton << true
                                << QStringList{"pressed", "released", "clicked", "activated",
                                               "triggered"};
    QTest::newRow("left, released outside")
        << Qt::LeftButton << false << QStringList{"pressed", "released"};
    QTest::newRow("right click") << Qt::RightButton << true << QStringList{"contextMenu"};
}

void TestToolBox::labelMouse()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releaseInside);
    QFETCH(QStringList, signalsSeen);

    QAction action(QStringLiteral("Devices"));
    // The index 7 is the value that activated must carry back. The third argument false selects
    // the plain height that labelMinimumSize compares against.
    ActionLabel label(&action, 7, false);
    // At 120 by 20, the press point (10, 10) lies inside the label, and the release point (300,
    // 10) used for the outside row lies past its width.
    label.resize(120, 20);

    QStringList seen;
    // This starts at -1, so a missing activated signal can never match the expected 7.
    int activatedIndex = -1;
    connect(&label, &ActionLabel::pressed, [&] { seen << "pressed"; });
    connect(&label, &ActionLabel::released, [&] { seen << "released"; });
    connect(&label, &ActionLabel::clicked, [&] { seen << "clicked"; });
    connect(&label, &ActionLabel::activated, [&](int index) {
        seen << "activated";
        activatedIndex = index;
    });
    connect(&label, &ActionLabel::contextMenu, [&] { seen << "contextMenu"; });
    // Listening on the QAction as well checks that a full left click also triggers the label's
    // action, after activated.
    connect(&action, &QAction::triggered, [&] { seen << "triggered"; });

    QTest::mousePress(&label, button, {}, QPoint(10, 10));
    QTest::mouseRelease(&label, button, {}, releaseInside ? QPoint(10, 10) : QPoint(300, 10));

    // Comparing whole lists checks order as well as membership. For example, clicked arriving
    // before released would fail.
    QCOMPARE(seen, signalsSeen);
    if (signalsSeen.contains("activated"))
        QCOMPARE(activatedIndex, 7);
}

void TestToolBox::labelToolTip_data()
{
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("shown");

    // QAction falls back to its text when no tooltip is set. So both the first row and the second
    // row give a tooltip equal to the text, which the label is expected not to show.
    QTest::newRow("none set") << QString() << QString();
    QTest::newRow("same as the text") << QStringLiteral("Devices") << QString();
    QTest::newRow("its own") << QStringLiteral("All devices") << QStringLiteral("All devices");
}

void TestToolBox::labelToolTip()
{
    QFETCH(QString, toolTip);
    QFETCH(QString, shown);

    QAction action(QStringLiteral("Devices"));
    // A null tooltip leaves the action untouched, so the "none set" row really tests the fallback
    // rather than an empty tooltip.
    if (!toolTip.isNull())
        action.setToolTip(toolTip);
    ActionLabel label(&action, 0, false);
    QCOMPARE(label.toolTip(), shown);
}

void TestToolBox::labelMinimumSize()
{
    QAction action(QStringLiteral("Device Types"));
    ActionLabel plain(&action, 0, false);
    ActionLabel tall(&action, 0, true);
    // The label built with true asks for 14 pixels more height than the plain one, at the same
    // width.
    QCOMPARE(tall.minimumSizeHint().height(), plain.minimumSizeHint().height() + 14);
    QCOMPARE(tall.minimumSizeHint().width(), plain.minimumSizeHint().width());

    // A label with no action still reports a fixed minimum size of 10 by 4.
    ActionLabel withoutAction(nullptr, 0, false);
    QCOMPARE(withoutAction.minimumSizeHint(), QSize(10, 4));
}

void TestToolBox::sectionNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    // The array is indexed by section type. For example, type 3 expects "settings".
    const char *names[] = {"rights", "reports", "alerts", "settings", "support", "about"};
    for (int type = 0; type < 6; ++type)
        QTest::addRow("%d", type) << type << QString::fromLatin1(names[type]);
    // Type 6 lies past the six known types and expects an empty name.
    QTest::newRow("unknown") << 6 << QString();
}

void TestToolBox::sectionNames()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QAction action;
    CustomToolBoxItem section({{&action, 0}}, type);
    QCOMPARE(section.sectionName(), name);
}

void TestToolBox::sectionStartsClosedWithItsIcon()
{
    QAction action(QStringLiteral("Help"));
    // Type 4 is the "support" entry of the names table above, so its stylesheet must point at the
    // :/support resource. The absence of "%1" shows that the placeholder was filled in, and the
    // pixmap check shows the resource really exists.
    CustomToolBoxItem section({{&action, 5}}, 4);
    section.show();
    QVERIFY(!section.isOpen());
    QVERIFY(section.styleSheet().contains(QStringLiteral("url(:/support)")));
    QVERIFY(!section.styleSheet().contains(QStringLiteral("%1")));
    QVERIFY(!QPixmap(QStringLiteral(":/support")).isNull());
}

void TestToolBox::accordion()
{
    QAction a0, a1, a2, a3;
    CustomToolBox toolBox;
    // The first section holds two pages, 0 and 1, and takes an extra true argument. The second
    // section leads to page 2, and the third to page 6.
    auto *first = new CustomToolBoxItem({{&a0, 0}, {&a1, 1}}, 0, &toolBox, true);
    auto *second = new CustomToolBoxItem({{&a2, 2}}, 1, &toolBox);
    auto *third = new CustomToolBoxItem({{&a3, 6}}, 5, &toolBox);
    QList<int> indexes;
    for (CustomToolBoxItem *section : {first, second, third}) {
        // Each page change a section asks for is recorded, so the list shows which pages were
        // requested and in what order.
        connect(section, &CustomToolBoxItem::changeStackIndex,
                [&](int index) { indexes << index; });
        toolBox.addItem(section);
    }
    toolBox.setCurrentItem(first);
    QVERIFY(!first->isOpen()); // only recorded until shown

    toolBox.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolBox));
    QVERIFY(first->isOpen());
    // Showing the box opens the recorded current section and requests its first page, 0, exactly
    // once.
    QCOMPARE(indexes, QList<int>{0});

    // A closed section's title: it opens, the open one closes, its first page is shown.
    clickTitle(second);
    QVERIFY(second->isOpen());
    QVERIFY(!first->isOpen());
    // The newly opened section requests its first page, 2. Closing the first section requests
    // nothing.
    QCOMPARE(indexes, (QList<int>{0, 2}));
    QCOMPARE(toolBox.currentItem(), second);

    // The open section's title: it closes, nothing else happens, no section is current.
    clickTitle(second);
    QVERIFY(!second->isOpen());
    QCOMPARE(indexes, (QList<int>{0, 2}));
    QCOMPARE(toolBox.currentItem(), nullptr);

    // Then another title opens its section and closes nothing else.
    clickTitle(third);
    QVERIFY(third->isOpen());
    QVERIFY(!first->isOpen() && !second->isOpen());
    // Only page 6, the third section's first page, is added. The closed sections request nothing.
    QCOMPARE(indexes, (QList<int>{0, 2, 6}));
}

void TestToolBox::manualSelect()
{
    QAction a0, a1;
    CustomToolBox toolBox;
    auto *first = new CustomToolBoxItem({{&a0, 0}}, 0, &toolBox);
    auto *second = new CustomToolBoxItem({{&a1, 2}}, 1, &toolBox);
    toolBox.addItem(first);
    toolBox.addItem(second);
    QList<int> indexes;
    for (CustomToolBoxItem *section : {first, second})
        connect(section, &CustomToolBoxItem::changeStackIndex,
                [&](int index) { indexes << index; });
    toolBox.setCurrentItem(second);
    toolBox.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolBox));
    // Whatever the show itself requested is discarded, so only requests made by manualSelectItem
    // are counted.
    indexes.clear();

    toolBox.manualSelectItem(first);
    QVERIFY(first->isOpen());
    QVERIFY(!second->isOpen());
    // Selecting a closed section opens it, closes the open one and requests its first page, 0.
    QCOMPARE(indexes, QList<int>{0});
    QCOMPARE(toolBox.currentItem(), first);

    // The current section again: nothing on the screen changes, current is only cleared.
    toolBox.manualSelectItem(first);
    QVERIFY(first->isOpen());
    QCOMPARE(indexes, QList<int>{0});
    QCOMPARE(toolBox.currentItem(), nullptr);
}

void TestToolBox::listPage()
{
    // Each pair gives a label text and the stack page it leads to. labels() keeps the order of
    // construction, so index 1 is "Tips".
    ListPageWidget list({{QStringLiteral("Welcome"), 3}, {QStringLiteral("Tips"), 4}});
    QCOMPARE(list.labels().size(), 2);
    QSignalSpy spy(&list, &ListPageWidget::changeStackIndex);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    ActionLabel *tips = list.labels().at(1);
    QCOMPARE(tips->action()->text(), QStringLiteral("Tips"));
    QVERIFY(tips->isVisible());
    // Clicking the label must emit changeStackIndex once, carrying its page 4.
    QTest::mouseClick(tips, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 4);
}

ORV_SETTINGS_TEST_MAIN(TestToolBox)
#include "tst_ToolBox.moc"
