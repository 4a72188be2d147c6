/*
 * Presents the open project's record to the editing panels as properties. bind() ties the object
 * to an editor and its metadata, fills the look lists, then connects them so that later selections
 * reach the record. Getters fall back to defaults while nothing is bound; setters skip unchanged
 * values, write the record, update the editor where needed and emit signals. Screen and camera
 * settings live in the record's initialLayers, read through firstLayer and written through
 * changeLayers. Edits wait in the record for saveToJson or saveProject, except that the subtitle
 * setters save at once.
 */
#include "editing/EditMetadata.h"

#include "editing/CanvasGeometry.h"
#include "editing/CustomBackgroundCopy.h"
#include "editing/EditorHost.h"
#include "editing/LookCatalogues.h"
#include "project/CameraPlacement.h"
#include "project/RecordMetadata.h"
#include "values/PropertyAssign.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// These match LayerProperties::layerType; CanvasGeometry::sizeForRatio tests for the same 0 when
// it looks for screen layers.
constexpr int kScreenLayer = 0;
constexpr int kCameraLayer = 1;

} // namespace

EditMetadata::EditMetadata(QQuickItem *parent)
    : QQuickItem(parent)
{
    // By name, for queued connections and QVariant conversions outside QML.
    qRegisterMetaType<EditEnums::CanvasRatioType>();
    qRegisterMetaType<EditEnums::ScreenAnimationStyle>();
    qRegisterMetaType<EditEnums::CursorAnimationStyle>();
    qRegisterMetaType<CameraClip::PosType>();
    qRegisterMetaType<BackgroundListModel *>();
    qRegisterMetaType<BackgroundColorListModel *>();
    qRegisterMetaType<CursorListModel *>();
    qRegisterMetaType<ClickEffectListModel *>();
}

EditMetadata::~EditMetadata() = default;

// ---- binding ----

void EditMetadata::init(QObject *orvaneEditor)
{
    // The cast gives null both for a null argument and for an object of another type, so one check
    // covers the two.
    auto *editor = qobject_cast<EditorHost *>(orvaneEditor);
    if (!editor) {
        qWarning() << "[EditMeta] init: 编辑器无效" << orvaneEditor;
        return;
    }
    bind(editor);
}

void EditMetadata::bind(EditorHost *editor)
{
    // While an editor is bound a second call is refused, so the connections below are not made
    // twice.
    if (m_editor) {
        qWarning() << "[EditMeta] init: 已绑定编辑器";
        return;
    }
    if (!editor || !editor->metadata()) {
        qWarning() << "[EditMeta] init: 编辑器没有打开的项目";
        return;
    }
    // Both pointers are set before the editor is told and the lists are filled: fillLookLists
    // reads m_metadata without a check, and an editor that calls back finds the project in place.
    m_editor = editor;
    m_metadata = editor->metadata();
    m_editor->bindEditMetadata(this);

    fillLookLists();

    // Editing a zoom event or a camera clip in place changes the picture, so it asks for a new
    // frame directly. A list the project does not have is skipped.
    for (QAbstractItemModel *clips : {static_cast<QAbstractItemModel *>(m_metadata->zoomEventListModel().get()),
                                      static_cast<QAbstractItemModel *>(m_metadata->cameraClipListModel().get())}) {
        if (clips)
            connect(clips, &QAbstractItemModel::dataChanged, this, &EditMetadata::requestRefreshFrame);
    }
    // These connections come after fillLookLists, so selecting the project's stored looks while
    // filling does not run the handlers and write the record back.
    connect(m_backgroundListModel.get(), &BackgroundListModel::selectionChanged, this,
            &EditMetadata::onWallpaperChosen);
    connect(m_backgroundColorListModel.get(), &BackgroundColorListModel::selectionChanged, this,
            &EditMetadata::onColorChosen);
    connect(m_cursorListModel.get(), &CursorListModel::selectionChanged, this, &EditMetadata::onCursorChosen);

    // Panels that read a property before the binding got the getter's default; these signals make
    // them read the project's value.
    emit projectNameChanged();
    emit canvasOriginSizeChanged();
    emit canvasSizeChanged();
    emit canvasRatioTypeChanged();
    emit cropOriginSizeChanged();
    emit cropRectChanged();
    emit paddingChanged();
    emit roundCornerChanged();
    emit showCursorChanged();
    emit cursorSizeChanged();
    emit showSubtitleChanged();
    emit subtitleFontSizeChanged();
    emit cameraValidChanged();
    emit cameraMirrorChanged();
    emit audioValidChanged();
    emit systemAudioValidChanged();
    emit microAudioValidChanged();
    emit muteSystemChanged();
    emit muteMicroChanged();
    emit screenAnimationStyleChanged();
    emit cursorAnimationStyleChanged();
}

