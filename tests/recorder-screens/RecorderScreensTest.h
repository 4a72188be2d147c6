#pragma once

// What the recording-flow, countdown and recording-bar tests share: the recorder started in the
// test's process as its main() starts it (real engine, real root document), in a program folder
// whose editor is a stub that records its arguments, and helpers to reach and drive its windows.
#include "COrvaneApplication.h"
#include "LogFiles.h"
#include "NaroSettings.h"
#include "RecorderProgram.h"
#include "engine/OrvaneEngine.h"
#include "../support/QuickItemSearch.h"
#include "../support/SenderStub.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace RecorderScreens {

inline RecorderProgram *&program()
{
    static RecorderProgram *instance = nullptr;
    return instance;
}

inline QQmlApplicationEngine *qml() { return program()->qmlEngine(); }
inline OrvaneEngine *engine() { return program()->engine(); }

inline QQuickWindow *root()
{
    const QList<QObject *> roots = qml()->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
}

// An object of the root document by its objectName (windows and items alike).
inline QObject *object(const QString &name)
{
    return root() ? root()->findChild<QObject *>(name) : nullptr;
}

using VelRecTest::findItem;

inline QQuickItem *item(QQuickWindow *window, const QString &name)
{
    return window ? findItem(window->contentItem(), name) : nullptr;
}

inline void click(QQuickItem *target)
{
    QVERIFY(target);
    const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mouseClick(target->window(), Qt::LeftButton, {}, centre);
}

// Evaluates JavaScript in the root document's scope: its ids and functions are reachable.
inline QVariant evaluate(const QString &script)
{
    QQmlExpression expression(qmlContext(root()), root(), script);
    const QVariant value = expression.evaluate();
    if (expression.hasError())
        qWarning().noquote() << "evaluate:" << script << expression.error().toString();
    return value;
}

inline void setTheme(int theme)
{
    QQmlComponent setter(qml());
    setter.setData(QStringLiteral("import QtQml\nimport VelRecorderUtilsUI\nQtObject { Component.onCompleted: "
                                  "NaroTheme.currentTheme = %1 }").arg(theme).toUtf8(), QUrl());
    std::unique_ptr<QObject> done(setter.create());
    QVERIFY2(done, qPrintable(setter.errorString()));
}

// The window as the user sees it over a desktop: a frame drawn after the last change, laid over
// a plain picture where the window is transparent.
inline void saveShot(QQuickWindow *window, const QString &name)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    QVERIFY(swapped.wait(10000));
    const QImage grabbed = window->grabWindow();
    QImage shot(grabbed.size(), QImage::Format_RGB32);
    QPainter painter(&shot);
    QLinearGradient desktop(0, 0, shot.width(), shot.height());
    desktop.setColorAt(0, QColor("#3a6ea5"));
    desktop.setColorAt(1, QColor("#8fb8de"));
    painter.fillRect(shot.rect(), desktop);
    painter.drawImage(0, 0, grabbed);
    painter.end();
    const QString folder = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/recorder-screens");
    QDir().mkpath(folder);
    QVERIFY(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// A window made from one of the program's QML files in the program's engine.
inline std::unique_ptr<QQuickWindow> createWindow(const QString &url)
{
    QQmlComponent component(qml(), QUrl(url));
    QObject *created = component.create(qml()->rootContext());
    if (!created)
        qWarning().noquote() << component.errorString();
    auto *window = qobject_cast<QQuickWindow *>(created);
    if (window)
        QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return std::unique_ptr<QQuickWindow>(window);
}

inline QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

using VelRecTest::writeSenderStub;

// Runs `tests` against the recorder started here. The program's folder holds the editor stub,
// which appends its arguments to the file named by VELREC_STUB_EDITOR_LOG.
template<typename Tests>
int run(int argc, char *argv[])
{
    qputenv("QML_IMPORT_PATH", VELREC_QML_DIR);
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    qInstallMessageHandler(logMessageHandler);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Outlives the application, whose end waits for the events still going to the stub sender.
    QTemporaryDir work;
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    QApplication::setQuitOnLastWindowClosed(false);

    qputenv("VELREC_STUB_EDITOR_LOG", work.filePath(QStringLiteral("editor.txt")).toUtf8());
    NaroSettings *settings = NaroSettings::instance();
    // The basic usage events reach a stub sender, in the order they were sent (one worker).
    settings->setValue(QStringLiteral("Analytics/senderPath"),
                       writeSenderStub(work.path(), work.filePath(QStringLiteral("sent.txt"))));
    settings->setOutputDir(work.filePath(QStringLiteral("recordings")));
    QDir().mkpath(work.filePath(QStringLiteral("recordings")));

    app.checkSingleInstance(COrvaneApplication::kDefaultLockKey);
    if (app.anotherInstanceRunning()) {
        std::fprintf(stderr, "another recorder holds the lock\n");
        return 1;
    }
    QFontDatabase::addApplicationFont(QStringLiteral(VELREC_RESOURCES_DIR "/iconfont.ttf"));
    RecorderProgram::registerImagePack(QStringLiteral(VELREC_IMAGE_PACK));
    RecorderProgram recorder(app, false);
    recorder.start();
    program() = &recorder;

    Tests tests(work.path());
    const int result = QTest::qExec(&tests, argc, argv);
    recorder.finish(result);
    return result;
}

} // namespace RecorderScreens
