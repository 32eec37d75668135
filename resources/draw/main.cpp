// Draws the product's pictures into resources/images (and the root-level icons).
// Run it after changing a picture:  orv-drawimages <resources/images dir> [name ...]
// The pictures are ours: plain shapes, gradients and our own lettering.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <functional>
#include <map>

namespace {

const QColor Navy(0x1d, 0x3a, 0x6b);
const QColor Blue(0x00, 0x46, 0xd5);
const QColor Sky(0x6f, 0xa8, 0xdc);
const QColor Slate(0x57, 0x54, 0x43);
const QColor Paper(0xe7, 0xe9, 0xec);

struct Picture {
    QSize size;
    std::function<void(QPainter &, const QRectF &)> draw;
};

QFont font(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void verticalGradient(QPainter &p, const QRectF &r, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// A shield: the product's mark.
void shield(QPainter &p, const QRectF &r, const QColor &fill)
{
    QPainterPath path;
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
    p.setPen(QPen(fill.darker(140), qMax<qreal>(1, w / 20)));
    p.setBrush(g);
    p.drawPath(path);
    // A keyhole.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPointF c(r.left() + w / 2, r.top() + h * 0.42);
    p.drawEllipse(c, w * 0.11, w * 0.11);
    QPolygonF slot;
    slot << QPointF(c.x() - w * 0.06, c.y()) << QPointF(c.x() + w * 0.06, c.y())
         << QPointF(c.x() + w * 0.1, c.y() + h * 0.28) << QPointF(c.x() - w * 0.1, c.y() + h * 0.28);
    p.drawPolygon(slot);
}

void logo(QPainter &p, const QRectF &r, int textSize)
{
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
    glyph(p, r, text, Qt::white, int(r.height() * 0.55));
}

std::map<QString, Picture> pictures()
{
    std::map<QString, Picture> all;
    auto add = [&all](const QString &name, QSize size, std::function<void(QPainter &, const QRectF &)> draw) {
        all[name] = Picture{size, std::move(draw)};
    };

    // Main window header.
    add("orv_velmo_logo_small.png", {236, 98}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, Qt::white, Paper);
        logo(p, r.adjusted(6, 14, -2, -14), 19);
    });
    add("orv_velmo_design_04.png", {619, 98}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, Qt::white, Paper);
        p.setPen(QPen(QColor(0xc8, 0xcd, 0xd4), 1));
        p.drawLine(QPointF(r.left() + 205, r.top() + 24), QPointF(r.left() + 205, r.bottom() - 24));
        p.drawLine(QPointF(r.left() + 405, r.top() + 24), QPointF(r.left() + 405, r.bottom() - 24));
    });
    add("Plumwick_right_fix.png", {40, 98}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, Qt::white, Paper);
    });
    add("header_bg.png", {8, 98}, [](QPainter &p, const QRectF &r) {
        verticalGradient(p, r, Qt::white, Paper);
    });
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
            const qreal h = 8 + i * 7;
            p.drawRect(QRectF(r.left() + 5 + i * 7, r.bottom() - 4 - h, 5, h));
        }
    });
    add("alerts.png", {30, 30}, [](QPainter &p, const QRectF &r) { roundIcon(p, r.adjusted(2, 2, -2, -2), QColor(0xe8, 0x8a, 0x0c), QStringLiteral("@")); });
    add("settings.png", {30, 30}, [](QPainter &p, const QRectF &r) {
        const QPointF c = r.center();
        p.setPen(QPen(Slate, 4, Qt::SolidLine, Qt::RoundCap));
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

int render(const std::map<QString, Picture> &set, const QString &dir, const QStringList &only)
{
    QDir().mkpath(dir);
    int written = 0;
    for (const auto &[name, picture] : set) {
        if (!only.isEmpty() && !only.contains(name))
            continue;
        QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        picture.draw(painter, QRectF(QPointF(0, 0), QSizeF(picture.size)));
        painter.end();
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
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: orv-drawimages <resources dir> [name ...]\n";
        return 2;
    }
    const QString resources = args.takeFirst();
    const int images = render(pictures(), resources + QStringLiteral("/images"), args);
    const int roots = render(icons(), resources + QStringLiteral("/icons"), args);
    if (images < 0 || roots < 0) {
        QTextStream(stderr) << "could not write a picture\n";
        return 1;
    }
    QTextStream(stdout) << images + roots << " pictures written\n";
    return 0;
}
