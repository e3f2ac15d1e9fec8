/*
 * GLSL sources for the renderer's programs, kept as string constants and specialised by
 * preprocessor names such as TEXTURED, SKINNED or MODE. No string contains a #version line, so
 * that line and the chosen defines have to go ahead of the text when a program is built. Vertex
 * and fragment stages link by the names of their varyings, so both halves of a mesh program need
 * the same defines. The 3D stages start with one std140 block, whose member order must match the
 * FrameBlock the renderer uploads. Their fragment stages work in linear light and end in
 * display(); the post and canvas stages apply no such conversion.
 */
#include "engine/render/internal/shaders.h"

namespace engine::shaders {

namespace {

// Light to the picture's colours: exposure, John Hable's filmic curve (when on), sRGB. The
// views are drawn in display colours, since half-float targets are slow on the software
// rasteriser.
#define DISPLAY_FUNCTIONS                                                                       \
    "vec3 hable(vec3 x) {\n"                                                                    \
    "    const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;\n"             \
    "    return (x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F) - E / F;\n"           \
    "}\n"                                                                                       \
    "vec3 display(vec3 c) {\n"                                                                  \
    "    c *= u_tone.x;\n"                                                                      \
    "    if (u_tone.z > 0.5) c = hable(c * 2.0) / hable(vec3(max(u_tone.y, 1.0) * 3.0));\n"     \
    "    c = clamp(c, 0.0, 1.0);\n"                                                             \
    "    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));\n" \
    "}\n"

// The per-view uniform block, shared by every 3D stage.
#define FRAME_BLOCK                                                                               \
    "layout(std140) uniform Frame {\n"                                                            \
    "    mat4 u_view_proj;\n"                                                                     \
    "    mat4 u_shadow_matrix;\n"                                                                 \
    "    vec4 u_camera_pos;\n"                                                                    \
    "    vec4 u_dir_dir[3];\n"   /* xyz: toward the light */                                      \
    "    vec4 u_dir_color[3];\n" /* rgb: linear colour x energy */                                \
    "    vec4 u_shadow;\n"       /* x: on, y: filter radius (shadow uv), z: fade start, w: end */ \
    "    vec4 u_amb_up;\n"                                                                        \
    "    vec4 u_amb_side;\n"                                                                      \
    "    vec4 u_amb_down;\n"                                                                      \
    "    vec4 u_fog;\n"          /* rgb: colour, a: density (0: off) */                           \
    "    ivec4 u_counts;\n"      /* x: directional lights */                                      \
    "    vec4 u_tone;\n"         /* x: exposure, y: white, z: filmic */                           \
    "    vec4 u_shadow_texel;\n" /* x: one texel of the shadow map (uv) */                        \
    "};\n" DISPLAY_FUNCTIONS

}  // namespace

// A vertex passes through the joint blend, the copy's three rows, u_node and then u_view_proj.
// Joint indices arrive as floats, hence the rounding by 0.5; joint 2 starts at row 6 of u_joints.
// The weights are not normalised here, so a sum below 1 pulls the vertex toward the mesh's origin.
// For normals, scale2 holds the squared length of each basis column: with x scaled by 2, n.x is
// divided by 4 and multiplied by 2, giving the needed 1/2. The invariant gl_Position lets variants
// that compute it alike produce identical depths, which a depth pass followed by a colour pass
// relies on.
const char* const MESH_VS = FRAME_BLOCK R"(
// Outputs only what the variant's fragment stage reads: vertices are shaded on one thread.
#if defined(TRIPLANAR) && !defined(WORLD_TRIPLANAR)
#define LOCAL_TRIPLANAR
#endif
#if defined(GRID) || (defined(TEXTURED) && !defined(TRIPLANAR))
#define USES_UV
#endif
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_row0;
layout(location = 5) in vec4 i_row1;
layout(location = 6) in vec4 i_row2;
layout(location = 7) in vec4 i_color;

uniform mat4 u_node;
#if defined(SKINNED)
// Up to four joints a vertex; each joint's affine matrix is three rows of `u_joints`.
layout(location = 8) in vec4 a_joints;
layout(location = 9) in vec4 a_weights;
uniform vec4 u_joints[3 * MAX_JOINTS];
uniform int u_joint_count;
#endif

#if !defined(DEPTH_ONLY)
out vec3 v_world;
out vec3 v_normal;
#endif
#if defined(LOCAL_TRIPLANAR)
out vec3 v_local;
out vec3 v_local_normal;
#endif
#if defined(USES_UV)
out vec2 v_uv;
#endif
#if defined(COPY_ALBEDO)
flat out vec4 v_albedo;
#endif
#if defined(VERTEX_COLOR)
out vec4 v_color;
#endif
#if defined(TRIPLANAR_FLAT)
uniform vec3 u_uv_scale;
out vec2 v_face_uv;
#endif

invariant gl_Position;

void main() {
    vec4 p = vec4(a_position, 1.0);
    vec3 a_n = a_normal;
#if defined(SKINNED)
    // The weighted sum of the joints' matrices moves the vertex in the mesh's own space.
    ivec4 j = clamp(ivec4(a_joints + 0.5), ivec4(0), ivec4(max(u_joint_count - 1, 0))) * 3;
    vec4 r0 = u_joints[j.x] * a_weights.x + u_joints[j.y] * a_weights.y +
              u_joints[j.z] * a_weights.z + u_joints[j.w] * a_weights.w;
    vec4 r1 = u_joints[j.x + 1] * a_weights.x + u_joints[j.y + 1] * a_weights.y +
              u_joints[j.z + 1] * a_weights.z + u_joints[j.w + 1] * a_weights.w;
    vec4 r2 = u_joints[j.x + 2] * a_weights.x + u_joints[j.y + 2] * a_weights.y +
              u_joints[j.z + 2] * a_weights.z + u_joints[j.w + 2] * a_weights.w;
    p = vec4(dot(r0, p), dot(r1, p), dot(r2, p), 1.0);
    a_n = vec3(dot(r0.xyz, a_n), dot(r1.xyz, a_n), dot(r2.xyz, a_n));
#endif
    vec4 world = u_node * vec4(dot(i_row0, p), dot(i_row1, p), dot(i_row2, p), 1.0);
    gl_Position = u_view_proj * world;
#if !defined(DEPTH_ONLY)
    v_world = world.xyz;
    // The inverse transpose of a rotation-and-scale basis, without inverting a matrix.
    vec3 scale2 = i_row0.xyz * i_row0.xyz + i_row1.xyz * i_row1.xyz + i_row2.xyz * i_row2.xyz;
    vec3 n = a_n / max(scale2, vec3(1e-12));
    v_normal = mat3(u_node) * vec3(dot(i_row0.xyz, n), dot(i_row1.xyz, n), dot(i_row2.xyz, n));
#endif
#if defined(LOCAL_TRIPLANAR)
    v_local = p.xyz;
    v_local_normal = a_n;
#endif
#if defined(TRIPLANAR_FLAT)
    // The face's normal is along one axis: its projection alone has any weight.
    vec3 a = abs(v_normal);
    vec3 q = v_world * u_uv_scale;
    v_face_uv = a.x >= a.y && a.x >= a.z ? vec2(q.z, -q.y) : a.y >= a.z ? q.xz : vec2(q.x, -q.y);
#endif
#if defined(USES_UV)
    v_uv = a_uv;
#endif
#if defined(VERTEX_COLOR)
    v_color = a_color * i_color;
#endif
#if defined(COPY_ALBEDO)
    v_albedo = i_color;
#endif
}
)";

