/*
 * Reads the analytics settings into a plain struct and builds the service address from them. A
 * missing endpoint or token falls back to the build-time macros, and a missing sender path to a
 * program beside this one. defaultServerUrl() then works from the struct alone.
 */
#include "AnalyticsSettings.h"

#include "NaroSettings.h"

#include <QCoreApplication>
#include <QUrlQuery>

#ifndef VELREC_ANALYTICS_ENDPOINT
// A build that defines this must give a string literal, because QStringLiteral accepts nothing
// else.
#define VELREC_ANALYTICS_ENDPOINT ""
#endif
#ifndef VELREC_ANALYTICS_TOKEN
#define VELREC_ANALYTICS_TOKEN ""
#endif

const QString AnalyticsSettings::kEndpointKey = QStringLiteral("Analytics/endpoint");
const QString AnalyticsSettings::kTokenKey = QStringLiteral("Analytics/token");
const QString AnalyticsSettings::kUserIdLibraryKey = QStringLiteral("Analytics/userIdLibrary");
const QString AnalyticsSettings::kSenderPathKey = QStringLiteral("Analytics/senderPath");
const QString AnalyticsSettings::kCaFileKey = QStringLiteral("Analytics/caFile");

QString AnalyticsSettings::defaultServerUrl() const
{
    if (endpoint.isEmpty())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("project"), QStringLiteral("production"));
    query.addQueryItem(QStringLiteral("token"), token);
    // Encoding keeps the token one value: "a b" is sent as "a%20b".
    return endpoint + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

AnalyticsSettings AnalyticsSettings::fromSettings(const NaroSettings &settings)
{
    AnalyticsSettings result;
    result.endpoint = settings.value(kEndpointKey, QStringLiteral(VELREC_ANALYTICS_ENDPOINT)).toString();
    result.token = settings.value(kTokenKey, QStringLiteral(VELREC_ANALYTICS_TOKEN)).toString();
    result.userIdLibrary = settings.value(kUserIdLibraryKey).toString();
    // applicationDirPath() needs the application object to exist, even when the setting is stored,
    // since the default is computed first.
    result.senderPath = settings.value(kSenderPathKey, QCoreApplication::applicationDirPath() + QStringLiteral("/Selvandi"))
                            .toString();
    result.caFile = settings.value(kCaFileKey).toString();
    return result;
}
