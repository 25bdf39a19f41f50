// Sphere, box and ray tests against mesh frames, in single precision.
#include "scene3d/collision.h"

#include <algorithm>
#include <cmath>

#include "frame/program.h"
#include "rasterizer/pipeline.h"
#include "scene3d/scene.h"

namespace {


// Every test in this file works on plain three-float arrays through these helpers.
inline float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void Sub(const float a[3], const float b[3], float out[3]) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
// Right-handed cross product; out must not be a or b, because out[0] is stored before a[0] and
// b[0] are read again for out[1] and out[2].
inline void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
// Copies only a corner's position; normals, texture coordinates and colour play no part in any
// test here.
inline void Position(const MeshCorner& corner, float out[3]) {
    out[0] = corner.x;
    out[1] = corner.y;
    out[2] = corner.z;
}

// A full turn less a tolerance: a point exactly inside a triangle sums to 2 pi only up to rounding.
constexpr double kFullTurn = 6.283185307179586 - 1e-4;

// Carries a world point into object space: R^T (p - t).
void ToObjectSpace(const FloatMatrix& world, const float p[3], float out[3]) {
    // Column i of the upper 3x3 (m[4i] to m[4i+2]) is dotted with p less the translation in
    // m[12..14], which applies the transposed rotation; a point at the translation itself maps to
    // (0, 0, 0).
    const float d[3] = {p[0] - world.m[12], p[1] - world.m[13], p[2] - world.m[14]};
    for (int i = 0; i < 3; ++i) out[i] = world.m[i * 4 + 0] * d[0] + world.m[i * 4 + 1] * d[1] + world.m[i * 4 + 2] * d[2];
}

// A number given for an object or frame, truncated; -1 when it is not a usable index.
int32_t ToIndex(float value) {
    // NaN fails value >= 0 and is rejected with the negatives; the upper bound keeps the cast
    // inside int32. Fractions truncate, so 2.9 names index 2.
    if (!(value >= 0) || value >= 2147483520.0f) return -1;
    return static_cast<int32_t>(value);
}

// The frames the number names in each part of the object; empty when there are none.
template <typename Visit>
bool ForEachFrame(float object, float frame, Visit visit) {
    // Returns whether any part had a usable frame; visit returning true skips the parts after it.
    if (g_scene3d == nullptr) return false;
    const SceneObject* found = g_scene3d->Object(ToIndex(object));
    const int32_t index = ToIndex(frame);
    if (found == nullptr || index < 0) return false;
    bool any = false;
    for (const auto& part : found->parts) {
        // A part with too few frames, or whose frame has under three corners, is passed over
        // rather than ending the search.
        if (part == nullptr || index >= part->FrameCount()) continue;
        const MeshFrame& mesh_frame = part->frames[static_cast<size_t>(index)];
        if (mesh_frame.CornerCount() < 3) continue;
        any = true;
        if (visit(mesh_frame)) break;
    }
    return any;
}

// The sphere touches the triangle when its centre is nearer than radius to the plane and either
// its foot on the plane lies inside the triangle or some edge passes nearer than radius to the
// centre.
bool SphereHitsTriangle(const float a[3], const float b[3], const float c[3], float radius, const float centre[3]) {
    float ab[3], ac[3], n[3];
    Sub(b, a, ab);
    Sub(c, a, ac);
    Cross(ab, ac, n);
    const float squared = Dot(n, n);
    // The normal is made unit length only when its squared length exceeds 1e-7; for a
    // near-degenerate triangle it stays as computed.
    if (squared > 1e-7f) {
        const float length = std::sqrt(squared);
        for (float& value : n) value /= length;
    }
    const float distance = Dot(n, centre) - Dot(n, a);
    // Written as a negated test so that a NaN distance also returns false.
    if (!(std::fabs(distance) < radius)) return false;
    // q is the centre moved along the normal onto the plane: the point of the plane nearest the
    // centre.
    const float q[3] = {centre[0] - distance * n[0], centre[1] - distance * n[1], centre[2] - distance * n[2]};
    const float corners[3][3] = {{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}};
    if (PointInPolygonByAngles(q, corners, 3)) return true;
    for (int e = 0; e < 3; ++e) {
        const float* p = corners[e];
        const float* r = corners[(e + 1) % 3];
        float edge[3], to_centre[3], nearest[3];
        Sub(r, p, edge);
        Sub(centre, p, to_centre);
        const float length_squared = Dot(edge, edge);
        // A zero-length edge is treated as the single point p, so the division below is never by
        // zero.
        if (std::sqrt(length_squared) < 1e-8f) {
            nearest[0] = p[0];
            nearest[1] = p[1];
            nearest[2] = p[2];
        } else {
            // t is the centre's projection on the edge as a fraction of its length, clamped to
            // 0..1 so the nearest point stays between p and r; t = 1.4 becomes 1, giving r.
            const float t = std::min(1.0f, std::max(0.0f, Dot(to_centre, edge) / length_squared));
            for (int i = 0; i < 3; ++i) nearest[i] = p[i] + edge[i] * t;
        }
        float gap[3];
        Sub(centre, nearest, gap);
        if (std::sqrt(Dot(gap, gap)) < radius) return true;
    }
    return false;
}

// Does the axis separate the triangle (corners relative to the box centre) from the box?
bool Separates(const float axis[3], const float corners[3][3], const float half_axes[3][3]) {
    // The triangle's interval on the axis is compared with the box's, which is centred on 0 with
    // half-length the sum of the absolute half-axis projections. A zero axis (from parallel edges)
    // gives low = high = reach = 0 and never separates.
    const float p0 = Dot(corners[0], axis), p1 = Dot(corners[1], axis), p2 = Dot(corners[2], axis);
    const float low = std::min(p0, std::min(p1, p2)), high = std::max(p0, std::max(p1, p2));
    const float reach =
        std::fabs(Dot(half_axes[0], axis)) + std::fabs(Dot(half_axes[1], axis)) + std::fabs(Dot(half_axes[2], axis));
    return low > reach || high < -reach;
}

// Separating-axis test over thirteen axes: the three box axes, the triangle normal and the nine
// cross products of box axes with triangle edges; the shapes overlap only when none of them
// separates.
bool BoxHitsTriangle(const float centre[3], const float half_axes[3][3], const MeshCorner* triangle) {
    // Corners are shifted so the box centre is the origin, as Separates expects.
    float corners[3][3];
    for (int i = 0; i < 3; ++i) {
        float p[3];
        Position(triangle[i], p);
        Sub(p, centre, corners[i]);
    }
    float edges[3][3];
    for (int e = 0; e < 3; ++e) Sub(corners[(e + 1) % 3], corners[e], edges[e]);
    for (int i = 0; i < 3; ++i)
        if (Separates(half_axes[i], corners, half_axes)) return false;
    float normal[3];
    Cross(edges[0], edges[1], normal);
    if (Separates(normal, corners, half_axes)) return false;
    for (int i = 0; i < 3; ++i)
        for (int e = 0; e < 3; ++e) {
            float axis[3];
            Cross(half_axes[i], edges[e], axis);
            if (Separates(axis, corners, half_axes)) return false;
        }
    return true;
}

// The hit parameter of the ray on one triangle; 0 for none.
float RayParameter(const MeshCorner* triangle, const float origin[3], const float direction[3]) {
    float a[3], b[3], c[3], e1[3], e2[3], n[3];
    Position(triangle[0], a);
    Position(triangle[1], b);
    Position(triangle[2], c);
    Sub(b, a, e1);
    Sub(c, a, e2);
    Cross(e1, e2, n);
    // A triangle whose normal is zero has no plane to hit.
    if (n[0] == 0 && n[1] == 0 && n[2] == 0) return 0;
    const float k = Dot(n, direction);
    // A ray parallel to the plane never meets it.
    if (k == 0) return 0;
    float from_a[3];
    Sub(origin, a, from_a);
    // r solves n . (origin + r * direction - a) = 0; a negative r means the plane lies behind the
    // origin.
    const float r = -Dot(n, from_a) / k;
    const float hit[3] = {origin[0] + r * direction[0], origin[1] + r * direction[1], origin[2] + r * direction[2]};
    float w[3];
    Sub(hit, a, w);
    // Solves hit = a + s * e1 + t * e2 from the dot products of w with each edge; d is nonzero for
    // any triangle with a nonzero normal.
    const float uu = Dot(e1, e1), uv = Dot(e1, e2), vv = Dot(e2, e2), wu = Dot(w, e1), wv = Dot(w, e2);
    const float d = uv * uv - uu * vv;
    const float s = (uv * wv - vv * wu) / d;
    if (s < 0 || s > 1) return 0;
    const float t = (uv * wu - uu * wv) / d;
    // Inside when s >= 0, t >= 0 and s + t <= 1. A hit exactly at r = 0 reads the same as no hit.
    return (t >= 0 && s + t <= 1) ? r : 0;
}

// Debug drawing: flat triangles in world space through the camera, green for a hit, red for a miss.
void DrawDebugTriangles(const float* positions, int32_t triangle_count, bool hit) {
    // Nine floats per vertex: position, two zeros, a value that is 1 on a miss, one that is 1 on a
    // hit, two zeros. At most 24 triangles are drawn, which is exactly what the buffer holds.
    float data[24 * 3 * 9];
    const int32_t count = std::min(triangle_count, 24) * 3;
    for (int32_t i = 0; i < count; ++i) {
        float* out = data + i * 9;
        out[0] = positions[i * 3];
        out[1] = positions[i * 3 + 1];
        out[2] = positions[i * 3 + 2];
        out[3] = out[4] = 0;
        out[5] = hit ? 0.0f : 1.0f;
        out[6] = hit ? 1.0f : 0.0f;
        out[7] = out[8] = 0;
    }
    DrawArrays(4, count, data, true, false, false, true, true);
}

// The eight faces of an octahedron, or the twelve triangles of a box, around a centre.
void DrawDebugShape(const float centre[3], const float half[3], bool octahedron, bool hit) {
    // Bit k of i picks +half or -half on axis k, so corner 5 (binary 101) is at (+x, -y, +z) from
    // the centre.
    float corners[8][3];
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) corners[i][k] = centre[k] + ((i >> k) & 1 ? half[k] : -half[k]);
    float positions[36 * 3];
    int32_t n = 0;
    auto put = [&](const float* p) {
        for (int k = 0; k < 3; ++k) positions[n * 3 + k] = p[k];
        ++n;
    };
    if (octahedron) {
        float tips[6][3];
        // Tip t lies on axis t / 2, on the positive side when t is odd: tips 0 and 1 on x, 2 and 3
        // on y, 4 and 5 on z.
        for (int t = 0; t < 6; ++t)
            for (int k = 0; k < 3; ++k) tips[t][k] = centre[k] + (k == t / 2 ? (t % 2 ? half[k] : -half[k]) : 0);
        // The three bits of face choose one tip per axis, one face for each of the eight octants:
        // 24 vertices.
        for (int face = 0; face < 8; ++face) {
            put(tips[0 + (face & 1)]);
            put(tips[2 + ((face >> 1) & 1)]);
            put(tips[4 + ((face >> 2) & 1)]);
        }
    } else {
        // Each row lists one box face's corners in order round its edge; the face is split into
        // triangles (0, 1, 2) and (0, 2, 3), making the 36 vertices that positions holds.
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& face : kFaces) {
            put(corners[face[0]]);
            put(corners[face[1]]);
            put(corners[face[2]]);
            put(corners[face[0]]);
            put(corners[face[2]]);
            put(corners[face[3]]);
        }
    }
    DrawDebugTriangles(positions, n / 3, hit);
}

}  // namespace