const char* const STANDARD_FS = FRAME_BLOCK R"(
// Variants: TEXTURED, TRIPLANAR, WORLD_TRIPLANAR, TRIPLANAR_FLAT, UNSHADED, SHADOWS (light 0 is the shadowed
// sun), VERTEX_COLOR, VERTEX_COLOR_SRGB, RIM, FOG, OMNI, ADDITIVE, COPY_ALBEDO (the colour comes
// with each copy), and DIR_COUNT (0..3). Each
// feature is compiled in or out: the software rasteriser runs both sides of every branch.
#if defined(TRIPLANAR) && !defined(WORLD_TRIPLANAR)
#define LOCAL_TRIPLANAR
#endif
in vec3 v_world;
in vec3 v_normal;
#if defined(LOCAL_TRIPLANAR)
in vec3 v_local;
in vec3 v_local_normal;
#endif
#if defined(TEXTURED) && !defined(TRIPLANAR)
in vec2 v_uv;
#endif
#if defined(VERTEX_COLOR)
in vec4 v_color;
#endif
#if defined(COPY_ALBEDO)
flat in vec4 v_albedo;  // each copy's own colour
#endif
#if defined(TRIPLANAR_FLAT)
in vec2 v_face_uv;
#endif

uniform vec4 u_albedo;      // linear, alpha
uniform vec3 u_emission;    // linear x energy
uniform vec3 u_uv_scale;
uniform float u_sharpness;
uniform vec4 u_surface;     // roughness, metallic, specular, 0
uniform vec4 u_rim;         // amount, tint, 0, 0
uniform int u_omni_count;
uniform vec4 u_omni_pos[8];   // xyz, range
uniform vec4 u_omni_color[8]; // rgb linear x energy, attenuation
uniform sampler2D u_albedo_tex;
uniform sampler2DShadow u_shadow_map;

