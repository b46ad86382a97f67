// Draws the program's images (tool buttons, store tree nodes, the About box
// logo, the desktop icon in two sizes) into a folder; run once, the PNGs live
// in resources/images/.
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

// Draws each of the program's images with QPainter, and main writes them as PNGs into the one
// folder named on the command line. Every icon but the logo starts from a fully transparent ARGB
// canvas, so only the shapes drawn on it are visible. Each drawing function builds its image from
// scratch and returns it by value, sharing no state with the others, so they can run in any order.
// The saves are chained, so the exit code is 0 only when every file was written, 1 when a save
// fails, and 2 when the folder argument is missing.
QImage canvas(int w, int h)
{
    // The format keeps an alpha channel, and the transparent fill is needed because a new QImage's
    // pixels are not initialized.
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
    // Coordinates ending in .5 put 1-pixel pen strokes on pixel centres, so antialiasing keeps the
    // edges sharp instead of smearing them over two pixels.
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
    // y takes the values 3, 5, 7, 9 and 11, so the page gets five ruled lines, each on a pixel
    // centre.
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
        // Starting at 22.5 degrees and stepping by 45 places the eight corners so the octagon's
        // edges run flat along the top, bottom and sides; radius 7 around (8, 8) keeps it inside
        // the 16-pixel image.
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
        // Over x = 0..8 the angle x·π/4 covers one full sine period, and amplitude 3 around y =
        // 9.5 keeps the wave inside the screen rectangle, whose y runs from 4.5 to 14.5.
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
    // No transparent fill is needed here because the gradient below covers every pixel.
    QImage img(256, 47, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 47);
    g.setColorAt(0, QColor(20, 50, 110));
    g.setColorAt(1, QColor(10, 25, 60));
    p.fillRect(img.rect(), g);
    QPainterPath wave;
    for (int x = 0; x <= 256; x += 2) {
        // sin(x·π/40) repeats every 80 pixels, so the 256-pixel width shows 3.2 periods, sampled
        // every 2 pixels.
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

// The program's icon for the desktop: a small bench oscilloscope with a lit
// trace, drawn on a 256-unit grid and scaled to the size asked for.
QImage appIcon(int size)
{
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on the 256-unit grid; for size 48 the factor is 0.1875, so the
    // cabinet's 232-unit width comes out at about 43.5 pixels.
    p.scale(size / 256.0, size / 256.0);
    // Cabinet.
    QLinearGradient body(0, 40, 0, 220);
    body.setColorAt(0, QColor(215, 218, 222));
    body.setColorAt(1, QColor(160, 165, 172));
    p.setPen(QPen(QColor(60, 64, 70), 6));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(12, 40, 232, 176), 22, 22);
    // Feet.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 64, 70));
    p.drawRoundedRect(QRectF(36, 212, 40, 16), 5, 5);
    p.drawRoundedRect(QRectF(180, 212, 40, 16), 5, 5);
    // Screen with its graticule.
    const QRectF screen(30, 58, 140, 140);
    p.setPen(QPen(QColor(30, 34, 38), 5));
    p.setBrush(QColor(12, 40, 24));
    p.drawRoundedRect(screen, 10, 10);
    p.setPen(QPen(QColor(60, 120, 80), 2, Qt::DotLine));
    for (int i = 1; i < 4; ++i) {
        // For i = 1..3 the lines fall at x = 65, 100 and 135 (and the same for y), splitting the
        // screen into quarters; they stop 6 units short of its border.
        const double x = screen.left() + i * screen.width() / 4;
        const double y = screen.top() + i * screen.height() / 4;
        p.drawLine(QPointF(x, screen.top() + 6), QPointF(x, screen.bottom() - 6));
        p.drawLine(QPointF(screen.left() + 6, y), QPointF(screen.right() - 6, y));
    }
    // Two traces: a sine and a square.
    QPainterPath sine;
    QPainterPath square;
    for (int i = 0; i <= 60; ++i) {
        // The 61 samples run from x = 40 to x = 160 in steps of 2, leaving a 10-unit margin on
        // each side of the screen.
        const double x = screen.left() + 10 + i * (screen.width() - 20) / 60.0;
        // sin(i·π/15) repeats every 30 samples, giving two periods centred at y = 108 that swing
        // between 82 and 134.
        const QPointF a(x, screen.top() + 50 - 26 * std::sin(i * M_PI / 15));
        // i / 15 changes every 15 samples, so the level alternates between y = 150 and 180; each
        // jump is drawn as a short slanted segment between neighbouring samples.
        const QPointF b(x, screen.top() + ((i / 15) % 2 ? 122 : 92));
        if (i == 0) {
            sine.moveTo(a);
            square.moveTo(b);
        } else {
            sine.lineTo(a);
            square.lineTo(b);
        }
    }
    p.setBrush(Qt::NoBrush);
    // Round caps and joins smooth the corners between the straight segments of the wide traces.
    p.setPen(QPen(QColor(120, 255, 140), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(sine);
    p.setPen(QPen(QColor(255, 210, 80), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(square);
    // Knobs.
    p.setPen(QPen(QColor(40, 44, 50), 4));
    p.setBrush(QColor(70, 110, 190));
    p.drawEllipse(QPointF(208, 84), 20, 20);
    p.setBrush(QColor(210, 80, 60));
    p.drawEllipse(QPointF(208, 140), 16, 16);
    p.setBrush(QColor(90, 90, 96));
    p.drawEllipse(QPointF(208, 184), 10, 10);
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object exists before any drawing because text and fonts can only be used
    // once it does.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_images <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // The && chain stops at the first failed save, so the images after it are neither drawn nor
    // written.
    const bool ok = connectIcon().save(dir.filePath(QStringLiteral("connect.png"))) &&
                    autoRunIcon().save(dir.filePath(QStringLiteral("autorun.png"))) &&
                    stopIcon().save(dir.filePath(QStringLiteral("stop.png"))) &&
                    nodeIcon(false).save(dir.filePath(QStringLiteral("node.png"))) &&
                    nodeIcon(true).save(dir.filePath(QStringLiteral("node_selected.png"))) &&
                    logo().save(dir.filePath(QStringLiteral("logo.png"))) &&
                    appIcon(48).save(dir.filePath(QStringLiteral("app-48.png"))) &&
                    appIcon(256).save(dir.filePath(QStringLiteral("app-256.png")));
    return ok ? 0 : 1;
}