void EditMetadata::saveToJson()
{
    // Goes through the editor to the project it holds now, whereas saveProject uses the metadata
    // remembered by bind().
    if (m_editor && m_editor->metadata())
        m_editor->metadata()->save();
}

void EditMetadata::saveProject()
{
    if (m_metadata)
        m_metadata->save();
}

// Takes the property's signal as a member pointer. The property signal goes out before the frame
// request, so directly connected listeners have read the new value by the time a frame is asked
// for.
void EditMetadata::announce(void (EditMetadata::*changed)())
{
    emit(this->*changed)();
    emit requestRefreshFrame();
}

// Returns a pointer into the list itself, or null without a project or a layer of that type. Do
// not keep it across changeLayers, whose writable loop may detach the list and move its elements.
const LayerProperties *EditMetadata::firstLayer(int layerType) const
{
    if (!m_metadata)
        return nullptr;
    for (const LayerProperties &layer : std::as_const(m_metadata->initialLayers)) {
        if (layer.layerType == layerType)
            return &layer;
    }
    return nullptr;
}

// Calls `change` on each layer of the type without stopping at the first hit, and returns true
// when at least one call reported a change. Setters use that result to stay silent when nothing
// moved or no such layer exists.
bool EditMetadata::changeLayers(int layerType, const std::function<bool(LayerProperties &)> &change)
{
    if (!m_metadata)
        return false;
    bool any = false;
    for (LayerProperties &layer : m_metadata->initialLayers) {
        if (layer.layerType == layerType && change(layer))
            any = true;
    }
    return any;
}

// ---- project ----

qlonglong EditMetadata::duration() const
{
    return m_metadata ? m_metadata->duration : 0;
}

QString EditMetadata::projectName() const
{
    return m_metadata ? m_metadata->projectName : QString();
}

void EditMetadata::setProjectName(const QString &name)
{
    // A false from assignExact ends the setter without a signal, which also stops a two-way QML
    // binding from looping. The name is not part of the picture, so no frame is requested.
    if (!m_metadata || !PropertyAssign::assignExact(m_metadata->projectName, name))
        return;
    emit projectNameChanged();
}

// ---- canvas and crop ----

QSize EditMetadata::canvasOriginSize() const
{
    const LayerProperties *screen = firstLayer(kScreenLayer);
    // The size of the captured area, not of the crop: cropping leaves it alone, so it can serve as
    // the fixed frame in which the crop is chosen.
    return screen ? CanvasGeometry::captureRect(*screen).size() : QSize();
}

QSize EditMetadata::canvasSize() const
{
    return m_metadata ? m_metadata->canvasSize : QSize();
}

void EditMetadata::setCanvasSize(const QSize &size)
{
    if (!m_metadata || !PropertyAssign::assignExact(m_metadata->canvasSize, size))
        return;
    // The editor takes over the new size before announce() asks for a frame, so that frame is not
    // requested for the old canvas.
    if (m_editor)
        m_editor->updateCanvasSize();
    announce(&EditMetadata::canvasSizeChanged);
}

EditEnums::CanvasRatioType EditMetadata::canvasRatioType() const
{
    return EditEnums::CanvasRatioType(m_metadata ? m_metadata->canvasRatio : EditEnums::OriginalSize);
}

void EditMetadata::setCanvasRatioType(EditEnums::CanvasRatioType type)
{
    // Choosing the current ratio again does nothing, even if setCanvasSize has changed the canvas
    // in the meantime.
    if (!m_metadata || m_metadata->canvasRatio == type)
        return;
    // The fixed ratios are fitted into the captured area, so switching between them does not
    // shrink the canvas step by step: 1:1 on a 2560x1440 capture is 1440x1440 whichever ratio came
    // before. Nothing is written until the type is known to be valid.
    const std::optional<QSize> size = CanvasGeometry::sizeForRatio(type, canvasOriginSize(), m_metadata->initialLayers);
    if (!size)
        return; // not an aspect the panels offer
    m_metadata->canvasRatio = type;
    m_metadata->canvasSize = *size;
    if (m_editor)
        m_editor->updateCanvasSize();
    announce(&EditMetadata::canvasRatioTypeChanged);
}

