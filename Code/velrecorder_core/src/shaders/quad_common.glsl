#version 330 core
// Shared by the preview item's pixel shaders (goes first): the rounded-corner mask in quad-local
// coordinates; cornerRadius 1 on a square quad gives a circle.
uniform float cornerRadius;

float cornerMask(vec2 local)
{
    if (cornerRadius <= 0.001)
        return 1.0;
    vec2 p = local - vec2(0.5);
    vec2 b = vec2(0.5);
    float r = cornerRadius * 0.5;
    vec2 q = abs(p) - b + r;
    float distance = min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;
    float aa = 1.5 * fwidth(distance);
    return 1.0 - smoothstep(-aa, aa, distance);
}
