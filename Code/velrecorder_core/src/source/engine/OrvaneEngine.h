/*
 * Gives QML one object to bind to and call: properties carry the state, invokables start work, and
 * signals tell bindings when to read again. A write from QML goes through the property's WRITE
 * method, and the NOTIFY signal makes bindings call the READ method. Properties without WRITE,
 * such as recordStatus and hoveredWindowInfo, cannot be assigned from QML and follow from
 * operations such as startRecord() or startWindowHoverTracking(). Operations answer through a
 * bool, through JavaScript callbacks, or through both. The managers stand here as forward-declared
 * pointers, so including this header does not pull in theirs.
 */
#pragma once

#include "velrecorder_core_global.h"

#include <QJSValue>
#include <QObject>
#include <QSize>
#include <QString>

// The code moc generates needs the complete types behind the pointers used in properties and
// signals, while this header only forward-declares them. These lines put the includes into the
// generated file alone. A new property or signal with a pointer to another forward-declared class
// needs its line here too.
Q_MOC_INCLUDE("devices/AudioAppSourceListModel.h")
Q_MOC_INCLUDE("devices/AudioOutputDeviceListModel.h")
Q_MOC_INCLUDE("devices/BackgroundListModel.h")
Q_MOC_INCLUDE("devices/CameraListModel.h")
Q_MOC_INCLUDE("devices/MicrophoneListModel.h")
Q_MOC_INCLUDE("devices/ScreenListModel.h")
Q_MOC_INCLUDE("frames/FrameData.h")
Q_MOC_INCLUDE("history/HistoryListModel.h")
Q_MOC_INCLUDE("layers/LayerListModel.h")
Q_MOC_INCLUDE("values/WindowInfo.h")
Q_MOC_INCLUDE("windows/WindowListModel.h")
class AudioAppSourceListModel;
// The managers and trackers have no Q_MOC_INCLUDE because they appear only in plain C++ accessors
// and members, which moc does not register. Exposing one as a property would change that.
class AudioManager;
class AudioOutputDeviceListModel;
class BackgroundListModel;
class CameraListModel;
class DeviceManager;
class FrameData;
class HistoryListModel;
class LayerListModel;
class LayerManager;
class MicrophoneListModel;
class RecordController;
class ScreenListModel;
class SystemController;
class WindowHoverTracker;
class WindowInfo;
class WindowListModel;
class ZoomEventTracker;