QRect EditMetadata::cropRect() const
{
    const LayerProperties *screen = firstLayer(kScreenLayer);
    // Relative to the captured area, the same coordinates setCropRect expects, so a value read
    // here can be handed straight back.
    return screen ? CanvasGeometry::cropInCapture(*screen) : QRect();
}

void EditMetadata::setCropRect(const QRect &rect)
{
    if (!m_metadata)
        return;
    // A crop with nothing of the captured area in it would make an empty canvas.
    if (rect.isEmpty() || !rect.intersects(QRect(QPoint(0, 0), canvasOriginSize())))
        return;
    // Each round reads the layer as the earlier rounds left it; the list keeps its length.
    for (int i = 0; i < m_metadata->initialLayers.size(); ++i) {
        const LayerProperties &layer = m_metadata->initialLayers.at(i);
        if (layer.layerType != kScreenLayer)
            continue;
        // Once one round has written the crop, a further screen layer with the same capture origin
        // already matches and ends the method here, without a second signal.
        if (CanvasGeometry::cropInCapture(layer) == rect)
            return;
        // The record stores crops in the coordinates of the whole recording, so the capture's
        // origin is added back: (50, 20) in a region at (100, 100) is stored as (150, 120).
        const QRect source = rect.translated(CanvasGeometry::captureRect(layer).topLeft());
        changeLayers(kScreenLayer, [&source](LayerProperties &l) {
            l.sourceRegion = source;
            return true;
        });
        // Only the original aspect lets the canvas follow the crop; with a fixed ratio the canvas
        // keeps its size.
        if (m_metadata->canvasRatio == EditEnums::OriginalSize) {
            m_metadata->canvasSize = source.size();
            if (m_editor)
                m_editor->updateCanvasSize();
        }
        announce(&EditMetadata::cropRectChanged);
    }
}

// ---- frame ----

double EditMetadata::padding() const
{
    return m_metadata ? m_metadata->canvasPadding : 0;
}

void EditMetadata::setPadding(double padding)
{
    if (!m_metadata)
        return;
    // The record holds whole steps, so the fraction is cut off toward zero before the compare:
    // 12.9 counts as 12 and changes nothing when 12 is stored.
    const int value = int(std::trunc(padding));
    if (value == m_metadata->canvasPadding)
        return;
    m_metadata->canvasPadding = std::clamp(value, 0, 35);
    announce(&EditMetadata::paddingChanged);
}

double EditMetadata::roundCorner() const
{
    const LayerProperties *screen = firstLayer(kScreenLayer);
    // The layer keeps the radius as a fraction and the panel works in hundredths: 0.25 is shown as
    // 25.
    return screen ? screen->cornerRadius * 100 : 0;
}

void EditMetadata::setRoundCorner(double roundCorner)
{
    const LayerProperties *screen = firstLayer(kScreenLayer);
    const double radius = roundCorner / 100;
    if (!screen || qFuzzyCompare(radius, screen->cornerRadius))
        return;
    changeLayers(kScreenLayer, [radius](LayerProperties &layer) {
        layer.cornerRadius = double(float(radius));
        return true;
    });
    announce(&EditMetadata::roundCornerChanged);
}

double EditMetadata::layerShadow() const
{
    // Unlike padding and corner radius, the shadow is passed on in its stored scale, without
    // conversion.
    return m_metadata ? m_metadata->layerShadow : 0;
}

void EditMetadata::setLayerShadow(double shadow)
{
    const float value = float(shadow);
    if (!m_metadata || qFuzzyCompare(value, m_metadata->layerShadow))
        return;
    m_metadata->layerShadow = std::clamp(value, 0.0f, 1.0f);
    announce(&EditMetadata::layerShadowChanged);
}

// ---- cursor ----

bool EditMetadata::showCursor() const
{
    return m_metadata ? m_metadata->renderMouse : true;
}

void EditMetadata::setShowCursor(bool show)
{
    if (!m_metadata || !PropertyAssign::assignExact(m_metadata->renderMouse, show))
        return;
    announce(&EditMetadata::showCursorChanged);
}

