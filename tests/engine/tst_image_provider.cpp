// The "orvane" image provider: ids, the three caches, scaling into a requested size, a QML
// Image that asks for a smaller size, and the provider going away while images are requested.
#include "images/OrvaneImageProvider.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
// One colour throughout, so a single pixel tells which picture came back.
QImage filled(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}
} // namespace

class TestImageProvider : public QObject
{
    Q_OBJECT

private slots:
    void ids_data();
    void ids();
    void requestedSizes_data();
    void requestedSizes();
    void removeAndClear();
    void qmlImageGetsTheScaledPicture();
    void concurrentUpdatesAndRequests();
    void destroyedWhileImagesAreRequested();
};

// A valid colour names the picture the id must find; an invalid one means that the request must
// give a null image.
void TestImageProvider::ids_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QColor>("color"); // invalid: no image
    QTest::newRow("thumbnail") << "thumbnail/42" << QColor(Qt::red);
    QTest::newRow("icon of the same key") << "icon/42" << QColor(Qt::blue);
    // The key is everything after the first slash. Splitting at the last one would leave
    // "tool.exe", which was not stored.
    QTest::newRow("process with slashes") << "process/C:/Apps/tool.exe" << QColor(Qt::green);
    QTest::newRow("negative key") << "thumbnail/-7" << QColor(Qt::yellow);
    QTest::newRow("not a number") << "thumbnail/abc" << QColor();
    QTest::newRow("nothing after the slash") << "thumbnail/" << QColor();
    QTest::newRow("nothing before the slash") << "/42" << QColor();
    QTest::newRow("no slash") << "42" << QColor();
    QTest::newRow("kind in other case") << "Thumbnail/42" << QColor();
    QTest::newRow("unknown kind") << "window/42" << QColor();
    // A well-formed id whose key was not stored must end the same way as the malformed ones above.
    QTest::newRow("missing key") << "icon/43" << QColor();
    QTest::newRow("missing process") << "process/other" << QColor();
}

void TestImageProvider::ids()
{
    QFETCH(QString, id);
    QFETCH(QColor, color);
    OrvaneImageProvider provider;
    // Key 42 is stored as a red thumbnail and a blue icon, so a cache shared between the kinds
    // would return the wrong colour.
    provider.updateThumbnail(42, filled({8, 8}, Qt::red));
    provider.updateThumbnail(-7, filled({8, 8}, Qt::yellow));
    provider.updateIcon(42, filled({8, 8}, Qt::blue));
    provider.updateProcessIcon(QStringLiteral("C:/Apps/tool.exe"), filled({8, 8}, Qt::green));
    // Starts at a value the provider must overwrite even when it finds nothing: the failing rows
    // expect 0 by 0, not the -1 set here.
    QSize size(-1, -1);
    const QImage image = provider.requestImage(id, &size, QSize());
    if (!color.isValid()) {
        QVERIFY(image.isNull());
        QCOMPARE(size, QSize(0, 0));
        return;
    }
    QCOMPARE(size, QSize(8, 8));
    QCOMPARE(QColor(image.pixel(0, 0)), color);
}

void TestImageProvider::requestedSizes_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("returned");
    // The picture is 400 by 200 and keeps its proportions: the width limits it to a factor of
    // 0.25, giving 100 by 50.
    QTest::newRow("smaller box") << QSize(100, 100) << QSize(100, 50);
    // Pictures are enlarged too: a factor of 2.5 gives 1000 by 500.
    QTest::newRow("larger box") << QSize(1000, 1000) << QSize(1000, 500);
    // A box with an empty side is no limit, so the picture comes back unscaled instead of empty.
    QTest::newRow("zero width") << QSize(0, 100) << QSize(400, 200);
    QTest::newRow("invalid") << QSize() << QSize(400, 200);
}

void TestImageProvider::requestedSizes()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, returned);
    OrvaneImageProvider provider;
    provider.updateThumbnail(1, filled({400, 200}, Qt::red));
    QSize size;
    QCOMPARE(provider.requestImage(QStringLiteral("thumbnail/1"), &size, requested).size(), returned);
    // The reported size is that of the stored picture in every row, whatever size was returned.
    QCOMPARE(size, QSize(400, 200));
}

