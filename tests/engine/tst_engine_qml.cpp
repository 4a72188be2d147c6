// Runs the engine's QML tests against the real engine, registered the way the recorder
// registers it (singleton OrvaneEngine 1.0, image provider "orvane"), on an X server, window
// manager and sound server of the test environment.
#include "engine/OrvaneEngine.h"
#include "images/OrvaneImageProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

// Files for the tests: QML cannot write them itself.
class Fixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString tempDir READ tempDir CONSTANT)

public:
    QString tempDir() const { return m_dir.path(); }

    Q_INVOKABLE QString writeFile(const QString &relativePath, const QString &text)
    {
        const QString path = QDir(m_dir.path()).filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    Q_INVOKABLE QString path(const QString &relativePath) const { return QDir(m_dir.path()).filePath(relativePath); }
    Q_INVOKABLE bool exists(const QString &path) const { return QFileInfo::exists(path); }

private:
    QTemporaryDir m_dir;
};

class EngineTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImageProvider(QStringLiteral("orvane"), new OrvaneImageProvider);
        m_engine = new OrvaneEngine(this);
        qmlRegisterSingletonInstance("OrvaneEngine", 1, 0, "OrvaneEngine", m_engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }

    void cleanupTestCase()
    {
        delete m_engine;
        m_engine = nullptr;
    }

private:
    Fixture m_fixture;
    OrvaneEngine *m_engine = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(engine, EngineTestSetup)

#include "tst_engine_qml.moc"
