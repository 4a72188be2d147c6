uniform sampler2D texY;
uniform sampler2D texUV;   // CbCr (RG)
// The picture's own conversion: rgb = yuvMatrix * ((yuv - yuvOffset) * yuvScale).
uniform mat3 yuvMatrix;
uniform vec3 yuvOffset;
uniform vec3 yuvScale;

in vec2 vTex;
out vec4 fragColor;

vec3 yuvToRgb(float Y, vec2 UV)
{
    vec3 yuv = (vec3(Y, UV) - yuvOffset) * yuvScale;
    return clamp(yuvMatrix * yuv, 0.0, 1.0);
}

vec2 sampleUV(vec2 p)
{
    return texture(texUV, p).rg;
}

void main()
{
#ifdef PLAIN_LAYER
    // What the general path below computes when nothing is mirrored, zoomed, blurred or rounded:
    // a software renderer runs every branch of it for every pixel.
    vec2 plain = toRegion(vTex);
    fragColor = vec4(yuvToRgb(texture(texY, clampToRegion(plain, textureSize(texY, 0))).r,
                              sampleUV(clampToRegion(plain, textureSize(texUV, 0)))),
                     opacity);
    return;
#endif
    vec2 center = toRegion(zoomCenter);
    vec2 point;
    if (!zoomedSamplePoint(vTex, point)) {
        fragColor = vec4(0.0);
        return;
    }

    ivec2 yTexSize = textureSize(texY, 0);
    ivec2 uvTexSize = textureSize(texUV, 0);
    float Y;
    vec2 UV;
#if BLUR_MODE == 0
    Y = texture(texY, clampToRegion(point, yTexSize)).r;
    UV = sampleUV(clampToRegion(point, uvTexSize));
#else
    {
        // Luma and chroma are averaged apart with the same weights, then converted.
        const bool motion = BLUR_MODE == 1;
        const int n = motion ? 16 : 12;
        vec2 delta = point - center;
        float d = length(delta);
        vec2 dir = d > 0.0 ? normalize(delta) * blurAmount * 0.1 : vec2(0.0);
        float ysum = 0.0;
        vec2 uvsum = vec2(0.0);
        float wsum = 0.0;
        for (int i = 0; i < n; ++i) {
            float t = float(i) / float(n - 1) - 0.5;
            vec2 q = motion ? point + motionBlurDir * motionBlurAmount * 0.15 * t
                            : point - dir * t * d;
            if (outside(q))
                continue;
            float w = motion ? exp(-6.0 * t * t) : exp(-8.0 * t * t);
            ysum += texture(texY, clampToRegion(q, yTexSize)).r * w;
            uvsum += sampleUV(clampToRegion(q, uvTexSize)) * w;
            wsum += w;
        }
        Y = wsum > 0.0 ? ysum / wsum : 0.0;
        UV = wsum > 0.0 ? uvsum / wsum : vec2(0.5);
    }
#endif

    fragColor = vec4(yuvToRgb(Y, UV), cornerAlpha(vTex));
}
