uniform sampler2D texRGBA;

in vec2 vTex;
out vec4 fragColor;

void main()
{
    vec2 center = toRegion(zoomCenter);
    vec2 point;
    if (!zoomedSamplePoint(vTex, point)) {
        fragColor = vec4(0.0);
        return;
    }

    ivec2 texSize = textureSize(texRGBA, 0);
    vec4 color;
    // One program per blur mode: a software rasteriser runs every branch of a per-draw condition.
#if BLUR_MODE == 1
    {
        vec4 sum = vec4(0.0);
        float wsum = 0.0;
        for (int i = 0; i < 16; ++i) {
            float t = float(i) / 15.0 - 0.5;
            vec2 q = point + motionBlurDir * motionBlurAmount * 0.15 * t;
            if (outside(q))
                continue;
            float w = exp(-6.0 * t * t);
            sum += texture(texRGBA, clampToRegion(q, texSize)) * w;
            wsum += w;
        }
        color = wsum > 0.0 ? sum / wsum : vec4(0.0);
    }
#elif BLUR_MODE == 2
    {
        vec2 delta = point - center;
        float d = length(delta);
        vec2 dir = d > 0.0 ? normalize(delta) * blurAmount * 0.1 : vec2(0.0);
        vec4 sum = vec4(0.0);
        float wsum = 0.0;
        for (int i = 0; i < 12; ++i) {
            float t = float(i) / 11.0 - 0.5;
            vec2 q = point - dir * t * d;
            if (outside(q))
                continue;
            float w = exp(-8.0 * t * t);
            sum += texture(texRGBA, clampToRegion(q, texSize)) * w;
            wsum += w;
        }
        color = wsum > 0.0 ? sum / wsum : vec4(0.0);
    }
#else
    color = texture(texRGBA, clampToRegion(point, texSize));
#endif

    fragColor = vec4(color.rgb, color.a * cornerAlpha(vTex));
}
