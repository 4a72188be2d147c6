uniform sampler2D cursorTexture;

in vec2 vTex;
out vec4 fragColor;

void main()
{
    vec4 color = texture(cursorTexture, vTex);
    fragColor = vec4(color.rgb, color.a * opacity);
}
