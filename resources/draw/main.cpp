// Draws the product's pictures into resources/images (and the root-level icons).
// Run it after changing a picture:  orv-drawimages <resources/images dir> [name ...]
// The pictures are ours: plain shapes, gradients and our own lettering.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <vector>

namespace {

// Colours shared by several pictures, so changing one here changes every picture that uses it.
const QColor Navy(0x1d, 0x3a, 0x6b);
const QColor Blue(0x00, 0x46, 0xd5);
const QColor Sky(0x6f, 0xa8, 0xdc);
const QColor Slate(0x57, 0x54, 0x43);
const QColor Paper(0xe7, 0xe9, 0xec);

// A picture's pixel size and the function that paints it into a rectangle of that size at the
// origin; render calls it once per output file.
struct Picture {
    QSize size;
    std::function<void(QPainter &, const QRectF &)> draw;
};

QFont font(int pixelSize, bool bold = false)
{
    // Sized in pixels rather than points, so the text is the same number of pixels in the image
    // whatever the screen's resolution.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void verticalGradient(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom)
{
    // The gradient runs from the top edge to the bottom edge only, so a strip stretched or
    // repeated sideways stays seamless.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// A shield: the product's mark.
void shield(QPainter &p, const QRectF &r, const QColor &fill)
{
    QPainterPath path;
    // The outline runs from the top centre straight to each shoulder 18% down, then curves meet at
    // the bottom centre; for a 104 × 136 box the shoulders sit 24.48 px down.
    const qreal w = r.width(), h = r.height();
    path.moveTo(r.left() + w / 2, r.top());
    path.lineTo(r.right(), r.top() + h * 0.18);
    path.cubicTo(r.right(), r.top() + h * 0.62, r.left() + w * 0.78, r.top() + h * 0.86,
                 r.left() + w / 2, r.bottom());
    path.cubicTo(r.left() + w * 0.22, r.top() + h * 0.86, r.left(), r.top() + h * 0.62, r.left(),
                 r.top() + h * 0.18);
    path.closeSubpath();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, fill.lighter(135));
    g.setColorAt(1, fill);
    // The outline's width is a twentieth of the width but at least 1 px: 1 for a 16 px shield, 5.2
    // for a 104 px one.
    p.setPen(QPen(fill.darker(140), qMax<qreal>(1, w / 20)));
    p.setBrush(g);
    p.drawPath(path);
    // A keyhole.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The keyhole's round part sits 42% down with a radius of 11% of the width; the slot below it
    // widens from 12% to 20% of the width over 28% of the height.
    const QPointF c(r.left() + w / 2, r.top() + h * 0.42);
    p.drawEllipse(c, w * 0.11, w * 0.11);
    QPolygonF slot;
    slot << QPointF(c.x() - w * 0.06, c.y()) << QPointF(c.x() + w * 0.06, c.y())
         << QPointF(c.x() + w * 0.1, c.y() + h * 0.28) << QPointF(c.x() - w * 0.1, c.y() + h * 0.28);
    p.drawPolygon(slot);
}

void logo(QPainter &p, const QRectF &r, int textSize)
{
    // The shield is 70% of the height tall and 85% of that wide, inset by 15% of the height, and
    // the text starts right after it. For the header call the rectangle is 228 × 70 at (6, 14):
    // side is 49, the shield is 41.65 × 49 at (16.5, 24.5), and the text starts at x 65.5.
    const qreal side = r.height() * 0.7;
    shield(p, QRectF(r.left() + r.height() * 0.15, r.top() + r.height() * 0.15, side * 0.85, side),
           Blue);
    p.setPen(Navy);
    p.setFont(font(textSize, true));
    const QRectF text(r.left() + r.height() * 0.15 + side, r.top(), r.width() - side, r.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Orvane Velmo"));
}

// A bubble: the status of a device (green allowed, yellow read-only, red blocked, grey unknown).
void bubble(QPainter &p, const QRectF &r, const QColor &c)
{
    // Inset by 1 px so the 1 px outline stays inside the image; the highlight sits up and to the
    // left of centre. A 16 px bubble becomes 14 × 14 with its highlight at (5.9, 5.2) and a radius
    // of 9.8.
    const QRectF b = r.adjusted(1, 1, -1, -1);
    QRadialGradient g(b.left() + b.width() * 0.35, b.top() + b.height() * 0.3, b.width() * 0.7);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c);
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(g);
    p.drawEllipse(b);
}

void button(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom)
{
    QPainterPath path;
    // The half-pixel inset puts the 1 px outline on whole pixels instead of blurring it across
    // two.
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(130), 1));
    p.setBrush(g);
    p.drawPath(path);
}

