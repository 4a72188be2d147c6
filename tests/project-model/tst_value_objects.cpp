// The small objects that carry one record each to QML: setters announce only real changes
// (fuzzy for doubles, clamped corner radius), images always announce, image paths give ids,
// colour ids and the virtual-camera test.
#include "values/BackgroundColorInfo.h"
#include "values/BackgroundInfo.h"
#include "values/CameraInfo.h"
#include "values/CursorInfo.h"
#include "values/HistoryItemInfo.h"
#include "values/LayerInfo.h"
#include "values/NaroScreenInfo.h"
#include "values/WindowInfo.h"

#include <QImage>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Builds an object from its class name so that the data tables can stay plain text. A new class
// has to be added here and in allClasses; an unknown name gives null, which the property test
// reports as a failure.
std::unique_ptr<QObject> makeValueObject(const QString &className)
{
    if (className == QLatin1String("LayerInfo"))
        return std::make_unique<LayerInfo>(QStringLiteral("layer_1"), LayerInfo::LayerType_Camera);
    if (className == QLatin1String("WindowInfo"))
        return std::make_unique<WindowInfo>();
    if (className == QLatin1String("NaroScreenInfo"))
        return std::make_unique<NaroScreenInfo>();
    if (className == QLatin1String("CameraInfo"))
        return std::make_unique<CameraInfo>();
    if (className == QLatin1String("BackgroundInfo"))
        return std::make_unique<BackgroundInfo>();
    if (className == QLatin1String("BackgroundColorInfo"))
        return std::make_unique<BackgroundColorInfo>();
    if (className == QLatin1String("CursorInfo"))
        return std::make_unique<CursorInfo>();
    if (className == QLatin1String("HistoryItemInfo"))
        return std::make_unique<HistoryItemInfo>();
    return nullptr;
}

const QStringList allClasses = {
    QStringLiteral("LayerInfo"), QStringLiteral("WindowInfo"), QStringLiteral("NaroScreenInfo"),
    QStringLiteral("CameraInfo"), QStringLiteral("BackgroundInfo"),
    QStringLiteral("BackgroundColorInfo"), QStringLiteral("CursorInfo"),
    QStringLiteral("HistoryItemInfo"),
};

// A value of the property's type that differs from the current one.
QVariant otherValue(const QMetaProperty &property, const QVariant &current)
{
    switch (property.metaType().id()) {
    case QMetaType::QString: return current.toString() + QStringLiteral("x");
    case QMetaType::Int: return current.toInt() + 7;
    case QMetaType::LongLong: return current.toLongLong() + 42;
    case QMetaType::Bool: return !current.toBool();
    // Halving and adding 0.125 changes any value except 0.25 and keeps 0..1 within that range: 0
    // becomes 0.125 and 1 becomes 0.625. Clamped properties such as the corner radius therefore
    // read back exactly what was written.
    case QMetaType::Double: return current.toDouble() / 2 + 0.125;
    case QMetaType::QSize: return QSize(3, 4);
    case QMetaType::QRect: return QRect(1, 2, 3, 4);
    case QMetaType::QRectF: return QRectF(0.1, 0.2, 0.3, 0.4);
    case QMetaType::QPointF: return QPointF(0.25, 0.75);
    case QMetaType::QImage: {
        QImage image(2, 2, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is filled to make the comparison after
        // reading it back well defined.
        image.fill(Qt::red);
        return image;
    }
    default:
        // Enumerations: another valid key of the enum.
        if (property.isEnumType()) {
            const QMetaEnum e = property.enumerator();
            const int now = current.toInt();
            for (int i = 0; i < e.keyCount(); ++i) {
                if (e.value(i) != now) {
                    QVariant value(e.value(i));
                    // The key's value is a plain int. Converting it to the enum type lets it
                    // compare equal to what the property returns.
                    value.convert(property.metaType());
                    return value;
                }
            }
        }
        // An invalid result means that there is no rule for this type yet. The caller then fails
        // with the property's name, so a property of a new type cannot go untested unnoticed.
        return {};
    }
}

} // namespace

class TestValueObjects : public QObject
{
    Q_OBJECT

private slots:
    void everyPropertyNotifiesOnlyOnChange_data();
    void everyPropertyNotifiesOnlyOnChange();
    void newLayerInfoDefaults();
    void setterRules_data();
    void setterRules();
    void imagePathGivesMd5Id();
    void colorIds();
    void virtualCameraNames_data();
    void virtualCameraNames();
};