out vec4 frag;

vec3 to_linear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

#if defined(TEXTURED)
vec4 sample_albedo(vec3 n) {
#if defined(TRIPLANAR_FLAT)
    return texture(u_albedo_tex, v_face_uv);
#elif defined(TRIPLANAR)
#if defined(WORLD_TRIPLANAR)
    vec3 p = v_world * u_uv_scale;
#else
    vec3 p = v_local * u_uv_scale;
#endif
    vec3 w = pow(abs(n), vec3(u_sharpness));
    w /= max(w.x + w.y + w.z, 1e-5);
    return texture(u_albedo_tex, vec2(p.z, -p.y)) * w.x + texture(u_albedo_tex, p.xz) * w.y +
           texture(u_albedo_tex, vec2(p.x, -p.y)) * w.z;
#else
    return texture(u_albedo_tex, v_uv * u_uv_scale.xy);
#endif
}
#endif

#if defined(SHADOWS)
float sun_shadow(vec3 n, float ndotl, float dist) {
    // Pushed along the normal, more at grazing light, against shadow acne.
    vec3 p = v_world + n * (0.02 + 0.04 * (1.0 - ndotl));
    vec3 s = (u_shadow_matrix * vec4(p, 1.0)).xyz;
    // The receiver's depth slope across the map, so that taps away from the pixel compare
    // against the surface's own depth there rather than the pixel's (no acne on wide filters).
    vec3 sx = dFdx(s), sy = dFdy(s);
    float det = sx.x * sy.y - sx.y * sy.x;
    vec2 slope = abs(det) > 1e-12 ? vec2(sy.y * sx.z - sx.y * sy.z, sx.x * sy.z - sy.x * sx.z) / det
                                  : vec2(0.0);
    slope = clamp(slope, vec2(-4.0), vec2(4.0));
    float texel = u_shadow_texel.x;
    float z = s.z - (abs(slope.x) + abs(slope.y)) * texel - 0.0002;
    // Three filtered taps round a circle, each already a 2 x 2 comparison.
    float r = u_shadow.y;
    vec2 o0 = vec2(r, 0.0), o1 = vec2(-0.5, 0.866) * r, o2 = vec2(-0.5, -0.866) * r;
    float lit = texture(u_shadow_map, vec3(s.xy + o0, z + dot(slope, o0))) +
                texture(u_shadow_map, vec3(s.xy + o1, z + dot(slope, o1))) +
                texture(u_shadow_map, vec3(s.xy + o2, z + dot(slope, o2)));
    lit *= 1.0 / 3.0;
    float fade = smoothstep(u_shadow.z, u_shadow.w, dist);
    return s.z >= 1.0 ? 1.0 : mix(lit, 1.0, fade);
}
#endif

