// Bends the flat sheet round a sphere of radius `radius / amount` behind its centre: each point
// keeps its distance from the centre as arc length, up to 0.92 pi round, and is then pushed off the
// sphere by its fold noise (stored in z). At amount 0 the sheet is the flat card.
VARYING vec3 scenePosition;
VARYING vec2 sheetUV;

void MAIN()
{
    vec2 plane = VERTEX.xy;
    float fold = VERTEX.z * 0.32 * radius * amount;
    float curvature = radius > 0.000001 ? amount / radius : 0.0;
    vec3 bent = vec3(plane, fold);
    if (curvature > 0.000001) {
        float rho = length(plane);
        vec2 direction = rho > 0.0001 ? plane / rho : vec2(1.0, 0.0);
        float theta = min(rho * curvature, 0.92 * 3.14159265);
        float sphere = 1.0 / curvature;
        vec3 outward = vec3(direction * sin(theta), cos(theta));
        bent = vec3(0.0, 0.0, -sphere) + outward * (sphere + fold);
    }
    sheetUV = UV0;
    scenePosition = (MODEL_MATRIX * vec4(bent, 1.0)).xyz;
    VERTEX = bent;
    POSITION = MODELVIEWPROJECTION_MATRIX * vec4(bent, 1.0);
}
