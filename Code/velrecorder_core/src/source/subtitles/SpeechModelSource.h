#pragma once

#include "velrecorder_core_global.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QString>

// Where speech models are downloaded from and what a finished download must hash to. Read from
// the group "SpeechModels" of the user's "OrvaneSettings.ini":
//   baseUrl                   HTTPS address the model's file name is appended to
//   digest/<file name>        "sha1:<hex>" or "sha256:<hex>"; a file without one is not hashed
//   transferTimeoutMs         a download that receives nothing for this long fails
struct VELRECORDER_CORE_EXPORT SpeechModelSource
{
    struct Digest
    {
        QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256;
        QByteArray hex; // lower case; empty: nothing to check
    };

    QString baseUrl;
    QHash<QString, Digest> digests;
    int transferTimeoutMs = 60000;

    static QString defaultBaseUrl();
    // The defaults, overridden by what the settings file holds.
    static SpeechModelSource fromSettings();
    // "sha1:<hex>" / "sha256:<hex>"; an unknown algorithm or a malformed value gives an empty digest.
    static Digest parseDigest(const QString &text);
};
