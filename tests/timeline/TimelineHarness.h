#pragma once

// The timeline panel on its own in a window, with the real list models, edit rules and undo
// manager. What the panel takes from the rest of the editor stands in with the same QML
// surface: the project's metadata (`globalEditMetadata`) and the editor facade's seeking and
// peeking (`OrvaneEditor`), which records what it was asked.
#include "EditorQmlContext.h"
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"
#include "undo/UndoManager.h"

#include <QFontDatabase>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

class MetadataDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qlonglong duration MEMBER duration CONSTANT)
    Q_PROPERTY(QObject *videoClipListModel READ videoModel CONSTANT)
    Q_PROPERTY(QObject *zoomEventListModel READ zoomModel CONSTANT)
    Q_PROPERTY(QObject *cameraClipListModel READ cameraModel CONSTANT)
public:
    qlonglong duration = 0;
    RecordMetadata metadata;
    VideoClipListModel clips { &metadata };
    ZoomEventListModel zooms { &metadata };
    CameraClipListModel cameras { &metadata };
    int saves = 0;
    QObject *videoModel() { return &clips; }
    QObject *zoomModel() { return &zooms; }
    QObject *cameraModel() { return &cameras; }
    Q_INVOKABLE void saveToJson() { ++saves; }
};

class EditorDouble : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool pause MEMBER pause NOTIFY pauseChanged)
public:
    bool pause = true;
    QList<qlonglong> seeks;
    QList<qlonglong> peeks;
    Q_INVOKABLE void seekToFrameByMs(qlonglong ms) { seeks.append(ms); }
    Q_INVOKABLE void peekFrameByMs(qlonglong ms) { peeks.append(ms); }
signals:
    void pauseChanged(bool isPause);
};

// One facade for the process: QML singletons are registered once.
inline EditorDouble &sharedFacade()
{
    static EditorDouble facade;
    return facade;
}

struct TimelineHarness
{
    MetadataDouble project;
    EditorDouble &facade = sharedFacade();
    std::unique_ptr<QQuickView> view;
    QQuickItem *panel = nullptr;

    // Registers the QML names once per process.
    static void registerTypes(EditorDouble *facade)
    {
        static bool done = false;
        if (done)
            return;
        done = true;
        // Every test window has an engine of its own; they all share the one facade.
        qmlRegisterSingletonType<EditorDouble>("OrvaneEditor", 1, 0, "OrvaneEditor",
                                               [facade](QQmlEngine *, QJSEngine *) -> QObject * {
                                                   QQmlEngine::setObjectOwnership(facade, QQmlEngine::CppOwnership);
                                                   return facade;
                                               });
        EditorQmlContext::registerTimelineTypes();
    }

    // Fills the lanes: clips back to back in source time, zoom and camera elements in timeline time.
    void fill(qint64 durationMs, int clipCount, int zoomCount, int cameraCount)
    {
        project.duration = durationMs;
        const qint64 clipLength = durationMs / qMax(1, clipCount);
        for (int i = 0; i < clipCount; ++i) {
            project.clips.insert(i, { { "elementId", QStringLiteral("video_%1").arg(i) },
                                      { "startTime", i * clipLength },
                                      { "endTime", i == clipCount - 1 ? durationMs : (i + 1) * clipLength },
                                      { "speed", 1.0 } });
        }
        auto spread = [durationMs](ClipListModel &model, const QString &prefix, int count, const QVariantMap &extra) {
            const qint64 slot = durationMs / qMax(1, count);
            for (int i = 0; i < count; ++i) {
                QVariantMap row = extra;
                row.insert("elementId", QStringLiteral("%1_%2").arg(prefix).arg(i));
                row.insert("startTime", i * slot + slot / 4);
                row.insert("endTime", i * slot + slot * 3 / 4);
                model.insert(i, row);
            }
        };
        spread(project.zooms, "zoom", zoomCount, { { "zooms", 2.0 } });
        spread(project.cameras, "camera", cameraCount, {});
    }

    bool debug = false; // the editor's "--debug": overlap reports

    bool load(const QString &qmlDir, int width = 1200, int height = 218)
    {
        registerTypes(&facade);
        facade.seeks.clear();
        facade.peeks.clear();
        facade.pause = true;
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(qmlDir);
        QQmlContext *context = view->rootContext();
        context->setContextProperty("UndoManager", UndoManager::instance());
        context->setContextProperty("globalEditMetadata", &project);
        context->setContextProperty("ZON_DEBUG", debug);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(width, height);
        view->setSource(QUrl(QStringLiteral("qrc:/qml/Timeline/TimelinePanel.qml")));
        panel = view->rootObject();
        if (!panel)
            return false;
        view->show();
        QMetaObject::invokeMethod(panel, "initTimeline");
        return true;
    }
};
