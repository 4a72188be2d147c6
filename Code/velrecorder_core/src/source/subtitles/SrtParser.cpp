/*
 * Subtitle text is brought to LF line ends and run line by line through three states: a number, a
 * time line, then text up to an empty line. A line that does not fit sends the machine back to
 * looking for a number, so one broken entry does not end the parse. Entries and error text stay in
 * the object until the next parseSrt() clears them.
 */
#include "SrtParser.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

#include <limits>

namespace {

// The pattern is not anchored, so anything after the second time, such as position data, is
// ignored.
const QRegularExpression &timeLineExpression()
{
    static const QRegularExpression re(
        QStringLiteral(R"((\d+:\d{2}:\d{2}[,\.]\d{3})\s*-->\s*(\d+:\d{2}:\d{2}[,\.]\d{3}))"));
    return re;
}

const QRegularExpression &timeExpression()
{
    static const QRegularExpression re(QStringLiteral(R"((\d+):(\d{2}):(\d{2})[,\.](\d{3}))"));
    return re;
}

} // namespace

int64_t SrtParser::parseSrtTime(const QString &text)
{
    const QRegularExpressionMatch m = timeExpression().match(text);
    if (!m.hasMatch())
        return -1;
    // The writer gives hours as many digits as they need; any count reads back, as long as
    // the time fits in milliseconds.
    bool ok = false;
    const int64_t h = m.captured(1).toLongLong(&ok);
    // Keeps the sum below from overflowing. The 2 hours held back cover the largest rest the
    // pattern allows, 99 minutes and 99.999 seconds, which is under 1 h 41 min.
    if (!ok || h > std::numeric_limits<int64_t>::max() / 3600000 - 2)
        return -1;
    const int64_t min = m.captured(2).toLongLong();
    const int64_t s = m.captured(3).toLongLong();
    const int64_t ms = m.captured(4).toLongLong();
    // "1:02:03,450" is 3723 seconds and 450 ms, so 3723450.
    return (h * 3600 + min * 60 + s) * 1000 + ms;
}

bool SrtParser::parseSrt(const QString &text)
{
    m_entries.clear();
    m_error.clear();
    if (text.isEmpty()) {
        m_error = QStringLiteral("字幕内容为空");
        return false;
    }
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));

    enum class State { Number, Time, Text } state = State::Number;
    SrtEntry entry;
    QStringList collected;
    // An entry that has a number and times but no text is dropped here.
    auto finishEntry = [&] {
        if (!collected.isEmpty()) {
            entry.text = collected.join(QLatin1Char('\n'));
            m_entries.append(entry);
        }
        collected.clear();
        state = State::Number;
    };

    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const int lineNo = i + 1;
        switch (state) {
        case State::Number: {
            if (line.isEmpty())
                break;
            bool ok = false;
            const int index = line.toInt(&ok);
            // Other lines are passed over until a positive number comes; this is how parsing picks
            // up again after a broken entry.
            if (ok && index > 0) {
                entry = SrtEntry();
                entry.index = index;
                state = State::Time;
            }
            break;
        }
        case State::Time: {
            const QRegularExpressionMatch m = timeLineExpression().match(line);
            if (!m.hasMatch()) {
                qWarning() << "期望时间码但未找到，行:" << lineNo << "内容:" << line;
                state = State::Number;
                break;
            }
            entry.startMs = parseSrtTime(m.captured(1));
            entry.endMs = parseSrtTime(m.captured(2));
            if (entry.startMs < 0 || entry.endMs < 0) {
                qWarning() << "字幕时间码解析失败，行:" << lineNo;
                state = State::Number;
                break;
            }
            collected.clear();
            state = State::Text;
            break;
        }
        case State::Text:
            if (line.isEmpty())
                finishEntry();
            else
                collected.append(line);
            break;
        }
    }
    // The last entry may end with the text itself, without an empty line to close it.
    if (state == State::Text)
        finishEntry();

    qDebug() << "SRT 解析完成，共" << m_entries.size() << "条字幕";
    // A single usable entry is enough for success; skipped ones show only in the log.
    if (m_entries.isEmpty()) {
        m_error = QStringLiteral("未能解析出任何字幕条目");
        return false;
    }
    return true;
}
