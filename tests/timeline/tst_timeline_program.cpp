// The timeline in the running editor program on a generated project with two zoom events:
// dragging a zoom event with the pointer changes its times in the project file, Ctrl+Z brings
// the file's zoom events back exactly, Ctrl+Y the edited ones.
#include "ProjectFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace VelRecTest;

namespace {
QJsonArray zoomEvents(const QString &projectFile)
{
    QFile file(projectFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("zoomEvents").toArray();
}

void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// The first zoom event on screen: the leftmost block of the zoom track's colour.
QRect firstZoomBlock()
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QColor zoomColor("#00979F");
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = shot.height() / 2; y < shot.height(); ++y) {
            if (shot.pixelColor(x, y) != zoomColor)
                continue;
            int right = x;
            while (right + 1 < shot.width() && shot.pixelColor(right + 1, y) == zoomColor)
                ++right;
            if (right - x > 40)
                return QRect(x, y, right - x + 1, 1);
        }
    }
    return {};
}
} // namespace

class TestTimelineProgram : public QObject
{
    Q_OBJECT

private slots:
    void dragOfAZoomEventIsSavedAndUndone();
};

void TestTimelineProgram::dragOfAZoomEventIsSavedAndUndone()
{
    QTemporaryDir dir;
    ProjectFixtureOptions options;
    options.durationMs = 10000;
    options.zooms = { { 1000, 3000, 2.0 }, { 6000, 8000, 1.5 } };
    const GeneratedProject project = generateProject(dir.filePath("project"), options);
    QVERIFY2(project.ok, qPrintable(project.error));
    const QJsonArray original = zoomEvents(project.projectFile);
    QCOMPARE(original.size(), 2);

    QProcess editor;
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start(QStringLiteral(VELREC_EDITOR), { "--project", project.projectFile });
    QRect block;
    QVERIFY2(QTest::qWaitFor([&] { block = firstZoomBlock(); return block.isValid(); }, 90000),
             "the zoom track never showed its first event");
    // Let the opening glides end (200 ms animations, drawn late on a busy machine, where two
    // quick looks can fall into one stalled frame): the block stays put for a whole second.
    QElapsedTimer still;
    still.start();
    QVERIFY(QTest::qWaitFor([&] {
        const QRect again = firstZoomBlock();
        if (again != block) {
            block = again;
            still.restart();
        }
        return block.isValid() && still.elapsed() >= 1000;
    }, 60000));

    const QPoint grab = block.center() + QPoint(0, 4);
    xdotool({ "mousemove", "--sync", QString::number(grab.x()), QString::number(grab.y()) });
    xdotool({ "mousedown", "1" });
    for (int step = 1; step <= 20; ++step)
        xdotool({ "mousemove", "--sync", QString::number(grab.x() + step * 10), QString::number(grab.y()) });
    xdotool({ "mouseup", "1" });

    QJsonArray edited;
    QVERIFY2(QTest::qWaitFor([&] { edited = zoomEvents(project.projectFile); return edited != original; }, 30000),
             "the project file did not follow the drag");
    const QJsonObject moved = edited.at(0).toObject();
    const QJsonObject before = original.at(0).toObject();
    QCOMPARE(moved.value("id"), before.value("id"));
    QVERIFY(moved.value("startTime").toInteger() > before.value("startTime").toInteger());
    QCOMPARE(moved.value("endTime").toInteger() - moved.value("startTime").toInteger(),
             before.value("endTime").toInteger() - before.value("startTime").toInteger());
    QCOMPARE(edited.at(1), original.at(1));

    xdotool({ "key", "ctrl+z" });
    QVERIFY2(QTest::qWaitFor([&] { return zoomEvents(project.projectFile) == original; }, 30000),
             qPrintable(QJsonDocument(zoomEvents(project.projectFile)).toJson()));
    xdotool({ "key", "ctrl+y" });
    QVERIFY2(QTest::qWaitFor([&] { return zoomEvents(project.projectFile) == edited; }, 30000),
             qPrintable(QJsonDocument(zoomEvents(project.projectFile)).toJson()));

    editor.terminate();
    QVERIFY(editor.waitForFinished(30000));
}

QTEST_MAIN(TestTimelineProgram)
#include "tst_timeline_program.moc"
