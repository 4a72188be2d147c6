// QML drives the editor facade as the editor's screens do: a project generated for the test is
// opened, shown in a PreviewOutput, played, sought, grabbed as a still and closed.
#include "ProjectFixture.h"

#include "editing/OrvaneEditor.h"

#include <QCoreApplication>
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

class EditorSetup : public QObject
{
    Q_OBJECT

public slots:

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(VELREC_QML_IMPORT_DIR));
        if (m_project.folder.isEmpty()) {
            VelRecTest::ProjectFixtureOptions options;
            options.durationMs = 3000;
            options.noZooms = true;
            m_project = VelRecTest::generateProject(m_dir.path(), options);
        }
        m_editors.push_back(std::make_unique<OrvaneEditor>());
        engine->rootContext()->setContextProperty(QStringLiteral("editor"), m_editors.back().get());
        engine->rootContext()->setContextProperty(QStringLiteral("projectFile"),
                                                  m_project.ok ? m_project.projectFile : QString());
    }

    void cleanupTestCase()
    {
        for (auto &editor : m_editors)
            editor->closeProject();
    }

private:
    QTemporaryDir m_dir;
    VelRecTest::GeneratedProject m_project;
    std::vector<std::unique_ptr<OrvaneEditor>> m_editors;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_orvane_editor_qml, EditorSetup)
#include "tst_orvane_editor_qml.moc"
