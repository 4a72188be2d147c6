/*
 * Builds the rating form and posts it without waiting for the answer. formBody calls feedback to
 * fit comment and e-mail into one field and encodes the result; send checks the address, starts
 * the request and leaves logging and cleanup to a handler that runs when the reply finishes.
 */
#include "UserRate.h"

#include "NaroSettings.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

const QString UserRate::kEndpointKey = QStringLiteral("Rating/endpoint");

#ifndef VELREC_RATING_ENDPOINT
#define VELREC_RATING_ENDPOINT ""
#endif

QString UserRate::feedback(const QString &text, const QString &mail)
{
    // Without an e-mail no brackets are added, so the field is at most 497 characters.
    if (mail.isEmpty())
        return text.left(kFeedbackRoom);
    // The window limits the comment, not the e-mail: a longer e-mail leaves no room for the
    // comment and is itself cut to the room, so the field never grows without bound.
    const int room = kFeedbackRoom - int(mail.size());
    // An e-mail of 17 characters leaves 480 for the comment, and 480 + 17 + 2 brackets make 499.
    // At exactly 497 the room is 0: the e-mail stays whole and the comment is dropped.
    if (room <= 0)
        return QStringLiteral("(%1)").arg(mail.left(kFeedbackRoom));
    return text.left(room) + QStringLiteral("(%1)").arg(mail);
}

QByteArray UserRate::formBody(int rate, const QString &text, const QString &mail, const QString &userId,
                              const QString &appVersion)
{
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("uid"), userId},
        {QStringLiteral("number"), appVersion},
        {QStringLiteral("rate"), QString::number(rate)},
        {QStringLiteral("feedback"), feedback(text, mail)},
        {QStringLiteral("product"), QStringLiteral("halvex_orvane")},
    };
    QByteArray body;
    for (const auto &field : fields) {
        if (!body.isEmpty())
            body += '&';
        // Names and values are encoded separately, so a "&" or "=" typed in the comment cannot
        // split the form. The length limit applies before encoding; the body itself can be longer.
        body += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}

QString UserRate::endpoint()
{
    return NaroSettings::instance()->value(kEndpointKey, QStringLiteral(VELREC_RATING_ENDPOINT)).toString();
}

// True means only that the request was started. The manager owns the reply, so it must outlive the
// request for the result to be logged.
bool UserRate::send(QNetworkAccessManager &network, const QString &endpoint, const QByteArray &body)
{
    const QUrl url(endpoint);
    // The form carries the user's id and e-mail: it goes over verified TLS only.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        qWarning() << "[sendUserRate] failed, error:" << "no HTTPS rating address is configured";
        return false;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = network.post(request, body);
    // No handler ignores TLS errors, so a certificate problem arrives here as an ordinary error.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        if (reply->error() != QNetworkReply::NoError)
            qWarning().noquote() << "[sendUserRate] failed, error:" << reply->errorString();
        else
            qDebug().noquote() << "[sendUserRate] success, response:" << QString::fromUtf8(reply->readAll());
        // Deletion is deferred because the reply is still emitting its signal.
        reply->deleteLater();
    });
    return true;
}
