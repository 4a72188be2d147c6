/*
 * Gathers facts about the machine into maps for QML. deviceInfo reads small files below m_root
 * through readText, which turns an unreadable file into an empty text, so one missing fact does
 * not stop the rest. The screen, microphone and camera maps come from Qt and do not depend on
 * m_root. Microphones and cameras share deviceList, which numbers the descriptions and pairs each
 * with the word its classifier picks. No result is kept, so each call reads everything again.
 */
#include "DeviceInfo.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QScreen>
#include <QSysInfo>

namespace {
// Only the description is lowered, so the words must be given in lower case. A word may stand
// anywhere in it: "Built-in Audio" is "Inner" through "built-in". An empty description matches
// nothing and is "External".
QString classify(const QString &description, const QStringList &words)
{
    const QString lower = description.toLower();
    for (const QString &word : words) {
        if (lower.contains(word))
            return QStringLiteral("Inner");
    }
    return QStringLiteral("External");
}

// PCI vendors of display adapters, by the id sysfs reports.
QString vendorName(const QString &vendorId)
{
    static const QVariantMap names = {
        {QStringLiteral("0x10de"), QStringLiteral("NVIDIA")}, {QStringLiteral("0x1002"), QStringLiteral("AMD")},
        {QStringLiteral("0x8086"), QStringLiteral("Intel")},  {QStringLiteral("0x1af4"), QStringLiteral("Virtio")},
        {QStringLiteral("0x15ad"), QStringLiteral("VMware")}, {QStringLiteral("0x1234"), QStringLiteral("QEMU")},
        {QStringLiteral("0x80ee"), QStringLiteral("VirtualBox")}};
    // An id that is not in the table is returned as it was read, so the report still identifies
    // the vendor.
    return names.value(vendorId.toLower(), vendorId).toString();
}

// itemKey must contain "%1", which takes a number counted from 1. Two microphones give {"Micinfo":
// {"Mic1": [description, class], "Mic2": [description, class]}}; without devices the outer key
// stays, with an empty map. The map sorts its keys as text, so "Mic10" comes before "Mic2".
QVariantMap deviceList(const QString &mapKey, const QString &itemKey, const QStringList &descriptions,
                       QString (*classifier)(const QString &))
{
    QVariantMap devices;
    for (int i = 0; i < descriptions.size(); ++i)
        devices.insert(itemKey.arg(i + 1), QStringList{descriptions.at(i), classifier(descriptions.at(i))});
    return {{mapKey, devices}};
}
} // namespace

DeviceInfo::DeviceInfo(const QString &root)
    : m_root(root)
{
}

QString DeviceInfo::readText(const QString &relativePath) const
{
    // The path must not begin with a slash: QDir::filePath returns an absolute path unchanged,
    // which would leave m_root.
    QFile file(QDir(m_root).filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming removes the newline that ends a sysfs value; the exact comparisons in computerKind
    // rely on that.
    return QString::fromUtf8(file.readAll()).trimmed();
}

QStringList DeviceInfo::readLines(const QString &relativePath) const
{
    return readText(relativePath).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString DeviceInfo::computerKind() const
{
    const QDir supplies(QDir(m_root).filePath(QStringLiteral("sys/class/power_supply")));
    const QStringList entries = supplies.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &entry : entries) {
        // A battery without a scope file reads as an empty scope and so counts as the system's
        // own.
        const QString base = QStringLiteral("sys/class/power_supply/%1/").arg(entry);
        // Peripherals (a mouse's battery) carry scope "Device"; only the system's own counts.
        if (readText(base + QStringLiteral("type")) == QLatin1String("Battery")
            && readText(base + QStringLiteral("scope")) != QLatin1String("Device"))
            return QStringLiteral("Laptop");
    }
    // Also the answer when the power supply folder is missing or empty.
    return QStringLiteral("Desktop");
}

QString DeviceInfo::graphicsAdapters() const
{
    const QDir drm(QDir(m_root).filePath(QStringLiteral("sys/class/drm")));
    QStringList names;
    for (const QString &card : drm.entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::System, QDir::Name)) {
        if (card.contains(QLatin1Char('-')))
            continue; // a connector (card0-HDMI-A-1), not an adapter
        const QString base = QStringLiteral("sys/class/drm/%1/device/").arg(card);
        const QString vendor = readText(base + QStringLiteral("vendor"));
        // Without a vendor id there is nothing to name the adapter by, so it is left out of the
        // list.
        if (vendor.isEmpty())
            continue;
        const QString device = readText(base + QStringLiteral("device"));
        // mid(2) cuts the "0x" prefix: vendor "0x8086" with device "0x5916" gives "Intel
        // (8086:5916)". An unreadable device id leaves the part after the colon empty.
        names << QStringLiteral("%1 (%2:%3)").arg(vendorName(vendor), vendor.mid(2), device.mid(2)).trimmed();
    }
    return names.join(QStringLiteral("; "));
}

