#version 330 core
uniform sampler2D texBGRA;

in vec2 vTex;
out vec4 fragColor;

// BT.709 luma, limited range, into the R8 Y plane.
void main()
{
    vec3 c = texture(texBGRA, vTex).rgb;
    float y = clamp(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b, 0.0, 1.0);
    fragColor = vec4(y * 219.0 / 255.0 + 16.0 / 255.0, 0.0, 0.0, 1.0);
}
