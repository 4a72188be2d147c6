// Renders SVG drawings into PNG files at build time:  svg2png SIZE INPUT.svg OUTPUT.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: svg2png SIZE INPUT.svg OUTPUT.png\n");
        return 2;
    }
    bool ok = false;
    const int size = QByteArray(argv[1]).toInt(&ok);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[2]));
    if (!ok || size <= 0 || !renderer.isValid()) {
        std::fprintf(stderr, "svg2png: cannot read %s\n", argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "svg2png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