double EditMetadata::cursorSize() const
{
    return m_metadata ? m_metadata->cursorScale : 3;
}

void EditMetadata::setCursorSize(double size)
{
    // Clamping comes before the compare, so asking for 12 when 8 is already stored emits nothing.
    const float value = float(std::clamp(size, 1.0, 8.0));
    if (!m_metadata || qFuzzyCompare(value, m_metadata->cursorScale))
        return;
    m_metadata->cursorScale = value;
    announce(&EditMetadata::cursorSizeChanged);
}

// ---- camera ----

bool EditMetadata::cameraValid() const
{
    // A camera counts as present when the record has a camera layer, whether or not that layer is
    // visible; visibility is showCamera.
    return firstLayer(kCameraLayer) != nullptr;
}

bool EditMetadata::showCamera() const
{
    const LayerProperties *camera = firstLayer(kCameraLayer);
    return camera ? camera->isVisible : false;
}

void EditMetadata::setShowCamera(bool show)
{
    // Without a camera layer the callback does not run, so the setter neither writes nor signals.
    const bool changed = changeLayers(kCameraLayer, [show](LayerProperties &layer) {
        return PropertyAssign::assignExact(layer.isVisible, show);
    });
    if (changed)
        announce(&EditMetadata::showCameraChanged);
}

CameraClip::PosType EditMetadata::cameraPosType() const
{
    const LayerProperties *camera = firstLayer(kCameraLayer);
    return CameraClip::PosType(camera ? camera->cameraPosType : CameraClip::BottomLeft);
}

void EditMetadata::setCameraPosType(CameraClip::PosType type)
{
    // An enum argument can carry a number outside its named values; this keeps such a number out
    // of the record.
    if (type < CameraClip::TopLeft || type > CameraClip::Custom)
        return;
    const bool changed = changeLayers(kCameraLayer, [type](LayerProperties &layer) {
        if (layer.cameraPosType == type)
            return false;
        layer.cameraPosType = type;
        // A preset moves the camera to its computed corner and keeps its size. Custom has no place
        // of its own, so the camera stays where it is.
        if (type != CameraClip::Custom) {
            layer.geometry.moveTopLeft(
                cameraPositionForPosType(type, layer.geometry.width(), layer.geometry.height()));
        }
        return true;
    });
    if (changed)
        announce(&EditMetadata::cameraPosTypeChanged);
}

QPointF EditMetadata::cameraPos() const
{
    const LayerProperties *camera = firstLayer(kCameraLayer);
    return camera ? camera->geometry.topLeft() : QPointF(0, 0);
}

void EditMetadata::setCameraPos(const QPointF &pos)
{
    bool typeChanged = false;
    const bool changed = changeLayers(kCameraLayer, [&pos, &typeChanged](LayerProperties &layer) {
        if (layer.geometry.topLeft() == pos)
            return false;
        layer.geometry.moveTopLeft(pos);
        // Collected over the camera layers before the type is overwritten, because afterwards each
        // changed layer reads Custom. Dragging away from BottomLeft sets it; a further drag does
        // not.
        typeChanged = typeChanged || layer.cameraPosType != CameraClip::Custom;
        // A free position no longer belongs to a preset, and keeping the old type would leave a
        // preset button marked.
        layer.cameraPosType = CameraClip::Custom;
        return true;
    });
    if (!changed)
        return;
    // Two properties may change here, so the signals are sent by hand with one frame request at
    // the end; calling announce() twice would ask for two frames.
    emit cameraPosChanged();
    // The panels bind the preset buttons to the type, which is Custom now.
    if (typeChanged)
        emit cameraPosTypeChanged();
    emit requestRefreshFrame();
}

int EditMetadata::cameraSize() const
{
    const LayerProperties *camera = firstLayer(kCameraLayer);
    if (!camera)
        return 20;
    // The size is a percentage of one canvas side, chosen by the reference aspect: the height from
    // 1.0 upward, otherwise the width. A geometry height of 0.25 on a wide canvas reads as 25. A
    // camera layer implies a project, so m_metadata needs no check here.
    const float aspect = cameraReferenceAspect(m_metadata->canvasSize);
    return int((aspect >= 1.0f ? camera->geometry.height() : camera->geometry.width()) * 100);
}