void TestValueObjects::everyPropertyNotifiesOnlyOnChange_data()
{
    QTest::addColumn<QString>("className");
    for (const QString &name : allClasses)
        QTest::newRow(qPrintable(name)) << name;
}

// Every property is writable, has its own argument-less change signal, and that signal (and no
// other) fires once for a new value and not at all for the same value again. Images are the
// exception: they announce every write.
void TestValueObjects::everyPropertyNotifiesOnlyOnChange()
{
    QFETCH(QString, className);
    std::unique_ptr<QObject> object = makeValueObject(className);
    QVERIFY(object);
    QCOMPARE(object->parent(), nullptr);
    const QMetaObject *meta = object->metaObject();
    // The loops below start at propertyOffset and so cover only properties the class declares
    // itself. If there were none, they would pass without checking anything.
    QVERIFY(meta->propertyCount() > meta->propertyOffset());

    QSet<int> notifySignals;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        QVERIFY2(property.isWritable() && property.hasNotifySignal() && property.isFinal(),
                 property.name());
        // The signal must be named after its property: "opacity" goes with "opacityChanged". This
        // also keeps two properties from sharing a signal.
        QCOMPARE(property.notifySignal().name(), QByteArray(property.name()) + "Changed");
        QCOMPARE(property.notifySignal().parameterCount(), 0);
        notifySignals.insert(property.notifySignalIndex());
    }
    // The class may declare no signal, slot or invokable method beyond the change signals. Adding
    // one makes the numbers differ, and this line has to be revised along with it.
    QCOMPARE(meta->methodCount() - meta->methodOffset(), notifySignals.size());

    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // One object serves the whole loop, so earlier writes stay in place. That matters for
        // CursorInfo and BackgroundInfo: setting imagePath fills an empty id and would raise a
        // second signal, so id has to be declared, and thus written, before imagePath.
        const QVariant value = otherValue(property, property.read(object.get()));
        QVERIFY2(value.isValid(), property.name());

        // Held through pointers because a QSignalSpy can be neither copied nor moved. There is one
        // for every change signal, so a setter that also triggers a foreign one is noticed.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (int s : std::as_const(notifySignals))
            spies.push_back(std::make_unique<QSignalSpy>(object.get(), meta->method(s)));
        // Splits the recorded emissions into those of the given signal and those of the rest, then
        // clears the spies. Each call thus reports only what happened since the previous one.
        auto emissions = [&](int signalIndex) {
            int own = 0, others = 0;
            for (const auto &spy : spies) {
                (spy->signal() == meta->method(signalIndex).methodSignature() ? own : others)
                    += int(spy->count());
                spy->clear();
            }
            return qMakePair(own, others);
        };

        QVERIFY2(property.write(object.get(), value), property.name());
        QCOMPARE(property.read(object.get()), value);
        QCOMPARE(emissions(property.notifySignalIndex()), qMakePair(1, 0));

        const bool alwaysAnnounces = property.metaType().id() == QMetaType::QImage;
        QVERIFY(property.write(object.get(), value));
        // Writing the same value again must stay silent, except for images, which announce once
        // more. No other signal may fire in either case.
        QCOMPARE(emissions(property.notifySignalIndex()), qMakePair(alwaysAnnounces ? 1 : 0, 0));
    }
}

// Pins the state of objects before any setter is called. The -1 indexes stand for "not assigned",
// the geometry covers the full 0..1 square, and videoSize starts out invalid, not as 0 by 0.
void TestValueObjects::newLayerInfoDefaults()
{
    LayerInfo layer(QStringLiteral("layer_1"), LayerInfo::LayerType_Camera);
    QCOMPARE(layer.layerId(), QStringLiteral("layer_1"));
    QCOMPARE(int(layer.layerType()), 1);
    QVERIFY(layer.isVisible());
    QCOMPARE(layer.opacity(), 1.0);
    QCOMPARE(layer.geometry(), QRectF(0, 0, 1, 1));
    QCOMPARE(layer.anchor(), QPointF(0.5, 0.5));
    QCOMPARE(layer.screenIndex(), -1);
    QCOMPARE(layer.cameraIndex(), -1);
    QCOMPARE(layer.backgroundType(), 2);
    QCOMPARE(layer.backgroundColor(), QStringLiteral("#1E1E1E"));
    QVERIFY(!layer.videoSize().isValid());
    QVERIFY(layer.sourceRegion().isNull());

    NaroScreenInfo screen;
    QCOMPARE(screen.orientation(), Qt::PrimaryOrientation);
    BackgroundColorInfo color;
    QCOMPARE(color.type(), 2);
    WindowInfo window;
    QCOMPARE(window.screenIndex(), -1);
    QVERIFY(window.thumbnail().isNull());
}

