#version 330 core
uniform sampler2D sceneTexture;

layout(std140) uniform RippleCB {
    vec2 center;
    float progress;
    float aspectRatio;
};

in vec2 vTex;
out vec4 fragColor;

// Bends the canvas snapshot along one expanding ring around the click.
void main()
{
    const float maxRadius = 0.30;
    const float amplitude = 0.006;
    const float ringWidth = 0.028;

    vec2 delta = vTex - center;
    delta.x *= aspectRatio;
    float dist = length(delta);
    vec2 dir = vec2(0.0);
    if (dist > 0.0001) {
        dir = normalize(delta);
        dir.x /= aspectRatio;
    }
    float front = progress * maxRadius;
    float d = dist - front;
    float n = d / ringWidth;
    if (d > 3.0 * ringWidth) {
        fragColor = texture(sceneTexture, vTex);
        return;
    }
    float shape = -n * exp(-0.9 * n * n);
    float fade = pow(max(0.0, 1.0 - progress), 1.4);
    vec2 offset = dir * shape * fade * amplitude;
    fragColor = texture(sceneTexture, vTex + offset);
}