vec3 ambient(vec3 n) {
    return n.y >= 0.0 ? mix(u_amb_side.rgb, u_amb_up.rgb, n.y)
                      : mix(u_amb_side.rgb, u_amb_down.rgb, -n.y);
}

// What one light adds: diffuse, specular and rim.
struct Surface {
    vec3 n, v, diffuse, spec_color, rim_color;
    float shininess, spec_norm, rim;
};

vec3 shade(Surface s, vec3 l, vec3 radiance) {
    float ndotl = dot(s.n, l);
    float lit = max(ndotl, 0.0);
    vec3 h = normalize(l + s.v);
    vec3 c = s.diffuse * lit + s.spec_color * (s.spec_norm * pow(max(dot(s.n, h), 0.0), s.shininess) * lit);
#if defined(RIM)
    c += s.rim_color * (s.rim * smoothstep(-0.3, 0.6, ndotl));
#endif
    return radiance * c;
}

void main() {
#if defined(COPY_ALBEDO)
    vec4 albedo = v_albedo;
#else
    vec4 albedo = u_albedo;
#endif
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
#if defined(TEXTURED)
#if defined(LOCAL_TRIPLANAR)
    albedo *= sample_albedo(normalize(v_local_normal));
#else
    albedo *= sample_albedo(n);
#endif
#endif
#if defined(VERTEX_COLOR)
    vec4 vc = v_color;
#if defined(VERTEX_COLOR_SRGB)
    vc.rgb = to_linear(vc.rgb);
#endif
    albedo *= vc;
#endif
    float dist = length(u_camera_pos.xyz - v_world);
    vec3 color;
#if defined(UNSHADED)
    color = albedo.rgb + u_emission;
#else
    Surface s;
    s.n = n;
    s.v = (u_camera_pos.xyz - v_world) / max(dist, 1e-4);
    float roughness = clamp(u_surface.x, 0.0, 1.0);
    float metallic = clamp(u_surface.y, 0.0, 1.0);
    s.diffuse = albedo.rgb * (1.0 - metallic);
    s.spec_color = mix(vec3(0.08 * u_surface.z), albedo.rgb, metallic);
    s.shininess = exp2(11.0 * (1.0 - roughness)) + 1.0;
    s.spec_norm = (s.shininess + 8.0) / 25.0;
    s.rim_color = mix(vec3(1.0), albedo.rgb, u_rim.y);
    s.rim = u_rim.x * pow(1.0 - max(dot(n, s.v), 0.0), 4.0);

    color = s.diffuse * ambient(n);
#if DIR_COUNT > 0
    {
        vec3 radiance = u_dir_color[0].rgb;
#if defined(SHADOWS)
        radiance *= sun_shadow(n, max(dot(n, u_dir_dir[0].xyz), 0.0), dist);
#endif
        color += shade(s, u_dir_dir[0].xyz, radiance);
    }
#endif
#if DIR_COUNT > 1
    color += shade(s, u_dir_dir[1].xyz, u_dir_color[1].rgb);
#endif
#if DIR_COUNT > 2
    color += shade(s, u_dir_dir[2].xyz, u_dir_color[2].rgb);
#endif
#if defined(OMNI)
    for (int i = 0; i < u_omni_count; ++i) {
        vec3 to_light = u_omni_pos[i].xyz - v_world;
        float d = length(to_light);
        float t = min(d / u_omni_pos[i].w, 1.0);
        float atten = pow(1.0 - t, u_omni_color[i].w) * (1.0 - t * t);
        color += shade(s, to_light / max(d, 1e-4), u_omni_color[i].rgb * atten);
    }
#endif
    color += u_emission;
#endif
#if defined(FOG)
    float f = 1.0 - exp(-u_fog.a * dist);
#if defined(ADDITIVE)
    color *= 1.0 - f;
#else
    color = mix(color, u_fog.rgb, f);
#endif
#endif
    frag = vec4(display(color), albedo.a);
}
)";