void glyph(QPainter &p, const QRectF &r, const QString &text, const QColor &c, int size)
{
    p.setPen(c);
    p.setFont(font(size, true));
    p.drawText(r, Qt::AlignCenter, text);
}

void roundIcon(QPainter &p, const QRectF &r, const QColor &c, const QString &text)
{
    bubble(p, r, c);
    // The glyph is 55% of the height, truncated: a 16 px icon gets 8 px text.
    glyph(p, r, text, Qt::white, int(r.height() * 0.55));
}

std::map<QString, Picture> pictures()
{
    std::map<QString, Picture> all;
    // The map is keyed by file name, so adding a name twice keeps the later picture, and render
    // writes them in name order.
    auto add = [&all](const QString &name, QSize size, std::function<void(QPainter &, const QRectF &)> draw) {
        all[name] = Picture{size, std::move(draw)};
    };

    // Main window header.
    add("orv_velmo_logo_small.png", {236, 98}, [](QPainter &p, const QRectF &r) {
        // Every 98 px header piece uses the same white-to-Paper gradient, so pieces drawn
        // separately line up row for row when placed side by side.
        verticalGradient(p, r, Qt::white, Paper);
        // The logo gets a 14 px margin above and below, leaving it a 70 px tall band.
        logo(p, r.adjusted(6, 14, -2, -14), 19);
    });
    // The status columns' separators are widgets of the window, which moves them when a
    // column widens; the background repeats sideways when the header does.
    add("orv_velmo_design_04.png", {619, 98},
        [](QPainter &p, const QRectF &r) { verticalGradient(p, r, Qt::white, Paper); });
    add("Plumwick_right_fix.png", {40, 98}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, Qt::white, Paper);
    });
    add("header_bg.png", {8, 98}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, Qt::white, Paper);
    });
    // The two 30 px strips differ only in their top colour.
    add("main_content_header_bg.png", {8, 30}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, Sky, Navy);
    });
    add("main_content_header_bg_.png", {8, 30}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, QColor(0x3b, 0x6e, 0xb5), Navy);
    });
    add("buttonempty.png", {120, 24}, [](QPainter &p, const QRectF &r) {
        button(p, r, QColor(0xfb, 0xfc, 0xfd), QColor(0xd6, 0xdb, 0xe2));
    });
    // Stretched behind the login form's text, so nothing but a soft background.
    add("login_bg.png", {400, 120}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, Qt::white, Paper);
        // A 1 px frame drawn half a pixel in, so it lands on the outermost pixels.
        p.setPen(QPen(QColor(0xc8, 0xcd, 0xd4), 1));
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    });
    add("logo-big.png", {128, 128}, [](QPainter &p, const QRectF &r) {
        shield(p, r.adjusted(14, 6, -14, -6), Blue);
    });
    add("tarnix_small.png", {120, 32}, [](QPainter &p, const QRectF &r) {
        glyph(p, r, QStringLiteral("TARNIX"), Slate, 18);
    });
    add("information.png", {16, 16}, [](QPainter &p, const QRectF &r) {
        roundIcon(p, r, Blue, QStringLiteral("i"));
    });
    // A piece of the menu bar with the product's icon in it: the first-run notice's picture.
    add("ORVVelmoSystemTrayIcon.png", {91, 28}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, QColor(0xf6, 0xf6, 0xf6), QColor(0xcf, 0xcf, 0xcf));
        p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1));
        p.drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
        // A 25 × 23 slot in the middle of the bar holds the shield; text cells 28 px wide sit on
        // each side of it.
        const QRectF slot(r.left() + 33, r.top() + 2, 25, 23);
        QPainterPath highlight;
        highlight.addRoundedRect(slot, 4, 4);
        // The highlight is the sky colour at alpha 90, so the bar's gradient shows through.
        p.fillPath(highlight, QColor(0x6f, 0xa8, 0xdc, 90));
        shield(p, slot.adjusted(5, 2, -5, -2), Blue);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setFont(font(9, true));
        // A left-pointing triangle on one side of the slot and a clock reading on the other,
        // standing in for neighbouring menu-bar items.
        p.drawText(QRectF(r.left() + 2, r.top(), 28, r.height()), Qt::AlignCenter, QStringLiteral("\u25C0"));
        p.drawText(QRectF(r.left() + 61, r.top(), 28, r.height()), Qt::AlignCenter, QStringLiteral("12:00"));
    });
    // The welcome page's picture: the shield guarding a row of devices, each with its bubble.
    add("trust_me.png", {400, 190}, [](QPainter &p, const QRectF &r) {
        QPainterPath card;
        card.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        QLinearGradient sky(r.topLeft(), r.bottomLeft());
        sky.setColorAt(0, Qt::white);
        sky.setColorAt(1, QColor(0xdc, 0xe8, 0xf5));
        p.setPen(QPen(QColor(0xc8, 0xcd, 0xd4), 1));
        p.setBrush(sky);
        p.drawPath(card);
        // Rays behind the shield.
        const QPointF centre(r.left() + 100, r.top() + 95);
        QRadialGradient glow(centre, 90);
        glow.setColorAt(0, QColor(0x6f, 0xa8, 0xdc, 110));
        glow.setColorAt(1, QColor(0x6f, 0xa8, 0xdc, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 90, 90);
        shield(p, QRectF(centre.x() - 52, centre.y() - 68, 104, 136), Blue);
        // The devices: a stick, a disk and a card, on a shelf.
        const qreal shelf = r.top() + 138;
        p.setPen(QPen(QColor(0xb4, 0xbe, 0xca), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + 190, shelf), QPointF(r.right() - 20, shelf));
        p.setPen(QPen(Navy.darker(120), 1.5));
        p.setBrush(QColor(0x8a, 0x96, 0xa8));
        p.drawRoundedRect(QRectF(r.left() + 210, shelf - 70, 28, 70), 5, 5); // stick
        p.setBrush(QColor(0xd0, 0xd6, 0xde));
        p.drawRect(QRectF(r.left() + 216, shelf - 84, 16, 14)); // its plug
        p.setBrush(QColor(0x57, 0x5f, 0x6b));
        p.drawRoundedRect(QRectF(r.left() + 262, shelf - 56, 56, 56), 6, 6); // disk
        p.setBrush(QColor(0xc8, 0xcd, 0xd4));
        p.drawEllipse(QPointF(r.left() + 290, shelf - 28), 17, 17);
        p.setBrush(Sky);
        QPolygonF cardShape;
        // The card is a 34 × 48 outline with its top right corner cut off diagonally, from (364,
        // shelf − 48) to (376, shelf − 36).
        cardShape << QPointF(r.left() + 342, shelf) << QPointF(r.left() + 342, shelf - 48)
                  << QPointF(r.left() + 364, shelf - 48) << QPointF(r.left() + 376, shelf - 36)
                  << QPointF(r.left() + 376, shelf);
        p.drawPolygon(cardShape); // card
        // The same colours as device_green, device_yellow and device_red below.
        bubble(p, QRectF(r.left() + 216, shelf + 12, 16, 16), QColor(0x2e, 0xa0, 0x3a));
        bubble(p, QRectF(r.left() + 282, shelf + 12, 16, 16), QColor(0xe8, 0xb4, 0x0c));
        bubble(p, QRectF(r.left() + 351, shelf + 12, 16, 16), QColor(0xd0, 0x2b, 0x27));
    });
    add("progress.png", {8, 16}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, QColor(0x8c, 0xd1, 0x6b), QColor(0x3c, 0x8d, 0x2f));
    });

    // Device status bubbles.
    add("device_green.png", {16, 16}, [](QPainter &p, const QRectF &r) { bubble(p, r, QColor(0x2e, 0xa0, 0x3a)); });
    add("device_yellow.png", {16, 16}, [](QPainter &p, const QRectF &r) { bubble(p, r, QColor(0xe8, 0xb4, 0x0c)); });
    add("device_red.png", {16, 16}, [](QPainter &p, const QRectF &r) { bubble(p, r, QColor(0xd0, 0x2b, 0x27)); });
    add("device_grey.png", {16, 16}, [](QPainter &p, const QRectF &r) { bubble(p, r, QColor(0x9a, 0x9a, 0x9a)); });

    // Buttons and small actions.
    add("buttonsave.png", {120, 24}, [](QPainter &p, const QRectF &r) {
        button(p, r, QColor(0xe9, 0xf5, 0xe4), QColor(0xb9, 0xdc, 0xac));
    });
    add("buttonrefresh.png", {120, 24}, [](QPainter &p, const QRectF &r) {
        button(p, r, QColor(0xe7, 0xf0, 0xfb), QColor(0xb3, 0xcb, 0xee));
    });
    add("expand.png", {16, 16}, [](QPainter &p, const QRectF &r) { roundIcon(p, r, Sky, QStringLiteral("+")); });
    add("collapse.png", {16, 16}, [](QPainter &p, const QRectF &r) { roundIcon(p, r, Sky, QStringLiteral("-")); });
    return all;
}

