// The transcriber loader as a program meets it: a helper program copied into a temporary program
// folder, stand-in plug-ins placed where the loader looks, one process per case.
#include "SubtitleTestSupport.h"

#include <QtTest>

namespace {
const char PluginName[] = "libVelRecorderTranscriber.so";

// What one helper process reported: the JSON object from its standard output and the text from its
// standard error. Both stay empty if the process did not finish, and absent keys then read as
// false, 0 or an empty string.
struct ProbeRun
{
    QJsonObject result;
    QString log;
};
} // namespace

// Each case calls programFolder() first, then place() for the plug-ins it wants, then run() with a
// command for the helper, and compares the reported values. place() and run() use the folder that
// programFolder() made last.
class TestTranscriberLoader : public QObject
{
    Q_OBJECT

private slots:
    void failures_data();
    void failures();
    void loadsAndUnloads();
    void pluginsFolderComesFirst();
    void parentPluginsFolderIsCleaned();
    void secondLoadIsSilent();
    void modelLoadBeforeLoadFails();
    void equalProgressIsForwarded();
    void modelSearch_data();
    void modelSearch();
    void exitCancelsTheRunningTask();

private:
    // A program folder "<tmp>/a/b/c/bin" holding the helper; returns the folder.
    QString programFolder();
    void place(const char *variant, const QString &relative);
    ProbeRun run(const QString &command);

