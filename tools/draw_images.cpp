// Draws the program's small images (tool buttons, store tree nodes, the
// About box logo) into a folder; run once, the PNGs live in resources/.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace
{

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// A plug going into a socket.
QImage connectIcon()
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(70, 110, 190));
    p.drawRoundedRect(QRectF(1.5, 4.5, 6, 7), 1.5, 1.5);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(7.5, 5.5, 3, 1.5));
    p.drawRect(QRectF(7.5, 9, 3, 1.5));
    p.setBrush(QColor(90, 160, 80));
    p.drawRoundedRect(QRectF(10.5, 3.5, 4.5, 9), 1, 1);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.drawLine(QPointF(0.5, 8), QPointF(1.5, 8));
    return img;
}

// A script page with a green run arrow.
QImage autoRunIcon()
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 0.5, 9, 13));
    p.setPen(QPen(QColor(120, 120, 160), 1));
    for (int y = 3; y <= 11; y += 2)
        p.drawLine(QPointF(3, y + 0.5), QPointF(9, y + 0.5));
    QPainterPath arrow;
    arrow.moveTo(7.5, 6.5);
    arrow.lineTo(15.5, 11);
    arrow.lineTo(7.5, 15.5);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(20, 90, 20), 1));
    p.setBrush(QColor(60, 180, 60));
    p.drawPath(arrow);
    return img;
}

// A red stop sign.
QImage stopIcon()
{
    QImage img = canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
        octagon << QPointF(8 + 7 * std::cos(a), 8 + 7 * std::sin(a));
    }
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(210, 30, 30));
    p.drawPolygon(octagon);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(5, 8), QPointF(11, 8));
    return img;
}

// A small oscilloscope; the selected one has a lit screen.
QImage nodeIcon(bool selected)
{
    QImage img = canvas(19, 19);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(190, 190, 185));
    p.drawRoundedRect(QRectF(0.5, 2.5, 18, 14), 2, 2);
    p.setBrush(selected ? QColor(20, 60, 30) : QColor(70, 80, 90));
    p.drawRect(QRectF(2.5, 4.5, 10, 10));
    QPainterPath wave;
    for (int x = 0; x <= 8; ++x) {
        const QPointF pt(3.5 + x, 9.5 - 3 * std::sin(x * M_PI / 4));
        if (x == 0)
            wave.moveTo(pt);
        else
            wave.lineTo(pt);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(selected ? QColor(120, 255, 120) : QColor(150, 170, 150), 1));
    p.drawPath(wave);
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? QColor(230, 160, 30) : QColor(110, 110, 110));
    p.drawEllipse(QRectF(14, 6, 3, 3));
    p.drawEllipse(QRectF(14, 11, 3, 3));
    return img;
}

// The maker's logo of the About box: 256 x 47, opaque.
QImage logo()
{
    QImage img(256, 47, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 47);
    g.setColorAt(0, QColor(20, 50, 110));
    g.setColorAt(1, QColor(10, 25, 60));
    p.fillRect(img.rect(), g);
    QPainterPath wave;
    for (int x = 0; x <= 256; x += 2) {
        const QPointF pt(x, 34 - 7 * std::sin(x * M_PI / 40.0));
        if (x == 0)
            wave.moveTo(pt);
        else
            wave.lineTo(pt);
    }
    p.setPen(QPen(QColor(90, 220, 120, 150), 2));
    p.drawPath(wave);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(30);
    f.setBold(true);
    f.setItalic(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("KORVAN"));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_images <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const bool ok = connectIcon().save(dir.filePath(QStringLiteral("connect.png"))) &&
                    autoRunIcon().save(dir.filePath(QStringLiteral("autorun.png"))) &&
                    stopIcon().save(dir.filePath(QStringLiteral("stop.png"))) &&
                    nodeIcon(false).save(dir.filePath(QStringLiteral("node.png"))) &&
                    nodeIcon(true).save(dir.filePath(QStringLiteral("node_selected.png"))) &&
                    logo().save(dir.filePath(QStringLiteral("logo.png")));
    return ok ? 0 : 1;
}
