// Matrix and view commands. Divisions in the set-up of a projection are exact 64-bit integer divisions (they
// run once per call, not per vertex); results are saturated to the 16.16 range.
#include "rasterizer/matrices.h"

#include <cstring>

#include "rasterizer/fixed_point.h"
#include "rasterizer/pipeline_internal.h"

using fixed::kOne;
using fixed::Saturate32;
using fixed::ShiftRight;

namespace {

// Depth limit of the model-view stack, matching the 16 matrices of PipelineState::model_view;
// PushMatrix stops at index kStackSize - 1.
constexpr int32_t kStackSize = 16;

// Top of the stack; every model-view command writes through this pointer and leaves the lower
// levels untouched.
int32_t* CurrentMatrix() {
    PipelineState& s = MutablePipeline();
    return s.model_view[s.stack_depth];
}

void SetIdentity(int32_t* m) {
    memset(m, 0, sizeof(int32_t) * 16);
    m[0] = m[5] = m[10] = m[15] = kOne;
}

// current := current x m, each element the 64-bit sum of four products shifted right by 16 (wrapping
// rather than overflowing for absurd values).
void MultiplyCurrent(const int32_t* m) {
    int32_t* current = CurrentMatrix();
    // Buffered locally because current is both operand and destination; writing in place would
    // feed already replaced elements into later ones.
    int32_t result[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            uint64_t sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<uint64_t>(static_cast<int64_t>(current[row * 4 + k]) * m[k * 4 + col]);
            // Example: 2.0 (131072) times 3.0 (196608) as the only nonzero term sums to 3 x 2^33,
            // which shifts to 393216, that is 6.0.
            result[row * 4 + col] = fixed::Wrap32(ShiftRight(static_cast<int64_t>(sum), 16));
        }
    memcpy(current, result, sizeof(result));
}

// a / b in 16.16 for 16.16 (or integer, when both are) operands: (a << 16) / b, saturated.
int32_t Divide(int64_t a, int64_t b) {
    if (b == 0) return 0;
    const int64_t limit = int64_t{1} << 46;  // keeps a * 65536 inside 64 bits
    if (a > limit) a = limit;
    if (a < -limit) a = -limit;
    // 16.16 over 16.16 stays 16.16: 1.0 over 2.0 is 65536 x 65536 / 131072 = 32768, or 0.5.
    // Integers work alike: 2 over 640 gives 204 after truncation toward zero.
    return Saturate32(a * kOne / b);
}

// Scales v to unit length in 16.16 with the inverse square root; a zero vector stays zero.
void Normalise(int64_t v[3], int32_t out[3]) {
    int64_t x = v[0], y = v[1], z = v[2];
    // Shrink until the squared length (16.16) fits in 31 bits; the direction does not change.
    while (x > (int64_t{1} << 30) || x < -(int64_t{1} << 30) || y > (int64_t{1} << 30) || y < -(int64_t{1} << 30) ||
           z > (int64_t{1} << 30) || z < -(int64_t{1} << 30) || ShiftRight(x * x + y * y + z * z, 16) > INT32_MAX) {
        // The bound checks come first and short-circuit, so the squares are summed only once each
        // component is within 2^30, keeping the total below 2^62; halving all three keeps the
        // direction.
        x = ShiftRight(x, 1);
        y = ShiftRight(y, 1);
        z = ShiftRight(z, 1);
    }
    const int64_t length_squared = ShiftRight(x * x + y * y + z * z, 16);
    // Components too small to survive the shift, such as (1, 0, 0) in units, give 0 here and so
    // the zero vector.
    if (length_squared <= 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // The loop keeps length_squared within INT32_MAX, so the narrowing is exact; (3.0, 4.0, 0)
    // gives 25.0, an inverse near 13107 (0.2) and x near 39321 (0.6).
    const int64_t inverse = FixedInverseSqrt(static_cast<int32_t>(length_squared));
    out[0] = Saturate32(ShiftRight(x * inverse, 16));
    out[1] = Saturate32(ShiftRight(y * inverse, 16));
    out[2] = Saturate32(ShiftRight(z * inverse, 16));
}

void Cross(const int32_t a[3], const int32_t b[3], int64_t out[3]) {
    out[0] = ShiftRight(static_cast<int64_t>(a[1]) * b[2] - static_cast<int64_t>(a[2]) * b[1], 16);
    out[1] = ShiftRight(static_cast<int64_t>(a[2]) * b[0] - static_cast<int64_t>(a[0]) * b[2], 16);
    out[2] = ShiftRight(static_cast<int64_t>(a[0]) * b[1] - static_cast<int64_t>(a[1]) * b[0], 16);
}

void SetProjection(const int32_t* m) { memcpy(MutablePipeline().projection, m, sizeof(int32_t) * 16); }

void SetIdentityProjection() {
    int32_t m[16];
    SetIdentity(m);
    SetProjection(m);
}

}  // namespace

void LoadIdentity() { SetIdentity(CurrentMatrix()); }

void PushMatrix() {
    PipelineState& s = MutablePipeline();
    // Refused at depth 15, leaving the stack unchanged, since the copy would otherwise write past
    // model_view[15].
    if (s.stack_depth + 1 >= kStackSize) return;
    memcpy(s.model_view[s.stack_depth + 1], s.model_view[s.stack_depth], sizeof(s.model_view[0]));
    ++s.stack_depth;
}

void PopMatrix() {
    PipelineState& s = MutablePipeline();
    if (s.stack_depth > 0) --s.stack_depth;
}

void MultiplyMatrix(const float m[16]) {
    int32_t fixed_m[16];
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) fixed_m[row * 4 + col] = FloatToFixed(m[col * 4 + row]);
    MultiplyCurrent(fixed_m);
}

