#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

class OrvaneEditor;

// What the panel tests read and make outside QML: the project's background record as the
// editor holds it, picture files of exact sizes and the screenshot folder.
class PanelProbe : public QObject
{
    Q_OBJECT

public:
    explicit PanelProbe(OrvaneEditor *editor, QObject *parent = nullptr);

    // {type, builtInImageId, backgroundImagePath, backgroundColor, colorType}
    Q_INVOKABLE QVariantMap backgroundRecord() const;
    // A PNG of one colour, padded with trailing bytes to `bytes` when that is larger.
    Q_INVOKABLE QString writePicture(const QString &name, const QString &color, qint64 bytes = 0);
    Q_INVOKABLE QString makeFolder(const QString &name);
    Q_INVOKABLE QString fileUrl(const QString &path) const;
    Q_INVOKABLE QByteArray fileMd5(const QString &path) const;
    Q_INVOKABLE bool fileExists(const QString &path) const;
    Q_INVOKABLE QString screenshotFolder() const;
    // A camera clip over [startMs, endMs) at the bottom right, 30 % large.
    Q_INVOKABLE bool addCameraClip(qlonglong startMs, qlonglong endMs);

private:
    OrvaneEditor *m_editor;
    QTemporaryDir m_dir;
};