void EditMetadata::setCameraSize(int size)
{
    if (!m_metadata)
        return;
    // Copied before the layers are changed, so each camera layer is measured against the same
    // canvas.
    const QSize reference = m_metadata->canvasSize;
    const bool changed = changeLayers(kCameraLayer, [&reference, size](LayerProperties &layer) {
        // An empty result leaves that layer as it was, and without another change no signal
        // follows.
        const std::optional<QRectF> resized = cameraRectForSize(reference, layer.geometry, layer.cameraPosType, size);
        if (!resized)
            return false;
        layer.geometry = *resized;
        return true;
    });
    if (changed)
        announce(&EditMetadata::cameraSizeChanged);
}

int EditMetadata::cameraRoundCorner() const
{
    const LayerProperties *camera = firstLayer(kCameraLayer);
    return camera ? int(camera->cornerRadius * 50) : 0;
}

void EditMetadata::setCameraRoundCorner(int roundCorner)
{
    // The panel's 0 to 50 maps to a stored 0 to 1: 25 becomes 0.5, which the getter turns back
    // into 25. Values above 50 are stored as 1.0, negative ones as 0.
    const double radius = std::clamp(roundCorner / 50.0, 0.0, 1.0);
    const bool changed = changeLayers(kCameraLayer, [radius](LayerProperties &layer) {
        return PropertyAssign::assignExact(layer.cornerRadius, radius);
    });
    if (changed)
        announce(&EditMetadata::cameraRoundCornerChanged);
}

bool EditMetadata::cameraMirror() const
{
    const LayerProperties *camera = firstLayer(kCameraLayer);
    return camera ? camera->cameraMirror : false;
}

void EditMetadata::setCameraMirror(bool mirror)
{
    const bool changed = changeLayers(kCameraLayer, [mirror](LayerProperties &layer) {
        return PropertyAssign::assignExact(layer.cameraMirror, mirror);
    });
    if (changed)
        announce(&EditMetadata::cameraMirrorChanged);
}

// ---- audio ----

bool EditMetadata::audioValid() const
{
    return systemAudioValid() || microAudioValid();
}

bool EditMetadata::systemAudioValid() const
{
    // Judged by the recorded path alone; the file itself is not looked at.
    return m_metadata && !m_metadata->audioPath.isEmpty();
}

bool EditMetadata::microAudioValid() const
{
    return m_metadata && !m_metadata->microphonePath.isEmpty();
}

bool EditMetadata::muteSystem() const
{
    // With no project the track reads as muted.
    return m_metadata ? m_metadata->muteSystemAudio : true;
}

void EditMetadata::setMuteSystem(bool mute)
{
    if (!m_metadata || !PropertyAssign::assignExact(m_metadata->muteSystemAudio, mute))
        return;
    // Sound does not alter the picture, so only the property signal is sent and no frame is
    // requested; setMuteMicro does the same.
    emit muteSystemChanged();
}

bool EditMetadata::muteMicro() const
{
    return m_metadata ? m_metadata->muteMicrophone : true;
}

void EditMetadata::setMuteMicro(bool mute)
{
    if (!m_metadata || !PropertyAssign::assignExact(m_metadata->muteMicrophone, mute))
        return;
    emit muteMicroChanged();
}

// ---- animation ----

EditEnums::ScreenAnimationStyle EditMetadata::screenAnimationStyle() const
{
    // Without a project this is 0, Focused, while the cursor style below falls back to 1, Smooth.
    return EditEnums::ScreenAnimationStyle(m_metadata ? m_metadata->screenAnimationStyle : 0);
}

void EditMetadata::setScreenAnimationStyle(EditEnums::ScreenAnimationStyle style)
{
    if (!m_metadata || m_metadata->screenAnimationStyle == int(style))
        return;
    // The record stores the style as a plain int, so the scoped enum is converted on the way in
    // and cast back in the getter.
    m_metadata->screenAnimationStyle = int(style);
    announce(&EditMetadata::screenAnimationStyleChanged);
}

EditEnums::CursorAnimationStyle EditMetadata::cursorAnimationStyle() const
{
    return EditEnums::CursorAnimationStyle(m_metadata ? m_metadata->cursorAnimationStyle : 1);
}

void EditMetadata::setCursorAnimationStyle(EditEnums::CursorAnimationStyle style)
{
    if (!m_metadata || m_metadata->cursorAnimationStyle == int(style))
        return;
    m_metadata->cursorAnimationStyle = int(style);
    announce(&EditMetadata::cursorAnimationStyleChanged);
}

