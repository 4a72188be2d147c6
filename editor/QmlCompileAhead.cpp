/*
 * Loads QML documents into components that live as long as this object, one synchronously for the
 * imports and the others in the background.
 */
#include "QmlCompileAhead.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>

QmlCompileAhead::QmlCompileAhead(QQmlEngine &engine)
    : m_engine(engine)
{
}

QmlCompileAhead::~QmlCompileAhead() = default;

QString QmlCompileAhead::importModules(const QUrl &importsDocument)
{
    m_imports = std::make_unique<QQmlComponent>(&m_engine, importsDocument);
    if (!m_imports->isError())
        return {};
    const QString errors = m_imports->errorString().trimmed();
    qWarning().noquote() << "[EditorMain] QML modules not set up ahead:" << errors;
    return errors;
}

void QmlCompileAhead::start(const QList<QUrl> &documents)
{
    for (const QUrl &document : documents) {
        // The component is stored before its load starts, because it must outlive this call while
        // the loading goes on.
        m_compilations.push_back(std::make_unique<QQmlComponent>(&m_engine));
        m_compilations.back()->loadUrl(document, QQmlComponent::Asynchronous);
    }
}