const char* const GRID_FS = FRAME_BLOCK R"(
in vec3 v_world;
in vec2 v_uv;

uniform vec4 u_tint;  // linear, alpha
uniform float u_cell;

out vec4 frag;

void main() {
    vec2 c = v_world.xz / u_cell;
    vec2 rate = max(fwidth(c), vec2(0.0001));
    vec2 d = abs(fract(c - 0.5) - 0.5) / rate;
    float line = 1.0 - min(min(d.x, d.y), 1.0);
    float r = length(v_uv * 2.0 - 1.0);
    float fade = 1.0 - smoothstep(0.45, 1.0, r);
    frag = vec4(display(u_tint.rgb), (0.06 + 0.55 * line) * fade * u_tint.a);
}
)";

// With no outputs, nothing but the rasteriser's own depth reaches the target, which is all a
// depth-only pass needs. It pairs with MESH_VS under DEPTH_ONLY, where the varyings are dropped.
// No alpha is read and nothing is discarded, so a triangle writes depth over its whole area
// whatever its texture holds; the shadow pass accordingly leaves transparent materials out before
// drawing.
const char* const DEPTH_FS = R"(
void main() {}
)";

// Labels are placed by u_node alone, without the per-copy rows that MESH_VS reads. The attribute
// locations skip 1, keeping position, uv and colour at the same numbers as in the mesh stage. The
// world position is passed on because LABEL_FS measures the fog distance from it. Vertex colours
// go through untouched and must be linear, since the fragment stage applies display() to them.
const char* const LABEL_VS = FRAME_BLOCK R"(
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;

uniform mat4 u_node;

out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;

void main() {
    vec4 world = u_node * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_view_proj * world;
}
)";

// The atlas's red channel is the glyph's coverage and scales alpha only, so the text keeps its
// full colour right up to a soft edge and needs blending by source alpha. Fog changes the colour
// but not the alpha, and is mixed in before display() because both colours are linear. With a
// density of 0.02, a label 50 m away is 1 - exp(-1), about 63 percent, fog. A density of 0 would
// give f = 0 anyway; the test just saves the work.
const char* const LABEL_FS = FRAME_BLOCK R"(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;

uniform sampler2D u_atlas;
uniform float u_alpha;

out vec4 frag;

void main() {
    float coverage = texture(u_atlas, v_uv).r;
    vec3 color = v_color.rgb;
    if (u_fog.a > 0.0) {
        float f = 1.0 - exp(-u_fog.a * length(u_camera_pos.xyz - v_world));
        color = mix(color, u_fog.rgb, f);
    }
    frag = vec4(display(color), v_color.a * coverage * u_alpha);
}
)";

// FAR_DEPTH: the depth of the far plane (1, or 0 with reversed depth).
const char* const FULLSCREEN_VS = R"(
#ifndef FAR_DEPTH
#define FAR_DEPTH 1.0
#endif
out vec2 v_uv;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, FAR_DEPTH, 1.0);
}
)";

// The pixel is unprojected and divided by w before the eye is subtracted, which gives the view
// ray. Elevation runs from -1 straight down through 0 at the horizon to 1 straight up. A smaller
// curve narrows the horizon band: at 0.15 the exponent is about 6.7, so at elevation 0.1 (nine
// degrees) the sky is already half top colour. The glow falls from 1 at the disc's edge to 0 at
// u_curves.z. Having no distance to measure, the sky takes its fog as the fixed share
// u_fog_affect, mixed in after the energy so that the fog colour is not scaled by it.
const char* const SKY_FS = FRAME_BLOCK R"(
in vec2 v_uv;

uniform mat4 u_inv_view_proj;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground_horizon;
uniform vec3 u_ground_bottom;
uniform vec4 u_curves;   // sky curve, ground curve, sun glow angle (radians), glow curve
uniform vec4 u_sun;      // xyz: toward the sun, w: disc radius (radians; 0: no sun)
uniform vec3 u_sun_color;
uniform float u_energy;
uniform float u_fog_affect;