// ---- timeline lists ----

ZoomEventListModel *EditMetadata::zoomEventListModel() const
{
    // Asked of the editor on each call instead of the remembered m_metadata, so the list belongs
    // to the project the editor holds now. Null before bind(); the two getters below work the same
    // way.
    RecordMetadata *project = m_editor ? m_editor->metadata() : nullptr;
    return project ? project->zoomEventListModel().get() : nullptr;
}

CameraClipListModel *EditMetadata::cameraClipListModel() const
{
    RecordMetadata *project = m_editor ? m_editor->metadata() : nullptr;
    return project ? project->cameraClipListModel().get() : nullptr;
}

VideoClipListModel *EditMetadata::videoClipListModel() const
{
    RecordMetadata *project = m_editor ? m_editor->metadata() : nullptr;
    return project ? project->videoClipListModel().get() : nullptr;
}

// ---- subtitles ----

bool EditMetadata::showSubtitle() const
{
    return m_metadata ? m_metadata->subtitle.enabled : true;
}

void EditMetadata::setShowSubtitle(bool show)
{
    if (!m_metadata || m_metadata->subtitle.enabled == show)
        return;
    m_metadata->subtitle.enabled = show;
    // Saved before the signals go out, so a listener that reads the saved project finds the new
    // setting.
    saveProject();
    emit showSubtitleChanged();
    // The editor refreshes its subtitle before the frame is requested, so the new frame can
    // already show the change.
    if (m_editor)
        m_editor->updateSubtitle();
    emit requestRefreshFrame();
}

int EditMetadata::subtitleFontSize() const
{
    // The stored size is a float; the panel sees its whole part.
    return m_metadata ? int(m_metadata->subtitle.style.fontSize) : 48;
}

void EditMetadata::setSubtitleFontSize(int size)
{
    if (!m_metadata || int(m_metadata->subtitle.style.fontSize) == size)
        return;
    m_metadata->subtitle.style.fontSize = float(size);
    saveProject();
    emit subtitleFontSizeChanged();
    if (m_editor)
        m_editor->updateSubtitle();
    emit requestRefreshFrame();
}

// ---- looks ----

void EditMetadata::fillLookLists()
{
    // Each list is created anew and filled with the project's own choice as the selection. bind()
    // calls this with m_metadata already set.
    m_backgroundListModel = std::make_shared<BackgroundListModel>();
    backgroundTypeFromRecord();
    LookCatalogues::fillBackgrounds(*m_backgroundListModel, m_metadata->background);

    m_backgroundColorListModel = std::make_shared<BackgroundColorListModel>();
    LookCatalogues::fillColors(*m_backgroundColorListModel, m_metadata->background);

    m_cursorListModel = std::make_shared<CursorListModel>();
    LookCatalogues::fillCursors(*m_cursorListModel, m_metadata->cursorStyleId);

    // Connected only after the project's own choice is selected, which must not write back.
    m_clickEffectListModel = std::make_shared<ClickEffectListModel>();
    LookCatalogues::fillClickEffects(*m_clickEffectListModel, m_metadata->clickEffectType);
    connect(m_clickEffectListModel.get(), &ClickEffectListModel::selectionChanged, this,
            &EditMetadata::onClickEffectChosen);
}

void EditMetadata::backgroundTypeFromRecord()
{
    // Translates the record's background kind into the panel's kind. A kind without a case leaves
    // the panel on its current one.
    switch (m_metadata->background.type) {
    case BackgroundSettings::BuiltInImage:
        setBackgroundType(Wallpaper);
        break;
    case BackgroundSettings::Color:
        setBackgroundType(Color);
        break;
    case BackgroundSettings::CustomImage:
        setBackgroundType(Image);
        break;
    default:
        break;
    }
}

void EditMetadata::setBackgroundType(BackgroundType type)
{
    // This changes only which kind the panel shows; the record's background is written elsewhere.
    if (m_backgroundType == type)
        return;
    m_backgroundType = type;
    emit backgroundTypeChanged();
}

