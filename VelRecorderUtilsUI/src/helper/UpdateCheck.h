#pragma once

#include <QList>
#include <QString>

// One update check: fetch the update description (an INI file) over HTTPS into a temporary file
// of its own, read it and compare its version with the running program's. Runs on any thread;
// it uses only its inputs and objects it makes itself.
class UpdateCheck
{
public:
    static const QString kDescriptionUrlKey; // "Update/descriptionUrl"
    static const QString kDownloadPageKey;   // "Update/downloadPage"

    struct Inputs
    {
        QString appVersion;
        QString languageName;
        QString oemText;
        QString descriptionUrl;
        QString defaultDownloadPage;
    };

    struct Outcome
    {
        bool failed = false;
        QString errorMessage;
        QString newVersion; // empty: no update
        QString newContent;
        QString newUrl;
        bool important = false;
    };

    // The inputs from the settings object; read on the GUI thread.
    static Inputs inputsFromSettings();
    static Outcome run(const Inputs &inputs);

    // Reads a downloaded description. A link that is not http(s) is replaced by the default page.
    static Outcome readDescription(const QString &iniPath, const Inputs &inputs);
    // Decimal segments separated by "."; parsing stops at the first character that does not
    // continue them ("2.1.0-beta" is 2.1.0); empty when the text does not begin with a digit.
    static QList<qulonglong> parseVersion(const QString &text);
    // < 0, 0, > 0 as a is older than, equal to or newer than b.
    static int compareVersions(const QString &a, const QString &b);
};