// The recorder's one QML object: it owns the managers of the recording side, wires them
// together and hands their state and operations to QML. Recording itself belongs to the
// record controller; layer changes are refused here while a recording runs.
class VELRECORDER_CORE_EXPORT OrvaneEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RecordStatus recordStatus READ recordStatus NOTIFY recordStatusChanged FINAL)
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY isInitializedChanged FINAL)
    Q_PROPERTY(LayerListModel *layerListModel READ layerListModel NOTIFY layerListModelChanged FINAL)
    Q_PROPERTY(QSize outputSize READ outputSize WRITE setOutputSize NOTIFY outputSizeChanged FINAL)
    Q_PROPERTY(bool systemAudioEnabled READ systemAudioEnabled WRITE setSystemAudioEnabled NOTIFY
                   systemAudioEnabledChanged FINAL)
    Q_PROPERTY(AudioSourceMode audioSourceMode READ audioSourceMode WRITE setAudioSourceMode NOTIFY
                   audioSourceModeChanged FINAL)
    Q_PROPERTY(int recordFps READ recordFps WRITE setRecordFps NOTIFY recordFpsChanged FINAL)
    Q_PROPERTY(WindowListModel *windowListModel READ windowListModel NOTIFY windowListModelChanged FINAL)
    Q_PROPERTY(ScreenListModel *screenListModel READ screenListModel NOTIFY screenListModelChanged FINAL)
    Q_PROPERTY(CameraListModel *cameraListModel READ cameraListModel NOTIFY cameraListModelChanged FINAL)
    Q_PROPERTY(AudioOutputDeviceListModel *audioOutputDeviceListModel READ audioOutputDeviceListModel NOTIFY
                   audioOutputDeviceListModelChanged FINAL)
    Q_PROPERTY(AudioAppSourceListModel *audioAppSourceListModel READ audioAppSourceListModel NOTIFY
                   audioAppSourceListModelChanged FINAL)
    Q_PROPERTY(MicrophoneListModel *microphoneListModel READ microphoneListModel NOTIFY microphoneListModelChanged FINAL)
    Q_PROPERTY(BackgroundListModel *backgroundListModel READ backgroundListModel NOTIFY backgroundListModelChanged FINAL)
    Q_PROPERTY(HistoryListModel *historyListModel READ historyListModel NOTIFY historyListModelChanged FINAL)
    Q_PROPERTY(bool microphoneEnabled READ microphoneEnabled WRITE setMicrophoneEnabled NOTIFY
                   microphoneEnabledChanged FINAL)
    Q_PROPERTY(WindowInfo *hoveredWindowInfo READ hoveredWindowInfo NOTIFY hoveredWindowInfoChanged FINAL)
    Q_PROPERTY(bool isWindowHoverTrackingEnabled READ isWindowHoverTrackingEnabled NOTIFY
                   isWindowHoverTrackingEnabledChanged FINAL)
    Q_PROPERTY(qlonglong recordDuration READ recordDuration NOTIFY recordDurationChanged FINAL)
    Q_PROPERTY(QString recordDurationString READ recordDurationString WRITE setRecordDurationString NOTIFY
                   recordDurationStringChanged FINAL)
    Q_PROPERTY(QString recordOutputDir READ recordOutputDir WRITE setRecordOutputDir NOTIFY recordOutputDirChanged FINAL)
    Q_PROPERTY(bool recordZoomEventEnabled READ recordZoomEventEnabled WRITE setRecordZoomEventEnabled NOTIFY
                   recordZoomEventEnabledChanged FINAL)
    Q_PROPERTY(RecordQuality recordQuality READ recordQuality WRITE setRecordQuality NOTIFY recordQualityChanged FINAL)
    Q_PROPERTY(bool hideTaskbarOnRecord READ hideTaskbarOnRecord WRITE setHideTaskbarOnRecord NOTIFY
                   hideTaskbarOnRecordChanged FINAL)
    Q_PROPERTY(bool hideDesktopIconsOnRecord READ hideDesktopIconsOnRecord WRITE setHideDesktopIconsOnRecord NOTIFY
                   hideDesktopIconsOnRecordChanged FINAL)

