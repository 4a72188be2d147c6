// The editor's preview column, centre tool bar, option menus and export dialog as Qt Quick
// tests, on the real editor facade with a generated project; the timeline and the export
// controller are doubles with their QML surface where a test needs to steer them.
#include "COrvaneApplication.h"
#include "EditorExportSupport.h"
#include "EditorQmlContext.h"
#include "NaroSettings.h"
#include "ProgramSetup.h"
#include "UsageEventRecorder.h"
#include "editing/OrvaneEditor.h"
#include "undo/UndoManager.h"

#include <QFontDatabase>
#include <QQmlContext>
#include <QQmlEngine>
#include <QResource>
#include <QtQuickTest>

class EditorScreensSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        QFontDatabase::addApplicationFont(QStringLiteral(VELREC_RESOURCES_DIR "/iconfont.ttf"));
        QResource::registerResource(QStringLiteral(VELREC_RESOURCES_DIR "/OrvaneImageRes.rcc"));
        m_editor = new OrvaneEditor(this);
        m_openError = m_support.openProject(m_editor);
        if (!m_openError.isEmpty())
            qCritical().noquote() << "[EditorScreensTest]" << m_openError;
        EditorQmlContext::registerSingletons(m_editor, qobject_cast<COrvaneApplication *>(qApp));
    }

    // Before the application goes: the facade's preview threads and GL contexts need it.
    void cleanupTestCase()
    {
        delete m_editor;
        m_editor = nullptr;
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("UndoManager"), UndoManager::instance());
        context->setContextProperty(QStringLiteral("gRecordClient"), &m_recordClient);
        context->setContextProperty(QStringLiteral("gNaroSettings"), NaroSettings::instance());
        context->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), &m_events);
        context->setContextProperty(QStringLiteral("projectOpenSuccess"), m_openError.isEmpty());
        context->setContextProperty(QStringLiteral("testSupport"), &m_support);
    }

private:
    OrvaneEditor *m_editor = nullptr;
    QString m_openError;
    EditorExportSupport m_support;
    RecordClientDouble m_recordClient;
    UsageEventRecorder m_events;
};

int main(int argc, char **argv)
{
    ProgramSetup::prepareGraphics();
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    EditorScreensSetup setup;
    return quick_test_main_with_setup(argc, argv, "editor_screens", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_editor_screens.moc"
