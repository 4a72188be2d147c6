// The subtitle generator as the editor reaches it: through OrvaneEditor on a real opened
// project, with the real plug-in, a generated model and espeak-ng speech as the microphone. The
// preview must show what the generator produces and where it places it.
#include "ProjectFixture.h"
#include "SubtitleTestSupport.h"

#include "editing/OrvaneEditor.h"
#include "preview/Preview.h"
#include "project/RecordMetadata.h"
#include "subtitles/TranscriberLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>

using namespace SubtitleTest;

// What the QML test reads besides the facade: the fixture's files and the preview's pictures.
class EditorFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString modelFolder MEMBER modelFolder CONSTANT)
    Q_PROPERTY(QString projectFile MEMBER projectFile CONSTANT)
    Q_PROPERTY(QString srtPath MEMBER srtPath CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)

public:
    QString modelFolder;
    QString projectFile;
    QString srtPath;
    QString error;
    OrvaneEditor *editor = nullptr;

    Q_INVOKABLE QString projectBytes() const
    {
        QFile file(projectFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toBase64()) : QString();
    }

    // The shared plug-in still holds a task (also one whose generator is gone).
    Q_INVOKABLE bool transcriberTaskRunning() const { return TranscriberLoader::instance()->isTaskRunning(); }

    // Keeps the current preview picture as the one without subtitles.
    Q_INVOKABLE bool keepReference()
    {
        m_reference = currentImage();
        return !m_reference.isNull();
    }

    // Where the current preview picture differs from the reference, in canvas fractions
    // ({x, y, width, height}); empty when nothing differs.
    Q_INVOKABLE QVariantMap changedRegion() const
    {
        const QImage now = currentImage();
        if (now.isNull() || now.size() != m_reference.size())
            return {};
        QRect box;
        for (int y = 0; y < now.height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(now.constScanLine(y));
            const QRgb *b = reinterpret_cast<const QRgb *>(m_reference.constScanLine(y));
            for (int x = 0; x < now.width(); ++x) {
                const int d = std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x]))
                    + std::abs(qBlue(a[x]) - qBlue(b[x]));
                if (d > 24)
                    box |= QRect(x, y, 1, 1);
            }
        }
        if (box.isEmpty())
            return {};
        const double w = now.width(), h = now.height();
        return {{QStringLiteral("x"), box.x() / w},
                {QStringLiteral("y"), box.y() / h},
                {QStringLiteral("width"), box.width() / w},
                {QStringLiteral("height"), box.height() / h}};
    }

private:
    QImage currentImage() const
    {
        if (!editor || !editor->preview())
            return {};
        return editor->preview()->currentFrameImage(true).convertToFormat(QImage::Format_RGB32);
    }

    QImage m_reference;
};

class EditorSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
        QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
        prepare();
        engine->rootContext()->setContextProperty(QStringLiteral("editor"), &m_editor);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }

    void cleanupTestCase() { m_editor.closeProject(); }

private:
    void prepare()
    {
        m_fixture.editor = &m_editor;
        m_fixture.modelFolder = m_dir.filePath(QStringLiteral("models"));
        QDir().mkpath(m_fixture.modelFolder);
        VelRecTest::ProjectFixtureOptions options;
        options.noZooms = true;
        options.camera = false;
        const VelRecTest::GeneratedProject project =
            VelRecTest::generateProject(m_dir.filePath(QStringLiteral("project")), options);
        if (!project.ok) {
            m_fixture.error = project.error;
            return;
        }
        m_fixture.projectFile = project.projectFile;
        m_fixture.srtPath = project.assetFolder + QStringLiteral("/out.srt");
        // High up, so the tall box of the small canvas can move both ways without meeting an edge.
        RecordMetadata metadata;
        if (metadata.load(project.projectFile)) {
            metadata.subtitle.position.y = 0.2f;
            metadata.save();
        }
        // The recorded microphone becomes 3 s of speech, in place of the fixture's tone.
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
    }

    QTemporaryDir m_dir;
    OrvaneEditor m_editor;
    EditorFixture m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_subtitle_generator_editor, EditorSetup)
#include "tst_subtitle_generator_editor.moc"