public:
    // The same keys and values as RecordController's and AudioManager's enums.
    enum RecordStatus {
        // The numbers are written out because they have to match the other enums value for value.
        // A new status needs the same number on both sides.
        RecordStatus_Idle = 0,
        RecordStatus_Recording = 1,
        RecordStatus_Paused = 2,
        RecordStatus_Stopped = 3,
    };
    // Q_ENUM makes the keys readable by name from QML and lets the property carry the enum type.
    // It has to come after the enum's declaration.
    Q_ENUM(RecordStatus)
    enum AudioSourceMode {
        AudioSourceMode_Device = 0,
        AudioSourceMode_App = 1,
    };
    Q_ENUM(AudioSourceMode)
    enum RecordQuality {
        RecordQuality_Best = 0,
        RecordQuality_High = 1,
        RecordQuality_Medium = 2,
        RecordQuality_Low = 3,
    };
    Q_ENUM(RecordQuality)
    enum ExportResolution {
        ExportResolution_Original = 0,
        ExportResolution_4K = 1,
        ExportResolution_2K = 2,
        ExportResolution_1080P = 3,
        ExportResolution_720P = 4,
        ExportResolution_480P = 5,
    };
    Q_ENUM(ExportResolution)

    explicit OrvaneEngine(QObject *parent = nullptr);
    ~OrvaneEngine() override;

    // There is no setter: QML moves the status by calling startRecord(), pauseRecord(),
    // resumeRecord() or stopRecord(), and watches recordStatusChanged for the result.
    RecordStatus recordStatus() const;
    // Starts false. Whatever changes the member must also emit isInitializedChanged, or QML
    // bindings keep the value they read first.
    bool isInitialized() const { return m_isInitialized; }
    // The model getters return pointers, so QML sees null for a model that does not exist. The
    // Changed signal of a property announces another model object; changes of rows inside a model
    // are announced by the model itself.
    LayerListModel *layerListModel() const;
    QSize outputSize() const;
    void setOutputSize(const QSize &size);
    bool systemAudioEnabled() const;
    void setSystemAudioEnabled(bool enabled);
    // The engine's own enum, not the manager's, so QML finds the keys of the mode on the same
    // object as the property.
    AudioSourceMode audioSourceMode() const;
    void setAudioSourceMode(AudioSourceMode mode);
    int recordFps() const;
    void setRecordFps(int fps);
    WindowListModel *windowListModel() const;
    ScreenListModel *screenListModel() const;
    CameraListModel *cameraListModel() const;
    AudioOutputDeviceListModel *audioOutputDeviceListModel() const;
    AudioAppSourceListModel *audioAppSourceListModel() const;
    MicrophoneListModel *microphoneListModel() const;
    BackgroundListModel *backgroundListModel() const;
    // Reads the member directly, so it gives null until a model is set. Setting one has to be
    // followed by historyListModelChanged for bindings to pick it up.
    HistoryListModel *historyListModel() const { return m_historyListModel; }
    bool microphoneEnabled() const;
    void setMicrophoneEnabled(bool enabled);
    WindowInfo *hoveredWindowInfo() const;
    bool isWindowHoverTrackingEnabled() const;
    qlonglong recordDuration() const;
    // The text is a stored value with its own setter and signal, separate from the number in
    // recordDuration. QML may therefore write it, and reading it formats nothing.
    QString recordDurationString() const { return m_recordDurationString; }
    void setRecordDurationString(const QString &text);
    QString recordOutputDir() const;
    void setRecordOutputDir(const QString &dir);
    bool recordZoomEventEnabled() const;
    void setRecordZoomEventEnabled(bool enabled);
    RecordQuality recordQuality() const;
    void setRecordQuality(RecordQuality quality);
    bool hideTaskbarOnRecord() const;
    void setHideTaskbarOnRecord(bool hide);
    bool hideDesktopIconsOnRecord() const;
    void setHideDesktopIconsOnRecord(bool hide);

    // The managers, for the program and tests; owned by the engine.
    DeviceManager *deviceManager() const { return m_deviceManager; }
    // Calls made directly on this pointer do not pass through idleOrRefuse(), which is private to
    // the engine. Code that must respect a running recording should use the engine's own layer
    // methods.
    LayerManager *layerManager() const { return m_layerManager; }
    AudioManager *audioManager() const { return m_audioManager; }
    RecordController *recordController() const { return m_recordController; }
    SystemController *systemController() const { return m_systemController; }
    ZoomEventTracker *zoomEventTracker() const { return m_zoomEventTracker; }
    WindowHoverTracker *windowHoverTracker() const { return m_windowHoverTracker; }

    // The recording folder a written value stands for: trimmed, a local file URL turned into its
    // path. A URL naming another host gives no folder (null string) and is refused.
    static QString normalizeOutputDir(const QString &written);
    // "hh:mm:ss"; hours are not wrapped, a negative duration counts as 0.
    static QString formatDuration(qint64 ms);

    // The refresh calls return nothing and take no callbacks, so the caller cannot tell from the
    // call itself whether anything was found.
    Q_INVOKABLE void refreshAvailableWindows();
    Q_INVOKABLE void refreshAvailableScreens();
    Q_INVOKABLE void refreshAvailableCameras();
    Q_INVOKABLE void refreshAvailableAudioOutputDevices();
    Q_INVOKABLE void refreshAvailableAudioApps();
    Q_INVOKABLE void refreshAvailableMicrophones();
    // Tracking is switched by this pair of calls, since isWindowHoverTrackingEnabled has no WRITE
    // method. The default of 100 ms makes ten intervals a second.
    Q_INVOKABLE void startWindowHoverTracking(int intervalMs = 100);
    Q_INVOKABLE void stopWindowHoverTracking();
    // A default QJSValue is undefined and not callable, which is how an omitted callback looks. It
    // has to be tested with isCallable() before it is called.
    Q_INVOKABLE bool addScreenLayer(int screenIndex, QString layerName, QJSValue onSuccess = QJSValue(),
                                    QJSValue onFailure = QJSValue());
    // Arguments from QML are positional, so a caller who wants the callbacks must pass both names
    // first, for example addScreenRegionLayer(0, 10, 20, 640, 480, "", "", done, failed).
    Q_INVOKABLE bool addScreenRegionLayer(int screenIndex, int x, int y, int width, int height,
                                          QString layerName = QString(), QString windowName = QString(),
                                          QJSValue onSuccess = QJSValue(), QJSValue onFailure = QJSValue());
    // The layer name has no default here, unlike in addScreenRegionLayer(), so QML must pass it
    // even when it gives no callbacks.
    Q_INVOKABLE bool addCameraLayer(QString cameraDeviceId, QString layerName, QJSValue onSuccess = QJSValue(),
                                    QJSValue onFailure = QJSValue());
    // Takes no callbacks, so a QML caller has to look at the returned bool to notice a refusal.
    Q_INVOKABLE bool addImageLayer(int type, QString id, QString imagePath, QString color, QString layerName);
    Q_INVOKABLE bool removeAllScreenLayer(QJSValue onSuccess = QJSValue(), QJSValue onFailure = QJSValue());
    Q_INVOKABLE void removeAllCameraLayer();
    // Both the bool and the callbacks report on the start. The state of the recording afterwards
    // is read from recordStatus.
    Q_INVOKABLE bool startRecord(QJSValue onSuccess = QJSValue(), QJSValue onFailure = QJSValue());
    Q_INVOKABLE void pauseRecord();
    Q_INVOKABLE void resumeRecord();
    // Returns nothing, unlike startRecord(), so a caller who needs the outcome has to pass the
    // callbacks.
    Q_INVOKABLE void stopRecord(QJSValue onSuccess = QJSValue(), QJSValue onFailure = QJSValue());
    Q_INVOKABLE void restartRecord();
    Q_INVOKABLE void deleteRecord();
    // The window handle travels as a 64-bit integer because QML has no type for native handles.
    Q_INVOKABLE void bringWindowToFront(qlonglong windowHwnd);
    Q_INVOKABLE bool checkProjectResourcesExist(QString orvaneFilePath) const;