// For q inside a convex polygon the angles between consecutive corner directions sum to 2 pi;
// outside the polygon, or off its plane, they sum to less.
bool PointInPolygonByAngles(const float q[3], const float (*corners)[3], int32_t count) {
    float sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        float a[3], b[3];
        Sub(corners[i], q, a);
        Sub(corners[(i + 1) % count], q, b);
        const float lengths = std::sqrt(Dot(a, a)) * std::sqrt(Dot(b, b));
        // A pair of corner directions whose length product is 1e-8 or less, as when a corner sits
        // on q, adds nothing instead of dividing by zero.
        if (static_cast<double>(lengths) > 1e-8) {
            // Rounding can push the cosine just past 1, where acos has no value.
            const float cosine = std::min(1.0f, std::max(-1.0f, Dot(a, b) / lengths));
            sum += std::acos(cosine);
        }
    }
    return static_cast<double>(sum) >= kFullTurn;
}

bool SphereHitsFrame(const MeshFrame& frame, float radius, const float centre[3]) {
    const int32_t count = frame.CornerCount();
    if (count < 3) return false;
    float from_center[3];
    Sub(centre, frame.center, from_center);
    // Bounding-sphere rejection, compared squared to spare a sqrt: radius 1, frame radius 2 and
    // centres 4 apart give 9 < 16, so no triangle can be reached.
    const float reach = radius + frame.radius;
    if (reach * reach < Dot(from_center, from_center)) return false;
    float first[3], gap[3];
    Position(frame.corners[0], first);
    Sub(centre, first, gap);
    // Quick accept when the first corner lies inside or on the sphere.
    if (radius * radius >= Dot(gap, gap)) return true;
    // Corners are taken three at a time as separate triangles; one or two corners left over are
    // not tested.
    for (int32_t k = 0; k + 2 < count; k += 3) {
        float a[3], b[3], c[3];
        Position(frame.corners[static_cast<size_t>(k)], a);
        Position(frame.corners[static_cast<size_t>(k) + 1], b);
        Position(frame.corners[static_cast<size_t>(k) + 2], c);
        if (SphereHitsTriangle(a, b, c, radius, centre)) return true;
    }
    return false;
}