out vec4 frag;

void main() {
    vec4 far_point = u_inv_view_proj * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(far_point.xyz / far_point.w - u_camera_pos.xyz);
    float elevation = asin(clamp(dir.y, -1.0, 1.0)) / 1.5707963;
    vec3 color;
    if (elevation >= 0.0)
        color = mix(u_top, u_horizon, pow(1.0 - elevation, 1.0 / max(u_curves.x, 1e-3)));
    else
        color = mix(u_ground_bottom, u_ground_horizon,
                    pow(1.0 + elevation, 1.0 / max(u_curves.y, 1e-3)));
    if (u_sun.w > 0.0 || u_curves.z > 0.0) {
        float angle = acos(clamp(dot(dir, u_sun.xyz), -1.0, 1.0));
        if (angle < u_sun.w) {
            color = u_sun_color * 4.0;
        } else if (angle < u_curves.z) {
            float glow = pow(1.0 - (angle - u_sun.w) / max(u_curves.z - u_sun.w, 1e-4),
                             1.0 / max(u_curves.w, 1e-3));
            color = mix(color, u_sun_color, clamp(glow, 0.0, 1.0));
        }
    }
    color *= u_energy;
    if (u_fog.a > 0.0) color = mix(color, u_fog.rgb, clamp(u_fog_affect, 0.0, 1.0));
    frag = vec4(display(color), 1.0);
}
)";

// REVERSED_Z: the depth buffer holds 1 at the near plane and 0 at the far one.
const char* const SSAO_FS = R"(
in vec2 v_uv;

uniform sampler2D u_depth;
uniform vec4 u_proj;        // the projection's x and y scales, its z scale and z offset
uniform float u_radius_uv;  // the sampling radius at 1 m away, in uv of the height
uniform float u_aspect;

out vec4 frag;

vec3 view_position(vec2 uv) {
#if defined(REVERSED_Z)
    float ndc_z = 1.0 - 2.0 * texture(u_depth, uv).r;
#else
    float ndc_z = texture(u_depth, uv).r * 2.0 - 1.0;
#endif
    float z = -u_proj.w / (ndc_z + u_proj.z);
    return vec3((uv * 2.0 - 1.0) * -z / u_proj.xy, z);
}

void main() {
    vec3 p = view_position(v_uv);
    vec3 n = normalize(cross(dFdx(p), dFdy(p)));
    const float RADIUS = 0.6;  // metres
    float radius = min(RADIUS * u_radius_uv / max(-p.z, 0.1), 0.15);
    // A rotation per pixel that repeats every 4 x 4 pixels (k x 22.5 degrees, from a table:
    // the software rasteriser's sine and cosine are slow); the blur evens it out.
    const vec2 SPIN[16] = vec2[16](
        vec2(1.0, 0.0), vec2(0.9238795, 0.3826834), vec2(0.7071068, 0.7071068),
        vec2(0.3826834, 0.9238795), vec2(0.0, 1.0), vec2(-0.3826834, 0.9238795),
        vec2(-0.7071068, 0.7071068), vec2(-0.9238795, 0.3826834), vec2(-1.0, 0.0),
        vec2(-0.9238795, -0.3826834), vec2(-0.7071068, -0.7071068), vec2(-0.3826834, -0.9238795),
        vec2(0.0, -1.0), vec2(0.3826834, -0.9238795), vec2(0.7071068, -0.7071068),
        vec2(0.9238795, -0.3826834));
    ivec2 cell = ivec2(gl_FragCoord.xy) & 3;
    vec2 cs = SPIN[cell.x * 4 + cell.y];
    mat2 turn = mat2(cs.x, cs.y, -cs.y, cs.x) * radius;
    const vec2 KERNEL[6] = vec2[6](vec2(0.14, 0.0), vec2(-0.15, 0.26), vec2(-0.27, -0.47),
                                   vec2(0.69, -0.12), vec2(-0.45, 0.68), vec2(-0.42, -0.84));
    float occlusion = 0.0;
    for (int i = 0; i < 6; ++i) {
        vec2 offset = turn * KERNEL[i];
        vec3 d = view_position(v_uv + vec2(offset.x / u_aspect, offset.y)) - p;
        float dist2 = dot(d, d);
        float falloff = max(0.0, 1.0 - dist2 / (RADIUS * RADIUS * 4.0));
        occlusion += max(0.0, dot(d, n) - 0.02 * -p.z) / (dist2 + 0.01) * falloff;
    }
    occlusion = clamp(occlusion * 0.1, 0.0, 1.0);
    // The sky (the far plane's depth) is never occluded.
#if defined(REVERSED_Z)
    bool sky = texture(u_depth, v_uv).r <= 0.0;
#else
    bool sky = texture(u_depth, v_uv).r >= 1.0;
#endif
    frag = vec4(sky ? 1.0 : 1.0 - occlusion);
}
)";