void TestImageProvider::removeAndClear()
{
    auto *provider = new OrvaneImageProvider;
    QCOMPARE(OrvaneImageProvider::instance(), provider);
    provider->updateIcon(42, filled({4, 4}, Qt::red));
    provider->updateThumbnail(42, filled({4, 4}, Qt::red));
    provider->updateProcessIcon(QStringLiteral("p"), filled({4, 4}, Qt::red));
    // The thumbnail has the same key and must survive; the two requests below check both sides.
    provider->removeIcon(42);
    QSize size;
    QVERIFY(provider->requestImage(QStringLiteral("icon/42"), &size, QSize()).isNull());
    QVERIFY(!provider->requestImage(QStringLiteral("thumbnail/42"), &size, QSize()).isNull());
    provider->clear();
    QVERIFY(provider->requestImage(QStringLiteral("thumbnail/42"), &size, QSize()).isNull());
    // The process icon was stored before clear() and not removed singly, so its absence shows that
    // clear() empties that cache as well.
    QVERIFY(provider->requestImage(QStringLiteral("process/p"), &size, QSize()).isNull());

    // A later provider replaces the first; destroying the first leaves the later one in place.
    auto *later = new OrvaneImageProvider;
    QCOMPARE(OrvaneImageProvider::instance(), later);
    delete provider;
    QCOMPARE(OrvaneImageProvider::instance(), later);
    delete later;
    // Once the current provider is gone, instance() gives null and not a dangling pointer.
    QVERIFY(!OrvaneImageProvider::instance());
}

void TestImageProvider::qmlImageGetsTheScaledPicture()
{
    QQmlEngine engine;
    auto *provider = new OrvaneImageProvider;
    // The engine takes ownership of the provider, so the test does not delete it and may use the
    // pointer only while the engine lives.
    engine.addImageProvider(QStringLiteral("orvane"), provider);
    provider->updateThumbnail(5, filled({400, 200}, Qt::red));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Image { source: \"image://orvane/thumbnail/5\"; sourceSize: Qt.size(100, 100) }",
                      QUrl());
    std::unique_ptr<QObject> image(component.create());
    QVERIFY2(image, qPrintable(component.errorString()));
    QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
    // The implicit size follows the delivered picture: 400 by 200 fitted into 100 by 100 is 100 by
    // 50.
    QCOMPARE(image->property("implicitWidth").toReal(), 100.0);
    QCOMPARE(image->property("implicitHeight").toReal(), 50.0);
}

void TestImageProvider::concurrentUpdatesAndRequests()
{
    OrvaneImageProvider provider;
    std::atomic<bool> done {false};
    std::atomic<int> served {0};
    // The thread uses the provider and both atomics by reference, so it has to end before these
    // locals go out of scope.
    QThread *reader = QThread::create([&] {
        while (!done) {
            QSize size;
            // A null image is a normal result here, when the request falls between clear() and the
            // next update, so only real pictures are counted.
            if (!provider.requestImage(QStringLiteral("thumbnail/1"), &size, QSize(10, 10)).isNull())
                ++served;
        }
    });
    reader->start();
    // The cache is cleared when i is 0, 3, 6 and so on up to 1998. The last round, 1999, only
    // stores, so a picture remains and even a reader that starts late gets one to count.
    for (int i = 0; i < 2000; ++i) {
        provider.updateThumbnail(1, filled({20, 20}, Qt::red));
        if (i % 3 == 0)
            provider.clear();
    }
    QTRY_VERIFY(served > 0);
    // Must come before wait(), as the reader loops until it sees this.
    done = true;
    reader->wait();
    delete reader;
}

void TestImageProvider::destroyedWhileImagesAreRequested()
{
    {
        // Held by pointer so that the test picks the moment of destruction while the loaders are
        // at work.
        auto engine = std::make_unique<QQmlEngine>();
        auto *provider = new OrvaneImageProvider;
        engine->addImageProvider(QStringLiteral("orvane"), provider);
        for (int i = 0; i < 8; ++i)
            provider->updateThumbnail(i, filled({400, 300}, Qt::red));
        QQmlComponent component(engine.get());
        // The 64 images share 8 pictures. With cache off they are not served from Qt's pixmap
        // cache, and asynchronous loading moves the requests off the main thread.
        component.setData("import QtQuick\n"
                          "Item { Repeater { model: 64\n"
                          "  Image { asynchronous: true; cache: false; sourceSize: Qt.size(64, 64)\n"
                          "          source: \"image://orvane/thumbnail/\" + (index % 8) } } }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // The loader threads are busy now; the scene and the engine (with the provider) go.
        root.reset();
        // Also destroys the provider, which the engine owns. The scene had to go first because its
        // items depend on the engine.
        engine.reset();
    }
    QVERIFY(!OrvaneImageProvider::instance());
}

QTEST_MAIN(TestImageProvider)

#include "tst_image_provider.moc"
