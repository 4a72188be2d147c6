/*
 * Gives QML one object through which the editing panels read and change a project's look and its
 * mute switches. After init ties it to the facade, the properties work on the facade's metadata,
 * while the gallery models hold the choices on offer. A change leaves as two signals: the
 * property's own one updates QML bindings, and requestRefreshFrame makes the facade recompose the
 * preview. A pick in a gallery comes the other way, from the list model into one of the private
 * handlers. The metadata is borrowed, so the project has to stay open while the panels are in use.
 */
#pragma once

#include "velrecorder_core_global.h"
#include "devices/BackgroundColorListModel.h"
#include "devices/BackgroundListModel.h"
#include "devices/ClickEffectListModel.h"
#include "devices/CursorListModel.h"
#include "editing/EditEnums.h"
#include "project/CameraClip.h"
#include "project/CameraClipListModel.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QPointF>
#include <QQuickItem>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// The header uses these types through pointers and references alone, so their definitions are
// needed only where members are dereferenced.
class EditorHost;
class RecordMetadata;
struct BackgroundSettings;
struct LayerProperties;

// The editor panels' view of the open project's look: every property reads and writes a field
// of the project metadata that the editor facade holds, asks the preview to redraw and
// announces the change. Writing the file is the caller's (saveToJson after each undo step),
// except for the two subtitle switches, which save at once.
class VELRECORDER_CORE_EXPORT EditMetadata : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qlonglong duration READ duration)
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY projectNameChanged)
    Q_PROPERTY(QSize canvasOriginSize READ canvasOriginSize NOTIFY canvasOriginSizeChanged)
    Q_PROPERTY(QSize canvasSize READ canvasSize WRITE setCanvasSize NOTIFY canvasSizeChanged)
    Q_PROPERTY(EditEnums::CanvasRatioType canvasRatioType READ canvasRatioType WRITE setCanvasRatioType NOTIFY
                   canvasRatioTypeChanged)
    Q_PROPERTY(QSize cropOriginSize READ cropOriginSize NOTIFY cropOriginSizeChanged)
    Q_PROPERTY(QRect cropRect READ cropRect WRITE setCropRect NOTIFY cropRectChanged)
    Q_PROPERTY(BackgroundListModel *backgroundListModel READ backgroundListModel CONSTANT)
    Q_PROPERTY(BackgroundColorListModel *backgroundColorListModel READ backgroundColorListModel CONSTANT)
    Q_PROPERTY(BackgroundType backgroundType READ backgroundType WRITE setBackgroundType NOTIFY backgroundTypeChanged)
    Q_PROPERTY(QString backgroundImagePath READ backgroundImagePath WRITE setBackgroundImagePath NOTIFY
                   backgroundImagePathChanged)
    Q_PROPERTY(double padding READ padding WRITE setPadding NOTIFY paddingChanged)
    Q_PROPERTY(double roundCorner READ roundCorner WRITE setRoundCorner NOTIFY roundCornerChanged)
    Q_PROPERTY(double layerShadow READ layerShadow WRITE setLayerShadow NOTIFY layerShadowChanged)
    Q_PROPERTY(CursorListModel *cursorListModel READ cursorListModel CONSTANT)
    Q_PROPERTY(bool showCursor READ showCursor WRITE setShowCursor NOTIFY showCursorChanged)
    Q_PROPERTY(double cursorSize READ cursorSize WRITE setCursorSize NOTIFY cursorSizeChanged)
    Q_PROPERTY(ClickEffectListModel *clickEffectListModel READ clickEffectListModel CONSTANT)
    Q_PROPERTY(bool cameraValid READ cameraValid NOTIFY cameraValidChanged)
    Q_PROPERTY(bool showCamera READ showCamera WRITE setShowCamera NOTIFY showCameraChanged)
    Q_PROPERTY(CameraClip::PosType cameraPosType READ cameraPosType WRITE setCameraPosType NOTIFY cameraPosTypeChanged)
    Q_PROPERTY(QPointF cameraPos READ cameraPos WRITE setCameraPos NOTIFY cameraPosChanged)
    Q_PROPERTY(int cameraSize READ cameraSize WRITE setCameraSize NOTIFY cameraSizeChanged)
    Q_PROPERTY(int cameraRoundCorner READ cameraRoundCorner WRITE setCameraRoundCorner NOTIFY cameraRoundCornerChanged)
    Q_PROPERTY(bool cameraMirror READ cameraMirror WRITE setCameraMirror NOTIFY cameraMirrorChanged)
    Q_PROPERTY(bool audioValid READ audioValid NOTIFY audioValidChanged)
    Q_PROPERTY(bool systemAudioValid READ systemAudioValid NOTIFY systemAudioValidChanged)
    Q_PROPERTY(bool microAudioValid READ microAudioValid NOTIFY microAudioValidChanged)
    Q_PROPERTY(bool muteSystem READ muteSystem WRITE setMuteSystem NOTIFY muteSystemChanged)
    Q_PROPERTY(bool muteMicro READ muteMicro WRITE setMuteMicro NOTIFY muteMicroChanged)
    Q_PROPERTY(EditEnums::ScreenAnimationStyle screenAnimationStyle READ screenAnimationStyle WRITE
                   setScreenAnimationStyle NOTIFY screenAnimationStyleChanged)
    Q_PROPERTY(EditEnums::CursorAnimationStyle cursorAnimationStyle READ cursorAnimationStyle WRITE
                   setCursorAnimationStyle NOTIFY cursorAnimationStyleChanged)
    Q_PROPERTY(ZoomEventListModel *zoomEventListModel READ zoomEventListModel)
    Q_PROPERTY(CameraClipListModel *cameraClipListModel READ cameraClipListModel)
    Q_PROPERTY(VideoClipListModel *videoClipListModel READ videoClipListModel)
    Q_PROPERTY(bool showSubtitle READ showSubtitle WRITE setShowSubtitle NOTIFY showSubtitleChanged)
    Q_PROPERTY(int subtitleFontSize READ subtitleFontSize WRITE setSubtitleFontSize NOTIFY subtitleFontSizeChanged)

