#version 440
// Keeps the pixels inside a rounded rectangle of the item's size, with a one-pixel soft edge.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 itemSize;
    float radius;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 half_size = 0.5 * itemSize;
    vec2 corner = abs(qt_TexCoord0 * itemSize - half_size) - (half_size - vec2(radius));
    float outside = length(max(corner, 0.0)) - radius;
    fragColor = texture(source, qt_TexCoord0) * (clamp(0.5 - outside, 0.0, 1.0) * qt_Opacity);
}
