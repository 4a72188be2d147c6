// A YUV 4:2:0 picture (luma R8, chroma RG8) to RGB with the picture's own matrix and range, as
// the compositor converts it: rgb = yuvMatrix * ((yuv - yuvOffset) * yuvScale). Inside the same
// rounded-corner mask as quad_ps, unless built as an opaque picture (OPAQUE_PICTURE).
uniform sampler2D texY;
uniform sampler2D texUV;
uniform mat3 yuvMatrix;
uniform vec3 yuvOffset;
uniform vec3 yuvScale;

in vec2 vTex;
in vec2 vLocal;
out vec4 fragColor;

void main()
{
    vec3 yuv = (vec3(texture(texY, vTex).r, texture(texUV, vTex).rg) - yuvOffset) * yuvScale;
    vec3 rgb = clamp(yuvMatrix * yuv, 0.0, 1.0);
#ifdef OPAQUE_PICTURE
    fragColor = vec4(rgb, 1.0);
#else
    float alpha = cornerMask(vLocal);
    fragColor = vec4(rgb * alpha, alpha);
#endif
}
