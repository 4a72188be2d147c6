// The built-in wallpapers as the library offers them: names and order, ids, the background
// list filled from them, picture size, and that no two look alike. Writes a contact sheet.
#include "LooksTestSupport.h"

#include "common/BuiltinBackgrounds.h"
#include "composition/VideoComposer.h"
#include "devices/BackgroundListModel.h"

#include <QCryptographicHash>
#include <QImageReader>
#include <QTest>

#include <cmath>

namespace {

// The digest is taken over the UTF-8 bytes and returned as 32 lower-case hex digits. The list test
// compares this text with the ids of the model, so a change of encoding or letter case here would
// fail all rows.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Mean absolute difference of two pictures of one size, over all channels, 0..255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Pixels are read straight from the scan lines as QRgb, so both pictures must be in a 32-bit
    // format, and b must be at least as large as a, whose size drives the loops. An empty picture
    // would divide by zero.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(la[x]) - qRed(lb[x])) + std::abs(qGreen(la[x]) - qGreen(lb[x]))
                 + std::abs(qBlue(la[x]) - qBlue(lb[x]));
    }
    // Divided by three channels per pixel: two pictures that are 12 apart in each channel give
    // exactly 12.
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

class TestBuiltinWallpapers : public QObject
{
    Q_OBJECT

private slots:
    void namesInListOrder()
    {
        QStringList expected;
        for (int n = 1; n <= 34; ++n)
            expected << QStringLiteral("%1.jpg").arg(n);
        std::sort(expected.begin(), expected.end()); // as strings: 1, 10..19, 2, 20..29, 3, 30..34, 4..9
        const QStringList names = BuiltinBackgrounds::fileNames();
        QCOMPARE(names, expected);
        // The string order puts 1, 10 and 11 before 12, so index 3 holds 12.jpg; a numeric sort
        // would put 4.jpg there.
        QCOMPARE(names.at(3), QStringLiteral("12.jpg"));
        QCOMPARE(names.last(), QStringLiteral("9.jpg"));
    }

    // The recorder's and the editor's lists: one entry per picture, id from the "qrc:" URL.
    void backgroundListReadsTheFolder()
    {
        BackgroundListModel model;
        QCOMPARE(model.addBuiltinBackgrounds(), 34);
        QCOMPARE(model.rowCount(), 34);
        const QStringList names = BuiltinBackgrounds::fileNames();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            // The same text serves as path, thumbnail and input of the id hash. Dropping its first
            // three characters, "qrc", leaves the ":/..." form that Qt's file classes open, which
            // is what the composer has to return for the id.
            const QString url = QStringLiteral("qrc:/velrecorder_core/src/resources/background/") + names[row];
            QCOMPARE(model.data(index, BackgroundListModel::BackgroundIndexRole).toInt(), row);
            QCOMPARE(model.data(index, BackgroundListModel::BackgroundImagePathRole).toString(), url);
            QCOMPARE(model.data(index, BackgroundListModel::BackgroundThumbnailUrlRole).toString(), url);
            QCOMPARE(model.data(index, BackgroundListModel::BackgroundIdRole).toString(), md5(url));
            QVERIFY(!model.data(index, BackgroundListModel::BackgroundSelectedRole).toBool());
            // A project's id finds its picture again.
            QCOMPARE(VideoComposer::builtinBackgroundPath(md5(url)), url.mid(3));
        }
        // "1.jpg" sorts ahead of "10.jpg" because a full stop comes before the digits, so the
        // first row is picture 1.
        QCOMPARE(model.getFirstBackgroundImagePath(), QStringLiteral("qrc:/velrecorder_core/src/resources/background/1.jpg"));
        // Filling again adds nothing: the list refuses ids it holds.
        QCOMPARE(model.addBuiltinBackgrounds(), 0);
        QCOMPARE(model.rowCount(), 34);
    }

    void picturesAreDistinctWallpapers()
    {
        const QStringList names = BuiltinBackgrounds::fileNames();
        QList<QImage> thumbnails;
        for (const QString &name : names) {
            QImageReader reader(LooksTest::backgroundFolder() + QLatin1Char('/') + name);
            // Format and size come from the JPEG header, so a wrong file is reported before its
            // pixels are decoded.
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.size(), QSize(2560, 1440));
            const QImage picture = reader.read();
            QVERIFY2(!picture.isNull(), qPrintable(name + QStringLiteral(": ") + reader.errorString()));
            // 64 x 36 keeps the 16:9 shape (2560 / 40, 1440 / 40) and averages fine detail away,
            // so the comparison sees broad colour and layout. RGB32 is what meanDifference needs,
            // and the full-size pictures need not all stay in memory.
            thumbnails << picture.scaled(64, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
        }
        // Every pair differs clearly, not just by noise or a shifted shape.
        double closest = 255;
        QString closestPair;
        for (int i = 0; i < thumbnails.size(); ++i) {
            // Starting at i + 1 skips a picture against itself and the mirrored pairs: 34 pictures
            // give 34 x 33 / 2 = 561 comparisons.
            for (int j = i + 1; j < thumbnails.size(); ++j) {
                const double d = meanDifference(thumbnails[i], thumbnails[j]);
                if (d < closest) {
                    closest = d;
                    closestPair = names[i] + QLatin1Char('/') + names[j];
                }
            }
        }
        // Checking the closest pair covers all the others, and the message names the two files to
        // look at.
        QVERIFY2(closest > 12.0, qPrintable(QStringLiteral("%1 differ by %2 only").arg(closestPair).arg(closest)));

        // The contact sheet, in list order.
        const QSize cell(320, 180);
        const int columns = 6, gap = 8;
        // Six columns by six rows hold 36 cells, enough for 34 pictures. The sheet is 6 x 328 + 8
        // = 1976 pixels wide and 6 x 188 + 8 = 1136 high; more than 36 pictures would need more
        // rows here.
        QImage sheet(columns * (cell.width() + gap) + gap, 6 * (cell.height() + gap) + gap, QImage::Format_RGB32);
        sheet.fill(QColor(0x2A, 0x2A, 0x2E));
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < names.size(); ++i) {
            const QImage picture(LooksTest::backgroundFolder() + QLatin1Char('/') + names[i]);
            // Picture 7 lands in column 1, row 1, so its corner is at (8 + 328, 8 + 188) = (336,
            // 196).
            const QRect target(gap + (i % columns) * (cell.width() + gap), gap + (i / columns) * (cell.height() + gap),
                               cell.width(), cell.height());
            painter.drawImage(target, picture);
        }
        // The painter has to let go of the image before it is saved.
        painter.end();
        QVERIFY(LooksTest::writeReviewPicture(sheet, QStringLiteral("wallpapers.png")));
    }
};

QTEST_MAIN(TestBuiltinWallpapers)
#include "tst_builtin_wallpapers.moc"
