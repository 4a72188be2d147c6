#version 330 core
// The preview item's quad: item coordinates through Qt Quick's matrix (which also flips the
// picture when the item renders into a layer); both coordinate pairs pass through.
uniform mat4 qt_Matrix;

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texcoord;
layout(location = 2) in vec2 local;

out vec2 vTex;
out vec2 vLocal;

void main()
{
    gl_Position = qt_Matrix * vec4(position, 0.0, 1.0);
    vTex = texcoord;
    vLocal = local;
}
