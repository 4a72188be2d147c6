#version 330 core
layout(std140) uniform ClickEffectCB {
    float progress;
    float effectType;
    vec2 _padding;
};

in vec2 vTex;
out vec4 fragColor;

float ring(float d, float q)
{
    float outer = 0.05 + (0.90 - 0.05) * q;
    float inner = outer - (0.12 * (1.0 - q) + 0.04);
    return smoothstep(inner, inner + 0.02, d) * (1.0 - smoothstep(outer - 0.02, outer, d))
           * (1.0 - q) * 0.9;
}

void main()
{
    float dist = length(vTex - vec2(0.5)) * 2.0;
    if (dist > 1.0)
        discard;
    float p = progress;
    if (effectType < 1.5) {
        float s = p * p * (3.0 - 2.0 * p);
        float radius = 0.80 * s;
        float edge = 0.04 + (0.18 - 0.04) * s;
        float mask = 1.0 - smoothstep(radius - edge, radius + 0.3 * edge, dist);
        if (mask <= 0.0)
            discard;
        float alpha = smoothstep(0.0, 0.30, p) * (1.0 - smoothstep(0.45, 1.0, p)) * 0.82 * mask;
        if (alpha <= 0.001)
            discard;
        fragColor = vec4(0.20, 0.20, 0.20, alpha);
    } else {
        float alpha = ring(dist, p);
        float q2 = clamp((p - 0.35) / 0.65, 0.0, 1.0);
        if (q2 > 0.0)
            alpha += ring(dist, q2);
        alpha = min(alpha, 1.0);
        if (alpha <= 0.001)
            discard;
        fragColor = vec4(1.0, 1.0, 1.0, alpha);
    }
}
