#pragma once

// What the picking screen tests share: the fixture with the picking manager loaded the way the
// recorder loads its screens, finding items, clicking them, and screenshots over a desktop.
#include "InfoEvent.h"
#include "PickingTypes.h"
#include "ProgramSetup.h"
#include "../support/QuickItemSearch.h"
#include "../support/ProgramFonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QQmlContext>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

// Runs a check at the moment a QML signal is emitted (QML signals connect by signature only).
class SignalProbe : public QObject
{
    Q_OBJECT
public:
    SignalProbe(QObject *sender, const char *signal, std::function<void()> check)
        : m_check(std::move(check))
    {
        connect(sender, signal, this, SLOT(fire()));
    }
public slots:
    void fire() { m_check(); }
private:
    std::function<void()> m_check;
};

namespace PickingTest {

// Before the application object: the graphics the recorder draws its screens with.
inline void prepareRecorderGraphics()
{
    ProgramSetup::prepareGraphics();
    ProgramSetup::dropDepthBuffer();
}

using VelRecTest::findItem;

inline QQuickItem *item(QObject *root, const char *name)
{
    if (!root)
        return nullptr;
    if (auto *found = root->findChild<QQuickItem *>(QString::fromLatin1(name)))
        return found;
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        return findItem(window->contentItem(), QString::fromLatin1(name));
    return findItem(qobject_cast<QQuickItem *>(root), QString::fromLatin1(name));
}

inline QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickItem *target)
{
    QTest::mouseClick(target->window(), Qt::LeftButton, {}, centreOf(target));
}

// The window's picture over a plain desktop, as the user sees the translucent screen.
inline void saveScreenshot(QQuickWindow *window, const QString &name)
{
    const QImage grabbed = window->grabWindow();
    QImage shot(grabbed.size(), QImage::Format_RGB32);
    QPainter painter(&shot);
    QLinearGradient desktop(0, 0, shot.width(), shot.height());
    desktop.setColorAt(0, QColor("#3a6ea5"));
    desktop.setColorAt(1, QColor("#8fb8de"));
    painter.fillRect(shot.rect(), desktop);
    painter.fillRect(QRect(shot.width() / 10, shot.height() / 8, shot.width() / 3, shot.height() / 3), Qt::white);
    painter.drawImage(0, 0, grabbed);
    painter.end();
    const QString dir = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/picking");
    QDir().mkpath(dir);
    QVERIFY(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// An engine with the picking types registered and the fixture loaded.
inline QObject *loadFixture(QQmlApplicationEngine &engine)
{
    VelRecTest::registerProgramFonts(QStringLiteral(VELREC_RESOURCES_DIR "/iconfont.ttf"));
    engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
    registerPickingTypes(engine);
    // The screens report the user's actions as the program's do.
    engine.rootContext()->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), InfoEvent::instance());
    engine.load(QUrl::fromLocalFile(QStringLiteral(VELREC_PICKING_FIXTURE)));
    return engine.rootObjects().value(0);
}

} // namespace PickingTest
