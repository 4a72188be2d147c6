#include "QmlCompileAhead.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>

QmlCompileAhead::QmlCompileAhead(QQmlEngine &engine, const QUrl &importsDocument)
    : m_engine(engine)
    , m_imports(std::make_unique<QQmlComponent>(&engine, importsDocument))
{
    if (m_imports->isError())
        qWarning().noquote() << "[EditorMain] QML modules not set up ahead:" << importErrors();
}

QmlCompileAhead::~QmlCompileAhead() = default;

QString QmlCompileAhead::importErrors() const
{
    return m_imports->isError() ? m_imports->errorString().trimmed() : QString();
}

void QmlCompileAhead::start(const QList<QUrl> &documents)
{
    for (const QUrl &document : documents) {
        m_compilations.push_back(std::make_unique<QQmlComponent>(&m_engine));
        m_compilations.back()->loadUrl(document, QQmlComponent::Asynchronous);
    }
}
