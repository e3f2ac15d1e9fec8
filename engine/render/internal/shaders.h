#pragma once
// Internal to the renderer: the GLSL sources (GLSL 3.30 bodies, without the version line).

namespace engine::shaders {

/// Mesh surfaces: instanced vertex stage shared by the lit, unshaded, grid and depth passes.
extern const char* const MESH_VS;
/// The standard material (defines: TEXTURED, TRIPLANAR, WORLD_TRIPLANAR, UNSHADED, SHADOWS).
extern const char* const STANDARD_FS;
/// The build grid.
extern const char* const GRID_FS;
/// Shadow-map depth (no colour).
extern const char* const DEPTH_FS;
/// Text of 3D labels (coverage from a glyph atlas page).
extern const char* const LABEL_VS;
extern const char* const LABEL_FS;
/// Whole-screen triangle; `v_uv` 0..1.
extern const char* const FULLSCREEN_VS;
extern const char* const SKY_FS;
extern const char* const SSAO_FS;
extern const char* const BLUR_FS;
/// The view to its target: ambient occlusion, colour adjustments, scaling.
extern const char* const POST_FS;
/// 2D triangles in target units, y down (split views, the interface).
extern const char* const CANVAS_VS;
extern const char* const CANVAS_FS;

}  // namespace engine::shaders
