// The built-in cursor sets: the files each set has, the hot spot of every shape lying on the
// drawing, every set loading into the composer without a warning, and the real compositor
// putting each shape's hot spot on the pointer. Writes contact sheets on light and dark.
#include "../compositor/CompositorTestSupport.h"
#include "LooksTestSupport.h"

#include "common/BuiltinBackgrounds.h"
#include "composition/ComposeConfig.h"
#include "composition/CursorDrawParams.h"
#include "gpu/GPUFrame.h"
#include "composition/VideoComposer.h"
#include "project/RecordMetadata.h"

#include <QRegularExpression>

namespace {

struct Shape
{
    const char *name;
    CursorImageType type;
    double fx, fy; // where the compositor anchors the image on the pointer, as fractions
};

// Every shape of the system set, with the anchor the compositor gives its type.
const Shape kShapes[] = {
    {"Arrow", CursorImageType::Arrow, 0, 0},        {"Pointer", CursorImageType::Pointer, 0.428, 0.09},
    {"Text", CursorImageType::Text, 0, 0.5},        {"Wait", CursorImageType::Wait, 0, 0},
    {"Progress", CursorImageType::Progress, 0, 0},  {"Cross", CursorImageType::Cross, 0.5, 0.5},
    {"Help", CursorImageType::Help, 0, 0},          {"No", CursorImageType::No, 0.5, 0.5},
    {"SizeAll", CursorImageType::SizeAll, 0.5, 0.5}, {"SizeNS", CursorImageType::SizeNS, 0.5, 0.5},
    {"SizeWE", CursorImageType::SizeWE, 0.5, 0.5},  {"SizeNESW", CursorImageType::SizeNESW, 0.5, 0.5},
    {"SizeNWSE", CursorImageType::SizeNWSE, 0.5, 0.5}, {"OpenHand", CursorImageType::OpenHand, 0, 0},
    {"ClosedHand", CursorImageType::ClosedHand, 0, 0},
};

QString imagePath(const QString &set, const QString &shape)
{
    return LooksTest::cursorFolder(set) + QLatin1Char('/') + shape + QStringLiteral(".png");
}

// Whether a pixel at least half covered lies within `reach` pixels of (x, y).
bool opaqueNear(const QImage &image, double x, double y, int reach, int minAlpha = 128)
{
    const int cx = std::min(int(x), image.width() - 1), cy = std::min(int(y), image.height() - 1);
    for (int py = std::max(0, cy - reach); py <= std::min(image.height() - 1, cy + reach); ++py)
        for (int px = std::max(0, cx - reach); px <= std::min(image.width() - 1, cx + reach); ++px)
            if (qAlpha(image.pixel(px, py)) >= minAlpha)
                return true;
    return false;
}

std::shared_ptr<RecordMetadata> projectWithStyle(const QString &style)
{
    auto m = std::make_shared<RecordMetadata>();
    m->sessionId = QStringLiteral("looks_test");
    m->canvasSize = QSize(1920, 1080);
    m->cursorStyleId = style;
    return m;
}

} // namespace

