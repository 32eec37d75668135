#pragma once

#include <QObject>
#include <QString>

// Our forms and style sheets were made together on a desktop of 72 dpi, where one point is one
// pixel: a form's sizes in pixels fit its texts at that scale. On a desktop of 96 dpi a point
// is a third of a pixel more, and every text of ours would outgrow its form. So the point
// sizes that the application sets itself, in its style sheets and in its forms, are drawn as
// that many device-independent pixels. The desktop's own fonts stay as the desktop sets them,
// and a high-density screen scales both by its device pixel ratio.
namespace FormFonts {

// The style sheet with every point size in it ("font: 13pt", "bold 9pt \"Tahoma\"") given
// as the same number of pixels; everything else as it was.
QString pointsAsPixels(const QString &styleSheet);

// Installed on the application: a widget's own style sheet, whenever it is set, and a font
// that a form or our code set on it, by the time it is polished, take their point sizes as
// pixels.
class PointsAsPixels : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace FormFonts
