// Playback pacing as the viewer sees it: the editor plays a project whose frames carry their
// number as a block code, into a preview item in a real window (xcb, llvmpipe), and the code is
// read from the window's own framebuffer at every frame it renders.
#include "MachineShare.h"
#include "PlaybackView.h"
#include "ProjectFixture.h"

#include "editing/OrvaneEditor.h"
#include "preview/Preview.h"
#include "preview/PreviewOutput.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include <QThread>

#include <mutex>

using namespace VelRecTest;

namespace {

const QSize kWindow(960, 540);

// The top band of the window's picture at each rendered frame, read on the render thread
// before the swap.
class SwapProbe
{
public:
    explicit SwapProbe(QQuickWindow *window)
    {
        QObject::connect(window, &QQuickWindow::afterRendering, window, [this, window] { read(window); },
                         Qt::DirectConnection);
    }
    void start()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_codes.clear();
        m_recording = true;
    }
    QList<int> stop()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_recording = false;
        return m_codes;
    }
    QList<int> codes()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_codes;
    }

private:
    void read(QQuickWindow *window)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!m_recording)
                return;
        }
        QOpenGLContext *context = QOpenGLContext::currentContext();
        if (!context)
            return;
        const qreal dpr = window->effectiveDevicePixelRatio();
        const int width = int(window->width() * dpr);
        const int height = int(window->height() * dpr);
        // Only the code's row, a sixteenth of the picture down (GL counts rows from the bottom),
        // repeated into a band frameCodeAt can read.
        QImage row(width, 1, QImage::Format_RGBA8888);
        QOpenGLFunctions *gl = context->functions();
        gl->glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());
        gl->glReadPixels(0, height - 1 - height / 16, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.bits());
        const int code = frameCodeAt(row.scaled(width, 16));
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_recording)
            m_codes.append(code);
    }

    std::mutex m_lock;
    bool m_recording = false;
    QList<int> m_codes;
};

} // namespace

class TestPreviewPacing : public QObject
{
    Q_OBJECT

private slots:
    void showsEveryFrameOnce_data();
    void showsEveryFrameOnce();
};

void TestPreviewPacing::showsEveryFrameOnce_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fps");
    QTest::newRow("1080p30") << QSize(1920, 1080) << 30;
    QTest::newRow("720p60") << QSize(1280, 720) << 60;
}

void TestPreviewPacing::showsEveryFrameOnce()
{
    QFETCH(QSize, size);
    QFETCH(int, fps);
    constexpr int kPlayMs = 10000;
    QTemporaryDir dir;
    ProjectFixtureOptions options;
    options.durationMs = kPlayMs + 2000;
    options.screenSize = size;
    options.fps = fps;
    options.gop = fps;
    options.frameCode = true;
    options.camera = false;
    options.microphone = false;
    options.mouseTrack = false;
    options.noZooms = true;
    options.canvasPadding = 0;
    const GeneratedProject project = generateProject(dir.path(), options);
    QVERIFY2(project.ok, qPrintable(project.error));

    QQuickView view;
    PreviewOutput *item = showPlaybackView(view, kWindow);
    QVERIFY(item);
    SwapProbe probe(&view);
    OrvaneEditor editor;
    item->setOrvaneEditor(&editor);
    QVERIFY(editor.openProject(project.projectFile));
    QTRY_VERIFY_WITH_TIMEOUT(item->receivedFrames() > 0, 10000);
    // The code of the paused first picture reads back as frame 0.
    probe.start();
    view.update();
    QTRY_VERIFY_WITH_TIMEOUT(!probe.codes().isEmpty(), 5000);
    QCOMPARE(probe.stop().constLast(), 0);

    Preview *preview = editor.preview();
    editor.togglePause();
    // The start-up (decoder filling, first device periods) is not what is measured.
    QTRY_VERIFY_WITH_TIMEOUT(editor.preview()->currentTimelineMs() > 500, 10000);
    const int64_t lostBefore = preview->overrunFrames() + preview->lateWakeups() + preview->missingFrames();
    const int64_t receivedBefore = item->receivedFrames();
    probe.start();
    QElapsedTimer wall;
    wall.start();
    OthersWatch others;
    runEventLoopFor(kPlayMs - 1000);
    const QList<int> codes = probe.stop();
    others.stop();
    const int64_t received = item->receivedFrames() - receivedBefore;
    const int64_t lost = preview->overrunFrames() + preview->lateWakeups() + preview->missingFrames() - lostBefore;
    editor.togglePause();
    editor.closeProject();

    int unreadable = 0;
    int duplicates = 0;
    int dropped = 0;
    int gaps = 0;
    int longestGap = 0;
    int previous = -1;
    for (int code : codes) {
        if (code < 0) {
            ++unreadable;
            continue;
        }
        if (previous >= 0) {
            duplicates += code == previous ? 1 : 0;
            QVERIFY2(code >= previous, qPrintable(QStringLiteral("frame %1 after %2").arg(code).arg(previous)));
            if (code > previous + 1) {
                ++gaps;
                dropped += code - previous - 1;
                longestGap = std::max(longestGap, code - previous - 1);
            }
        }
        previous = code;
    }
    const int shown = int(codes.size()) - unreadable;
    const QString summary = QStringLiteral("%1 frames shown in %2 ms (%3 unreadable): %4 duplicates, %5 dropped in %6 gaps "
                                           "(longest %7); %8 periods lost by the render thread, %9 pictures handed to the item; other "
                                           "programs used %10 % of the machine's processor time, %11 % in the busiest "
                                           "quarter second")
                                .arg(shown).arg(wall.elapsed()).arg(unreadable).arg(duplicates).arg(dropped).arg(gaps)
                                .arg(longestGap).arg(lost).arg(received).arg(others.average() * 100.0, 0, 'f', 1)
                                .arg(others.busiest() * 100.0, 0, 'f', 1);
    qInfo().noquote() << summary;
    QCOMPARE(unreadable, 0);
    // Enough pictures to judge the order by, however busy the machine.
    QVERIFY2(shown >= 10, qPrintable(summary));
    QVERIFY2(duplicates == 0, qPrintable(summary));
    // Full rate needs processor time to spare for software rendering: the render thread composing
    // every period, the window presenting each picture. It is judged when other programs left
    // this run most of the machine throughout (at most a quarter of its processor time used by
    // them over the run and half in any quarter second, at least four cores), or always with
    // VELREC_PACING_FULL_RATE=1: a missing frame only after a period the render thread lost, at
    // most 1 % missing, never two in a row.
    const bool forced = qEnvironmentVariableIntValue("VELREC_PACING_FULL_RATE") == 1;
    const bool idle = others.average() <= 0.25 && others.busiest() <= 0.5 && QThread::idealThreadCount() >= 4;
    if (!forced && !idle)
        QSKIP(qPrintable(QStringLiteral("full rate not judged on a machine this busy: ") + summary));
    QVERIFY2(gaps <= lost, qPrintable(summary));
    QVERIFY2(dropped * 100 <= shown + dropped, qPrintable(summary));
    QVERIFY2(longestGap <= 1, qPrintable(summary));
}

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TestPreviewPacing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preview_pacing.moc"
