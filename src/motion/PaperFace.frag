// The front of the paper: the card's face, lit facet by facet, with the face's rounded corners cut
// out. The light is an even ambient of 0.4 and a key light from the upper left of the viewer whose
// share on a facet turned to the viewer is 0.6, so the flat sheet shows the face exactly.
VARYING vec3 scenePosition;
VARYING vec2 sheetUV;

void MAIN()
{
    vec4 picture = texture(face, sheetUV);
    if (picture.a < 0.5)
        discard;
    vec3 facet = normalize(cross(dFdx(scenePosition), dFdy(scenePosition)));
    if (dot(facet, CAMERA_POSITION - scenePosition) < 0.0)
        facet = -facet;
    vec3 key = normalize(vec3(0.5, -0.55, -0.67));
    float light = 0.4 + 0.896 * max(dot(facet, -key), 0.0);
    // The picture's colours are premultiplied; the paper itself is opaque until it fades.
    FRAGCOLOR = vec4(picture.rgb / picture.a * light, 1.0) * fade;
}
