#include "FormFonts.h"

#include <QEvent>
#include <QFont>
#include <QRegularExpression>
#include <QWidget>

namespace FormFonts {

QString pointsAsPixels(const QString &styleSheet)
{
    if (!styleSheet.contains(QLatin1String("pt")))
        return styleSheet;
    // A length, not a part of a name or of a file's path: it stands after a blank, a colon or
    // a comma and ends its value.
    static const QRegularExpression points(
        QStringLiteral("(?<=[\\s:,])(\\d+(?:\\.\\d+)?)pt(?=[\\s;,}\"']|$)"));
    QString result = styleSheet;
    result.replace(points, QStringLiteral("\\1px"));
    return result;
}

namespace {

// Whether the widget's font was set in points by a form or by our code; the font, if so.
bool givenInPoints(const QWidget *widget, QFont *font)
{
    if (!widget->testAttribute(Qt::WA_SetFont))
        return false;
    *font = widget->font();
    return (font->resolveMask() & QFont::SizeResolved) && font->pointSizeF() > 0;
}

void convertStyleSheet(QWidget *widget)
{
    const QString sheet = widget->styleSheet();
    const QString converted = pointsAsPixels(sheet);
    if (converted != sheet)
        widget->setStyleSheet(converted); // comes back here, with nothing left to convert
}

} // namespace

bool PointsAsPixels::eventFilter(QObject *watched, QEvent *event)
{
    // Before the widget handles its polish, so that its style polishes it with the pixels.
    if ((event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) &&
        watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        QFont font;
        if (event->type() == QEvent::Polish && givenInPoints(widget, &font)) {
            font.setPixelSize(qRound(font.pointSizeF()));
            widget->setFont(font);
        }
        convertStyleSheet(widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace FormFonts
