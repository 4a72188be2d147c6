// Whole frames composed from a generated project on the GL compositor: the screen layer's
// rectangle, the automatic zoom towards the recorded click and the camera shrinking with it,
// checked on the read-back pixels against the decoded source.
#include "../compositor/CompositorTestSupport.h"
#include "ProjectFixture.h"
#include "composition/DecoderLayerFrameProvider.h"
#include "composition/DecoderManager.h"
#include "composition/GPUCompositorGL.h"
#include "composition/VideoComposer.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kDurationMs = 3000; // the fixture's zoom runs from 900 to 2100 ms, factor 2
// The recorded screen has this size too, so a click in screen pixels divided by it gives fractions
// from 0 to 1. The pixel boxes expected below are worked out for 640x360.
const QSize kCanvas(640, 360);
const QRgb kBackground = qRgb(0x1E, 0x1E, 0x1E);

// The composer's own decoders, with some layer types left out.
class FilteredProvider : public LayerFrameProvider
{
public:
    // The keep function gets a layer's properties and returns true for a layer to pass on. The
    // manager stays with the caller and has to outlive the provider.
    FilteredProvider(DecoderManager *manager, std::function<bool(const LayerProperties &)> keep)
        : m_inner(manager), m_keep(std::move(keep)) { }
    QList<LayerFrame> collectLayerFrames(int64_t timeMs) override
    {
        // The inner provider collects before anything is filtered, so a layer that is left out
        // still has its decoder moved on to timeMs. The frames that remain keep their order.
        QList<LayerFrame> out = m_inner.collectLayerFrames(timeMs);
        out.erase(std::remove_if(out.begin(), out.end(), [this](const LayerFrame &f) { return !m_keep(f.properties); }),
                  out.end());
        return out;
    }
    // Not filtered: the sources of the layers left out are still listed here.
    const QList<LayerVideoSource *> &layers() const override { return m_inner.layers(); }

private:
    DecoderLayerFrameProvider m_inner;
    std::function<bool(const LayerProperties &)> m_keep;
};

bool isScreen(const LayerProperties &p) { return p.layerType == 0; }
bool isCamera(const LayerProperties &p) { return p.layerType == 1; }

int channelDiff(QRgb a, QRgb b)
{
    // Mean of the three channel differences in whole numbers, alpha ignored. A sum of 20 gives 6
    // and stays within a limit of 6; a sum of 21 gives 7 and does not.
    return (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b))) / 3;
}

// Grows a box around the matching pixels. The scan lines are read as QRgb words, so the image must
// have a 32-bit format. One stray match widens the box, and no match gives an empty rectangle.
QRect boundsWhere(const QImage &image, const std::function<bool(QRgb)> &match)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (match(line[x]))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Median difference between the composed layer and the source picture shown with zoom z
// about centre c: a texture point p lands at (p - c) * z + 0.5 of the layer rectangle.
int zoomMismatch(const QImage &composed, const QRectF &layerPx, const QImage &source, float z, const QPointF &c)
{
    // Samples a grid of 15 by 9 inner points, 135 at most. Taking the median lets a minority of
    // them be far off, as happens at sharp edges where a shift of one pixel changes the colour.
    QList<int> diffs;
    for (int gy = 1; gy < 10; ++gy) {
        for (int gx = 1; gx < 16; ++gx) {
            const double u = gx / 16.0;
            const double v = gy / 10.0;
            // The mapping above solved for p. With z = 2 and c = 0.5, the sample at u = 1/16 shows
            // the source at (0.0625 - 0.5) / 2 + 0.5 = 0.28125.
            const double px = (u - 0.5) / z + c.x();
            const double py = (v - 0.5) / z + c.y();
            // Points that map outside the source have nothing to be compared with. Excluding 1
            // itself also keeps the pixel index below the width and height.
            if (px < 0 || px >= 1 || py < 0 || py >= 1)
                continue;
            const QRgb shown = composed.pixel(int(layerPx.x() + u * layerPx.width()),
                                              int(layerPx.y() + v * layerPx.height()));
            const QRgb want = source.pixel(int(px * source.width()), int(py * source.height()));
            diffs.append(channelDiff(shown, want));
        }
    }
    // 255 is the largest value channelDiff can return, so a run without a usable sample fails the
    // limits instead of passing as a perfect match.
    if (diffs.isEmpty())
        return 255;
    std::sort(diffs.begin(), diffs.end());
    return diffs.at(diffs.size() / 2);
}

} // namespace

