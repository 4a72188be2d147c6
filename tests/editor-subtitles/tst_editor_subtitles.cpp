// Runs the subtitle page's and the crop dialog's QML tests inside the editor's application
// object, with the editor's context properties and singletons. Built twice: against a scripted
// stand-in of the editor facade and its subtitle generator (EDITOR_SUBTITLES_FAKE), and against
// the real facade on a generated project whose microphone holds 3 s of espeak-ng speech, with
// the real transcription plug-in and a generated speech model.
#include "COrvaneApplication.h"
#include "../support/ProgramFonts.h"
#include "EditorQmlContext.h"
#include "NaroSettings.h"
#include "RecordServiceClient.h"
#include "UsageEventRecorder.h"
#include "undo/UndoManager.h"

#ifdef EDITOR_SUBTITLES_FAKE
#include "FakeSubtitleEditor.h"
#else
#include "ProjectFixture.h"
#include "SubtitleTestSupport.h"
#include "editing/OrvaneEditor.h"
#include "preview/Preview.h"
#include "project/RecordMetadata.h"
#endif

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QResource>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#include <memory>

extern void qml_register_types_VelRecorderUtilsUI();

// As in the programs, before the application object exists: one share group for every context.
static void shareOpenGLContexts()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}
Q_CONSTRUCTOR_FUNCTION(shareOpenGLContexts)

// What the QML tests read besides the screens: files, screenshots and pictures.
class SubtitleFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString folder MEMBER folder CONSTANT)
    Q_PROPERTY(QString projectFile MEMBER projectFile CONSTANT)
    Q_PROPERTY(QString srtPath MEMBER srtPath CONSTANT)
    Q_PROPERTY(QString modelFolder MEMBER modelFolder CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)

public:
    QString folder;
    QString projectFile;
    QString srtPath;
    QString modelFolder;
    QString error;
    QObject *editor = nullptr;

    Q_INVOKABLE QString readText(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    Q_INVOKABLE bool writeText(const QString &path, const QString &text) const
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
    }
    Q_INVOKABLE bool exists(const QString &path) const { return QFileInfo::exists(path); }
    Q_INVOKABLE QStringList entries(const QString &folderPath) const
    {
        return QDir(folderPath).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Where a screenshot of this label goes.
    Q_INVOKABLE QString shotPath(const QString &name) const
    {
        const QString output = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/editor-subtitles");
        QDir().mkpath(output);
        return output + QLatin1Char('/') + name;
    }
    // Saves a window's picture as a screenshot of this label.
    Q_INVOKABLE bool saveShot(QObject *windowObject, const QString &name) const
    {
        auto *window = qobject_cast<QQuickWindow *>(windowObject);
        return window && window->grabWindow().save(shotPath(name));
    }

    // Saves what the window shows of an item.
    Q_INVOKABLE bool saveItem(QQuickItem *item, const QString &path) const
    {
        if (!item || !item->window())
            return false;
        const QImage window = item->window()->grabWindow();
        const qreal ratio = window.devicePixelRatio();
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRect pixels(qRound(area.x() * ratio), qRound(area.y() * ratio), qRound(area.width() * ratio),
                           qRound(area.height() * ratio));
        return window.copy(pixels).save(path);
    }

    // Mean brightness (0..255) of the rows from `top` to `bottom` (fractions of the height) of
    // the picture in `path`, over the middle half of its width.
    Q_INVOKABLE double bandLevel(const QString &path, double top, double bottom) const
    {
        const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return -1;
        const int y0 = int(top * image.height()), y1 = int(bottom * image.height());
        const int x0 = image.width() / 4, x1 = image.width() * 3 / 4;
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                sum += qGray(image.pixel(x, y));
        return n ? sum / n : -1;
    }

#ifndef EDITOR_SUBTITLES_FAKE
    // The preview's current picture, kept as the reference later pictures are compared with.
    Q_INVOKABLE bool keepReference()
    {
        m_reference = currentImage();
        return !m_reference.isNull();
    }
    // How many pixels of the preview's current picture differ from the reference.
    Q_INVOKABLE int changedPixels() const
    {
        const QImage now = currentImage();
        if (now.isNull() || now.size() != m_reference.size())
            return -1;
        int changed = 0;
        for (int y = 0; y < now.height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(now.constScanLine(y));
            const QRgb *b = reinterpret_cast<const QRgb *>(m_reference.constScanLine(y));
            for (int x = 0; x < now.width(); ++x)
                if (std::abs(qGray(a[x]) - qGray(b[x])) > 24)
                    ++changed;
        }
        return changed;
    }

private:
    QImage currentImage() const
    {
        auto *facade = qobject_cast<OrvaneEditor *>(editor);
        if (!facade || !facade->preview())
            return {};
        return facade->preview()->currentFrameImage(true).convertToFormat(QImage::Format_RGB32);
    }
    QImage m_reference;
#endif
};