bool BoxHitsFrame(const MeshFrame& frame, const float centre[3], const float half_axes[3][3]) {
    const int32_t count = frame.CornerCount();
    if (count < 3) return false;
    float diagonal[3];
    // The sum of the three half-axes reaches a box corner; its length bounds how far any point of
    // the box lies from the centre, giving the same bounding-sphere rejection as for spheres.
    for (int k = 0; k < 3; ++k) diagonal[k] = half_axes[0][k] + half_axes[1][k] + half_axes[2][k];
    float from_center[3];
    Sub(centre, frame.center, from_center);
    if (std::sqrt(Dot(from_center, from_center)) > std::sqrt(Dot(diagonal, diagonal)) + frame.radius) return false;
    for (int32_t k = 0; k + 2 < count; k += 3)
        if (BoxHitsTriangle(centre, half_axes, &frame.corners[static_cast<size_t>(k)])) return true;
    return false;
}

float RayHitsFrame(const MeshFrame& frame, const float origin[3], const float direction[3]) {
    const int32_t count = frame.CornerCount();
    // 0 stands for no hit on that side. Parameters 5, 2, -3 and -1 leave ahead 2 and behind -1,
    // and 2 is returned.
    float nearest_ahead = 0, nearest_behind = 0;
    for (int32_t k = 0; k + 2 < count; k += 3) {
        const float r = RayParameter(&frame.corners[static_cast<size_t>(k)], origin, direction);
        if (r > 0 && (nearest_ahead == 0 || r < nearest_ahead)) nearest_ahead = r;
        if (r < 0 && (nearest_behind == 0 || r > nearest_behind)) nearest_behind = r;
    }
    return nearest_ahead != 0 ? nearest_ahead : nearest_behind;
}