public:
    // The panels' names for the background record's types 1, 2 and 3.
    enum BackgroundType {
        // These values sit one below the record's own, so the two must be translated and not cast.
        // Color is 1 here but 2 in the record; casting the record's 2 would yield Image.
        Wallpaper = 0,
        Color = 1,
        Image = 2,
    };
    // Makes the names known to the meta-object system, so that QML can write
    // EditMetadata.Wallpaper and the backgroundType property can carry the enum.
    Q_ENUM(BackgroundType)

    explicit EditMetadata(QQuickItem *parent = nullptr);
    ~EditMetadata() override;

    // Binds to the editor facade (an object implementing EditorHost) and its open project,
    // fills the look lists and announces every bound value. Called once, after the project
    // opened; a second call, or an editor without a project, is refused with a warning.
    Q_INVOKABLE void init(QObject *orvaneEditor);
    Q_INVOKABLE void saveToJson();

    // The property has neither NOTIFY nor CONSTANT, so a QML binding is not evaluated again when
    // the length changes. Code that needs the current value has to read it afresh, and not before
    // init.
    qlonglong duration() const;
    QString projectName() const;
    void setProjectName(const QString &name);
    QSize canvasOriginSize() const;
    QSize canvasSize() const;
    void setCanvasSize(const QSize &size);
    EditEnums::CanvasRatioType canvasRatioType() const;
    void setCanvasRatioType(EditEnums::CanvasRatioType type);
    // The same size under a second name, but with a NOTIFY signal of its own. Whoever emits
    // canvasOriginSizeChanged has to emit cropOriginSizeChanged too, or the crop bindings keep the
    // old size.
    QSize cropOriginSize() const { return canvasOriginSize(); }
    QRect cropRect() const;
    void setCropRect(const QRect &rect);
    // The gallery properties are CONSTANT, so a binding reads the pointer once. The model must
    // exist before QML reads it and has to be filled in place; a replacement object would go
    // unnoticed.
    BackgroundListModel *backgroundListModel() const { return m_backgroundListModel.get(); }
    BackgroundColorListModel *backgroundColorListModel() const { return m_backgroundColorListModel.get(); }
    // Answers from a member, not from the metadata. Code that changes the record's type must bring
    // m_backgroundType into step, or the panels go on showing the former kind.
    BackgroundType backgroundType() const { return m_backgroundType; }
    void setBackgroundType(BackgroundType type);
    // This is the path the assets copy was made from, not the path of the copy, which stays
    // private in m_backgroundImageCopy.
    QString backgroundImagePath() const { return m_backgroundImagePath; }
    void setBackgroundImagePath(const QString &path);
    double padding() const;
    void setPadding(double padding);
    double roundCorner() const;
    void setRoundCorner(double roundCorner);
    double layerShadow() const;
    void setLayerShadow(double shadow);
    CursorListModel *cursorListModel() const { return m_cursorListModel.get(); }
    bool showCursor() const;
    void setShowCursor(bool show);
    double cursorSize() const;
    void setCursorSize(double size);
    ClickEffectListModel *clickEffectListModel() const { return m_clickEffectListModel.get(); }
    bool cameraValid() const;
    bool showCamera() const;
    void setShowCamera(bool show);
    CameraClip::PosType cameraPosType() const;
    void setCameraPosType(CameraClip::PosType type);
    QPointF cameraPos() const;
    void setCameraPos(const QPointF &pos);
    int cameraSize() const;
    void setCameraSize(int size);
    int cameraRoundCorner() const;
    void setCameraRoundCorner(int roundCorner);
    bool cameraMirror() const;
    void setCameraMirror(bool mirror);
    bool audioValid() const;
    bool systemAudioValid() const;
    bool microAudioValid() const;
    bool muteSystem() const;
    void setMuteSystem(bool mute);
    bool muteMicro() const;
    void setMuteMicro(bool mute);
    EditEnums::ScreenAnimationStyle screenAnimationStyle() const;
    void setScreenAnimationStyle(EditEnums::ScreenAnimationStyle style);
    EditEnums::CursorAnimationStyle cursorAnimationStyle() const;
    void setCursorAnimationStyle(EditEnums::CursorAnimationStyle style);
    // Like the two clip lists below, this property has no NOTIFY signal: a binding evaluated
    // before init keeps the value it read then, so panels should be created or read these after
    // init.
    ZoomEventListModel *zoomEventListModel() const;
    CameraClipListModel *cameraClipListModel() const;
    VideoClipListModel *videoClipListModel() const;
    bool showSubtitle() const;
    void setShowSubtitle(bool show);
    int subtitleFontSize() const;
    void setSubtitleFontSize(int size);