// Each row sets a start value, writes a second one and lists what must then be stored and how many
// change signals the second write emits. With 0 emissions the start value has to remain.
void TestValueObjects::setterRules_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QVariant>("write");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("emitted");

    const QString layer = QStringLiteral("LayerInfo");
    QTest::newRow("opacity fuzzily equal") << layer << QByteArray("opacity") << QVariant(1.0)
                                           << QVariant(1.0 + 1e-15) << QVariant(1.0) << 0;
    QTest::newRow("opacity new") << layer << QByteArray("opacity") << QVariant(1.0)
                                 << QVariant(0.5) << QVariant(0.5) << 1;
    // A relative comparison never treats a nonzero number as equal to 0, however small it is. So
    // 1e-9 counts as a change here, whereas 1e-15 on top of 1.0 does not.
    QTest::newRow("opacity 0 to tiny is a change")
        << layer << QByteArray("opacity") << QVariant(0.0) << QVariant(1e-9) << QVariant(1e-9) << 1;
    QTest::newRow("corner radius above 1") << layer << QByteArray("cornerRadius") << QVariant(0.0)
                                           << QVariant(1.5) << QVariant(1.0) << 1;
    QTest::newRow("corner radius below 0") << layer << QByteArray("cornerRadius") << QVariant(0.3)
                                           << QVariant(-0.2) << QVariant(0.0) << 1;
    // The incoming value is compared before it is clamped. 1.5 differs from the stored 1.0, so the
    // signal fires although 1.0 is what ends up stored again.
    QTest::newRow("corner radius clamped onto stored value still announces")
        << layer << QByteArray("cornerRadius") << QVariant(1.0) << QVariant(1.5) << QVariant(1.0) << 1;
    QTest::newRow("corner radius fuzzily equal")
        << layer << QByteArray("cornerRadius") << QVariant(0.5) << QVariant(0.5 + 1e-14)
        << QVariant(0.5) << 0;
    // A rectangle is compared member by member with the same tolerance. A difference of 1e-14 in
    // the height is ignored, but the 0.1 in the next row is a change, even with the other three
    // members equal.
    QTest::newRow("geometry fuzzily equal")
        << layer << QByteArray("geometry") << QVariant(QRectF(0.1, 0.2, 0.5, 0.5))
        << QVariant(QRectF(0.1, 0.2, 0.5, 0.5 + 1e-14)) << QVariant(QRectF(0.1, 0.2, 0.5, 0.5)) << 0;
    QTest::newRow("geometry one member moved")
        << layer << QByteArray("geometry") << QVariant(QRectF(0.1, 0.2, 0.5, 0.5))
        << QVariant(QRectF(0.1, 0.2, 0.5, 0.6)) << QVariant(QRectF(0.1, 0.2, 0.5, 0.6)) << 1;
    QTest::newRow("anchor fuzzily equal")
        << layer << QByteArray("anchor") << QVariant(QPointF(0.5, 0.5))
        << QVariant(QPointF(0.5 + 1e-14, 0.5)) << QVariant(QPointF(0.5, 0.5)) << 0;
    // Integer rectangles have no tolerance, so a single pixel counts.
    QTest::newRow("source region exact") << layer << QByteArray("sourceRegion")
        << QVariant(QRect(0, 0, 100, 100)) << QVariant(QRect(0, 0, 100, 101))
        << QVariant(QRect(0, 0, 100, 101)) << 1;
    QTest::newRow("refresh rate fuzzily equal")
        << QStringLiteral("NaroScreenInfo") << QByteArray("refreshRate") << QVariant(59.94)
        << QVariant(59.94 * (1 + 1e-14)) << QVariant(59.94) << 0;
    QTest::newRow("layer type by enum")
        << layer << QByteArray("layerType") << QVariant::fromValue(LayerInfo::LayerType_Camera)
        << QVariant::fromValue(LayerInfo::LayerType_Image)
        << QVariant::fromValue(LayerInfo::LayerType_Image) << 1;
}

void TestValueObjects::setterRules()
{
    QFETCH(QString, className);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, start);
    QFETCH(QVariant, write);
    QFETCH(QVariant, stored);
    QFETCH(int, emitted);

    std::unique_ptr<QObject> object = makeValueObject(className);
    // Done before the spy exists, so a signal from reaching the start value is not counted.
    // setProperty returns false for a name that is not a declared property, which catches a
    // misspelt row.
    QVERIFY(object->setProperty(property, start));
    const QMetaProperty meta = object->metaObject()->property(
        object->metaObject()->indexOfProperty(property));
    QSignalSpy spy(object.get(), meta.notifySignal());
    QVERIFY(object->setProperty(property, write));
    QCOMPARE(spy.count(), emitted);
    const QVariant now = object->property(property);
    if (now.metaType().id() == QMetaType::Double)
        QCOMPARE(now.toDouble(), stored.toDouble()); // exact: the stored value must not drift
    else
        QCOMPARE(now, stored);
}