class TestBuiltinCursors : public QObject
{
    Q_OBJECT

private slots:
    void setsHaveTheirImages()
    {
        QStringList expected;
        for (int i = 0; i <= 15; ++i)
            expected << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        QCOMPARE(LooksTest::cursorSets(), expected);

        QStringList systemShapes;
        for (const Shape &s : kShapes)
            systemShapes << QString::fromLatin1(s.name) + QStringLiteral(".png");
        systemShapes << QStringLiteral("Thumbnail.png");
        std::sort(systemShapes.begin(), systemShapes.end());
        const QStringList arrowOnly = {QStringLiteral("Arrow.png"), QStringLiteral("Thumbnail.png")};

        // The tallest cursor on a 1080p canvas: the largest cursorScale on a screen shown at
        // 1:1, at the composer's compositor scale (drawn size x 20 x scale x 1.2 pixels high).
        const int tallest = int(std::ceil(8.0 * 20.0 * ComposeConfig().cursorScale * 1.2));
        for (const QString &set : expected) {
            const QStringList files = QDir(LooksTest::cursorFolder(set)).entryList(QDir::Files, QDir::Name);
            QCOMPARE(files, set == QLatin1String("000") ? systemShapes : arrowOnly);
            const QImage arrow(imagePath(set, QStringLiteral("Arrow")));
            QVERIFY2(arrow.height() >= tallest, qPrintable(set));
            QVERIFY(arrow.hasAlphaChannel());
            // The list shows thumbnails at 48 x 48; twice that stays sharp on a 2x screen.
            const QImage thumbnail(imagePath(set, QStringLiteral("Thumbnail")));
            QCOMPARE(thumbnail.width(), thumbnail.height());
            QVERIFY(thumbnail.width() >= 96);
        }
        // One set, one scale: the compositor gives every image the same height on screen.
        const int height = QImage(imagePath(QStringLiteral("000"), QStringLiteral("Arrow"))).height();
        for (const Shape &s : kShapes)
            QCOMPARE(QImage(imagePath(QStringLiteral("000"), QString::fromLatin1(s.name))).height(), height);
    }

