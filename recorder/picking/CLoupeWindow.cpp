#include "CLoupeWindow.h"

#include "CPixmapItem.h"

#include <QPainter>

#include <cmath>

namespace {
const QColor kLine(0x93, 0x61, 0xff);
constexpr qreal kBoxWidth = 80;
constexpr qreal kBoxHeight = 120;
constexpr qreal kMagnified = 80;
constexpr qreal kCross = 80;
// The magnified square, in logical pixels around the pointer.
constexpr qreal kClip = 10;

// Where painting leaves pixels: the window's shape, as rows of runs.
QRegion paintedRegion(const QImage &image)
{
    QRegion region;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && qAlpha(line[x]) == 0)
                ++x;
            const int start = x;
            while (x < image.width() && qAlpha(line[x]) != 0)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}
} // namespace

CLoupeWindow::CLoupeWindow(QWindow *parent)
    : CBackgroundWindow(parent)
{
}

CLoupeWindow::~CLoupeWindow()
{
    freePixmap(m_pixmap);
}

void CLoupeWindow::setPicture(QObject *picture)
{
    if (picture == m_picture)
        return;
    m_picture = picture;
    auto *item = qobject_cast<CPixmapItem *>(picture);
    m_image = item ? item->pixmap().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    if (!m_image.isNull()) {
        // The first painting loads the font and its glyphs, a stall of a few hundred
        // milliseconds on a busy machine: here, when picking starts, not at the first pointer
        // move.
        QPointF box;
        const QRectF frame = frameAround(QPointF(100, 100), QSizeF(1000, 1000), &box);
        paintedRegion(paint(QPointF(100, 100), frame, box, QStringLiteral("0123456789, "),
                            QStringLiteral("#0123456789abcdef")));
    }
    emit pictureChanged();
}

QRectF CLoupeWindow::frameAround(QPointF pointer, QSizeF bounds, QPointF *box)
{
    const qreal boxX = pointer.x() > bounds.width() - 150 ? pointer.x() - 130 : pointer.x() + 50;
    const qreal boxY = pointer.y() > bounds.height() - 150 ? pointer.y() - 150 : pointer.y();
    const qreal left = std::min(boxX, pointer.x() - kCross / 2);
    const qreal top = std::min(boxY, pointer.y() - kCross / 2);
    const qreal right = std::max(boxX + kBoxWidth, pointer.x() + kCross / 2);
    const qreal bottom = std::max(boxY + kBoxHeight, pointer.y() + kCross / 2);
    if (box)
        *box = QPointF(boxX - left, boxY - top);
    return QRectF(left, top, right - left, bottom - top);
}

QImage CLoupeWindow::paint(QPointF pointer, const QRectF &frame, QPointF box, const QString &position,
                           const QString &colour) const
{
    const qreal r = ratio();
    QImage image(QSize(int(std::ceil(frame.width() * r)), int(std::ceil(frame.height() * r))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(r);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The box: dark, rounded, the magnified pixels over its top, two lines of text below.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2f, 0x2f, 0x2f), 1));
    p.setBrush(QColor(0x24, 0x22, 0x22));
    p.drawRoundedRect(QRectF(box.x() + 0.5, box.y() + 0.5, kBoxWidth - 1, kBoxHeight - 1), 6, 6);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF magnified(box, QSizeF(kMagnified, kMagnified));
    if (!m_image.isNull()) {
        // Whole square pixels: nearest, never smoothed.
        const QPointF corner = (pointer - QPointF(kClip / 2, kClip / 2)) * r;
        p.drawImage(magnified, m_image, QRectF(corner, QSizeF(kClip * r, kClip * r)));
    }
    p.fillRect(QRectF(box.x() + kMagnified / 2, box.y(), 1, kMagnified), kLine);
    p.fillRect(QRectF(box.x(), box.y() + kMagnified / 2, kMagnified, 1), kLine);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(box.x(), box.y() + 80, kBoxWidth, 20), Qt::AlignCenter, position);
    p.drawText(QRectF(box.x(), box.y() + 100, kBoxWidth, 20), Qt::AlignCenter, colour);
    // The cross hair centred on the pointer.
    const QPointF cross = pointer - frame.topLeft() - QPointF(kCross / 2, kCross / 2);
    p.fillRect(QRectF(cross.x() + kCross / 2, cross.y(), 1, kCross), kLine);
    p.fillRect(QRectF(cross.x(), cross.y() + kCross / 2, kCross, 1), kLine);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kLine, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(cross.x() + 20.5, cross.y() + 20.5, 39, 39));
    return image;
}

void CLoupeWindow::follow(QPointF pointer, QSizeF bounds, const QString &position, const QString &colour)
{
    QPointF box;
    const QRectF frame = frameAround(pointer, bounds, &box);
    const QImage image = paint(pointer, frame, box, position, colour);
    const QRect native = toNative(frame);
    // The painted pixels cover the window; its shape changes only when the box goes to the
    // pointer's other side.
    if (box != m_shapeBox || image.size() != m_shapeSize) {
        m_shapeBox = box;
        m_shapeSize = image.size();
        // The mask is in logical pixels; Qt scales it to the screen's.
        setMask(paintedRegion(ratio() == 1.0 ? image : image.scaled(frame.size().toSize())));
    }
    if (native.size() != m_pixmapSize) {
        freePixmap(m_pixmap);
        m_pixmap = createPixmap(native.size());
        m_pixmapSize = native.size();
    }
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    if (pixels.size() != native.size())
        pixels = pixels.copy(QRect(QPoint(), native.size()));
    upload(pixels, m_pixmap);
    // Above the highlight, which may have been shown again after it.
    present(m_pixmap, native, true);
}
