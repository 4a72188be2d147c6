// Runs the home window's QML tests (qml/) against the real engine object, the program's settings
// and usage-event objects, the sound server of the test and a scripted camera, with the fonts and
// the image pack registered as the recorder registers them.
#include "HomeTestSupport.h"
#include "../support/ProgramFonts.h"

#include "InfoEvent.h"
#include "NaroSettings.h"
#include "ProgramSetup.h"
#include "RecorderProgram.h"
#include "RecorderRegistrations.h"
#include "camera/FakeCameraBackend.h"
#include "engine/OrvaneEngine.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

extern void qml_register_types_VelRecorderUtilsUI();

namespace {

// A picture the preview can be told from: colour bars, 4:3, as B G R X bytes.
QByteArray colourBars(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB32);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    for (int x = 0; x < size.width(); ++x) {
        const QRgb colour = bars[x * 7 / size.width()].rgb();
        for (int y = 0; y < size.height(); ++y)
            picture.setPixel(x, y, colour);
    }
    return QByteArray(reinterpret_cast<const char *>(picture.constBits()), int(picture.sizeInBytes()));
}

} // namespace

class RecorderHomeSetup : public QObject
{
    Q_OBJECT

public:
    RecorderHomeSetup()
    {
        // Links the component library in, so its resources are there before any QML runs.
        volatile auto registration = &qml_register_types_VelRecorderUtilsUI;
        Q_UNUSED(registration);
    }

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
        QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
        VelRecTest::registerProgramFonts(QStringLiteral(VELREC_RESOURCES_DIR "/iconfont.ttf"));
        RecorderProgram::registerImagePack(QStringLiteral(VELREC_IMAGE_PACK));

        m_cameras = std::make_shared<FakeCameraBackend>();
        CameraDevice device;
        device.deviceId = HomeTestSupport::kCameraId;
        device.displayName = HomeTestSupport::kCameraName;
        CameraFormat format;
        format.pixelFormat = CameraPixelFormat::Rgb32;
        format.size = QSize(320, 240);
        format.fpsNumerator = 30;
        std::shared_ptr<FakeCameraState> camera = m_cameras->addCamera(device, {format});
        camera->hasSteadyPicture = true;
        camera->steadyPicture = FakeCameraRead::picture(colourBars(format.size));
        camera->steadyIntervalMs = 33;
        CameraBackend::setCurrent(m_cameras);

        // As the recorder's start-up makes it.
        m_engine = new OrvaneEngine(qApp);
        m_engine->refreshAvailableMicrophones();
        m_engine->refreshAvailableCameras();
        RecorderRegistrations::registerTypes(m_engine);
        m_support = new HomeTestSupport(m_engine, m_cameras, camera, qApp);
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("gNaroSettings"), NaroSettings::instance());
        context->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), InfoEvent::instance());
        context->setContextProperty(QStringLiteral("testSupport"), m_support);
    }

    void cleanupTestCase()
    {
        CameraBackend::setCurrent(nullptr);
    }

private:
    std::shared_ptr<FakeCameraBackend> m_cameras;
    OrvaneEngine *m_engine = nullptr;
    HomeTestSupport *m_support = nullptr;
};

int main(int argc, char **argv)
{
    // As the recorder does before its application object: the camera preview draws its frames
    // with OpenGL in the shared context group.
    ProgramSetup::prepareGraphics();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    RecorderHomeSetup setup;
    return quick_test_main_with_setup(argc, argv, "recorder_home", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_recorder_home.moc"