    void hotSpotLiesOnTheShape_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<double>("fx");
        QTest::addColumn<double>("fy");
        for (const Shape &s : kShapes)
            QTest::newRow(qPrintable(QStringLiteral("000/") + QString::fromLatin1(s.name)))
                << imagePath(QStringLiteral("000"), QString::fromLatin1(s.name)) << s.fx << s.fy;
        for (const QString &set : LooksTest::cursorSets()) {
            if (set != QLatin1String("000"))
                QTest::newRow(qPrintable(set + QStringLiteral("/Arrow"))) << imagePath(set, QStringLiteral("Arrow")) << 0.0 << 0.0;
        }
    }

    void hotSpotLiesOnTheShape()
    {
        QFETCH(QString, path);
        QFETCH(double, fx);
        QFETCH(double, fy);
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!image.isNull());
        QVERIFY2(opaqueNear(image, fx * image.width(), fy * image.height(), 2),
                 qPrintable(QStringLiteral("nothing drawn within 2 px of (%1, %2)").arg(fx * image.width()).arg(fy * image.height())));
    }

    void composerLoadsEverySet()
    {
        // "光标样式路径无效" and every other cursor loading warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("光标")));
        for (const QString &set : LooksTest::cursorSets()) {
            ComposeConfig config;
            config.metadata = projectWithStyle(set);
            VideoComposer composer;
            QVERIFY2(composer.initPipeline(config), qPrintable(set));
            QVERIFY(composer.compositor()->isCursorLoaded());
            QVERIFY(composer.updateCursor());
        }
    }

    // Each shape drawn by the compositor at a typical size covers the pointer's position.
    void compositorPutsTheHotSpotOnThePointer()
    {
        auto compositor = makeCompositor(QSize(1280, 720));
        QVERIFY(compositor);
        compositor->setCursorScale(3.0f);
        QVERIFY(compositor->loadCursors(VideoComposer::cursorImagePaths(QStringLiteral("000"))));
        const QRgb grey = qRgb(128, 128, 128);
        for (const Shape &s : kShapes) {
            compositor->beginFrame(0.5f, 0.5f, 0.5f, 1.0f);
            CursorDrawParams p;
            p.x = 0.5f;
            p.y = 0.5f;
            p.size = 1.0f;
            p.cursorType = s.type;
            compositor->drawCursor(p);
            const QImage canvas = finishAndRead(*compositor);
            QVERIFY(!canvas.isNull());
            bool covered = false;
            for (int y = 358; y <= 362 && !covered; ++y)
                for (int x = 638; x <= 642 && !covered; ++x)
                    covered = !near(canvas.pixel(x, y), grey, 40);
            QVERIFY2(covered, s.name);
        }
    }

    // A cursor drawn far smaller than its image keeps its outline: it matches the image shrunk
    // smoothly, where sampling only every few texels would break the edges up.
    void shrunkCursorMatchesASmoothScaling()
    {
        auto compositor = makeCompositor(QSize(640, 360));
        QVERIFY(compositor);
        compositor->setCursorScale(1.5f); // 36 pixels high: a sixteenth of the image
        QVERIFY(compositor->loadCursors(VideoComposer::cursorImagePaths(QStringLiteral("000"))));
        compositor->beginFrame(1.0f, 1.0f, 1.0f, 1.0f);
        CursorDrawParams p;
        p.x = 0.25f;
        p.y = 0.25f;
        compositor->drawCursor(p);
        const QImage canvas = finishAndRead(*compositor).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!canvas.isNull());

        const QImage arrow(imagePath(QStringLiteral("000"), QStringLiteral("Arrow")));
        const QSize drawn(int(std::lround(arrow.width() * 36.0 / arrow.height())), 36);
        QImage expected(drawn, QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter(&expected).drawImage(0, 0, arrow.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        double sum = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = canvas.pixel(160 + x, 90 + y), b = expected.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        const double mean = sum / (3.0 * drawn.width() * drawn.height());
        // About 0.5 here; sampling the full image alone gave 8.7.
        QVERIFY2(mean < 3.0, qPrintable(QString::number(mean)));
    }

    void contactSheets()
    {
        const QSize size(1920, 1080);
        auto compositor = makeCompositor(size);
        QVERIFY(compositor);
        compositor->setCursorScale(3.0f);
        const QImage wallpaper(LooksTest::backgroundFolder() + QStringLiteral("/4.jpg"));
        GPUFramePtr dark = compositor->createFrameFromImage(wallpaper);
        QVERIFY(dark);
        const QStringList sets = LooksTest::cursorSets();
        for (const bool onDark : {false, true}) {
            compositor->beginFrame(0xF1 / 255.0f, 0xF3 / 255.0f, 0xF5 / 255.0f, 1.0f);
            if (onDark)
                compositor->drawFrame(dark.get());
            // Row 1: every shape of the system set; rows 2-3: the arrow of the other sets, at
            // the size a 1080p screen gets by default; right: the system arrow at its largest.
            CursorDrawParams p;
            p.size = 1.0f;
            QVERIFY(compositor->loadCursors(VideoComposer::cursorImagePaths(QStringLiteral("000"))));
            for (int i = 0; i < 15; ++i) {
                p.cursorType = kShapes[i].type;
                p.x = (60.0f + 90.0f * i) / size.width();
                p.y = 80.0f / size.height();
                compositor->drawCursor(p);
            }
            p.cursorType = CursorImageType::Arrow;
            for (int i = 1; i < sets.size(); ++i) {
                QVERIFY(compositor->loadCursors(VideoComposer::cursorImagePaths(sets[i])));
                p.x = (40.0f + 90.0f * ((i - 1) % 8)) / size.width();
                p.y = (220.0f + 140.0f * ((i - 1) / 8)) / size.height();
                compositor->drawCursor(p);
            }
            QVERIFY(compositor->loadCursors(VideoComposer::cursorImagePaths(QStringLiteral("000"))));
            p.size = 8.0f;
            p.x = 1100.0f / size.width();
            p.y = 300.0f / size.height();
            compositor->drawCursor(p);
            const QImage sheet = finishAndRead(*compositor);
            QVERIFY(!sheet.isNull());
            QVERIFY(LooksTest::writeReviewPicture(sheet, onDark ? QStringLiteral("cursors-dark.png")
                                                                : QStringLiteral("cursors-light.png")));
        }
    }
};

COMPOSITOR_TEST_MAIN(TestBuiltinCursors)
#include "tst_builtin_cursors.moc"
