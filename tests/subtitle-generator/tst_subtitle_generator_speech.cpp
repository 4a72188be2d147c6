// Speech to subtitles with the real plug-in and a generated model, driven from QML as the
// subtitle panel drives the generator: 3 s of espeak-ng speech as the microphone recording.
#include "SubtitleTestSupport.h"

#include "project/RecordMetadata.h"
#include "subtitles/SubtitleGenerator.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

using namespace SubtitleTest;

namespace {
// A file that cannot be opened gives the same empty bytes as an empty one, so callers need no
// error path of their own.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// What the QML test reads besides the generator: the files the generation leaves.
class SpeechFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString modelFolder MEMBER modelFolder CONSTANT)
    Q_PROPERTY(QString srtPath MEMBER srtPath CONSTANT)
    Q_PROPERTY(QString error MEMBER error CONSTANT)

public:
    // QML reads these as constants without a change signal, so prepare() must fill them before the
    // fixture becomes a context property.
    QString modelFolder;
    QString srtPath;
    // Has no QML property; storedSubtitle() and reopen() read it on the C++ side.
    QString projectFile;
    QString error;

    // The project's "subtitle" object as stored in its file.
    Q_INVOKABLE QVariantMap storedSubtitle() const
    {
        // Read from disk on each call, so it shows what was saved and not what the live generator
        // holds. A missing file, broken JSON or an absent key all end as an empty map.
        return QJsonDocument::fromJson(readAll(projectFile)).object().value(QStringLiteral("subtitle")).toObject().toVariantMap();
    }

    // Opens the project again as the editor does: a fresh metadata object and generator.
    Q_INVOKABLE QVariantMap reopen() const
    {
        // Taken before load() so that a write during loading or generator construction shows up as
        // a difference below.
        const QByteArray before = readAll(projectFile);
        RecordMetadata metadata;
        const bool loaded = metadata.load(projectFile);
        SubtitleGenerator generator(&metadata);
        // Braced initialisers run in order, so the file is read again only after the generator's
        // getters have been called.
        return {{QStringLiteral("loaded"), loaded},
                {QStringLiteral("hasSubtitle"), generator.hasSubtitle()},
                {QStringLiteral("count"), generator.subtitleListModel()->count()},
                {QStringLiteral("subtitleFilePath"), generator.subtitleFilePath()},
                {QStringLiteral("projectUnchanged"), readAll(projectFile) == before}};
    }
};

// Builds the project, its recording, the model and the generator once, before QML sees any of
// them. A failed step is left as text in the fixture's error, where QML can read it.
class SpeechSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
        QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
        // Must precede the context properties: m_generator is null until prepare() has made it.
        prepare();
        engine->rootContext()->setContextProperty(QStringLiteral("subtitleGenerator"), m_generator.get());
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }

private:
    void prepare()
    {
        m_project = std::make_unique<TestProject>(m_dir.filePath(QStringLiteral("project")));
        m_fixture.modelFolder = m_dir.filePath(QStringLiteral("models"));
        m_fixture.srtPath = m_project->assetFolder + QStringLiteral("/out.srt");
        m_fixture.projectFile = m_project->projectFile();
        QDir().mkpath(m_fixture.modelFolder);
        const QString speech = m_dir.filePath(QStringLiteral("espeak.wav"));
        const QString microphone = m_project->assetFolder + QStringLiteral("/microphone.m4a");
        // The chain stops at the first failing step. The ffmpeg branch is empty because ffmpeg()
        // is handed the error string itself. The apad filter adds silence without end and "-t 3"
        // cuts it, so the recording lasts 3 s however long the spoken sentence is.
        if (QProcess::execute(QStringLiteral("espeak-ng"),
                              {QStringLiteral("-w"), speech,
                               QStringLiteral("Recording the screen with sound, then turning the speech into subtitles.")})
            != 0)
            m_fixture.error = QStringLiteral("espeak-ng failed");
        else if (!ffmpeg({"-i", speech, "-af", "apad", "-t", "3", "-c:a", "aac", microphone}, &m_fixture.error))
            ;
        else if (!makeModel(m_fixture.modelFolder + QStringLiteral("/ggml-base.bin")))
            m_fixture.error = QStringLiteral("the model generator failed");
        else if (!preloadPlugin(QStringLiteral(REAL_PLUGIN_PATH)))
            m_fixture.error = QStringLiteral("the plug-in did not load");
        // These lines run even after a failed step, so a generator exists in either case. The
        // metadata is filled in and saved before the generator is built on it, which lets object
        // and file start out equal.
        m_project->metadata->microphonePath = microphone;
        m_project->metadata->subtitle.enabled = false;
        m_project->metadata->save();
        m_generator = std::make_unique<SubtitleGenerator>(m_project->metadata.get());
    }

    // Members are destroyed from the last to the first: the generator goes before the project
    // whose metadata it was given, and the folder with the files goes last.
    QTemporaryDir m_dir;
    std::unique_ptr<TestProject> m_project;
    std::unique_ptr<SubtitleGenerator> m_generator;
    SpeechFixture m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_subtitle_generator_speech, SpeechSetup)
#include "tst_subtitle_generator_speech.moc"
