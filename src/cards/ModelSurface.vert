// Hands the model's own vertex colours on to its surface.
VARYING vec3 surfaceColour;

void MAIN()
{
    surfaceColour = COLOR.rgb;
}
