// A model's surface in its own colours, matte, lit on whichever side faces the viewer: files wind
// their triangles either way round, and their normals need not agree with the winding.
VARYING vec3 surfaceColour;

void MAIN()
{
    BASE_COLOR = vec4(surfaceColour, 1.0);
    METALNESS = 0.0;
    ROUGHNESS = 0.0;
    SPECULAR_AMOUNT = 0.0;
    if (dot(NORMAL, VIEW_VECTOR) < 0.0)
        NORMAL = -NORMAL;
}
