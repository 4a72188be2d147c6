/*
 * The download source starts from built-in defaults, over which the values of the user's INI file
 * are laid one by one. parseDigest() turns the text form of a digest into algorithm and hex, and
 * reports unusable text by an empty hex instead of an error. Digests are keyed by model file name,
 * so an entry in the file replaces the built-in one of that name or adds a new one.
 */
#include "SpeechModelSource.h"

#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {
const char Group[] = "SpeechModels";

// The digests the model repository publishes for its files.
const QHash<QString, SpeechModelSource::Digest> &defaultDigests()
{
    static const QHash<QString, SpeechModelSource::Digest> table = {
        {QStringLiteral("ggml-base.bin"),
         {QCryptographicHash::Sha1, QByteArrayLiteral("465707469ff3a37a2b9b8d8f89f2f99de7299dac")}},
        {QStringLiteral("ggml-small.bin"),
         {QCryptographicHash::Sha1, QByteArrayLiteral("55356645c2b361a969dfd0ef2c5a50d530afd8d5")}},
        {QStringLiteral("ggml-medium.bin"),
         {QCryptographicHash::Sha1, QByteArrayLiteral("fd9727b6e1217c2f614f9b698455c4ffd82463b4")}},
    };
    return table;
}
} // namespace

QString SpeechModelSource::defaultBaseUrl()
{
    return QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main/");
}

SpeechModelSource::Digest SpeechModelSource::parseDigest(const QString &text)
{
    Digest digest;
    // Without a colon this is -1 and both parts below hold the whole text; the test of `colon` at
    // the end rejects it.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString algorithm = text.left(colon).trimmed().toLower();
    const QByteArray hex = text.mid(colon + 1).trimmed().toLower().toLatin1();
    // Hex digits expected, two per byte: 40 for SHA-1's 20 bytes, 64 for SHA-256's 32. It stays 0
    // for an unknown algorithm.
    int length = 0;
    if (algorithm == QLatin1String("sha1")) {
        digest.algorithm = QCryptographicHash::Sha1;
        length = 40;
    } else if (algorithm == QLatin1String("sha256")) {
        digest.algorithm = QCryptographicHash::Sha256;
        length = 64;
    }
    const bool isHex = std::all_of(hex.begin(), hex.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (colon > 0 && length > 0 && hex.size() == length && isHex)
        digest.hex = hex;
    return digest;
}

SpeechModelSource SpeechModelSource::fromSettings()
{
    SpeechModelSource source;
    source.baseUrl = defaultBaseUrl();
    source.digests = defaultDigests();
    const QString file = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/OrvaneSettings.ini");
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QLatin1String(Group));
    source.baseUrl = settings.value(QStringLiteral("baseUrl"), source.baseUrl).toString();
    bool ok = false;
    const int timeout = settings.value(QStringLiteral("transferTimeoutMs")).toInt(&ok);
    // A missing, non-numeric, zero or negative value keeps the default of 60000 ms.
    if (ok && timeout > 0)
        source.transferTimeoutMs = timeout;
    // Nested in the first group, so childKeys() returns bare file names such as "ggml-base.bin".
    settings.beginGroup(QStringLiteral("digest"));
    for (const QString &name : settings.childKeys())
        source.digests.insert(name, parseDigest(settings.value(name).toString()));
    return source;
}
