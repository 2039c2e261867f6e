// The back of the paper: the card's plain colour, lit facet by facet as the front is.
VARYING vec3 scenePosition;
VARYING vec2 sheetUV;

void MAIN()
{
    vec3 facet = normalize(cross(dFdx(scenePosition), dFdy(scenePosition)));
    if (dot(facet, CAMERA_POSITION - scenePosition) < 0.0)
        facet = -facet;
    vec3 key = normalize(vec3(0.5, -0.55, -0.67));
    float light = 0.4 + 0.896 * max(dot(facet, -key), 0.0);
    FRAGCOLOR = vec4(paper.rgb * light, 1.0) * fade;
}
