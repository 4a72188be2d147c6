/*
 * Decides whether a newer version is on offer. On the GUI thread inputsFromSettings collects what
 * the check needs; run then downloads the description to a temporary file, and readDescription
 * turns it into an Outcome. The result has three forms: failed with a message, not failed with an
 * empty newVersion (nothing newer), or a filled newVersion with its text and link.
 */
#include "UpdateCheck.h"

#include "HttpDownload.h"
#include "NaroSettings.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

const QString UpdateCheck::kDescriptionUrlKey = QStringLiteral("Update/descriptionUrl");
const QString UpdateCheck::kDownloadPageKey = QStringLiteral("Update/downloadPage");

#ifndef VELREC_UPDATE_DESCRIPTION_URL
#define VELREC_UPDATE_DESCRIPTION_URL ""
#endif
#ifndef VELREC_UPDATE_DOWNLOAD_PAGE
#define VELREC_UPDATE_DOWNLOAD_PAGE ""
#endif

namespace {
// Two checks at once (two engines, two programs) must not share a file.
QString temporaryTarget()
{
    // The process id separates programs and the counter separates calls within one. Relaxed order
    // is enough because only the uniqueness of the number matters, not the order of other memory
    // accesses.
    static QAtomicInteger<quint32> counter;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("jxvupdate.%1.%2.tmp.ini")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(counter.fetchAndAddRelaxed(1)));
}

bool isWebLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}
} // namespace

UpdateCheck::Inputs UpdateCheck::inputsFromSettings()
{
    NaroSettings *settings = NaroSettings::instance();
    Inputs inputs;
    inputs.appVersion = QCoreApplication::applicationVersion();
    inputs.languageName = settings->currentLanguageName();
    inputs.oemText = settings->readOemValue();
    // The build's macro is passed as the default for the key, as for the download page below.
    inputs.descriptionUrl = settings->value(kDescriptionUrlKey, QStringLiteral(VELREC_UPDATE_DESCRIPTION_URL)).toString();
    inputs.defaultDownloadPage = settings->value(kDownloadPageKey, QStringLiteral(VELREC_UPDATE_DOWNLOAD_PAGE)).toString();
    return inputs;
}

UpdateCheck::Outcome UpdateCheck::run(const Inputs &inputs)
{
    const QString target = temporaryTarget();
    QString error;
    HttpDownload download(target, QString());
    if (inputs.descriptionUrl.isEmpty()) {
        error = QStringLiteral("no update address is configured");
    } else if (download.download(inputs.descriptionUrl, error)) {
        // The QSettings reader lives inside readDescription, so it is gone before the file is
        // removed.
        Outcome outcome = readDescription(target, inputs);
        QFile::remove(target);
        return outcome;
    }
    qWarning().noquote() << "[QmlHelper] Update check failed:" << error;
    // A missing address and a failed download both end here, so callers can tell "could not check"
    // from "no update".
    Outcome failed;
    failed.failed = true;
    failed.errorMessage = error;
    return failed;
}

UpdateCheck::Outcome UpdateCheck::readDescription(const QString &iniPath, const Inputs &inputs)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("product"));
    const QString version = ini.value(QStringLiteral("version")).toString();
    // An update counts as important unless the description says otherwise.
    const bool important = ini.value(QStringLiteral("important"), true).toBool();
    // Language and OEM text are joined without a separator: "en" and "X" look up "linkurl_enX".
    // The default page applies when that key is absent.
    QString link = ini.value(QStringLiteral("linkurl_%1%2").arg(inputs.languageName, inputs.oemText),
                             inputs.defaultDownloadPage)
                       .toString();
    // The describe keys lie outside the product group, so the group must be closed before they are
    // read.
    ini.endGroup();
    const QString content = ini.value(QStringLiteral("describe/%1").arg(inputs.languageName)).toString();

    Outcome outcome;
    // A description without a readable version parses to no segments, which compares as older than
    // any real version, so it ends here as "no update".
    if (compareVersions(version, inputs.appVersion) <= 0)
        return outcome;
    // The dialog opens the link in the browser: a file or program address must never get there.
    if (!isWebLink(link)) {
        qWarning().noquote() << "[QmlHelper] Update link is no web address, using the download page instead";
        // When the default page is no web address either, the link stays empty while newVersion is
        // still set; users of the outcome must expect that.
        link = isWebLink(inputs.defaultDownloadPage) ? inputs.defaultDownloadPage : QString();
    }
    outcome.newVersion = version;
    outcome.newContent = content;
    outcome.newUrl = link;
    outcome.important = important;
    return outcome;
}

// "2.10.x" gives 2 and 10: the "." after 10 is followed by no digit, so the loop ends there.
QList<qulonglong> UpdateCheck::parseVersion(const QString &text)
{
    QList<qulonglong> segments;
    int i = 0;
    // isDigit also accepts digits of other scripts, hence the ASCII limit; the arithmetic below
    // relies on '0' to '9'.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        qulonglong value = 0;
        while (i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9') {
            value = value * 10 + qulonglong(text.at(i).unicode() - '0');
            ++i;
        }
        segments.append(value);
        // A "." continues the version only when a digit follows it.
        if (i + 1 < text.size() && text.at(i) == QLatin1Char('.') && text.at(i + 1).unicode() >= '0'
            && text.at(i + 1).unicode() <= '9')
            ++i;
        else
            break;
    }
    return segments;
}

// Segments compare as numbers, so 1.10 is newer than 1.9.
int UpdateCheck::compareVersions(const QString &a, const QString &b)
{
    const QList<qulonglong> left = parseVersion(a);
    const QList<qulonglong> right = parseVersion(b);
    for (int i = 0; i < qMin(left.size(), right.size()); ++i) {
        if (left.at(i) != right.at(i))
            return left.at(i) < right.at(i) ? -1 : 1;
    }
    // With equal common segments the longer version is the newer one: 2.1 is older than 2.1.0.
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}
