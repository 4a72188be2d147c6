#version 330 core
// The head of every compositor shader: the compositor compiles it in front of each file.
layout(std140) uniform TransformCB {
    mat4 transform;
    float opacity;
    float _padding1a;
    float _padding1b;
    float _padding1c;
    vec2 zoomCenter;
    float zoomFactor;
    float blurAmount;
    vec2 texelSize;
    vec2 motionBlurDir;
    float motionBlurAmount;
    float cornerRadius;
    float mirrorHorizontal;
    float cornerRectRatio;
    vec4 sourceRegion;
    float shadowBlurU;
    float shadowBlurV;
    vec2 _padding3;
};

bool hasSourceRegion()
{
    return sourceRegion.z > 0.0001 && sourceRegion.w > 0.0001;
}

vec2 toRegion(vec2 t)
{
    return hasSourceRegion() ? sourceRegion.xy + t * sourceRegion.zw : t;
}

// Keeps a linear sample of `tex` half a texel inside the source region, so rows and columns
// outside it (decoder padding) never bleed in.
vec2 clampToRegion(vec2 p, ivec2 texSize)
{
    vec4 region = hasSourceRegion() ? sourceRegion : vec4(0.0, 0.0, 1.0, 1.0);
    vec2 halfTexel = 0.5 / vec2(texSize);
    return clamp(p, region.xy + halfTexel, region.xy + region.zw - halfTexel);
}

bool outside(vec2 p)
{
    return p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0;
}

// The texture point a layer pixel shows: mirrored, mapped into the source region and zoomed
// about the zoom centre. False when the zoom moves it outside the picture.
bool zoomedSamplePoint(vec2 quadTex, out vec2 point)
{
    vec2 tex = quadTex;
    if (mirrorHorizontal > 0.5)
        tex.x = 1.0 - tex.x;
    point = toRegion(tex);
    if (abs(zoomFactor - 1.0) < 0.0001)
        return true;
    point = toRegion(zoomCenter) + (point - toRegion(vec2(0.5))) / zoomFactor;
    return !outside(point);
}

// Alpha of the rounded rectangle at quad coordinate tex (unmirrored).
float cornerAlpha(vec2 tex)
{
    float alpha = opacity;
    if (cornerRadius <= 0.001)
        return alpha;
    float w = cornerRectRatio;
    float h = 1.0;
    vec2 p = tex * vec2(w, 1.0);
    float r = (w > h) ? cornerRadius * h * 0.5 : cornerRadius * w * 0.5;
    vec2 c;
    bool inCorner = true;
    if (p.x < r && p.y < r)
        c = vec2(r, r);
    else if (p.x > w - r && p.y < r)
        c = vec2(w - r, r);
    else if (p.x < r && p.y > 1.0 - r)
        c = vec2(r, 1.0 - r);
    else if (p.x > w - r && p.y > 1.0 - r)
        c = vec2(w - r, 1.0 - r);
    else
        inCorner = false;
    if (inCorner) {
        float edge = max(texelSize.x, texelSize.y) * 1.5;
        alpha *= 1.0 - smoothstep(-edge, edge, length(p - c) - r);
    }
    return alpha;
}
