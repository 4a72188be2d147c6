// An RGBA picture, opaque, inside the rounded-corner mask (cornerRadius 1 on a square: a circle).
uniform sampler2D tex;

in vec2 vTex;
in vec2 vLocal;
out vec4 fragColor;

void main()
{
    vec3 rgb = texture(tex, vTex).rgb;
    float alpha = cornerMask(vLocal);
    // Qt Quick blends premultiplied.
    fragColor = vec4(rgb * alpha, alpha);
}
