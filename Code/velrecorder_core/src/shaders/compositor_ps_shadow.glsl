in vec2 vTex;
out vec4 fragColor;

// Soft shadow of a rounded rectangle in a quad larger than the layer by the blur width on every
// side; zoomFactor carries the layer's width/height ratio here.
void main()
{
    float su = max(1.0 - 2.0 * shadowBlurU, 0.0001);
    float sv = max(1.0 - 2.0 * shadowBlurV, 0.0001);
    float lu = (vTex.x - shadowBlurU) / su;
    float lv = (vTex.y - shadowBlurV) / sv;
    float a = zoomFactor;
    vec2 p = vec2(lu * a, lv);
    float r = (a > 1.0) ? cornerRadius * 0.5 : cornerRadius * a * 0.5;
    vec2 centre = vec2(a * 0.5, 0.5);
    vec2 halfSize = vec2(a * 0.5 - r, 0.5 - r);
    vec2 d = abs(p - centre) - halfSize;
    float sdf = min(max(d.x, d.y), 0.0) + length(max(d, vec2(0.0))) - r;
    float s = sdf * (1.0 - 2.0 * shadowBlurV);
    float t = clamp(s / max(shadowBlurV, 0.001), 0.0, 1.0);
    float alpha = opacity * (1.0 - t) * (1.0 - t);
    fragColor = vec4(0.0, 0.0, 0.0, alpha);
}
