/*
 * Stands in for the editor in QML tests, handing out one scripted generator and logging seek
 * requests in order for the test to read.
 */
#pragma once

#include "FakeSubtitleGenerator.h"

#include <QJSEngine>
#include <QObject>
#include <QVariantList>

// The editor facade as the subtitle page reaches it: its generator and the seek requests.
class FakeSubtitleEditor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList seeks MEMBER m_seeks NOTIFY seeksChanged)

public:
    explicit FakeSubtitleEditor(QObject *parent = nullptr) : QObject(parent)
    {
        // The generator is a member without a QObject parent, so the QML engine could otherwise
        // claim it when returned and delete it.
        QJSEngine::setObjectOwnership(&m_generator, QJSEngine::CppOwnership);
    }

    Q_INVOKABLE QObject *subtitleGenerator() { return &m_generator; }
    Q_INVOKABLE void seekToFrameByMs(qint64 ms)
    {
        m_seeks.append(ms);
        emit seeksChanged();
    }
    Q_INVOKABLE void clearSeeks()
    {
        m_seeks.clear();
        emit seeksChanged();
    }

signals:
    void seeksChanged();

private:
    FakeSubtitleGenerator m_generator;
    QVariantList m_seeks;
};