// Root-level resources (":/name"): section icons and menu icons, written next to the images
// folder under ../icons.
std::map<QString, Picture> icons()
{
    std::map<QString, Picture> all;
    auto add = [&all](const QString &name, QSize size, std::function<void(QPainter &, const QRectF &)> draw) {
        all[name] = Picture{size, std::move(draw)};
    };
    add("rights.png", {30, 30}, [](QPainter &p, const QRectF &r) { shield(p, r.adjusted(4, 2, -4, -2), Blue); });
    add("reports.png", {30, 30}, [](QPainter &p, const QRectF &r) {
        p.setPen(Qt::NoPen);
        const QColor bars[] = {Sky, Blue, Navy};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(bars[i]);
            // Bars 8, 15 and 22 px tall at x 5, 12 and 19, 5 px wide, all ending 4 px above the
            // bottom edge.
            const qreal h = 8 + i * 7;
            p.drawRect(QRectF(r.left() + 5 + i * 7, r.bottom() - 4 - h, 5, h));
        }
    });
    add("alerts.png", {30, 30}, [](QPainter &p, const QRectF &r) { roundIcon(p, r.adjusted(2, 2, -2, -2), QColor(0xe8, 0x8a, 0x0c), QStringLiteral("@")); });
    add("settings.png", {30, 30}, [](QPainter &p, const QRectF &r) {
        const QPointF c = r.center();
        p.setPen(QPen(Slate, 4, Qt::SolidLine, Qt::RoundCap));
        // Eight spokes 45° apart, each from radius 8 to 12 around the centre; save and restore
        // undo each spoke's translate and rotate before the next.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(c);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, 8), QPointF(0, 12));
            p.restore();
        }
        p.setPen(QPen(Slate, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 7, 7);
    });
    add("support.png", {30, 30}, [](QPainter &p, const QRectF &r) { roundIcon(p, r.adjusted(2, 2, -2, -2), QColor(0x2e, 0xa0, 0x3a), QStringLiteral("?")); });
    add("about.png", {30, 30}, [](QPainter &p, const QRectF &r) { roundIcon(p, r.adjusted(2, 2, -2, -2), Blue, QStringLiteral("i")); });
    add("orvicon.png", {64, 64}, [](QPainter &p, const QRectF &r) { shield(p, r.adjusted(8, 3, -8, -3), Blue); });
    add("wand.png", {16, 16}, [](QPainter &p, const QRectF &r) {
        p.setPen(QPen(Slate, 2, Qt::SolidLine, Qt::RoundCap));
        // The stick runs from 2 px inside the bottom left corner to the centre, and the star sits
        // in the upper right part.
        p.drawLine(r.bottomLeft() + QPointF(2, -2), r.center());
        glyph(p, r.adjusted(6, 0, 0, -6), QStringLiteral("*"), QColor(0xe8, 0xb4, 0x0c), 10);
    });
    add("explore.png", {16, 16}, [](QPainter &p, const QRectF &r) {
        p.setPen(QPen(Slate, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(r.left() + 2, r.top() + 2, 8, 8));
        p.drawLine(QPointF(r.left() + 9, r.top() + 9), r.bottomRight() - QPointF(2, 2));
    });
    add("edit.png", {16, 16}, [](QPainter &p, const QRectF &r) {
        p.setPen(QPen(Blue, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(r.bottomLeft() + QPointF(3, -3), r.topRight() + QPointF(-3, 3));
    });
    add("delete.png", {16, 16}, [](QPainter &p, const QRectF &r) {
        p.setPen(QPen(QColor(0xd0, 0x2b, 0x27), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(r.topLeft() + QPointF(4, 4), r.bottomRight() - QPointF(4, 4));
        p.drawLine(r.topRight() + QPointF(-4, 4), r.bottomLeft() + QPointF(4, -4));
    });
    return all;
}

// The Devices page's animated tip (":/animatedTip"): a pointer goes to a device's status
// bubble and each click turns it to the next right. No words, so it needs no translation.
struct Frame {
    QImage image;
    int delayMs;
};

const QColor PageBackground(249, 249, 249);

void tipFrame(QPainter &p, const QRectF &r, const QColor &bubbleColor, QPointF pointer,
              bool clicking)
{
    // The whole frame is filled first, so every pixel is set before the frame is converted to an
    // opaque format.
    p.fillRect(r, PageBackground);
    // One row of the devices table.
    const QRectF row(r.left() + 4, r.top() + 12, r.width() - 8, 28);
    p.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
    p.setBrush(Qt::white);
    p.drawRect(row.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd8, 0xdb, 0xe0));
    const qreal bars[] = {64, 50, 36, 44};
    // Four placeholder bars start 36 px into the row with 14 px gaps; in the 288 px frame they
    // span x 40–104, 118–168, 182–218 and 232–276, inside the row's right edge at 284.
    qreal x = row.left() + 36;
    for (qreal width : bars) {
        p.drawRoundedRect(QRectF(x, row.center().y() - 3, width, 6), 3, 3);
        x += width + 14;
    }
    // In the 288 × 52 frame the row runs from y 12 to 40, so the bubble is (12, 18, 16, 16) with
    // its centre at (20, 26); the click ring has a 12 px radius around it.
    const QRectF bubbleRect(row.left() + 8, row.center().y() - 8, 16, 16);
    bubble(p, bubbleRect, bubbleColor);
    if (clicking) {
        p.setPen(QPen(Blue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(bubbleRect.center(), 12, 12);
    }
    // The pointer: an arrow with its tip at `pointer`.
    QPolygonF arrow;
    // The arrow's tip is at the origin, so translating by pointer puts the tip exactly there.
    arrow << QPointF(0, 0) << QPointF(0, 15) << QPointF(4, 11) << QPointF(7, 17)
          << QPointF(9.5, 16) << QPointF(6.5, 10) << QPointF(11, 10);
    arrow.translate(pointer);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
}

std::vector<Frame> animatedTipFrames()
{
    const QSize size(288, 52);
    const QColor red(0xd0, 0x2b, 0x27), yellow(0xe8, 0xb4, 0x0c), green(0x2e, 0xa0, 0x3a);
    // The target is 2 px below the bubble's centre at (20, 26), so the arrow's tip rests on the
    // bubble.
    const QPointF target(20, 28);
    const QPointF start(250, 30);
    std::vector<Frame> frames;
    // Each frame is painted alone and converted to RGB32, dropping alpha, before it is stored with
    // its delay.
    auto add = [&](const QColor &c, QPointF pointer, bool clicking, int delayMs) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        tipFrame(painter, QRectF(QPointF(0, 0), QSizeF(size)), c, pointer, clicking);
        painter.end();
        frames.push_back({image.convertToFormat(QImage::Format_RGB32), delayMs});
    };
    // 19 frames in all: a 500 ms pause, six 90 ms steps in, three clicks of 150 ms plus a 900 ms
    // pause each, and six 90 ms steps back, 4,730 ms per loop.
    add(red, start, false, 500);
    const int steps = 6;
    for (int i = 1; i <= steps; ++i)
        add(red, start + (target - start) * (qreal(i) / steps), false, 90);
    const QColor cycle[] = {red, yellow, green, red};
    // Each click frame still shows the old colour with the ring, and the pause that follows shows
    // the next one: red to yellow, yellow to green, green back to red.
    for (int i = 0; i < 3; ++i) {
        add(cycle[i], target, true, 150);
        add(cycle[i + 1], target, false, 900);
    }
    for (int i = 1; i <= steps; ++i)
        add(red, target + (start - target) * (qreal(i) / steps), false, 90);
    return frames;
}

// A palette of at most 256 colours for all frames: the most frequent ones (the drawing's
// own flat colours), the rest mapped to their nearest.
QList<QRgb> commonPalette(const std::vector<Frame> &frames)
{
    // Counts are taken over all frames together, so every frame shares one palette; alpha is
    // forced opaque so a colour counts once whatever its alpha byte.
    std::map<QRgb, qint64> counts;
    for (const Frame &frame : frames)
        for (int y = 0; y < frame.image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(frame.image.constScanLine(y));
            for (int x = 0; x < frame.image.width(); ++x)
                ++counts[line[x] | 0xff000000u];
        }
    std::vector<std::pair<qint64, QRgb>> byCount;
    for (const auto &[rgb, count] : counts)
        byCount.emplace_back(count, rgb);
    // Most frequent first, ties broken by colour value, so the palette comes out the same on every
    // run.
    std::sort(byCount.begin(), byCount.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QList<QRgb> palette;
    for (size_t i = 0; i < byCount.size() && palette.size() < 256; ++i)
        palette.append(byCount[i].second);
    // Padded with black to exactly 256, the size the header's flag byte declares.
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));
    return palette;
}

QByteArray indexedPixels(const QImage &image, const QList<QRgb> &palette)
{
    // The nearest entry is cached per colour, so the 256-entry search runs once per distinct
    // colour rather than once per pixel.
    std::map<QRgb, uchar> nearest;
    QByteArray pixels;
    // One index byte per pixel, row after row.
    pixels.reserve(image.width() * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = line[x] | 0xff000000u;
            auto found = nearest.find(rgb);
            if (found == nearest.end()) {
                int best = 0;
                int bestDistance = INT_MAX;
                for (int i = 0; i < palette.size(); ++i) {
                    const int dr = qRed(rgb) - qRed(palette[i]);
                    const int dg = qGreen(rgb) - qGreen(palette[i]);
                    const int db = qBlue(rgb) - qBlue(palette[i]);
                    // Squared distance in RGB; the strict < keeps the lowest index on a tie, so a
                    // colour already in the palette maps to its first copy at distance 0.
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
                found = nearest.emplace(rgb, uchar(best)).first;
            }
            pixels.append(char(found->second));
        }
    }
    return pixels;
}

// Variable-length LZW codes, packed from the least significant bit, in sub-blocks.
class GifCodeWriter
{
public:
    explicit GifCodeWriter(QByteArray *out) : m_out(out) {}
    void write(int code, int size)
    {
        // New bits go above the pending ones; at most 7 pending plus a 12-bit code is 19 bits,
        // within the 32-bit accumulator.
        m_bits |= quint32(code) << m_bitCount;
        m_bitCount += size;
        while (m_bitCount >= 8) {
            put(char(m_bits & 0xff));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }
    void finish()
    {
        // The last partial byte is written with its unused high bits zero, then the open block,
        // then the zero-length block that ends the data.
        if (m_bitCount > 0)
            put(char(m_bits & 0xff));
        flushBlock();
        m_out->append('\0');
    }

private:
    void put(char byte)
    {
        m_block.append(byte);
        // A sub-block holds at most 255 bytes because its length prefix is one byte.
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        if (m_block.isEmpty())
            return;
        m_out->append(char(m_block.size()));
        m_out->append(m_block);
        m_block.clear();
    }
    QByteArray *m_out;
    QByteArray m_block;
    quint32 m_bits = 0;
    int m_bitCount = 0;
};

void appendLzw(QByteArray *out, const QByteArray &pixels)
{
    // Pixels are 8-bit palette indices, so the clear code is 256, the end code 257, the first free
    // code 258, and codes start 9 bits wide.
    const int minCodeSize = 8;
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    out->append(char(minCodeSize));
    GifCodeWriter writer(out);

    // Keys stay below 2^20 because a prefix is never above 4095.
    std::map<int, int> table; // (prefix code << 8 | next byte) -> code
    int codeSize = minCodeSize + 1;
    int lastCode = endCode; // the highest code assigned so far
    writer.write(clearCode, codeSize);
    // prefix is the code of the longest run matched so far, beginning with the first pixel.
    int prefix = uchar(pixels.at(0));
    for (int i = 1; i < pixels.size(); ++i) {
        const int byte = uchar(pixels.at(i));
        const int key = (prefix << 8) | byte;
        const auto found = table.find(key);
        // A known run is extended by one byte without writing anything.
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        writer.write(prefix, codeSize);
        // The reader adds the same entry one code later and widens its codes at the same
        // count, so both sides agree on every code's size.
        table.emplace(key, ++lastCode);
        // Codes widen once the last assigned code needs another bit: after a clear, the 255th new
        // entry is code 512, and from then on codes are 10 bits.
        if (lastCode >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        // Code 4095 fills the 12-bit table; the clear code goes out at 12 bits and the encoder
        // starts again at 9 bits with an empty table.
        if (lastCode == 4095) {
            writer.write(clearCode, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            lastCode = endCode;
        }
        // The next run starts at the byte that ended the match.
        prefix = byte;
    }
    // The run still pending at the end goes out before the end code.
    writer.write(prefix, codeSize);
    // The reader adds one more entry after the last code before it reads the end code.
    if (lastCode + 1 >= (1 << codeSize) && codeSize < 12)
        ++codeSize;
    writer.write(endCode, codeSize);
    writer.finish();
}

void appendWord(QByteArray *out, int value)
{
    // Little-endian, as GIF stores every 16-bit field: 288 becomes 0x20, 0x01.
    out->append(char(value & 0xff));
    out->append(char((value >> 8) & 0xff));
}

QByteArray encodeGif(const std::vector<Frame> &frames)
{
    const QList<QRgb> palette = commonPalette(frames);
    // Every frame is taken to be the first one's size; the screen and each image descriptor use
    // it.
    const QSize size = frames.front().image.size();
    QByteArray gif("GIF89a");
    appendWord(&gif, size.width());
    appendWord(&gif, size.height());
    gif.append(char(0xf7)); // global colour table of 256 entries, 8 bits per primary
    gif.append('\0');       // background colour index
    gif.append('\0');       // square pixels
    for (QRgb rgb : palette) {
        gif.append(char(qRed(rgb)));
        gif.append(char(qGreen(rgb)));
        gif.append(char(qBlue(rgb)));
    }
    // Loop for ever.
    gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    // The loop count; 0 means repeat without end.
    appendWord(&gif, 0);
    gif.append('\0');
    for (const Frame &frame : frames) {
        gif.append("\x21\xf9\x04\x04", 4); // graphic control: keep the frame, no transparency
        // Delays are stored in hundredths of a second: 90 ms becomes 9, 500 ms becomes 50.
        appendWord(&gif, frame.delayMs / 10);
        gif.append('\0');
        gif.append('\0');
        // Image descriptor: each frame covers the whole canvas from (0, 0).
        gif.append('\x2c');
        appendWord(&gif, 0);
        appendWord(&gif, 0);
        appendWord(&gif, size.width());
        appendWord(&gif, size.height());
        gif.append('\0'); // no local colour table, not interlaced
        appendLzw(&gif, indexedPixels(frame.image, palette));
    }
    // The trailer byte ends the file.
    gif.append('\x3b');
    return gif;
}

// Animations, written as GIF (which Qt reads, but does not write) next to the icons.
int renderAnimations(const QString &dir, const QStringList &only)
{
    const QString name = QStringLiteral("animatedTip.gif");
    // Returns 0 when the name filter leaves the animation out, −1 when the file cannot be opened
    // or written, and 1 otherwise, so main can add it to its count.
    if (!only.isEmpty() && !only.contains(name))
        return 0;
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(encodeGif(animatedTipFrames())) < 0)
        return -1;
    return 1;
}

int render(const std::map<QString, Picture> &set, const QString &dir, const QStringList &only)
{
    // Returns the number of pictures written, or −1 at the first one that fails to save; pictures
    // after that one are not drawn.
    QDir().mkpath(dir);
    int written = 0;
    for (const auto &[name, picture] : set) {
        if (!only.isEmpty() && !only.contains(name))
            continue;
        QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
        // Cleared to transparent, so whatever a picture leaves unpainted stays transparent in the
        // saved file.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        picture.draw(painter, QRectF(QPointF(0, 0), QSizeF(picture.size)));
        painter.end();
        // The image format follows the file name's extension.
        if (!image.save(dir + QLatin1Char('/') + name))
            return -1;
        ++written;
    }
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The first argument is the resources folder; any others name pictures and apply to all three
    // sets, so a name found in one set is simply skipped in the others.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: orv-drawimages <resources dir> [name ...]\n";
        return 2;
    }
    const QString resources = args.takeFirst();
    const int images = render(pictures(), resources + QStringLiteral("/images"), args);
    const int roots = render(icons(), resources + QStringLiteral("/icons"), args);
    // The animation is written to the same icons folder as the root-level icons.
    const int animations = renderAnimations(resources + QStringLiteral("/icons"), args);
    // Any failure makes the run exit with 1; a missing folder argument exits with 2 above.
    if (images < 0 || roots < 0 || animations < 0) {
        QTextStream(stderr) << "could not write a picture\n";
        return 1;
    }
    QTextStream(stdout) << images + roots + animations << " pictures written\n";
    return 0;
}
