/*
 * Keeps analytics records as lines of compact JSON in memory, mirrors them to a staging file and
 * uploads them in batches. Records enter through track, profileSet or profileIncrement, which
 * build an object and hand it to stage; flush then sends a copy of the list through gzip and
 * upload, and removes what was sent. m_mutex guards the settings and the list but is not held
 * during a transfer, so recording goes on while an upload runs. init has to succeed before records
 * are accepted; super properties reach only events tracked after their registration.
 */
#include "SensorsClient.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>
#include <zlib.h>

#include <mutex>

namespace {
constexpr long kConnectTimeoutMs = 10000;
constexpr long kTransferTimeoutMs = 30000;

// Clients may be constructed on different threads. call_once makes the others wait until libcurl's
// process-wide set-up is done, before any of them creates a handle.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning the full byte count tells libcurl the data was consumed; a smaller number would fail
// the transfer with a write error. With no callback set, the response body would go to standard
// output.
size_t discardBody(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// libcurl calls this repeatedly during a transfer, and a non-zero result ends it. The flag is
// atomic, so it is read here without m_mutex.
int abortOnShutdown(void *shutdown, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic_bool *>(shutdown)->load() ? 1 : 0;
}
} // namespace

SensorsClient::SensorsClient()
{
    initCurlOnce();
}

SensorsClient::~SensorsClient() = default;

QString SensorsClient::urlForLog(const QString &url)
{
    return QUrl(url).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

// An empty result means failure: even empty input compresses to a gzip header and trailer, so
// upload can treat an empty body as a compression error.
QByteArray SensorsClient::gzip(const QByteArray &data)
{
    z_stream stream{};
    // 16 + 15 window bits: a gzip wrapper instead of a zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound is asked after deflateInit2, so its limit includes the gzip wrapper. The buffer
    // then holds the whole output and one deflate call with Z_FINISH is enough; any result but
    // Z_STREAM_END counts as failure.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    out.resize(int(stream.total_out));
    return out;
}

bool SensorsClient::init(const Options &options)
{
    const QMutexLocker locker(&m_mutex);
    if (m_shutdown)
        return false;
    const QUrl url(options.serverUrl);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        // An empty address is refused without a message, any other is logged in its shortened
        // form.
        if (!options.serverUrl.isEmpty())
            qWarning() << "[SensorsInfoManager] Refusing a server address that is not HTTPS:" << urlForLog(options.serverUrl);
        return false;
    }
    if (options.stagingFile.isEmpty() || options.distinctId.isEmpty())
        return false;
    m_options = options;
    // The list is emptied before the file is read, so a repeated init does not double the records
    // that are both in memory and on disk.
    m_staged.clear();
    // Records a previous run could not upload go out with the next flush.
    QFile staging(options.stagingFile);
    if (staging.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : staging.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                m_staged.append(line.trimmed());
        }
    }
    // The limit may be lower than the number of lines read. With a limit of 200 and 203 lines, the
    // three oldest records are dropped.
    while (m_staged.size() > m_options.maxStagingRecords)
        m_staged.removeFirst();
    m_initialized = true;
    return true;
}

bool SensorsClient::isInitialized() const
{
    const QMutexLocker locker(&m_mutex);
    return m_initialized && !m_shutdown;
}

void SensorsClient::setCaFile(const QString &caFile)
{
    const QMutexLocker locker(&m_mutex);
    m_caFile = caFile;
}

void SensorsClient::setRecordLogging(bool on)
{
    const QMutexLocker locker(&m_mutex);
    m_recordLogging = on;
}

void SensorsClient::login(const QString &loginId)
{
    const QMutexLocker locker(&m_mutex);
    m_loginId = loginId;
}

// Merges into what is already registered: a known name gets the new value, the other names stay.
void SensorsClient::registerSuperProperties(const SensorsProperties &properties)
{
    const QMutexLocker locker(&m_mutex);
    const QJsonObject &values = properties.values();
    for (auto it = values.begin(); it != values.end(); ++it)
        m_superProperties.insert(it.key(), it.value());
}

void SensorsClient::profileSet(const QString &name, const QString &value)
{
    stage(QJsonObject{{QStringLiteral("type"), QStringLiteral("profile_set")},
                      {QStringLiteral("properties"), QJsonObject{{name, value}}}});
}

void SensorsClient::track(const QString &event, const SensorsProperties &properties)
{
    QJsonObject merged;
    {
        // The lock covers only this copy and must be released before stage, which takes the same
        // non-recursive mutex. The event's own properties are inserted afterwards, so they win
        // over super properties of the same name.
        const QMutexLocker locker(&m_mutex);
        merged = m_superProperties;
    }
    const QJsonObject &values = properties.values();
    for (auto it = values.begin(); it != values.end(); ++it)
        merged.insert(it.key(), it.value());
    stage(QJsonObject{{QStringLiteral("type"), QStringLiteral("track")},
                      {QStringLiteral("event"), event},
                      {QStringLiteral("properties"), merged}});
}

