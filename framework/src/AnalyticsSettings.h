#pragma once

#include <QString>

class NaroSettings;

// Where usage events go and what they may load or start; all of it is read from the user's
// settings, with build-time defaults for the service address and token.
struct AnalyticsSettings
{
    static const QString kEndpointKey;      // "Analytics/endpoint"
    static const QString kTokenKey;         // "Analytics/token"
    static const QString kUserIdLibraryKey; // "Analytics/userIdLibrary"
    static const QString kSenderPathKey;    // "Analytics/senderPath"
    static const QString kCaFileKey;        // "Analytics/caFile"

    QString endpoint;      // HTTPS address of the analytics service, without query
    QString token;         // the project token
    QString userIdLibrary; // absolute path of the user-id library, or empty
    QString senderPath;    // absolute path of the event-sender program
    QString caFile;        // CA file that replaces the bundled one and the system store, or empty

    // endpoint + "?project=production&token=" + token; empty without an endpoint.
    QString defaultServerUrl() const;

    static AnalyticsSettings fromSettings(const NaroSettings &settings);
};