QString DeviceInfo::processorName() const
{
    // The first match is enough, since the file repeats the line for each logical processor.
    // Everything after the first colon is kept, including further colons. Where cpuinfo has no
    // such line the name is empty.
    for (const QString &line : readLines(QStringLiteral("proc/cpuinfo"))) {
        if (line.startsWith(QLatin1String("model name")))
            return line.section(QLatin1Char(':'), 1).trimmed();
    }
    return {};
}

QString DeviceInfo::memorySize() const
{
    for (const QString &line : readLines(QStringLiteral("proc/meminfo"))) {
        if (line.startsWith(QLatin1String("MemTotal:"))) {
            // Takes the number between the colon and the unit. "MemTotal: 16384000 kB" gives
            // 16384000, times 1024 and divided by 2^30 is 15.625, shown as "15.6 GB".
            const qint64 kib = line.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
            return QString::number(double(kib) * 1024.0 / double(1LL << 30), 'f', 1) + QStringLiteral(" GB");
        }
    }
    return {};
}

QVariantMap DeviceInfo::deviceInfo() const
{
    // The OS name comes from QSysInfo, so it describes the running system even when m_root points
    // elsewhere.
    return {
        {QStringLiteral("Computer"), computerKind()},
        {QStringLiteral("GPU"), graphicsAdapters()},
        {QStringLiteral("CPU"), processorName()},
        {QStringLiteral("RAM"), memorySize()},
        {QStringLiteral("MainBoard"), readText(QStringLiteral("sys/class/dmi/id/board_name"))},
        {QStringLiteral("Manufacturer"), readText(QStringLiteral("sys/class/dmi/id/sys_vendor"))},
        {QStringLiteral("Model"), readText(QStringLiteral("sys/class/dmi/id/product_name"))},
        {QStringLiteral("Family"), readText(QStringLiteral("sys/class/dmi/id/product_family"))},
        {QStringLiteral("SKU"), readText(QStringLiteral("sys/class/dmi/id/product_sku"))},
        {QStringLiteral("OS"), QSysInfo::prettyProductName()},
    };
}

QVariantMap DeviceInfo::screenInfo()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QVariantMap result{{QStringLiteral("Num"), QString::number(screens.size())}};
    for (int i = 0; i < screens.size(); ++i) {
        // QScreen::size is in device-independent pixels, so the ratio is needed to get the
        // physical ones: 1536x864 at 1.25 is reported as "1920x1080". Rounding evens out
        // fractional ratios.
        const QSizeF size = QSizeF(screens.at(i)->size()) * screens.at(i)->devicePixelRatio();
        result.insert(QStringLiteral("Screen%1").arg(i + 1),
                      QStringLiteral("%1x%2").arg(qRound(size.width())).arg(qRound(size.height())));
    }
    return result;
}

QVariantMap DeviceInfo::microphoneInfo()
{
    QStringList descriptions;
    // The numbers follow the order of Qt's list, so "Mic1" is not a lasting name for one device.
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        descriptions << device.description();
    return deviceList(QStringLiteral("Micinfo"), QStringLiteral("Mic%1"), descriptions, &DeviceInfo::classifyMicrophone);
}

QVariantMap DeviceInfo::cameraInfo()
{
    QStringList descriptions;
    for (const QCameraDevice &device : QMediaDevices::videoInputs())
        descriptions << device.description();
    return deviceList(QStringLiteral("Camerainfo"), QStringLiteral("Camera%1"), descriptions, &DeviceInfo::classifyCamera);
}

QString DeviceInfo::classifyMicrophone(const QString &description)
{
    // The last word is Chinese for "built-in", for descriptions in that language.
    return classify(description, {QStringLiteral("internal"), QStringLiteral("built-in"), QStringLiteral("realtek"),
                                  QStringLiteral("内置")});
}

QString DeviceInfo::classifyCamera(const QString &description)
{
    // "USB IR Camera" is "Inner" through "ir camera", while "USB Camera" matches no word and is
    // "External".
    return classify(description, {QStringLiteral("integrated"), QStringLiteral("built-in"), QStringLiteral("internal"),
                                  QStringLiteral("内置"), QStringLiteral("ir camera")});
}