// Both tests read the one project generated in initTestCase, and each loads its own RecordMetadata
// from it, so the layer changes made in one do not reach the other.
class TestComposerFrames : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    VelRecTest::GeneratedProject m_project;

private slots:
    void initTestCase()
    {
        VelRecTest::ProjectFixtureOptions options;
        options.durationMs = kDurationMs;
        options.screenSize = kCanvas;
        // Source of the inset used below: the screen keeps 90 per cent of each side, 576 of 640
        // and 324 of 360, which leaves 32 and 18 pixels at the edges.
        options.canvasPadding = 10;
        options.systemAudio = false;
        options.microphone = false;
        m_project = VelRecTest::generateProject(m_dir.path(), options);
        QVERIFY2(m_project.ok, qPrintable(m_project.error));
    }

    // Plays the timeline forwards in steps of 33 ms and stops at four times to check the zoom
    // factor, the screen's rectangle, its picture and then the camera's box.
    void zoomAndCameraAlongTheTimeline()
    {
        auto metadata = std::make_shared<RecordMetadata>();
        QVERIFY(metadata->load(m_project.projectFile));
        metadata->renderMouse = false; // the pointer would cover the pixels compared below
        // The camera in the box (0.7, 0.7, 0.3, 0.3), bottom right, without a camera clip.
        QVERIFY(metadata->cameraClipListModel()->count() > 0);
        // Clip 0 is switched off so that the camera's place comes from the layer geometry set
        // below; the count check before it makes sure that there is such a clip.
        metadata->cameraClipListModel()->setProperty(0, QStringLiteral("isActive"), false);
        for (LayerProperties &p : metadata->initialLayers) {
            if (isCamera(p)) {
                p.geometry = QRectF(0.7, 0.7, 0.3, 0.3);
                p.cameraPosType = 8;
            }
        }
        ComposeConfig config;
        config.metadata = metadata;
        VideoComposer composer;
        QVERIFY(composer.initPipeline(config));
        QVERIFY(openVideoSources(composer.decoderManager(), metadata.get()));
        QCOMPARE(composer.decoderManager()->sources.size(), 2);
        // The tracks are present although renderMouse is off: that switch hides the pointer and
        // does not drop the recording.
        QVERIFY(composer.cursorOverlay().hasTracks());

        // The reference pictures, decoded on the CPU by a second manager.
        DecoderManager reference;
        // Mode 0 decodes to QImage. A separate manager is needed because sources read forwards and
        // hold their position, and GPU reads leave no CPU picture to compare with.
        reference.mode = 0;
        QVERIFY(openVideoSources(&reference, metadata.get()));
        LayerVideoSource *referenceScreen = reference.sources.first();
        QVERIFY(isScreen(referenceScreen->properties));

        // One layer per composed frame, so that the box of the screen can be measured without the
        // camera on top of it, and the other way round.
        FilteredProvider screenOnly(composer.decoderManager(), isScreen);
        FilteredProvider cameraOnly(composer.decoderManager(), isCamera);
        // Layer rectangle of a 16:9 screen on a 16:9 canvas with padding 10.
        const QRectF layerPx(32, 18, 576, 324);
        const QPointF click(double(m_project.clickPoint.x()) / kCanvas.width(),
                            double(m_project.clickPoint.y()) / kCanvas.height());

        struct Check
        {
            int64_t t;
            const char *what;
            // Expected factor, 1 + (2 - 1) * e: e = 0.875 gives 1.875 and e = 0.5 gives 1.5.
            float zoom;
        };
        // Zoom-in midpoint: e = 0.875; zoom-out midpoint: e = 0.5.
        const QList<Check> checks = {{0, "start", 1.0f}, {1230, "zoom-in midpoint", 1.875f},
                                     {1800, "hold", 2.0f}, {2430, "zoom-out midpoint", 1.5f}};
        int next = 0;
        // When the next step would pass a check time, t is moved onto it and the steps go on from
        // there. From 0 the steps reach 1221; 1221 + 33 is past 1230, so t becomes 1230, and the
        // following frame is at 1263.
        for (int64_t t = 0; t <= 2500 && next < checks.size(); t += 33) {
            const Check &check = checks.at(next);
            const bool checking = t + 33 > check.t;
            if (checking)
                t = check.t;

            ComposeRequest request;
            request.sourceTimeMs = t;
            request.timelineTimeMs = t;
            const ComposeResult frame = composer.composeFrame(request, screenOnly);
            // The frames between the checks are composed as well and must succeed, although their
            // pixels are not read back.
            QVERIFY(frame.frame);
            if (!checking)
                continue;
            ++next;

            QImage composed;
            QVERIFY(composer.compositor()->frameToImage(frame.frame, &composed));
            composed = composed.convertToFormat(QImage::Format_RGB32);
            // Taken before the camera is composed below, while they still belong to the screen
            // frame. If no factor was stored, value() yields 0 and the next check fails.
            const float zoom = composer.lastZoomFactors().value(0);
            const QPointF centre = composer.lastZoomCenters().value(0);
            QVERIFY2(std::abs(zoom - check.zoom) < 0.01f, qPrintable(QStringLiteral("%1: zoom %2").arg(check.what).arg(zoom)));

            // The screen fills its padded rectangle; the background shows around it.
            const QRect screenBox = boundsWhere(composed, [](QRgb c) { return channelDiff(c, kBackground) > 6; });
            // QRect's right and bottom are the last pixels inside, hence 32 + 576 - 1 = 607 and 18
            // + 324 - 1 = 341. The rectangle is the same at all four times: the zoom acts inside
            // it.
            QVERIFY2(std::abs(screenBox.left() - 32) <= 1 && std::abs(screenBox.top() - 18) <= 1
                         && std::abs(screenBox.right() - 607) <= 1 && std::abs(screenBox.bottom() - 341) <= 1,
                     qPrintable(QStringLiteral("%1: screen at %2,%3 %4x%5").arg(check.what).arg(screenBox.x())
                                    .arg(screenBox.y()).arg(screenBox.width()).arg(screenBox.height())));

            // Zoomed in, the view centres near the click; the picture matches that centre.
            if (check.zoom > 1.0f) {
                QVERIFY2(std::abs(centre.x() - click.x()) < 0.1 && std::abs(centre.y() - click.y()) < 0.1,
                         qPrintable(QStringLiteral("%1: centre %2,%3").arg(check.what).arg(centre.x()).arg(centre.y())));
            }
            QVERIFY(readLayerCPUFrame(&reference, referenceScreen, t));
            const QImage source = referenceScreen->image.convertToFormat(QImage::Format_RGB32);
            // Uses the factor and centre the composer reported, not the expected ones, so this
            // tells whether the pixels agree with what it reports.
            const int fit = zoomMismatch(composed, layerPx, source, zoom, centre);
            qDebug() << check.what << "zoom" << zoom << "centre" << centre << "mismatch" << fit;
            QVERIFY2(fit <= 12, qPrintable(QStringLiteral("%1: mismatch %2").arg(check.what).arg(fit)));
            if (check.zoom > 1.0f) {
                // Counter-check: the same pixels scored as if unzoomed must be clearly worse.
                // Otherwise a picture too uniform to show the zoom would pass.
                const int unzoomed = zoomMismatch(composed, layerPx, source, 1.0f, QPointF(0.5, 0.5));
                QVERIFY2(unzoomed > fit + 10, qPrintable(QStringLiteral("%1: %2 vs %3").arg(check.what).arg(unzoomed).arg(fit)));
            }

            // The camera alone, on a clear canvas: a square that shrinks by 1/zoom towards its
            // bottom-right corner.
            request.cameraOnly = true;
            const ComposeResult cam = composer.composeFrame(request, cameraOnly);
            QImage camera;
            QVERIFY(cam.frame && composer.compositor()->frameToImage(cam.frame, &camera));
            // The image is not converted to RGB32 as above, because alpha is what separates the
            // camera from the clear canvas.
            const QRect box = boundsWhere(camera, [](QRgb c) { return qAlpha(c) > 128; });
            // On a 16:9 canvas: side 0.16875 of the width at (0.83125, 0.7), and at zoom 2
            // (0.915625, 0.85, 0.084375, 0.15).
            const QRectF want = check.t == 0 ? QRectF(0.83125, 0.7, 0.16875, 0.3)
                                             : check.zoom == 2.0f ? QRectF(0.915625, 0.85, 0.084375, 0.15)
                                                                  : QRectF(1.0 - 0.16875 / check.zoom, 1.0 - 0.3 / check.zoom,
                                                                           0.16875 / check.zoom, 0.3 / check.zoom);
            // In pixels the square has side 108 at (532, 252) at the start, side 72 at (568, 288)
            // at zoom 1.5 and side 54 at (586, 306) at zoom 2.
            const QRectF wantPx(want.x() * kCanvas.width(), want.y() * kCanvas.height(), want.width() * kCanvas.width(),
                                want.height() * kCanvas.height());
            QVERIFY2(std::abs(box.left() - wantPx.left()) <= 1.5 && std::abs(box.top() - wantPx.top()) <= 1.5
                         && std::abs(box.width() - wantPx.width()) <= 1.5
                         && std::abs(box.height() - wantPx.height()) <= 1.5,
                     qPrintable(QStringLiteral("%1: camera %2,%3 %4x%5, want %6,%7 %8x%9").arg(check.what)
                                    .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                    .arg(wantPx.x()).arg(wantPx.y()).arg(wantPx.width()).arg(wantPx.height())));
        }
        // Guards against the loop running out before all the checks were reached.
        QCOMPARE(next, checks.size());
        reference.close();
    }

    // Without a GL compositor: background and layers at their own geometry, from the CPU
    // pictures of the composer's decoders.
    void cpuComposition()
    {
        auto metadata = std::make_shared<RecordMetadata>();
        QVERIFY(metadata->load(m_project.projectFile));
        for (LayerProperties &p : metadata->initialLayers) {
            if (isCamera(p))
                p.geometry = QRectF(0.7, 0.7, 0.3, 0.3);
        }
        // The first layer is the screen; half of each side makes it 320x180 on this canvas.
        metadata->initialLayers.first().geometry = QRectF(0.0, 0.0, 0.5, 0.5);
        ComposeConfig config;
        config.metadata = metadata;
        config.width = kCanvas.width();
        config.height = kCanvas.height();
        config.useGpu = 0;
        VideoComposer composer;
        composer.setConfig(config);
        // There is no initPipeline here, so CPU decoding is chosen by hand, before the sources are
        // opened.
        composer.decoderManager()->mode = 0;
        QVERIFY(openVideoSources(composer.decoderManager(), metadata.get()));
        QVERIFY(composer.updateBackground());

        DecoderManager reference;
        reference.mode = 0;
        QVERIFY(openVideoSources(&reference, metadata.get()));
        for (LayerVideoSource *s : std::as_const(reference.sources))
            QVERIFY(readLayerCPUFrame(&reference, s, 500));
        const QImage screen = reference.sources.at(0)->image.convertToFormat(QImage::Format_RGB32);
        const QImage camera = reference.sources.at(1)->image.convertToFormat(QImage::Format_RGB32);

        QImage canvas(kCanvas, QImage::Format_ARGB32);
        // Black differs from the expected background by 30, so a background that was not painted
        // fails the last check.
        canvas.fill(Qt::black);
        // The composer's sources have not been read up to here; this call has to fetch their
        // pictures for 500 ms, the time at which the reference was read.
        composer.paintLayersCpu(&canvas, 500);

        // The screen in the top-left quarter, the camera stretched into its box, the
        // background between them.
        QList<int> screenDiffs;
        QList<int> cameraDiffs;
        for (int i = 1; i < 8; ++i) {
            for (int j = 1; j < 8; ++j) {
                const double fx = i / 8.0;
                const double fy = j / 8.0;
                screenDiffs << channelDiff(canvas.pixel(int(fx * 320), int(fy * 180)),
                                           screen.pixel(int(fx * screen.width()), int(fy * screen.height())));
                // The box is filled as given, 192x108 pixels, not reduced to a square as on the GL
                // path, so fx and fy scale separately.
                cameraDiffs << channelDiff(canvas.pixel(int((0.7 + 0.3 * fx) * 640), int((0.7 + 0.3 * fy) * 360)),
                                           camera.pixel(int(fx * camera.width()), int(fy * camera.height())));
            }
        }
        std::sort(screenDiffs.begin(), screenDiffs.end());
        std::sort(cameraDiffs.begin(), cameraDiffs.end());
        const int screenDiff = screenDiffs.at(screenDiffs.size() / 2);
        const int cameraDiff = cameraDiffs.at(cameraDiffs.size() / 2);
        QVERIFY2(screenDiff <= 12, qPrintable(QString::number(screenDiff)));
        QVERIFY2(cameraDiff <= 12, qPrintable(QString::number(cameraDiff)));
        // This point lies right of the screen, which ends at x = 320, and above the camera, which
        // starts at y = 252.
        QVERIFY(channelDiff(canvas.pixel(480, 90), kBackground) <= 2);
        reference.close();
    }
};

COMPOSITOR_TEST_MAIN(TestComposerFrames)
#include "tst_composer_frames.moc"