    // Null until programFolder() is called; replacing it deletes the previous folder tree.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QString TestTranscriberLoader::programFolder()
{
    // A second call within one case starts from an empty tree, so loadsAndUnloads() does not meet
    // its first plug-in again.
    m_dir = std::make_unique<QTemporaryDir>();
    // The depth keeps parent lookups inside the temporary folder: "bin/../plugins" is
    // "a/b/c/plugins", and "bin/../../../third_party" is "a/third_party".
    const QString bin = m_dir->filePath(QStringLiteral("a/b/c/bin"));
    QDir().mkpath(bin);
    QFile::copy(QStringLiteral(LOADER_PROBE_PATH), bin + QStringLiteral("/loader_probe"));
    // The copy needs the execute permission, or run() could not start it.
    QFile(bin + QStringLiteral("/loader_probe")).setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    return bin;
}

void TestTranscriberLoader::place(const char *variant, const QString &relative)
{
    const QString target = m_dir->filePath(QStringLiteral("a/b/c/bin/") + relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QVERIFY returns only from this function; a failed copy is recorded, but the calling case
    // continues.
    QVERIFY(QFile::copy(SubtitleTest::fakePluginPath(variant), target));
}

ProbeRun TestTranscriberLoader::run(const QString &command)
{
    QProcess probe;
    probe.start(m_dir->filePath(QStringLiteral("a/b/c/bin/loader_probe")), {command});
    ProbeRun run;
    // Also false when the helper could not be started. The early return gives the empty run, and
    // the QProcess destructor kills a helper that is still running.
    if (!probe.waitForFinished(60000))
        return run;
    run.result = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    run.log = QString::fromUtf8(probe.readAllStandardError());
    return run;
}

void TestTranscriberLoader::failures_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("error");
    QTest::newRow("no plug-in") << QString() << "未找到转录器插件 (VelRecorderTranscriber)";
    QTest::newRow("not a library") << "garbage" << "无法加载插件: ";
    QTest::newRow("no destroy function") << "NoDestroy" << "插件接口不完整";
    QTest::newRow("create gives nothing") << "NullCreate" << "无法创建插件实例";
}

void TestTranscriberLoader::failures()
{
    QFETCH(QString, variant);
    QFETCH(QString, error);
    const QString bin = programFolder();
    if (variant == QLatin1String("garbage")) {
        QDir().mkpath(bin + QStringLiteral("/plugins"));
        QFile file(bin + QStringLiteral("/plugins/") + QLatin1String(PluginName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes reach the disk when the file object closes at the end of this block, before
        // the helper starts.
        file.write("not a shared library");
    } else if (!variant.isEmpty()) {
        place(variant.toLatin1().constData(), QStringLiteral("plugins/") + QLatin1String(PluginName));
    }
    const ProbeRun probe = run(QStringLiteral("load"));
    QCOMPARE(probe.result.value(QStringLiteral("ok")).toBool(), false);
    QCOMPARE(probe.result.value(QStringLiteral("isLoaded")).toBool(), false);
    QVERIFY2(probe.result.value(QStringLiteral("lastError")).toString().startsWith(error),
             qPrintable(probe.result.value(QStringLiteral("lastError")).toString()));
    // One failed load must report exactly one error and no success.
    QCOMPARE(probe.result.value(QStringLiteral("errorSignals")).toInt(), 1);
    QCOMPARE(probe.result.value(QStringLiteral("loadedSignals")).toInt(), 0);
    // A library that was opened and refused is unloaded again.
    QCOMPARE(probe.result.value(QStringLiteral("mappedAfterLoad")).toBool(), false);
    // The same message must also reach the log, where other text may surround it.
    QVERIFY(probe.log.contains(error));
}

void TestTranscriberLoader::loadsAndUnloads()
{
    programFolder();
    // A plug-in without a version still loads; the log then names the version "unknown".
    place("NoVersion", QStringLiteral("plugins/") + QLatin1String(PluginName));
    const ProbeRun probe = run(QStringLiteral("load"));
    QCOMPARE(probe.result.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(probe.result.value(QStringLiteral("isAvailable")).toBool(), true);
    QCOMPARE(probe.result.value(QStringLiteral("mappedAfterLoad")).toBool(), true);
    // The library must leave the process once the loader is deleted, not merely be marked as
    // unloaded.
    QCOMPARE(probe.result.value(QStringLiteral("mappedAfterDelete")).toBool(), false);
    QVERIFY(probe.log.contains(QStringLiteral("转录器插件加载成功，版本: unknown")));
    QVERIFY(probe.log.contains(QStringLiteral("转录器插件已卸载")));

    // Without a transcriber object the plug-in is loaded but not available.
    programFolder();
    // Placed directly beside the helper, so this part also covers the lookup outside "plugins".
    place("NullObject", QLatin1String(PluginName));
    const ProbeRun empty = run(QStringLiteral("load"));
    QCOMPARE(empty.result.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(empty.result.value(QStringLiteral("isLoaded")).toBool(), true);
    QCOMPARE(empty.result.value(QStringLiteral("isAvailable")).toBool(), false);
}

void TestTranscriberLoader::pluginsFolderComesFirst()
{
    const QString bin = programFolder();
    // Two different variants are placed so that the version in the log tells which one was really
    // loaded, besides the path that was found.
    place("Second", QLatin1String(PluginName));
    place("Full", QStringLiteral("plugins/") + QLatin1String(PluginName));
    const ProbeRun probe = run(QStringLiteral("load"));
    QCOMPARE(probe.result.value(QStringLiteral("found")).toString(),
             bin + QStringLiteral("/plugins/") + QLatin1String(PluginName));
    QVERIFY(probe.log.contains(QStringLiteral("版本: full")));
}

void TestTranscriberLoader::parentPluginsFolderIsCleaned()
{
    const QString bin = programFolder();
    place("Full", QStringLiteral("../plugins/") + QLatin1String(PluginName));
    const ProbeRun probe = run(QStringLiteral("load"));
    const QString found = probe.result.value(QStringLiteral("found")).toString();
    // cleanPath turns "a/b/c/bin/../plugins/" into "a/b/c/plugins" and drops the trailing slash,
    // so the slash is added back before the file name.
    QCOMPARE(found, QDir::cleanPath(bin + QStringLiteral("/../plugins/")) + QLatin1Char('/') + QLatin1String(PluginName));
    QVERIFY(!found.contains(QStringLiteral("..")));
    QCOMPARE(probe.result.value(QStringLiteral("ok")).toBool(), true);
}

void TestTranscriberLoader::secondLoadIsSilent()
{
    programFolder();
    place("Full", QStringLiteral("plugins/") + QLatin1String(PluginName));
    const ProbeRun probe = run(QStringLiteral("twice"));
    QCOMPARE(probe.result.value(QStringLiteral("secondOk")).toBool(), true);
    // Loading again succeeds, but listeners must not be told a second time.
    QCOMPARE(probe.result.value(QStringLiteral("secondSignals")).toInt(), 0);
}

void TestTranscriberLoader::modelLoadBeforeLoadFails()
{
    programFolder();
    place("Full", QStringLiteral("plugins/") + QLatin1String(PluginName));
    const ProbeRun probe = run(QStringLiteral("model-before-load"));
    // Asking for a model too early fails with a log line and does no lasting harm: the plug-in
    // load that is checked below still succeeds.
    QCOMPARE(probe.result.value(QStringLiteral("modelLoaded")).toBool(), false);
    QVERIFY(probe.log.contains(QStringLiteral("转录器不可用")));
    QCOMPARE(probe.result.value(QStringLiteral("ok")).toBool(), true);
}

void TestTranscriberLoader::equalProgressIsForwarded()
{
    programFolder();
    place("Full", QStringLiteral("plugins/") + QLatin1String(PluginName));
    const ProbeRun probe = run(QStringLiteral("progress"));
    QCOMPARE(probe.result.value(QStringLiteral("completed")).toInt(), 1);
    const QJsonArray progress = probe.result.value(QStringLiteral("progress")).toArray();
    // The repeated 0.5 must arrive twice; a loader that dropped equal values would give 0.5, 1.0.
    // Both numbers are exact in binary, so comparing them directly works.
    QCOMPARE(progress, (QJsonArray{0.5, 0.5, 1.0}));
}

void TestTranscriberLoader::modelSearch_data()
{
    QTest::addColumn<QStringList>("files"); // "program:", "data:" or "dev:" and a file name
    QTest::addColumn<QString>("expected");
    // The folder outranks the name: tiny beside the program wins over base in the data folder.
    QTest::newRow("program folder before data folder")
        << QStringList{"data:ggml-base.bin", "program:ggml-tiny.bin"} << "program:ggml-tiny.bin";
    // The order is a fixed preference, not the alphabet, by which medium would come before small.
    QTest::newRow("name order within a folder")
        << QStringList{"data:ggml-tiny.bin", "data:ggml-medium.bin", "data:ggml-small.bin"} << "data:ggml-small.bin";
    QTest::newRow("tiny last") << QStringList{"dev:ggml-tiny.bin"} << "dev:ggml-tiny.bin";
    QTest::newRow("nothing") << QStringList() << QString();
}

void TestTranscriberLoader::modelSearch()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    const QString bin = programFolder();
    place("Full", QStringLiteral("plugins/") + QLatin1String(PluginName));
    // The helper runs with this test's folders, so it sees the same application-data folder.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    // Both names must be set before the next line, because Qt builds the application-data path
    // from them.
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/models");
    // Models left by an earlier row or run would otherwise be found and change the result.
    QDir(data).removeRecursively();
    // Splits an entry at the colon: "data:ggml-tiny.bin" becomes ggml-tiny.bin in the data folder.
    // A prefix other than "program" or "data" means the development folder three levels above the
    // helper.
    auto resolve = [&](const QString &entry) {
        const QString name = entry.section(QLatin1Char(':'), 1);
        const QString place = entry.section(QLatin1Char(':'), 0, 0);
        const QString folder = place == QLatin1String("program") ? bin + QStringLiteral("/models")
            : place == QLatin1String("data")                     ? data
                                                                 : bin + QStringLiteral("/../../../third_party/whisper/models");
        return folder + QLatin1Char('/') + name;
    };
    for (const QString &entry : files) {
        const QString path = resolve(entry);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const ProbeRun probe = run(QStringLiteral("search"));
    // Done before the comparisons, since a failing one leaves the function at once and would leave
    // the files behind.
    QDir(data).removeRecursively();
    QCOMPARE(probe.result.value(QStringLiteral("loaded")).toBool(), !expected.isEmpty());
    // Compared as plain text, so a development path must keep its "/../../../" and is not cleaned
    // as the plug-in path is.
    QCOMPARE(probe.result.value(QStringLiteral("modelPath")).toString(), expected.isEmpty() ? QString() : resolve(expected));
    if (expected.isEmpty())
        QVERIFY(probe.log.contains(QStringLiteral("未找到 Whisper 模型文件")));
}

void TestTranscriberLoader::exitCancelsTheRunningTask()
{
    programFolder();
    place("Full", QStringLiteral("plugins/") + QLatin1String(PluginName));
    const ProbeRun probe = run(QStringLiteral("exit"));
    QCOMPARE(probe.result.value(QStringLiteral("ok")).toBool(), true);
    QCOMPARE(probe.result.value(QStringLiteral("taskRunningAfterExit")).toBool(), false);
    // The cancelled task must end with exactly one failure, carrying the cancellation text, and
    // must not still be running after exit.
    QCOMPARE(probe.result.value(QStringLiteral("failures")).toInt(), 1);
    QCOMPARE(probe.result.value(QStringLiteral("failure")).toString(), QStringLiteral("转录已取消"));
}

// No window system is needed: the test itself only handles files and processes.
QTEST_GUILESS_MAIN(TestTranscriberLoader)
#include "tst_transcriber_loader.moc"
