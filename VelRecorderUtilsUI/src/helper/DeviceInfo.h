#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the usage reports say about the machine. Hardware facts come from procfs, sysfs and the
// DMI tables under a root folder (the real "/" in the programs, a fixture folder in tests);
// screens, microphones and cameras from Qt's lists. Every value is a text; a fact that cannot be
// read is empty and the other keys are still filled.
class DeviceInfo
{
public:
    explicit DeviceInfo(const QString &root = QStringLiteral("/"));

    // Computer, GPU, CPU, RAM, MainBoard, Manufacturer, Model, Family, SKU, OS.
    QVariantMap deviceInfo() const;
    static QVariantMap screenInfo();
    static QVariantMap microphoneInfo();
    static QVariantMap cameraInfo();

    // "Inner" or "External" from words in the device's description.
    static QString classifyMicrophone(const QString &description);
    static QString classifyCamera(const QString &description);

private:
    QString readText(const QString &relativePath) const;
    QStringList readLines(const QString &relativePath) const;
    QString computerKind() const;
    QString graphicsAdapters() const;
    QString processorName() const;
    QString memorySize() const;

    QString m_root;
};
