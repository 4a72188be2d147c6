#pragma once

class WhisperTranscriber;

// The object behind the plug-in's opaque handle: owns the one transcriber it hands out.
class TranscriberPlugin
{
public:
    TranscriberPlugin();
    ~TranscriberPlugin();
    TranscriberPlugin(const TranscriberPlugin &) = delete;
    TranscriberPlugin &operator=(const TranscriberPlugin &) = delete;

    WhisperTranscriber *transcriber() const { return m_transcriber; }
    bool isAvailable() const { return m_transcriber != nullptr; }
    static const char *version();

private:
    WhisperTranscriber *m_transcriber = nullptr;
};