int32_t SphereHitsObject(float object, float frame, float radius, float x, float y, float z) {
    if (g_scene3d == nullptr) return 0;
    const float world_centre[3] = {x, y, z};
    float centre[3];
    ToObjectSpace(g_scene3d->WorldMatrix(), world_centre, centre);
    bool hit = false;
    // The lambda stores each part's result and returns it, so the first part hit ends the search
    // with hit true. The radius is used as given because the move into object space only rotates
    // and translates.
    ForEachFrame(object, frame, [&](const MeshFrame& f) { return hit = SphereHitsFrame(f, radius, centre); });
    if (g_startup_settings.debug_mode) {
        const float half[3] = {radius, radius, radius};
        DrawDebugShape(world_centre, half, true, hit);
    }
    return hit ? 1 : 0;
}

int32_t BoxHitsObject(float object, float frame, float x, float y, float z, float width, float height, float depth) {
    if (g_scene3d == nullptr) return 0;
    const FloatMatrix& world = g_scene3d->WorldMatrix();
    const float world_centre[3] = {x, y, z};
    const float half[3] = {width / 2, height / 2, depth / 2};
    float centre[3], half_axes[3][3];
    ToObjectSpace(world, world_centre, centre);
    // Each half-axis is the world-axis half-extent carried into object space: the end point is
    // transformed and the transformed centre subtracted, cancelling the translation. Width 4 gives
    // the end (x + 2, y, z).
    for (int axis = 0; axis < 3; ++axis) {
        float end[3] = {x, y, z}, object_end[3];
        end[axis] += half[axis];
        ToObjectSpace(world, end, object_end);
        Sub(object_end, centre, half_axes[axis]);
    }
    bool hit = false;
    ForEachFrame(object, frame, [&](const MeshFrame& f) { return hit = BoxHitsFrame(f, centre, half_axes); });
    if (g_startup_settings.debug_mode) DrawDebugShape(world_centre, half, false, hit);
    return hit ? 1 : 0;
}