void LookAt(float eye_x, float eye_y, float eye_z, float centre_x, float centre_y, float centre_z, float up_x,
            float up_y, float up_z) {
    // Held in 64 bits so that centre - eye cannot overflow, even when the two lie at opposite ends
    // of the 16.16 range.
    const int64_t eye[3] = {FloatToFixed(eye_x), FloatToFixed(eye_y), FloatToFixed(eye_z)};
    int64_t forward_raw[3] = {FloatToFixed(centre_x) - eye[0], FloatToFixed(centre_y) - eye[1],
                              FloatToFixed(centre_z) - eye[2]};
    const int32_t up[3] = {FloatToFixed(up_x), FloatToFixed(up_y), FloatToFixed(up_z)};
    int32_t f[3], s[3], u[3];
    Normalise(forward_raw, f);
    int64_t side_raw[3];
    Cross(f, up, side_raw);
    Normalise(side_raw, s);
    int64_t up_raw[3];
    // u is not normalised, because s and f are about unit length and s is perpendicular to f; it
    // is only saturated.
    Cross(s, f, up_raw);
    for (int i = 0; i < 3; ++i) u[i] = Saturate32(up_raw[i]);
    const int32_t rotation[16] = {s[0], s[1], s[2], 0, u[0], u[1], u[2], 0, -f[0], -f[1], -f[2], 0, 0, 0, 0, kOne};
    // The rotation is applied to the current matrix before the translation, so on column vectors a
    // vertex is moved by -eye first and then rotated.
    MultiplyCurrent(rotation);
    int32_t translation[16];
    SetIdentity(translation);
    translation[3] = Saturate32(-eye[0]);
    translation[7] = Saturate32(-eye[1]);
    translation[11] = Saturate32(-eye[2]);
    MultiplyCurrent(translation);
}

