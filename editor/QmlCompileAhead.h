#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;

// Compiles the editor's QML documents on the engine's type loader thread while the GUI thread
// does other work (the project's open), so that creating the window later finds them compiled.
// The modules the documents import are set up first, on the GUI thread, by compiling a document
// that imports them all: a module's set-up runs on the GUI thread, and a type loader that meets
// a module not yet set up would wait for the busy GUI thread.
class QmlCompileAhead
{
public:
    explicit QmlCompileAhead(QQmlEngine &engine);
    ~QmlCompileAhead();

    // Compiles `importsDocument` here; returns once its modules are set up. Empty when every
    // module it imports was found and set up, else the engine's errors.
    QString importModules(const QUrl &importsDocument);

    // Starts compiling the documents and what they use; returns at once. Call it when this
    // thread will not handle events for a while: while the type loader compiles, this thread
    // waits for it whenever it handles one of the loader's events.
    void start(const QList<QUrl> &documents);

private:
    QQmlEngine &m_engine;
    std::unique_ptr<QQmlComponent> m_imports;
    std::vector<std::unique_ptr<QQmlComponent>> m_compilations;
};
