#version 330 core
// An opaque RGBA picture without rounded corners, as it is: the software renderer draws such a
// plain textured rectangle on its fast path.
uniform sampler2D tex;

in vec2 vTex;
out vec4 fragColor;

void main()
{
    fragColor = texture(tex, vTex);
}
