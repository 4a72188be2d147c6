#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <QFuture>
#include <memory>

class QNetworkAccessManager;
struct UpdateCheckRelay;


// The component library's native helper for QML: one instance per QML engine, created by the
// engine on first use and owned by it. It is the one way the screens of both programs reach the
// operating system and the file system; each service lives in a class of its own under helper/.
class QmlHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The window with the keyboard focus. A window's own `active` also holds while the focus is
    // in its transient parent, so it cannot tell a tool window that the user went back there.
    Q_PROPERTY(QWindow *focusWindow READ focusWindow NOTIFY focusWindowChanged)

public:
    explicit QmlHelper(QObject *parent = nullptr);
    ~QmlHelper() override;

    QWindow *focusWindow() const;

    // The window manager's move and resize of a frameless window, started from a press in it.
    // False when the window system refuses; the caller then follows the pointer itself.
    Q_INVOKABLE bool startSystemMove(QWindow *window) const;
    Q_INVOKABLE bool startSystemResize(QWindow *window, int edges) const;

    // Percent-encodes the UTF-8 bytes of text; only A-Z, a-z, 0-9, '-', '.', '_' and '~' stay
    // (so '/' and ':' are encoded too).
    // --- Update check and rating -------------------------------------------------------------------
    // Starts a check unless this helper's previous one still runs; its outcome reaches every
    // receiver of the two signals.
    Q_INVOKABLE void checkUpdate();
    // Posts the rating form; the reply is only logged.
    Q_INVOKABLE void sendUserRate(int rate, const QString &text, const QString &mail, const QString &userId);

    Q_INVOKABLE QString urlEncode(const QString &text) const;
    // Decodes percent escapes as UTF-8.
    Q_INVOKABLE QString urlDecode(const QString &text) const;

    // --- Files, paths, screens and digests ------------------------------------------------------
    Q_INVOKABLE QString applicationDirPath() const;
    Q_INVOKABLE double getScreenRefreshRate(int screenIndex) const;
    Q_INVOKABLE QPointF mapToGlobalQt5(QQuickItem *item, double localX, double localY) const;
    Q_INVOKABLE QRect getScreenAvailableGeometry(int screenIndex) const;
    Q_INVOKABLE QRect getWindowScreenAvailableGeometry(QQuickWindow *window) const;
    Q_INVOKABLE QString formatSizeStr(qlonglong i64Size, int inum = 2) const;
    Q_INVOKABLE bool openFolderAndSelectFile(const QString &filePath) const;
    Q_INVOKABLE QString pathToFileUrl(const QString &path) const;
    Q_INVOKABLE bool isDirectory(const QString &path) const;
    Q_INVOKABLE QString getExtension(const QString &path) const;
    Q_INVOKABLE void openDir(const QString &path = QString()) const;
    Q_INVOKABLE QString getPathDir(const QString &path) const;
    Q_INVOKABLE QString getBaseName(const QString &path) const;
    Q_INVOKABLE QString getFileName(const QString &path) const;
    Q_INVOKABLE void locationFile(const QString &strFilePath) const;
    Q_INVOKABLE QString copyFile(const QString &strSrcPath, const QString &strDstPath) const;
    Q_INVOKABLE QString hmacSha1(const QString &key, const QString &data, bool hexOutput = true) const;
    Q_INVOKABLE QString sha1(const QString &data) const;
    Q_INVOKABLE QString md5(const QString &data) const;

    // --- The editor ------------------------------------------------------------------------------
    // An empty serverUrl means the record service of this user (RecordServiceAddress).
    Q_INVOKABLE bool launchEditor(const QString &projectPath,
                                  const QString &serverUrl = QString()) const;
    // Blocks for at most 500 ms.
    Q_INVOKABLE bool isProjectEditing(const QString &projectPath) const;

    // --- Device information (blocking; facts from procfs, sysfs and Qt's device lists) -----------
    Q_INVOKABLE QVariantMap getDeviceInfo() const;
    Q_INVOKABLE QVariantMap getScreenInfo() const;
    Q_INVOKABLE QVariantMap getMicrophoneInfo() const;
    Q_INVOKABLE QVariantMap getCameraInfo() const;

    Q_INVOKABLE QSize getImageSize(const QString &filePath) const;
    Q_INVOKABLE qlonglong getFileSize(const QString &filePath) const;
    // Makes the process fail on the next turn of the event loop, for trying the crash handling.
    Q_INVOKABLE void crash(int p);

signals:
    void focusWindowChanged();
    void checkUpdateResult(QString newVersion, QString newContent, QString newUrl, bool important);
    void checkUpdateFailed(QString errorMessage);

private:
    QFuture<void> m_updateCheck;
    bool m_updateCheckRunning = false;
    // Lets a running check deliver its outcome only while this helper exists.
    std::shared_ptr<UpdateCheckRelay> m_updateRelay;
    QNetworkAccessManager *m_network = nullptr;
};
