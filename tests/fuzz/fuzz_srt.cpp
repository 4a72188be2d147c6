// A subtitle file from elsewhere: what is read is written back and reads the same.
#include "FuzzSupport.h"

#include "subtitles/SrtParser.h"
#include "subtitles/SrtWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::setUp();
    SrtParser parser;
    // Refused input is a normal outcome, not a finding; the checks apply only to what was
    // accepted.
    if (!parser.parseSrt(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    SrtParser reread;
    // Whatever the parser accepts must survive the writer: the second parse has to succeed and
    // give the same entries in the same order.
    FUZZ_CHECK(reread.parseSrt(QString::fromUtf8(srtBytes(parser.entries()))));
    FUZZ_CHECK(reread.entries().size() == parser.entries().size());
    for (qsizetype i = 0; i < parser.entries().size(); ++i) {
        const SrtEntry &a = parser.entries().at(i);
        const SrtEntry &b = reread.entries().at(i);
        FUZZ_CHECK(a.startMs >= 0 && a.endMs >= 0);
        FUZZ_CHECK(a.startMs == b.startMs && a.endMs == b.endMs && a.text == b.text);
    }
    return 0;
}