signals:
    // Has a second listener besides QML: the facade renames the history entry on it. The signal
    // carries no name and the facade reads the metadata, so the new name must be stored before
    // this is emitted.
    void projectNameChanged();
    void canvasOriginSizeChanged();
    void canvasSizeChanged();
    void canvasRatioTypeChanged();
    void cropOriginSizeChanged();
    void cropRectChanged();
    void paddingChanged();
    void roundCornerChanged();
    void layerShadowChanged();
    void showCursorChanged();
    void cursorSizeChanged();
    void showSubtitleChanged();
    void subtitleFontSizeChanged();
    void cameraValidChanged();
    void showCameraChanged();
    void cameraPosTypeChanged();
    void cameraPosChanged();
    void cameraSizeChanged();
    void cameraRoundCornerChanged();
    void audioValidChanged();
    void systemAudioValidChanged();
    void microAudioValidChanged();
    void muteSystemChanged();
    void muteMicroChanged();
    // The facade connects to this signal by its text, as it does to projectNameChanged. Renaming
    // either one or giving it parameters still compiles, but the connection then fails at run time
    // and the preview stops following edits.
    void requestRefreshFrame();
    void backgroundTypeChanged();
    void backgroundImagePathChanged();
    void cameraMirrorChanged();
    void screenAnimationStyleChanged();
    void cursorAnimationStyleChanged();

private:
    // EditorHost is not a QObject, so QML can pass only the facade object. init has to resolve
    // that to this interface first, which Q_DECLARE_INTERFACE makes possible through qobject_cast.
    void bind(EditorHost *editor);
    // The LookCatalogues functions mark the stored choice while they fill. The lists therefore
    // have to be filled before the handlers below are connected, or opening a project could look
    // like a pick by the user.
    void fillLookLists();
    void onWallpaperChosen(const QString &id);
    // The id is the one generated from a swatch's colour and type. LookCatalogues::colorRecord
    // wants the colour and the type as well, so the id alone does not make a record.
    void onColorChosen(const QString &id);
    // The id is the name of a cursor folder and matches the project's cursorStyleId. The composer
    // reloads its images through EditorHost::updateCursor, which leaves the redraw to
    // requestRefreshFrame.
    void onCursorChosen(const QString &id);
    void onClickEffectChosen(ClickEffectListModel::ClickEffectType type);
    // A new record shows on screen after two steps: EditorHost::updateBackground makes the
    // composer reload it, and a refresh request then redraws. Without the first step the redraw
    // would use the old background.
    void setBackgroundRecord(const BackgroundSettings &background);
    void backgroundTypeFromRecord();
    void reapplyBackgroundImage();

    // Looks at one layer, whereas changeLayers writes all layers of the type. The first can speak
    // for the others only as long as writes go through changeLayers.
    const LayerProperties *firstLayer(int layerType) const;
    // Applies `change` to every layer of that type; true when any of them changed.
    bool changeLayers(int layerType, const std::function<bool(LayerProperties &)> &change);
    // Emits `changed` and then requestRefreshFrame.
    void announce(void (EditMetadata::*changed)());
    void saveProject();

    // Null until init. QML evaluates its bindings when the item is created, so getters can run
    // while this and m_metadata are still unset.
    EditorHost *m_editor = nullptr;
    // Not owned. OrvaneEditor holds the metadata in a shared pointer and lets go of it in
    // closeProject, so this pointer must not be used after the project closes.
    RecordMetadata *m_metadata = nullptr;
    std::shared_ptr<BackgroundListModel> m_backgroundListModel;
    std::shared_ptr<BackgroundColorListModel> m_backgroundColorListModel;
    std::shared_ptr<CursorListModel> m_cursorListModel;
    std::shared_ptr<ClickEffectListModel> m_clickEffectListModel;
    BackgroundType m_backgroundType = Wallpaper;
    QString m_backgroundImagePath;
    // The assets copy made for m_backgroundImagePath; empty when that copy failed.
    QString m_backgroundImageCopy;
};
