#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

struct AVFrame;
struct SwsContext;

// Converts captured frames (BGRA, RGBA, NV12, NV21) into the encoder's frame, BT.709 limited
// range. A frame of the output size is cut into horizontal bands converted side by side, since
// one swscale call is single-threaded and costs as much as the encode itself at 1080p; a frame
// that has to be scaled is converted in one piece.
class BandedColorConverter
{
public:
    explicit BandedColorConverter(int bands);
    ~BandedColorConverter();

    // False when the source format is not one the converter reads or no context can be made.
    // YUV sources are limited range unless `sourceFullRange` says otherwise (RGB is always full).
    bool convert(const uint8_t *const planes[2], const int strides[2], int sourceFormat, int width, int height,
                 AVFrame *target, bool sourceFullRange = false);

private:
    bool prepare(int sourceFormat, int width, int height, const AVFrame *target, bool sourceFullRange);
    void release();

    int m_bands = 1;
    std::vector<SwsContext *> m_contexts;
    std::vector<int> m_bandTops;  // first row of each band, then the height
    int m_format = -1;
    bool m_sourceFullRange = false;
    int m_width = 0;
    int m_height = 0;
    int m_targetFormat = -1;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
};