void EditMetadata::setBackgroundRecord(const BackgroundSettings &background)
{
    // The page hands its selection over again when it is built: the same background needs no
    // new upload and no second composition.
    const bool unchanged = background.toJson() == m_metadata->background.toJson();
    // The comparison has to come before this assignment, or the two would be equal each time and
    // the editor would not hear of a new background.
    m_metadata->background = background;
    if (m_editor && !unchanged) {
        m_editor->updateBackground();
        emit requestRefreshFrame();
    }
}

void EditMetadata::onWallpaperChosen(const QString &id)
{
    // The list supplies only the id, so the image path is looked up in the same model to make a
    // complete record.
    setBackgroundRecord(
        LookCatalogues::wallpaperRecord(id, m_backgroundListModel->getBackgroundImagePathById(id)));
}

void EditMetadata::onColorChosen(const QString &id)
{
    // The signal carries just the id, so the rows are searched for its colour and type. An id that
    // is not in the list leaves the background as it was.
    const BackgroundColorListModel &colors = *m_backgroundColorListModel;
    for (int row = 0; row < colors.rowCount(); ++row) {
        const QModelIndex entry = colors.index(row);
        if (colors.data(entry, BackgroundColorListModel::Id).toString() != id)
            continue;
        setBackgroundRecord(LookCatalogues::colorRecord(id, colors.data(entry, BackgroundColorListModel::Color).toString(),
                                                        colors.data(entry, BackgroundColorListModel::Type).toInt()));
        return;
    }
    qDebug() << "查询背景颜色信息失败!";
}

void EditMetadata::onCursorChosen(const QString &id)
{
    // An empty id means no cursor is selected; the record keeps its last style instead of losing
    // it.
    if (id.isEmpty()) {
        qDebug() << "鼠标样式选择为空";
        return;
    }
    m_metadata->cursorStyleId = id;
    if (m_editor) {
        m_editor->updateCursor();
        emit requestRefreshFrame();
    }
}

void EditMetadata::onClickEffectChosen(ClickEffectListModel::ClickEffectType type)
{
    // Only the record is updated; neither the editor nor the frame is touched.
    m_metadata->clickEffectType = type;
}

void EditMetadata::setBackgroundImagePath(const QString &path)
{
    // The same path needs no second copy, but another kind of background may have replaced the
    // picture since, so it is applied again.
    if (path == m_backgroundImagePath) {
        reapplyBackgroundImage();
        return;
    }
    m_backgroundImagePath = path;
    // Forgotten before the checks below, so that after an early return reapplyBackgroundImage
    // cannot bring back the previous picture under the new path.
    m_backgroundImageCopy.clear();
    if (!m_metadata || path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        qWarning() << "自定义背景图片不存在:" << path;
        return;
    }
    const QString target = CustomBackgroundCopy::targetFor(*m_metadata, path);
    // targetFor gives an empty path for a session id it does not accept, and copy() refuses that,
    // so both failures end here with the record's background unchanged.
    if (!CustomBackgroundCopy::copy(path, target))
        return;
    qDebug() << "自定义背景图片已复制到:" << target;
    m_backgroundImageCopy = target;
    // The record points at the project's copy, not at the user's file.
    m_metadata->background = LookCatalogues::customImageRecord(target);
    setBackgroundType(Image);
    if (m_editor) {
        // Called without comparing records: a second picture with the same suffix lands on the
        // same target path, so an equal record can still mean different pixels.
        // setBackgroundRecord would skip the update in that case.
        m_editor->updateBackground();
        emit requestRefreshFrame();
    }
    emit backgroundImagePathChanged();
}

void EditMetadata::reapplyBackgroundImage()
{
    // The same picture chosen again after another kind of background (or an undo back to it):
    // its copy is still in the assets folder and becomes the background again, without copying.
    if (!m_metadata || m_backgroundImageCopy.isEmpty() || !QFileInfo::exists(m_backgroundImageCopy))
        return;
    const BackgroundSettings wanted = LookCatalogues::customImageRecord(m_backgroundImageCopy);
    // A reference into the record, not a copy, so it is used only for the compare and not after
    // the assignment below.
    const BackgroundSettings &current = m_metadata->background;
    // Type and path together decide: when the copy is already the background, neither the editor
    // nor the frame is bothered.
    if (current.type == wanted.type && current.backgroundImagePath == wanted.backgroundImagePath)
        return;
    m_metadata->background = wanted;
    setBackgroundType(Image);
    if (m_editor) {
        m_editor->updateBackground();
        emit requestRefreshFrame();
    }
}
