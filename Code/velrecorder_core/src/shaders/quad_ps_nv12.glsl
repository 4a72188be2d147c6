// An NV12 picture (luma R8, chroma RG8) to RGB with BT.709, limited range unless the picture
// says full range, inside the same rounded-corner mask as quad_ps.
uniform sampler2D texY;
uniform sampler2D texUV;
uniform bool fullRange;

in vec2 vTex;
in vec2 vLocal;
out vec4 fragColor;

void main()
{
    float y = texture(texY, vTex).r;
    vec2 uv = texture(texUV, vTex).rg;
    float u;
    float v;
    if (fullRange) {
        u = uv.r - 0.5;
        v = uv.g - 0.5;
    } else {
        y = (y - 16.0 / 255.0) * (255.0 / 219.0);
        u = (uv.r - 128.0 / 255.0) * (255.0 / 224.0);
        v = (uv.g - 128.0 / 255.0) * (255.0 / 224.0);
    }
    vec3 rgb = clamp(vec3(y + 1.5748 * v, y - 0.1873 * u - 0.4681 * v, y + 1.8556 * u), 0.0, 1.0);
    float alpha = cornerMask(vLocal);
    fragColor = vec4(rgb * alpha, alpha);
}