// The 4 x 4 footprint matches the repeat of the rotation table in SSAO_FS, so each of the 16
// rotations counts once and the pattern averages away. That holds only if u_source is filtered
// linearly and u_texel puts each tap on a corner shared by four texels; four taps of four texels
// make the sixteen. Near the picture's border the taps leave the 0 to 1 range, so the texture's
// wrap mode decides what they read.
const char* const BLUR_FS = R"(
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_texel;
out vec4 frag;
void main() {
    // Four filtered taps between pixels: the mean of the 4 x 4 pixels around.
    float sum = texture(u_source, v_uv + vec2(-1.0, -1.0) * u_texel).r +
                texture(u_source, v_uv + vec2(1.0, -1.0) * u_texel).r +
                texture(u_source, v_uv + vec2(-1.0, 1.0) * u_texel).r +
                texture(u_source, v_uv + vec2(1.0, 1.0) * u_texel).r;
    frag = vec4(sum * 0.25);
}
)";

const char* const POST_FS = R"(
in vec2 v_uv;

uniform sampler2D u_color;
uniform sampler2D u_ao;
uniform int u_use_ao;
uniform int u_adjust;
uniform vec3 u_bcs;  // brightness, contrast, saturation

out vec4 frag;

void main() {
    vec3 c = texture(u_color, v_uv).rgb;
    if (u_use_ao != 0) c *= mix(1.0, texture(u_ao, v_uv).r, 0.85);
    if (u_adjust != 0) {
        c *= u_bcs.x;
        c = mix(vec3(0.5), c, u_bcs.y);
        c = mix(vec3(dot(c, vec3(0.2126, 0.7152, 0.0722))), c, u_bcs.z);
        c = clamp(c, 0.0, 1.0);
    }
    frag = vec4(c, 1.0);
}
)";

// Positions are in target pixels, with the origin at the top left and y pointing down; negating y
// turns that into clip space. On an 800 x 600 target, (0, 0) maps to (-1, 1) and (400, 150) to (0,
// 0.5). Both parts of u_target must be non-zero. All vertices share depth 0, so overlapping items
// have to be drawn in back-to-front order. u_flip_v alters only the texture lookup, turning v =
// 0.25 into 0.75, and leaves the shape where it is.
const char* const CANVAS_VS = R"(
layout(location = 0) in vec2 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform vec2 u_target;
uniform int u_flip_v;  // for pictures drawn by GL, whose first row is their bottom
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = u_flip_v != 0 ? vec2(a_uv.x, 1.0 - a_uv.y) : a_uv;
    v_color = a_color;
    vec2 p = a_position / u_target * 2.0 - 1.0;
    gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
}
)";

const char* const CANVAS_FS = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 frag;
// MODE 0: colour, 1: coverage atlas, 2: RGBA.
void main() {
    vec4 c = v_color;
#if MODE == 1
    c.a *= texture(u_texture, v_uv).r;
#elif MODE == 2
    c *= texture(u_texture, v_uv);
#endif
    frag = c;
}
)";

}  // namespace engine::shaders