void SensorsClient::profileIncrement(const QString &name, int value)
{
    stage(QJsonObject{{QStringLiteral("type"), QStringLiteral("profile_increment")},
                      {QStringLiteral("properties"), QJsonObject{{name, value}}}});
}

// Adds identity, time and a unique id, then saves the list. Before init and after shutdown the
// record is dropped without a message.
void SensorsClient::stage(QJsonObject record)
{
    const QMutexLocker locker(&m_mutex);
    if (!m_initialized || m_shutdown)
        return;
    record.insert(QStringLiteral("distinct_id"), m_options.distinctId);
    if (!m_loginId.isEmpty())
        record.insert(QStringLiteral("login_id"), m_loginId);
    record.insert(QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch());
    // The random id makes the text of each record unique, so removeOne in flush takes out exactly
    // the record that was sent, even if two equal events fall into one millisecond.
    record.insert(QStringLiteral("_track_id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_staged.append(QJsonDocument(record).toJson(QJsonDocument::Compact));
    while (m_staged.size() > m_options.maxStagingRecords)
        m_staged.removeFirst();
    writeStagingFile();
}

// The caller must hold m_mutex. QSaveFile replaces the old file only on commit, so an interrupted
// write leaves the previous contents. Compact JSON contains no raw line breaks, which is why init
// can split the file at newlines.
void SensorsClient::writeStagingFile()
{
    QSaveFile file(m_options.stagingFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QByteArray &record : std::as_const(m_staged)) {
        file.write(record);
        file.write("\n");
    }
    file.commit();
}

// Takes m_flushMutex before m_mutex; code that needs both must keep this order to avoid a
// deadlock. When the upload fails the batch stays staged and goes out with a later flush.
bool SensorsClient::flush()
{
    // One upload at a time; records staged meanwhile wait for the next flush.
    const QMutexLocker flushLocker(&m_flushMutex);
    QList<QByteArray> batch;
    bool logRecords = false;
    {
        const QMutexLocker locker(&m_mutex);
        if (!m_initialized || m_shutdown)
            return false;
        batch = m_staged;
        logRecords = m_recordLogging;
    }
    if (batch.isEmpty())
        return true;

    // Records are already serialised, so they are joined as text: {"a":1} and {"b":2} become
    // [{"a":1},{"b":2}].
    QByteArray json = "[";
    for (int i = 0; i < batch.size(); ++i) {
        if (i > 0)
            json += ',';
        json += batch.at(i);
    }
    json += ']';
    QString error;
    if (!upload(gzip(json), error)) {
        qWarning().noquote() << "[SensorsInfoManager] Upload failed:" << error;
        return false;
    }
    if (logRecords) {
        for (const QByteArray &record : std::as_const(batch))
            qDebug().noquote() << "[SensorsInfoManager] Uploaded:" << QString::fromUtf8(record);
    }
    const QMutexLocker locker(&m_mutex);
    // Only what was sent leaves the staging list; the oldest may have been dropped meanwhile.
    for (const QByteArray &record : std::as_const(batch))
        m_staged.removeOne(record);
    writeStagingFile();
    // If three records were sent and one was staged during the upload, one remains and the result
    // is false although the upload succeeded.
    return m_staged.isEmpty();
}

bool SensorsClient::upload(const QByteArray &body, QString &error)
{
    if (body.isEmpty()) {
        error = QStringLiteral("compression failed");
        return false;
    }
    QByteArray url;
    QByteArray caFile;
    {
        const QMutexLocker locker(&m_mutex);
        url = m_options.serverUrl.toUtf8();
        caFile = QFile::encodeName(m_caFile);
    }
    CURL *curl = curl_easy_init();
    if (!curl) {
        error = QStringLiteral("curl_easy_init failed");
        return false;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Content-Encoding: gzip");
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // Redirects are not followed, so a 3xx answer reaches the status check below and counts as a
    // failed upload.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which would be unsuitable in a process
    // with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTransferTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    // libcurl does not copy the POST data, so body has to stay alive and unchanged until
    // curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Progress reporting is off by default; without this line abortOnShutdown would not be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortOnShutdown);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_shutdown);

    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
        return false;
    }
    if (status < 200 || status > 299) {
        error = QStringLiteral("HTTP status %1").arg(status);
        return false;
    }
    return true;
}

void SensorsClient::shutdown()
{
    // Set before waiting for the mutex, so a running transfer sees it at its next progress call.
    // The flush that owns the transfer then returns false and leaves its records in the staging
    // file for the next run.
    m_shutdown = true;
    const QMutexLocker locker(&m_mutex);
    m_initialized = false;
}
