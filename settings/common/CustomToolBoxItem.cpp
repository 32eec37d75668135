/*
 * A navigation section with a checkable group-box title. Under the title it builds one ActionLabel
 * per (action, stack index) pair and forwards their activations as changeStackIndex. Its style
 * comes from a template sheet filled with the section's name. Title clicks leave as
 * groupBoxClicked for the tool box to handle. toogleGroupBox shows the entries and checks the
 * title together. The entries start hidden.
 */
#include "CustomToolBoxItem.h"
#include "ui_CustomToolBoxItem.h"

#include "ActionLabel.h"
#include "StyleSheetResource.h"

#include <QAction>
#include <QDebug>
#include <QStyleOptionGroupBox>

CustomToolBoxItem::CustomToolBoxItem(const QList<ActionPair> &actionPairs, int sectionType,
                                     QWidget *parent, bool extraHeight)
    : QWidget(parent), ui(new Ui::CustomToolBoxItem), m_sectionType(sectionType),
      m_actionPairs(actionPairs), m_extraHeight(extraHeight)
{
    qDebug() << "CustomToolBoxItem constructor";
    ui->setupUi(this);

    for (const ActionPair &pair : m_actionPairs) {
        qDebug() << pair.first->text() << pair.second;
        m_actions.append(pair.first);
        // Parented to actionsWidget, so hiding that widget hides every entry.
        auto *label = new ActionLabel(pair.first, pair.second, m_extraHeight, ui->actionsWidget);
        ui->verticalLayout->addWidget(label);
        m_labels.append(label);
        // A signal-to-signal connection that passes the label's stack index on unchanged.
        connect(label, &ActionLabel::activated, this, &CustomToolBoxItem::changeStackIndex);
    }
    initialize();
}

CustomToolBoxItem::~CustomToolBoxItem()
{
    delete ui;
}

void CustomToolBoxItem::initialize()
{
    QString sheet =
        StyleSheetResource::read(QStringLiteral(":/resources/qss/CustomToolBoxItemTemplate.qss"));
    // Every %1 in the template becomes the section's name. For example, sectionType 2 gives
    // "alerts", and an unknown type gives an empty string.
    sheet.replace(QLatin1String("%1"), sectionName());
    setStyleSheet(sheet);
    // Appended after the template, so at equal specificity its 13pt font wins over earlier
    // group-box rules.
    setStyleSheet(styleSheet() +
                  QLatin1String("QGroupBox {font: 13pt;}QGroupBox:title {font: 13pt;}"));
    // Each section starts closed.
    ui->actionsWidget->hide();
    connect(ui->titleGroupbox, &QGroupBox::clicked, this, &CustomToolBoxItem::groupBoxClicked);
}

QString CustomToolBoxItem::sectionName(int sectionType)
{
    switch (sectionType) {
    case 0:
        return QStringLiteral("rights");
    case 1:
        return QStringLiteral("reports");
    case 2:
        return QStringLiteral("alerts");
    case 3:
        return QStringLiteral("settings");
    case 4:
        return QStringLiteral("support");
    case 5:
        return QStringLiteral("about");
    default:
        return QString();
    }
}

QString CustomToolBoxItem::sectionName() const
{
    return sectionName(m_sectionType);
}

void CustomToolBoxItem::setTitle(const QString &title)
{
    ui->titleGroupbox->setTitle(title);
}

QString CustomToolBoxItem::title() const
{
    return ui->titleGroupbox->title();
}

int CustomToolBoxItem::widthFor(const QString &title) const
{
    // Where the style draws the title: the group box's own size hint leaves out the room the
    // style keeps before the indicator.
    QGroupBox *box = ui->titleGroupbox;
    // Polished first, so the option takes the style sheet's font.
    box->ensurePolished();
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = title;
    option.textAlignment = box->alignment();
    option.lineWidth = 1;
    // With the check box included, the style places the label rectangle after the indicator.
    option.subControls =
        QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxCheckBox;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QMargins margins = ui->horizontalLayout->contentsMargins();
    // Example: margins of 9 and a label ending at x 150 give 9 + 151 + 9 = 169. If the entries
    // need 200, the result is 200.
    return qMax(margins.left() + label.right() + 1 + margins.right(),
                ui->actionsWidget->minimumSizeHint().width());
}

bool CustomToolBoxItem::isOpen() const
{
    // A checked title whose entries are still hidden does not count as open.
    return ui->titleGroupbox->isChecked() && !ui->actionsWidget->isHidden();
}

void CustomToolBoxItem::toogleGroupBox(bool checked)
{
    ui->actionsWidget->setVisible(checked);
    ui->titleGroupbox->setChecked(checked);
}

void CustomToolBoxItem::activateFirstAction()
{
    // A section without entries emits nothing.
    if (m_actionPairs.isEmpty())
        return;
    const int stackIndex = m_actionPairs.first().second;
    qDebug() << "changeStackIndex(" << stackIndex << ")";
    emit changeStackIndex(stackIndex);
}

void CustomToolBoxItem::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
}
