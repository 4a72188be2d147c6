#pragma once

#include <QByteArray>
#include <QString>

class QNetworkAccessManager;

// The rating form and its submission. The reply is only logged.
class UserRate
{
public:
    static const QString kEndpointKey; // "Rating/endpoint"
    static constexpr int kFeedbackRoom = 497;

    // The comment cut to (497 - length of the e-mail) characters, then "(e-mail)" when there is
    // one; the comment is never cut below nothing, and an over-long e-mail is cut too, so the
    // field stays within 499 characters.
    static QString feedback(const QString &text, const QString &mail);
    // uid, number, rate, feedback, product as an URL-encoded form.
    static QByteArray formBody(int rate, const QString &text, const QString &mail, const QString &userId,
                               const QString &appVersion);
    // The endpoint from the settings (with its default).
    static QString endpoint();
    // Posts the form; false when the endpoint is no HTTPS address.
    static bool send(QNetworkAccessManager &network, const QString &endpoint, const QByteArray &body);
};