void SetPerspective(float fovy_degrees, float aspect, float near_plane, float far_plane) {
    const int64_t fovy = FloatToFixed(fovy_degrees);
    const int64_t a = FloatToFixed(aspect), n = FloatToFixed(near_plane), f = FloatToFixed(far_plane);
    // Half the angle in radians: degrees times 1143/65536.
    const int32_t half_angle = fixed::Wrap32(ShiftRight((fovy / 2) * 1143, 16));
    // Example: 60 degrees is 3932160 and half of it is 1966080; times 1143, shifted by 16, that
    // gives 30 x 1143 = 34290, about 0.523 radians.
    const int32_t sine = FixedSin(half_angle), cosine = FixedCos(half_angle);
    if (f == n || sine == 0 || a == 0) {
        SetIdentityProjection();
        return;
    }
    const int32_t cotangent = Divide(cosine, sine);
    int32_t m[16] = {0};
    m[0] = Divide(cotangent, a);
    m[5] = cotangent;
    m[10] = Divide(-(f + n), f - n);
    // f * n is 32.32 in 64 bits and is shifted back to 16.16; n = 1.0 and f = 100.0 give m[10] =
    // -101/99 and m[11] = -200/99.
    m[11] = Divide(-2 * ShiftRight(f * n, 16), f - n);
    m[14] = -kOne;
    SetProjection(m);
}

void SetOrtho(int32_t left, int32_t right, int32_t bottom, int32_t top, float near_plane, float far_plane) {
    const int64_t l = left, r = right, b = bottom, t = top;
    const int64_t n = FloatToFixed(near_plane), f = FloatToFixed(far_plane);
    if (r == l || t == b || f == n) {
        SetIdentityProjection();
        return;
    }
    int32_t m[16] = {0};
    // Integer edges over integer extents still give 16.16: left 0 and right 320 yield m[0] =
    // 131072/320 = 409 and m[3] = -65536, or -1.0.
    m[0] = Divide(2, r - l);
    m[3] = Divide(-(r + l), r - l);
    m[5] = Divide(2, t - b);
    m[7] = Divide(-(t + b), t - b);
    m[10] = Divide(-2 * kOne, f - n);
    m[11] = Divide(-(f + n), f - n);
    m[15] = kOne;
    SetProjection(m);
}

void SetFrustum(float left, float right, float bottom, float top, float near_plane, float far_plane) {
    const int64_t l = FloatToFixed(left), r = FloatToFixed(right), b = FloatToFixed(bottom), t = FloatToFixed(top);
    const int64_t n = FloatToFixed(near_plane), f = FloatToFixed(far_plane);
    if (r == l || t == b || f == n) {
        SetIdentityProjection();
        return;
    }
    int32_t m[16] = {0};
    m[0] = Divide(2 * n, r - l);
    m[2] = Divide(r + l, r - l);
    m[5] = Divide(2 * n, t - b);
    m[6] = Divide(t + b, t - b);
    m[10] = Divide(-(f + n), f - n);
    m[11] = Divide(-2 * ShiftRight(f * n, 16), f - n);
    m[14] = -kOne;
    SetProjection(m);
}

void SetPipelineViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    swr::RasterizerSubdivAffine& rasterizer = PipelineRasterizer();
    rasterizer.vertex_processor.SetViewport(x, y, width, height);
    rasterizer.SetClipRect(x, y, width, height);
}

void SetDepthRange(int32_t near_value, int32_t far_value) {
    swr::VertexProcessor& processor = PipelineRasterizer().vertex_processor;
    // Summed in 64 bits so that two large values cannot overflow; near 0 and far 65536 give an
    // offset and a scale of 32768 each.
    processor.depth_offset = static_cast<int32_t>((static_cast<int64_t>(near_value) + far_value) / 2);
    processor.depth_scale = static_cast<int32_t>((static_cast<int64_t>(far_value) - near_value) / 2);
}

void SetCullFace(int32_t mode) {
    // Any code other than the two gives 0; before any call the processor's cull_mode is 2.
    PipelineRasterizer().vertex_processor.cull_mode = mode == 1028 ? 2 : mode == 1029 ? 1 : 0;
}