class SubtitleSetup : public QObject
{
    Q_OBJECT

public:
    SubtitleSetup()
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
        QResource::registerResource(QStringLiteral(VELREC_IMAGE_PACK));
        VelRecTest::registerProgramFonts(QStringLiteral(VELREC_ICONFONT));
        m_fixture.folder = m_dir.path();
#ifdef EDITOR_SUBTITLES_FAKE
        m_fixture.editor = &m_editor;
        qmlRegisterSingletonInstance<QObject>("OrvaneEditor", 1, 0, "OrvaneEditor", &m_editor);
        qmlRegisterSingletonInstance<COrvaneApplication>("OrvaneEditor", 1, 0, "OrvaneEditorApp",
                                                         qobject_cast<COrvaneApplication *>(qApp));
#else
        prepareProject();
        m_fixture.editor = &m_editor;
        EditorQmlContext::registerSingletons(&m_editor, qobject_cast<COrvaneApplication *>(qApp));
#endif
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
        const EditorQmlContext context{UndoManager::instance(), &m_client, m_fixture.projectFile,
                                       NaroSettings::instance(), false};
        context.install(*engine);
        EditorQmlContext::setProjectOpened(*engine, !m_fixture.projectFile.isEmpty());
        QQmlContext *root = engine->rootContext();
        root->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), &m_events);
        root->setContextProperty(QStringLiteral("fixture"), &m_fixture);
        root->setContextProperty(QStringLiteral("editorFacade"), &m_editor);
    }

    void cleanupTestCase()
    {
#ifndef EDITOR_SUBTITLES_FAKE
        m_editor.closeProject();
#endif
    }

private:
#ifndef EDITOR_SUBTITLES_FAKE
    void prepareProject()
    {
        using namespace SubtitleTest;
        m_fixture.modelFolder = m_dir.filePath(QStringLiteral("models"));
        QDir().mkpath(m_fixture.modelFolder);
        VelRecTest::ProjectFixtureOptions options;
        options.noZooms = true;
        options.camera = false;
        options.frameCode = true;
        const VelRecTest::GeneratedProject project =
            VelRecTest::generateProject(m_dir.filePath(QStringLiteral("project")), options);
        if (!project.ok) {
            m_fixture.error = project.error;
            return;
        }
        m_fixture.projectFile = project.projectFile;
        m_fixture.srtPath = project.assetFolder + QStringLiteral("/out.srt");
        const QString speech = m_dir.filePath(QStringLiteral("espeak.wav"));
        if (QProcess::execute(QStringLiteral("espeak-ng"),
                              {QStringLiteral("-w"), speech,
                               QStringLiteral("Recording the screen with sound, then turning the speech into subtitles.")})
            != 0)
            m_fixture.error = QStringLiteral("espeak-ng failed");
        else if (!ffmpeg({"-y", "-i", speech, "-af", "apad", "-t", "3", "-c:a", "aac", project.microphone},
                         &m_fixture.error))
            ;
        else if (!makeModel(m_fixture.modelFolder + QStringLiteral("/ggml-base.bin")))
            m_fixture.error = QStringLiteral("the model generator failed");
        else if (!preloadPlugin(QStringLiteral(REAL_PLUGIN_PATH)))
            m_fixture.error = QStringLiteral("the plug-in did not load");
        // The page takes the model folder from the settings at each start.
        NaroSettings::instance()->setAiModelDir(m_fixture.modelFolder);
        if (m_fixture.error.isEmpty() && !m_editor.openProject(project.projectFile))
            m_fixture.error = QStringLiteral("the project did not open");
    }
#endif

    QTemporaryDir m_dir;
    SubtitleFixture m_fixture;
    UsageEventRecorder m_events;
    RecordServiceClient m_client;
#ifdef EDITOR_SUBTITLES_FAKE
    FakeSubtitleEditor m_editor;
#else
    OrvaneEditor m_editor;
#endif
};

int main(int argc, char **argv)
{
    COrvaneApplication app(argc, argv);
    SubtitleSetup setup;
    return quick_test_main_with_setup(argc, argv, "editor_subtitles", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_editor_subtitles.moc"
