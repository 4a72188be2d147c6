// Renders SVG drawings into PNG files at build time:  svg2png SIZE INPUT.svg OUTPUT.png
// SIZE is one number for a square picture or WIDTHxHEIGHT.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Returns 2 for a wrong number of arguments, 1 for an unusable size or drawing or a failed save,
// and 0 once the picture is written.
int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: svg2png SIZE INPUT.svg OUTPUT.png\n");
        return 2;
    }
    const QList<QByteArray> sides = QByteArray(argv[1]).split('x');
    bool okWidth = false;
    bool okHeight = false;
    const int width = sides.value(0).toInt(&okWidth);
    // "64" gives 64 by 64 and "64x32" gives 64 by 32. "64x" fails on its empty second part, and
    // "1x2x3" is refused below for having three.
    const int height = sides.size() == 2 ? sides.value(1).toInt(&okHeight) : width;
    okHeight = sides.size() == 2 ? okHeight : okWidth;
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[2]));
    if (!okWidth || !okHeight || sides.size() > 2 || width <= 0 || height <= 0 || !renderer.isValid()) {
        std::fprintf(stderr, "svg2png: cannot read %s\n", argv[2]);
        return 1;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so parts the drawing leaves uncovered need this.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // Painting has to be finished before the image is saved.
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "svg2png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
