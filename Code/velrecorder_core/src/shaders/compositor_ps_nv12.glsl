uniform sampler2D texY;
uniform sampler2D texUV;

in vec2 vTex;
out vec4 fragColor;

// BT.709 limited range to full-range RGB; the inverse of bgra_to_y / bgra_to_uv.
vec3 yuvToRgb(float Y, vec2 UV)
{
    float y = (Y - 16.0 / 255.0) * 255.0 / 219.0;
    vec2 c = (UV - 16.0 / 255.0) * 255.0 / 224.0 - 0.5;
    vec3 rgb = vec3(y + 1.5748 * c.y,
                    y - 0.1873 * c.x - 0.4681 * c.y,
                    y + 1.8556 * c.x);
    return clamp(rgb, 0.0, 1.0);
}

void main()
{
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
    UV = texture(texUV, clampToRegion(point, uvTexSize)).rg;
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
            uvsum += texture(texUV, clampToRegion(q, uvTexSize)).rg * w;
            wsum += w;
        }
        Y = wsum > 0.0 ? ysum / wsum : 0.0;
        UV = wsum > 0.0 ? uvsum / wsum : vec2(0.5);
    }
#endif

    fragColor = vec4(yuvToRgb(Y, UV), cornerAlpha(vTex));
}
