#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QString>
#include <QVariantList>

#include <memory>

class QObject;
class RecordMetadata;
class SubtitleGenerator;

namespace SubtitleTest {

// The process-wide loader with the plug-in at `path` loaded; false when that failed.
bool preloadPlugin(const QString &path);
QString fakePluginPath(const char *variant = "Full");
// The loaded plug-in's transcriber object (the scripted stand-in in most tests).
QObject *transcriber();
void scriptFake(const QString &mode);
// What the stand-in recorded: the last TranscribeConfig (and "audioPath"), whether its task
// waits for a cancel or release, whether a model load waits for release, how many tasks it
// accepted.
QVariantMap fakeConfig();
bool fakeHolding();
bool fakeLoadingModel();
int fakeTasks();

// A project folder with its asset folder and project file; audio files are added by the test.
struct TestProject
{
    QString folder;
    QString assetFolder;
    std::unique_ptr<RecordMetadata> metadata;

    explicit TestProject(const QString &folder);
    ~TestProject();
    QString projectFile() const;
};

// The five callbacks of a request, each appending [name, arguments...] to one log.
class CallbackLog
{
public:
    CallbackLog();
    QJSValue onProgress() const { return m_callbacks.property(QStringLiteral("progress")); }
    QJSValue onSuccess() const { return m_callbacks.property(QStringLiteral("success")); }
    QJSValue onFailure() const { return m_callbacks.property(QStringLiteral("failure")); }
    QJSValue onDownloadProgress() const { return m_callbacks.property(QStringLiteral("download")); }
    QJSValue onStateChanged() const { return m_callbacks.property(QStringLiteral("state")); }

    // Every entry, e.g. QVariantList{"state", 2}.
    QVariantList entries() const;
    QList<int> states() const;
    QStringList failures() const;
    QStringList successes() const;
    QList<double> values(const QString &name, int argument = 0) const;
    bool ended() const { return !failures().isEmpty() || !successes().isEmpty(); }

private:
    std::unique_ptr<QJSEngine> m_engine;
    QJSValue m_callbacks;
};

// Runs ffmpeg; false (with its error text) when it fails.
bool ffmpeg(const QStringList &arguments, QString *error = nullptr);
// Writes a model with the project's generator of synthetic whisper models.
bool makeModel(const QString &path, const QString &shape = QStringLiteral("small"));

} // namespace SubtitleTest
