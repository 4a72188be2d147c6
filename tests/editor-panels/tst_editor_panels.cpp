// The right panel on the real editor facade and editing state of a generated project (camera,
// system audio and microphone, two clips, two zoom events), driven with the mouse as a user
// does. The timeline is a stand-in with its QML surface, or the editor's own timeline panel
// (element clicks, clip speed, apply to all, deletion). A second project without camera and
// microphone shows the pages that follow what a project has.
#include "EditorQmlContext.h"
#include "InfoEvent.h"
#include "NaroSettings.h"
#include "PanelProbe.h"
#include "ProjectFixture.h"
#include "editing/OrvaneEditor.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>

// As in the programs, before the application object exists: one share group for every context.
static void shareOpenGLContexts()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}
Q_CONSTRUCTOR_FUNCTION(shareOpenGLContexts)

class PanelSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
        QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
        QFontDatabase::addApplicationFont(QStringLiteral(VELREC_ICONFONT));
        VelRecTest::ProjectFixtureOptions options;
        options.durationMs = 4000;
        options.clips = { { 0, 2000 }, { 2000, 4000 } };
        options.zooms = { { 500, 1500, 3.5 }, { 2500, 3500, 2.0 } };
        m_project = VelRecTest::generateProject(m_dir.filePath(QStringLiteral("project")), options);
        if (!m_project.ok)
            qWarning() << "[PanelTest] project:" << m_project.error;
        m_editor = std::make_unique<OrvaneEditor>();
        m_opened = m_project.ok && m_editor->openProject(m_project.projectFile);
        EditorQmlContext::registerSingletons(m_editor.get(), nullptr);
        m_probe = std::make_unique<PanelProbe>(m_editor.get());

        // A second project with system audio only and no camera.
        VelRecTest::ProjectFixtureOptions plain;
        plain.durationMs = 1000;
        plain.camera = false;
        plain.microphone = false;
        m_plainProject = VelRecTest::generateProject(m_dir.filePath(QStringLiteral("plain")), plain);
        m_plainEditor = std::make_unique<OrvaneEditor>();
        if (!m_plainProject.ok || !m_plainEditor->openProject(m_plainProject.projectFile))
            qWarning() << "[PanelTest] the second project did not open:" << m_plainProject.error;
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(VELREC_QML_IMPORT_DIR));
        const EditorQmlContext context { UndoManager::instance(), nullptr, m_project.projectFile,
                                         NaroSettings::instance(), false };
        context.install(*engine);
        EditorQmlContext::setProjectOpened(*engine, m_opened);
        engine->rootContext()->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), InfoEvent::instance());
        engine->rootContext()->setContextProperty(QStringLiteral("orvaneEditor"), m_editor.get());
        engine->rootContext()->setContextProperty(QStringLiteral("probe"), m_probe.get());
        engine->rootContext()->setContextProperty(QStringLiteral("assetFolder"), m_project.assetFolder);
        engine->rootContext()->setContextProperty(QStringLiteral("systemAudioOnlyEditor"), m_plainEditor.get());
    }

    void cleanupTestCase()
    {
        // While the application object still exists: the editors own GL contexts and threads.
        for (std::unique_ptr<OrvaneEditor> *editor : { &m_editor, &m_plainEditor }) {
            if (*editor)
                (*editor)->closeProject();
            editor->reset();
        }
        m_probe.reset();
    }

private:
    QTemporaryDir m_dir;
    VelRecTest::GeneratedProject m_project;
    std::unique_ptr<OrvaneEditor> m_editor;
    std::unique_ptr<PanelProbe> m_probe;
    VelRecTest::GeneratedProject m_plainProject;
    std::unique_ptr<OrvaneEditor> m_plainEditor;
    bool m_opened = false;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_editor_panels, PanelSetup)
#include "tst_editor_panels.moc"
