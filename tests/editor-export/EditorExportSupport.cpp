/*
 * Generates a fixture project, opens it in the editor and reads back from disk what the editor
 * stored, so that tests compare files and not the editor's memory. openProject() comes first: it
 * sets the path that the name, history and time readers use. Each reader opens its source anew on
 * every call and gives an empty text when it finds nothing. Screenshots wait for a newly drawn
 * frame before they are saved.
 */
#include "EditorExportSupport.h"

#include "NaroSettings.h"
#include "OrvaneQmlEnum.h"
#include "ProjectFixture.h"
#include "editing/OrvaneEditor.h"
#include "history/HistoryListModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>

EditorExportSupport::EditorExportSupport(QObject *parent)
    : QObject(parent)
    , m_root(QDir::temp().filePath(QStringLiteral("editor-export")))
{
}

QString EditorExportSupport::openProject(OrvaneEditor *editor)
{
    VelRecTest::ProjectFixtureOptions options;
    options.durationMs = 2000;
    const VelRecTest::GeneratedProject project = VelRecTest::generateProject(m_root + QStringLiteral("/project"), options);
    if (!project.ok)
        return project.error;
    // Kept before the editor is asked, so the path is known even when opening fails.
    m_projectFile = project.projectFile;
    if (!editor->openProject(m_projectFile))
        return QStringLiteral("the editor did not open the project");
    // The recorder lists every recording; the editor's model reads that list.
    HistoryListModel *history = editor->historyListModel();
    if (!history || !history->addHistory(m_projectFile))
        return QStringLiteral("the project is not in the history");
    return {};
}

QString EditorExportSupport::projectNameOnDisk() const
{
    QFile file(m_projectFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("projectName")).toString();
}

QString EditorExportSupport::historyNameOnDisk() const
{
    // A model of its own reads the history file afresh, as another process would.
    HistoryListModel fresh;
    for (int row = 0; row < fresh.count(); ++row) {
        const QVariantMap entry = fresh.get(row);
        // Canonical paths resolve links and "..", so two spellings of the same file match.
        if (QFileInfo(entry.value(QStringLiteral("filePath")).toString()).canonicalFilePath()
            == QFileInfo(m_projectFile).canonicalFilePath())
            return entry.value(QStringLiteral("projectName")).toString();
    }
    return {};
}

qint64 EditorExportSupport::projectFileModified() const
{
    // In milliseconds, a plain number that QML can compare before and after a save.
    return QFileInfo(m_projectFile).lastModified().toMSecsSinceEpoch();
}

QString EditorExportSupport::settingsFileText() const
{
    QFile file(NaroSettings::instance()->settingsFilePath(OrvaneQmlEnum::ESettingsFileSettings));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool EditorExportSupport::grab(QQuickWindow *window, const QString &name) const
{
    if (!window)
        return false;
    // The spy exists before the redraw is requested, so the swap cannot be missed; without a new
    // frame in 10 seconds there is no picture.
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!swapped.wait(10000))
        return false;
    const QString folder = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/editor-export");
    QDir().mkpath(folder);
    return window->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