float RayHitsObject(float object, float frame, float x, float y, float z, float dx, float dy, float dz) {
    if (g_scene3d == nullptr) return 0;
    // The direction is made unit length unless it is near zero, so the result counts world units
    // along the ray.
    const float squared = dx * dx + dy * dy + dz * dz;
    if (squared > 1e-7f) {
        const float length = std::sqrt(squared);
        dx /= length;
        dy /= length;
        dz /= length;
    }
    const FloatMatrix& world = g_scene3d->WorldMatrix();
    const float world_origin[3] = {x, y, z}, world_ahead[3] = {x + dx, y + dy, z + dz};
    float origin[3], ahead[3], direction[3];
    ToObjectSpace(world, world_origin, origin);
    ToObjectSpace(world, world_ahead, ahead);
    // Transforming two points and subtracting carries the direction through the rotation alone.
    Sub(ahead, origin, direction);
    float ahead_hit = 0, behind_hit = 0;
    // Parts are combined by the same ahead-then-behind rule as RayHitsFrame; returning false lets
    // every part be visited.
    ForEachFrame(object, frame, [&](const MeshFrame& f) {
        const float r = RayHitsFrame(f, origin, direction);
        if (r > 0 && (ahead_hit == 0 || r < ahead_hit)) ahead_hit = r;
        if (r < 0 && (behind_hit == 0 || r > behind_hit)) behind_hit = r;
        return false;
    });
    const float result = ahead_hit != 0 ? ahead_hit : behind_hit;
    if (g_startup_settings.debug_mode) {
        // A thin wedge along the ray, up to the hit (or 10 units when nothing was hit ahead).
        const float reach = result > 0 ? result : 10.0f;
        const float wedge[9] = {x, y, z, x + dx * reach, y + dy * reach, z + dz * reach,
                                x + dx * reach + 0.05f, y + dy * reach + 0.05f, z + dz * reach};
        DrawDebugTriangles(wedge, 1, result != 0);
    }
    return result;
}

int32_t SphereHitsBox(float x, float y, float z, float radius, float width, float height, float depth) {
    if (g_scene3d == nullptr) return 0;
    const float world_centre[3] = {x, y, z};
    float c[3];
    // The box is axis-aligned in object space, so only the sphere centre is moved there.
    ToObjectSpace(g_scene3d->WorldMatrix(), world_centre, c);
    const float h[3] = {width / 2, height / 2, depth / 2};
    // s gathers the squared distance from c to the box spanning -h..h per axis; axes where c lies
    // within add nothing, so a centre inside gives 0. c = (3, 0, 0), h = (1, 1, 1) and radius 2
    // give s = 4 <= 4: a hit.
    float s = 0;
    for (int k = 0; k < 3; ++k) {
        if (c[k] < -h[k])
            s += (c[k] + h[k]) * (c[k] + h[k]);
        else if (c[k] > h[k])
            s += (c[k] - h[k]) * (c[k] - h[k]);
    }
    return s <= radius * radius ? 1 : 0;
}
