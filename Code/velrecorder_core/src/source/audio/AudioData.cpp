/*
 * Builds silent blocks sized from the format: 480 frames of 16-bit stereo give 1920 zero bytes.
 */
#include "audio/AudioData.h"

AudioData AudioData::silence(const AudioFormat &format, int frameCount, qint64 timestamp)
{
    AudioData block;
    block.format = format;
    block.frameCount = frameCount;
    block.timestamp = timestamp;
    block.data = QByteArray(qsizetype(frameCount) * format.bytesPerFrame(), '\0');
    return block;
}
