#pragma once

// The value types that cross the boundary between the core and the speech-to-text plug-in.
// Both libraries compile them from this one declaration: a queued signal copies an argument with
// the metatype functions registered under the type's name (by whichever library registered it
// first) and the receiver reads it through its own declaration, so the layout must not diverge.
// The names appear in signature strings and must stay outside any namespace.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

enum TranscribeStatus : qint32 {
    TranscribeStatus_Idle = 0,
    TranscribeStatus_LoadingModel = 1,
    TranscribeStatus_Transcribing = 2,
    TranscribeStatus_Completed = 3,
    TranscribeStatus_Failed = 4,
    TranscribeStatus_Cancelled = 5,
};

struct TranscribeConfig
{
    QString optionText;
    QString language = QStringLiteral("auto");
    bool optionFlag = false;
    qint32 threads = 4;
    qint32 optionCount = 5000;
    qint32 optionNumber = 42;
    float optionRatio = 0.2f;
    bool optionSwitch = true;
};

struct TranscriptSegment
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    float confidence = 1.0f;
};

struct TranscriptResult
{
    QList<TranscriptSegment> segments;
    QString language;
    QString fullText;
    qint64 durationMs = 0;
    bool success = false;
    QString errorMessage;
};

Q_DECLARE_METATYPE(TranscribeStatus)
Q_DECLARE_METATYPE(TranscribeConfig)
Q_DECLARE_METATYPE(TranscriptSegment)
Q_DECLARE_METATYPE(TranscriptResult)

// Registers the types that signals carry, by name; repeated calls are harmless.
inline void registerTranscriptionTypes()
{
    qRegisterMetaType<TranscriptResult>("TranscriptResult");
    qRegisterMetaType<TranscriptSegment>("TranscriptSegment");
    qRegisterMetaType<TranscribeStatus>("TranscribeStatus");
}
