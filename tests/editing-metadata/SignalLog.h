#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QStringList>

// Records, in order, the name of every signal that `source`'s own class (not its bases)
// declares, into a list that other recorders may share.
class SignalLog : public QObject
{
    Q_OBJECT

public:
    SignalLog(QObject *source, QStringList *log)
        : m_log(log)
    {
        const QMetaObject *meta = source->metaObject();
        const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("record()"));
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                connect(source, method, this, slot);
        }
    }

    QStringList *log() const { return m_log; }

public slots:
    void record()
    {
        const QMetaMethod signal = sender()->metaObject()->method(senderSignalIndex());
        m_log->append(QString::fromLatin1(signal.name()));
    }

private:
    QStringList *m_log;
};
