#pragma once

#include <QImage>

#include <algorithm>

namespace VelRecTest {

// How two pictures of one size differ, channel by channel (alpha included): the mean difference
// and the share of pixels off by more than `far` in some channel.
struct ImageDifference
{
    double mean = 0.0;
    double farShare = 0.0;
};

inline ImageDifference imageDifference(const QImage &first, const QImage &second, int far)
{
    ImageDifference d;
    if (first.size() != second.size() || first.isNull())
        return { 255.0, 1.0 };
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0;
    qint64 farPixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = qAbs(qRed(la[x]) - qRed(lb[x]));
            const int dg = qAbs(qGreen(la[x]) - qGreen(lb[x]));
            const int db = qAbs(qBlue(la[x]) - qBlue(lb[x]));
            const int da = qAbs(qAlpha(la[x]) - qAlpha(lb[x]));
            sum += dr + dg + db + da;
            farPixels += std::max({ dr, dg, db, da }) > far;
        }
    }
    const double pixels = double(a.width()) * a.height();
    d.mean = sum / (4.0 * pixels);
    d.farShare = farPixels / pixels;
    return d;
}

} // namespace VelRecTest
