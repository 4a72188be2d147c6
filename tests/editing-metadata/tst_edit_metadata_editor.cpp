// The editing state bound to the real editor facade on a generated project: each write lands in
// the open project and the preview draws it (the recording stand-in covers the call order; this
// covers the road through the facade, the composer and the GL compositor).
#include "ProjectFixture.h"

#include "editing/EditEnums.h"
#include "editing/EditMetadata.h"
#include "editing/OrvaneEditor.h"
#include "frames/GLFrameData.h"
#include "preview/Preview.h"
#include "project/RecordMetadata.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace VelRecTest;

class TestEditMetadataEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesReachTheProjectAndThePreview_data();
    void writesReachTheProjectAndThePreview();
    void savedEditsSurviveAReopen();

private:
    QTemporaryDir m_dir;
    GeneratedProject m_project;
};

namespace {

// The size of the next frame the facade signals after `write`, or an invalid size.
QSize nextFrameSize(OrvaneEditor &editor, const std::function<void()> &write)
{
    QSize size;
    int frames = 0;
    auto connection = QObject::connect(&editor, &OrvaneEditor::updateFrame, &editor, [&](FrameData *frame) {
        if (auto *gl = qobject_cast<GLFrameData *>(frame))
            size = gl->size();
        ++frames;
    });
    write();
    const bool drawn = QTest::qWaitFor([&] { return frames > 0; }, 20000);
    QObject::disconnect(connection);
    return drawn ? size : QSize();
}

} // namespace

void TestEditMetadataEditor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ProjectFixtureOptions options;
    options.durationMs = 2000;
    options.noZooms = true;
    m_project = generateProject(m_dir.filePath("project"), options);
    QVERIFY2(m_project.ok, qPrintable(m_project.error));
}

void TestEditMetadataEditor::writesReachTheProjectAndThePreview_data()
{
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QSize>("canvas");
    // The fixture records a 640 x 360 screen.
    QTest::newRow("1:1") << int(EditEnums::Ratio1_1) << QSize(360, 360);
    QTest::newRow("4:3") << int(EditEnums::Ratio4_3) << QSize(480, 360);
    QTest::newRow("3:4") << int(EditEnums::Ratio3_4) << QSize(270, 360);
}

void TestEditMetadataEditor::writesReachTheProjectAndThePreview()
{
    QFETCH(int, ratio);
    QFETCH(QSize, canvas);

    OrvaneEditor editor;
    // The opened project's first picture, as the editor window shows it before any edit.
    QCOMPARE(nextFrameSize(editor, [&] { QVERIFY(editor.openProject(m_project.projectFile)); }), QSize(640, 360));
    EditMetadata edits;
    edits.init(&editor);
    QCOMPARE(edits.canvasOriginSize(), QSize(640, 360));

    // A new aspect: the project takes the canvas and the next preview frame has that size.
    const QSize frame = nextFrameSize(editor, [&] {
        edits.setCanvasRatioType(EditEnums::CanvasRatioType(ratio));
    });
    QCOMPARE(edits.canvasSize(), canvas);
    QCOMPARE(editor.metadata()->canvasSize, canvas);
    QCOMPARE(editor.preview()->composeSize(), canvas);
    QCOMPARE(frame, canvas);

    // A look write redraws at the same size and lands in the open project.
    const QSize padded = nextFrameSize(editor, [&] { edits.setPadding(12.9); });
    QCOMPARE(padded, canvas);
    QCOMPARE(edits.padding(), 12.0);

    editor.closeProject();
}

void TestEditMetadataEditor::savedEditsSurviveAReopen()
{
    {
        OrvaneEditor editor;
        QVERIFY(editor.openProject(m_project.projectFile));
        EditMetadata edits;
        edits.init(&editor);
        nextFrameSize(editor, [&] { edits.setCanvasRatioType(EditEnums::Ratio1_1); });
        edits.setPadding(20);
        edits.saveToJson();
        editor.closeProject();
    }
    OrvaneEditor editor;
    QVERIFY(editor.openProject(m_project.projectFile));
    QCOMPARE(editor.metadata()->canvasSize, QSize(360, 360));
    QCOMPARE(editor.preview()->composeSize(), QSize(360, 360));
    EditMetadata edits;
    edits.init(&editor);
    QCOMPARE(edits.padding(), 20.0);
    QCOMPARE(int(edits.canvasRatioType()), int(EditEnums::Ratio1_1));
    editor.closeProject();
}

QTEST_MAIN(TestEditMetadataEditor)
#include "tst_edit_metadata_editor.moc"
