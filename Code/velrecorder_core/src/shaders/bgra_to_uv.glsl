#version 330 core
uniform sampler2D texBGRA;

layout(std140) uniform UVConvertCB {
    vec2 texelSize;
    vec2 padding;
} uvConvert;

in vec2 vTex;
out vec4 fragColor;

// BT.709 chroma, limited range, averaged over the 2x2 source block of each UV pixel.
void main()
{
    vec3 c = texture(texBGRA, vTex + vec2(-0.25, -0.25) * uvConvert.texelSize).rgb
           + texture(texBGRA, vTex + vec2(0.25, -0.25) * uvConvert.texelSize).rgb
           + texture(texBGRA, vTex + vec2(-0.25, 0.25) * uvConvert.texelSize).rgb
           + texture(texBGRA, vTex + vec2(0.25, 0.25) * uvConvert.texelSize).rgb;
    c *= 0.25;
    float u = clamp(-0.1146 * c.r - 0.3854 * c.g + 0.5 * c.b + 0.5, 0.0, 1.0);
    float v = clamp(0.5 * c.r - 0.4542 * c.g - 0.0458 * c.b + 0.5, 0.0, 1.0);
    fragColor = vec4(u * 224.0 / 255.0 + 16.0 / 255.0, v * 224.0 / 255.0 + 16.0 / 255.0, 0.0, 1.0);
}