// Works for classes that have an id and an imagePath with their change signals. Both signals
// append to one list, so it records their order as well as their number.
template <typename Info>
static void checkImagePathGivesId()
{
    Info info;
    QStringList order;
    QObject::connect(&info, &Info::idChanged, [&] { order << QStringLiteral("id"); });
    QObject::connect(&info, &Info::imagePathChanged, [&] { order << QStringLiteral("imagePath"); });

    // An empty path on a new object changes nothing: no id is made and neither signal fires.
    info.setImagePath(QString());
    QVERIFY(info.id().isEmpty());
    QVERIFY(order.isEmpty());

    // The first real path fills the empty id. idChanged comes before imagePathChanged, so whoever
    // reacts to the new path already reads the matching id.
    info.setImagePath(QStringLiteral("/usr/share/cursors/arrow.png"));
    QCOMPARE(info.id(), QStringLiteral("a6e3403499f77aa41690fed559cd07ce"));
    QCOMPARE(order, QStringList({ QStringLiteral("id"), QStringLiteral("imagePath") }));

    order.clear();
    // A later path leaves the id alone: it still belongs to the first path, and only
    // imagePathChanged fires.
    info.setImagePath(QStringLiteral("qrc:/bg/1.jpg"));
    QCOMPARE(info.id(), QStringLiteral("a6e3403499f77aa41690fed559cd07ce"));
    QCOMPARE(order, QStringList({ QStringLiteral("imagePath") }));

    // An id set by hand counts as well, so a path set afterwards does not replace it.
    Info named;
    named.setId(QStringLiteral("custom"));
    named.setImagePath(QStringLiteral("qrc:/bg/1.jpg"));
    QCOMPARE(named.id(), QStringLiteral("custom"));
}

void TestValueObjects::imagePathGivesMd5Id()
{
    checkImagePathGivesId<CursorInfo>();
    // A failed check inside the helper returns only from the helper. Without this test the second
    // class would still run after the first had failed.
    if (QTest::currentTestFailed())
        return;
    checkImagePathGivesId<BackgroundInfo>();
}

void TestValueObjects::colorIds()
{
    // The second argument is part of what the id is made from: the same colour gives different ids
    // for 1 and 2. The results are fixed values, so any change to the way ids are made shows up
    // here.
    QCOMPARE(generateColorId(QStringLiteral("#000000"), 1),
             QStringLiteral("aafb17e8d1754e0dc7cd43e438f44ac1"));
    QCOMPARE(generateColorId(QStringLiteral("#000000"), 2),
             QStringLiteral("85af87fda67e28bfb049530784d6dbb7"));
}

void TestValueObjects::virtualCameraNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isVirtual");
    QTest::newRow("obs") << QStringLiteral("OBS Virtual Camera") << true;
    QTest::newRow("ndi") << QStringLiteral("NDI Webcam Input") << true;
    QTest::newRow("logi capture") << QStringLiteral("Logi Capture") << true;
    QTest::newRow("two words, mixed case") << QStringLiteral("NVIDIA Broadcast") << true;
    // The match looks for a word anywhere in the name, even inside a longer one, so real devices
    // with such names are caught too.
    QTest::newRow("word inside a longer name") << QStringLiteral("Camouflage HD") << true;
    QTest::newRow("droidcam") << QStringLiteral("DroidCam Source 3") << true;
    QTest::newRow("v4l2 loopback") << QStringLiteral("Dummy video device (0x0000)") << false;
    QTest::newRow("integrated") << QStringLiteral("Integrated Camera") << false;
    // "Webcam" alone does not make a camera virtual: this name is refused, while the one in the
    // second row is accepted for another part of its text. An empty name is not virtual either.
    QTest::newRow("usb webcam") << QStringLiteral("HD Pro Webcam C920") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestValueObjects::virtualCameraNames()
{
    QFETCH(QString, name);
    QFETCH(bool, isVirtual);
    QCOMPARE(isVirtualCameraName(name), isVirtual);
}

// No display is needed: the images in these tests are plain QImage objects, which work under a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestValueObjects)
#include "tst_value_objects.moc"
