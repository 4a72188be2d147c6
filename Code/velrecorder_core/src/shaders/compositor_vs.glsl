// Places the shared unit quad (compositor_common.glsl goes first). Texture row 0 is the top of
// every picture, so clip-space y is flipped here: y = +1 lands on row 0 of the render target.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texcoord;

out vec2 vTex;

void main()
{
    vec4 p = transform * vec4(position, 1.0);
    gl_Position = vec4(p.x, -p.y, p.z, p.w);
    vTex = texcoord;
}
