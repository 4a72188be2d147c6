// The CPU composition, compared by pixels: corners, rotation, order, opacity, background.
#include "composition/CpuLayerPainter.h"

#include <QPainter>
#include <QTest>

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 255, 0);

QImage solid(const QSize &size, QRgb color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QImage blackCanvas(int w = 800, int h = 600)
{
    return solid(QSize(w, h), kBlack);
}

// A canvas fraction rectangle from pixels of a canvas of size (W, H).
QRectF fraction(const QRect &px, int W, int H)
{
    return QRectF(double(px.x()) / W, double(px.y()) / H, double(px.width()) / W, double(px.height()) / H);
}

CpuLayerPainter::Layer layer(const QRectF &geometry, const QImage &image, int z = 0)
{
    CpuLayerPainter::Layer l;
    l.properties.geometry = geometry;
    l.properties.zIndex = z;
    l.image = image;
    return l;
}

bool near(QRgb a, QRgb b, int tol = 6)
{
    return qAbs(qRed(a) - qRed(b)) <= tol && qAbs(qGreen(a) - qGreen(b)) <= tol && qAbs(qBlue(a) - qBlue(b)) <= tol;
}

} // namespace

class TestCpuComposition : public QObject
{
    Q_OBJECT

private slots:
    // cornerRadius 1 on a 400x300 rectangle: radii of 150 px (half the shorter side).
    void cornerRadius()
    {
        QImage canvas = blackCanvas();
        const QRect px(200, 150, 400, 300);
        CpuLayerPainter::Layer l = layer(fraction(px, 800, 600), solid(px.size(), kRed));
        l.properties.cornerRadius = 1.0;
        CpuLayerPainter::paint(&canvas, QImage(), {l});

        // 30 px in from a corner lies outside a 150 px arc (but inside a 75 px one).
        for (const QPoint &p : {px.topLeft() + QPoint(30, 30), px.topRight() + QPoint(-30, 30),
                                px.bottomLeft() + QPoint(30, -30), px.bottomRight() + QPoint(-30, -30)})
            QVERIFY2(near(canvas.pixel(p), kBlack), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // 60 px in lies inside it; the straight edges are not clipped.
        QVERIFY(near(canvas.pixel(px.topLeft() + QPoint(60, 60)), kRed));
        QVERIFY(near(canvas.pixel(px.center().x(), px.top() + 2), kRed));
        QVERIFY(near(canvas.pixel(px.left() + 2, px.center().y()), kRed));
        QVERIFY(near(canvas.pixel(px.center()), kRed));

        // Without a radius the corner pixel is drawn.
        QImage square = blackCanvas();
        l.properties.cornerRadius = 0.0;
        CpuLayerPainter::paint(&square, QImage(), {l});
        QVERIFY(near(square.pixel(px.topLeft() + QPoint(2, 2)), kRed));
    }

    // A picture whose top-left quadrant is red, the rest blue, drawn into a square rectangle.
    void rotation_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QPoint>("redQuadrant"); // column, row of the red quadrant
        QTest::newRow("none") << 0.0 << QPoint(0, 0);
        QTest::newRow("below the threshold") << 0.0005 << QPoint(0, 0);
        QTest::newRow("-90 turns counter-clockwise") << -90.0 << QPoint(0, 1);
        QTest::newRow("90 turns clockwise") << 90.0 << QPoint(1, 0);
        QTest::newRow("180") << 180.0 << QPoint(1, 1);
    }
    void rotation()
    {
        QFETCH(double, degrees);
        QFETCH(QPoint, redQuadrant);

        QImage picture = solid(QSize(200, 200), kBlue);
        QPainter(&picture).fillRect(0, 0, 100, 100, QColor(kRed));
        const QRect px(300, 200, 200, 200);
        CpuLayerPainter::Layer l = layer(fraction(px, 800, 600), picture);
        l.properties.rotation = degrees;
        QImage canvas = blackCanvas();
        CpuLayerPainter::paint(&canvas, QImage(), {l});

        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col) {
                const QPoint p = px.topLeft() + QPoint(50 + col * 100, 50 + row * 100);
                const QRgb want = QPoint(col, row) == redQuadrant ? kRed : kBlue;
                QVERIFY2(near(canvas.pixel(p), want), qPrintable(QStringLiteral("quadrant %1,%2").arg(col).arg(row)));
            }
        }
        // The rectangle turns about its own centre: nothing is drawn outside it.
        QVERIFY(near(canvas.pixel(px.left() - 5, px.center().y()), kBlack));
        QVERIFY(near(canvas.pixel(px.center().x(), px.bottom() + 5), kBlack));

        if (degrees != 0.0 && std::abs(degrees) <= 0.001) {
            QImage straight = blackCanvas();
            l.properties.rotation = 0.0;
            CpuLayerPainter::paint(&straight, QImage(), {l});
            QCOMPARE(canvas, straight);
        }
    }

    void background()
    {
        // Missing: the black fill stays.
        QImage canvas = blackCanvas(320, 180);
        CpuLayerPainter::paint(&canvas, QImage(), {});
        QCOMPARE(canvas, blackCanvas(320, 180));

        // Present: stretched over the whole canvas, under the layers.
        CpuLayerPainter::paint(&canvas, solid(QSize(4, 3), kGreen),
                               {layer(QRectF(0.5, 0.5, 0.5, 0.5), solid(QSize(10, 10), kRed))});
        QVERIFY(near(canvas.pixel(1, 1), kGreen));
        QVERIFY(near(canvas.pixel(318, 2), kGreen));
        QVERIFY(near(canvas.pixel(2, 178), kGreen));
        QVERIFY(near(canvas.pixel(300, 170), kRed));
    }

    // zIndex decides the order, not the list; hidden layers, layers without a picture and
    // opacity.
    void orderVisibilityOpacity()
    {
        QImage canvas = blackCanvas(400, 400);
        const QRectF whole(0, 0, 1, 1);
        CpuLayerPainter::Layer top = layer(QRectF(0, 0, 0.5, 1), solid(QSize(8, 8), kRed), 5);
        CpuLayerPainter::Layer bottom = layer(whole, solid(QSize(8, 8), kBlue), 1);
        CpuLayerPainter::Layer hidden = layer(whole, solid(QSize(8, 8), kGreen), 9);
        hidden.properties.isVisible = false;
        CpuLayerPainter::Layer unread = layer(whole, QImage(), 10);
        CpuLayerPainter::Layer faint = layer(QRectF(0.5, 0.5, 0.5, 0.5), solid(QSize(8, 8), qRgb(255, 255, 255)), 7);
        faint.properties.opacity = 0.5;

        CpuLayerPainter::paint(&canvas, QImage(), {top, hidden, bottom, unread, faint});
        QVERIFY(near(canvas.pixel(100, 100), kRed));
        QVERIFY(near(canvas.pixel(300, 100), kBlue));
        // White at half opacity over blue.
        QVERIFY2(near(canvas.pixel(300, 300), qRgb(128, 128, 255), 3), qPrintable(QString::number(canvas.pixel(300, 300), 16)));
    }
};

QTEST_MAIN(TestCpuComposition)
#include "tst_cpu_composition.moc"