signals:
    void isInitializedChanged();
    void layerListModelChanged();
    void outputSizeChanged();
    void systemAudioEnabledChanged();
    void audioSourceModeChanged();
    void recordFpsChanged();
    void recordStatusChanged();
    // Belongs to no property, so a frame reaches only those connected when it is emitted. Only the
    // pointer is passed on: a queued receiver gets the same address later, and the FrameData must
    // still be alive then.
    void cameraFrameReady(FrameData *frameData);
    void windowListModelChanged();
    void screenListModelChanged();
    void cameraListModelChanged();
    void audioOutputDeviceListModelChanged();
    void audioAppSourceListModelChanged();
    void microphoneListModelChanged();
    void backgroundListModelChanged();
    void historyListModelChanged();
    void microphoneEnabledChanged();
    void hoveredWindowInfoChanged();
    void isWindowHoverTrackingEnabledChanged();
    void recordDurationChanged();
    void recordOutputDirChanged();
    void recordZoomEventEnabledChanged();
    void recordQualityChanged();
    void hideTaskbarOnRecordChanged();
    void hideDesktopIconsOnRecordChanged();
    // No property keeps these two values, so a handler has to take them from the arguments. QML
    // handlers may refer to the parameters by name, which makes renaming them a change of
    // interface.
    void recordStoppedDueToDiskSpace(qlonglong availableMB, QString metadataPath);
    void recordDurationStringChanged();

private:
    // Needs the managers to exist, because the pointers below start as null and QObject::connect()
    // refuses a null sender or receiver.
    void connectManagers();
    // A plain private method, not declared as a slot, so it can be connected by member pointer but
    // not through the SLOT() string form.
    void onRecordDurationChanged();
    // True when layers may change; otherwise logs and reports `message` and returns false.
    bool idleOrRefuse(const QString &message, const QJSValue &onFailure);

    bool m_isInitialized = false;
    // Raw pointers free nothing by themselves, so each manager needs a QObject parent or a delete
    // in the destructor. The null defaults keep the accessors defined before creation.
    DeviceManager *m_deviceManager = nullptr;
    LayerManager *m_layerManager = nullptr;
    AudioManager *m_audioManager = nullptr;
    RecordController *m_recordController = nullptr;
    SystemController *m_systemController = nullptr;
    ZoomEventTracker *m_zoomEventTracker = nullptr;
    WindowHoverTracker *m_windowHoverTracker = nullptr;
    HistoryListModel *m_historyListModel = nullptr;
    // The same text formatDuration() gives for 0, so QML shows a complete time before the first
    // recording.
    QString m_recordDurationString = QStringLiteral("00:00:00");
};
