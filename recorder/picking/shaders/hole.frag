#version 440
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
};

void main()
{
    fragColor = vec4(0.0);
}
