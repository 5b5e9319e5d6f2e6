/*
 * Builds solid models from signed-distance primitives and renders them into pictures by marching a
 * ray through each pixel. The factory functions make a Shape whose size fields mean different
 * things per primitive; at, between and placed wrap it in rigid transforms, cut marks it as
 * removing material, and Model collects shapes in order. render builds a Tracer, which keeps the
 * view rotation, light direction, bounds and hit tolerance, and traces one ray per pixel centre.
 * It then takes extra samples at silhouette and shape-boundary pixels, darkens creases and paints
 * a dark outline ring around the covered area. Transform::unapply inverts with the transpose, so
 * every placement must be a pure rotation plus an offset.
 */
#include "models.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "noise.h"

namespace ch::content::model {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Serves as the "no surface" distance and as the starting value for running minima and maxima; an
// outline with fewer than three points returns it, so such a shape is never hit.
constexpr double kFar = std::numeric_limits<double>::max();

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
// A zero vector yields +z instead of dividing by zero, so between with two equal points still
// builds a valid basis.
Vec3 normalised(Vec3 a) {
    const double l = length(a);
    return l > 0.0 ? a * (1.0 / l) : Vec3{0.0, 0.0, 1.0};
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length2(double x, double y) {
    return std::sqrt(x * x + y * y);
}

// The multiplication of two rotations, a after b.
void multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
    // out is written while a and b are read, so it must not alias either of them; every caller
    // here passes a separate array.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
        }
    }
}

// The signed distance from a point in the shape's own space to its surface (before rounding).
double primitiveDistance(const Shape& s, Vec3 p) {
    // Negative inside, zero on the surface, positive outside. For a box, size holds half extents:
    // at (2,0,0) with half size (1,1,1), q is (1,-1,-1), the outside part has length 1 and the
    // inside part is 0, giving 1.
    switch (s.primitive) {
        case Primitive::Box: {
            const double qx = std::abs(p.x) - s.size.x;
            const double qy = std::abs(p.y) - s.size.y;
            const double qz = std::abs(p.z) - s.size.z;
            const Vec3 outside{std::max(qx, 0.0), std::max(qy, 0.0), std::max(qz, 0.0)};
            return length(outside) + std::min(std::max(qx, std::max(qy, qz)), 0.0);
        }
        case Primitive::Sphere:
            return length(p) - s.size.x;
        // For equal radii this is exact: with radius r, k0 = |p|/r and k1 = |p|/r², so the formula
        // gives |p| - r. At the centre k1 is 0, so it returns minus the smallest radius.
        case Primitive::Ellipsoid: {
            const Vec3 r = s.size;
            const double k0 = length({p.x / r.x, p.y / r.y, p.z / r.z});
            const double k1 = length({p.x / (r.x * r.x), p.y / (r.y * r.y), p.z / (r.z * r.z)});
            return k1 > 0.0 ? k0 * (k0 - 1.0) / k1 : -std::min({r.x, r.y, r.z});
        }
        // Upright along y with radius size.x and half height size.y; the radial and height
        // distances are combined the same way the box combines its axes.
        case Primitive::Cylinder: {
            const double dx = length2(p.x, p.z) - s.size.x;
            const double dy = std::abs(p.y) - s.size.y;
            return std::min(std::max(dx, dy), 0.0) + length2(std::max(dx, 0.0), std::max(dy, 0.0));
        }
        // A segment from y = -size.y to +size.y with radius size.x. The clamp finds the nearest
        // point on the segment: at (0,3,0) with half length 1 and radius 0.5, y becomes 2 and the
        // distance is 1.5.
        case Primitive::Capsule: {
            const double y = p.y - std::clamp(p.y, -s.size.y, s.size.y);
            return length({p.x, y, p.z}) - s.size.x;
        }
        // A capped cone with radius r1 at y = -h and r2 at y = +h (the cone factory stores the top
        // radius in size.z). ca measures to the caps and cb to the slanted side; the sign is
        // negative only when the point is inside both.
        case Primitive::Cone: {
            const double r1 = s.size.x;
            const double r2 = s.size.z;
            const double h = s.size.y;
            const double qx = length2(p.x, p.z);
            const double qy = p.y;
            const double cax = qx - std::min(qx, qy < 0.0 ? r1 : r2);
            const double cay = std::abs(qy) - h;
            const double k2x = r2 - r1;
            const double k2y = 2.0 * h;
            const double along =
                std::clamp(((r2 - qx) * k2x + (h - qy) * k2y) / (k2x * k2x + k2y * k2y), 0.0, 1.0);
            const double cbx = qx - r2 + k2x * along;
            const double cby = qy - h + k2y * along;
            const double sign = cbx < 0.0 && cay < 0.0 ? -1.0 : 1.0;
            return sign * std::sqrt(std::min(cax * cax + cay * cay, cbx * cbx + cby * cby));
        }
        // The ring lies in the xz plane with radius size.x; size.y is the tube radius.
        case Primitive::Torus:
            return length2(length2(p.x, p.z) - s.size.x, p.y) - s.size.y;
        // A polygon in the xy plane extruded from -size.z to +size.z. The loop keeps the squared
        // distance to the nearest edge and flips the sign at each edge crossing, so points inside
        // the polygon get a negative 2D distance.
        case Primitive::Outline: {
            const auto& v = s.outline;
            const size_t n = v.size();
            if (n < 3) {
                return kFar;
            }
            double d = (p.x - v[0].first) * (p.x - v[0].first) + (p.y - v[0].second) * (p.y - v[0].second);
            double sign = 1.0;
            for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
                const double ex = v[j].first - v[i].first;
                const double ey = v[j].second - v[i].second;
                const double wx = p.x - v[i].first;
                const double wy = p.y - v[i].second;
                const double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
                const double bx = wx - ex * t;
                const double by = wy - ey * t;
                d = std::min(d, bx * bx + by * by);
                const bool c1 = p.y >= v[i].second;
                const bool c2 = p.y < v[j].second;
                const bool c3 = ex * wy > ey * wx;
                if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
                    sign = -sign;
                }
            }
            const double d2 = sign * std::sqrt(d);
            const double dz = std::abs(p.z) - s.size.z;
            // Combines the 2D distance with the depth distance the same way the cylinder combines
            // its radial and height distances.
            return std::min(std::max(d2, dz), 0.0) + length2(std::max(d2, 0.0), std::max(dz, 0.0));
        }
    }
    // Reached only for a primitive value the switch does not list.
    return kFar;
}

double shapeDistance(const Shape& s, Vec3 modelPoint) {
    // The transform is rigid, so distances measured in the shape's own space hold in model space
    // too. Subtracting round pushes the surface out by that amount and rounds every edge.
    return primitiveDistance(s, s.place.unapply(modelPoint)) - s.round;
}

// The box in the shape's own space that holds the shape.
void localBox(const Shape& s, Vec3& low, Vec3& high) {
    Vec3 h;
    switch (s.primitive) {
        case Primitive::Box:
        case Primitive::Ellipsoid:
            h = s.size;
            break;
        case Primitive::Sphere:
            h = {s.size.x, s.size.x, s.size.x};
            break;
        case Primitive::Cylinder:
            h = {s.size.x, s.size.y, s.size.x};
            break;
        case Primitive::Capsule:
            h = {s.size.x, s.size.y + s.size.x, s.size.x};
            break;
        case Primitive::Cone: {
            const double r = std::max(s.size.x, s.size.z);
            h = {r, s.size.y, r};
            break;
        }
        case Primitive::Torus:
            h = {s.size.x + s.size.y, s.size.y, s.size.x + s.size.y};
            break;
        case Primitive::Outline: {
            low = {kFar, kFar, -s.size.z};
            high = {-kFar, -kFar, s.size.z};
            for (const auto& [x, y] : s.outline) {
                low.x = std::min(low.x, x);
                low.y = std::min(low.y, y);
                high.x = std::max(high.x, x);
                high.y = std::max(high.y, y);
            }
            const double r = s.round + 1e-6;
            low = low - Vec3{r, r, r};
            high = high + Vec3{r, r, r};
            return;
        }
    }
    const double r = s.round + 1e-6;
    high = h + Vec3{r, r, r};
    low = high * -1.0;
}

// A shape that the ray passes through, with the part of the ray inside its box.
struct Candidate {
    const Shape* shape;
    double enter;
    double leave;
};

// Where the ray (origin o, direction d, model space) passes through the shape's box; false if it misses.
bool rayThroughBox(const Shape& s, Vec3 o, Vec3 d, double& enter, double& leave) {
    Vec3 low;
    Vec3 high;
    localBox(s, low, high);
    const Vec3 lo = s.place.unapply(o);
    const Vec3 ld = s.place.unapply(o + d) - lo;
    enter = -kFar;
    leave = kFar;
    const double origin[3] = {lo.x, lo.y, lo.z};
    const double dir[3] = {ld.x, ld.y, ld.z};
    const double lows[3] = {low.x, low.y, low.z};
    const double highs[3] = {high.x, high.y, high.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to an axis either lies between that axis's two planes for its whole
        // length or misses the box.
        if (std::abs(dir[axis]) < 1e-12) {
            if (origin[axis] < lows[axis] || origin[axis] > highs[axis]) {
                return false;
            }
            continue;
        }
        double t0 = (lows[axis] - origin[axis]) / dir[axis];
        double t1 = (highs[axis] - origin[axis]) / dir[axis];
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    // enter may be negative when the origin is inside the box; the box is rejected only if it lies
    // wholly behind the origin.
    return leave >= enter && leave > 0.0;
}

// The model's distance at a point over the shapes a ray meets, and the shape whose surface is nearest.
double sceneDistance(const std::vector<Candidate>& candidates, Vec3 p, const Shape*& nearest) {
    double best = kFar;
    nearest = nullptr;
    for (const Candidate& c : candidates) {
        const double d = shapeDistance(*c.shape, p);
        // nearest changes only when an Add shape wins, so when a cut decides the distance the
        // colour stays that of the shape that was cut.
        if (c.shape->combine == Combine::Add) {
            if (d < best) {
                best = d;
                nearest = c.shape;
            }
        } else if (-d > best) {
            best = -d;  // the cut face keeps the colour of what was cut
        }
    }
    return best;
}

// One colour byte scaled to 0..1; shifts 16, 8 and 0 give red, green and blue.
double channel(uint32_t colour, int shift) {
    return ((colour >> shift) & 0xFF) / 255.0;
}

// depth is the ray parameter of the hit; render compares shape pointers between neighbouring
// pixels to find edges.
struct Sample {
    bool hit = false;
    const Shape* shape = nullptr;
    double depth = 0.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// Holds references to the model, view and light, so all three must outlive it; render keeps it
// only for one call.
class Tracer {
  public:
    // lightDir_ is later dotted with normals already turned into view space, so the light
    // direction is fixed to the view rather than to the model. The hit tolerance is 4% of a pixel
    // but at least 1e-5 of the model radius: at 50 pixels per unit that is 0.0008 unless the
    // radius exceeds 80.
    Tracer(const Model& model, const View& view, const Light& light)
        : model_(model), view_(view), light_(light) {
        // View rotation: yaw about y, then pitch about x, then roll about z.
        const Transform t = Transform::turned(0.0, view.yaw, 0.0)
                                .then(Transform::turned(view.pitch, 0.0, 0.0))
                                .then(Transform::turned(0.0, 0.0, view.roll));
        std::copy(&t.m[0][0], &t.m[0][0] + 9, &toView_[0][0]);
        lightDir_ = normalised(light.towards);
        const auto [centre, radius] = bounds(model);
        centre_ = centre;
        radius_ = radius;
        pixel_ = 1.0 / view.pixelsPerUnit;
        epsilon_ = std::max(pixel_ * 0.04, radius * 1e-5);
    }

    // px and py are picture coordinates, with x + 0.5 marking a pixel centre. v is negated because
    // picture rows grow downwards. With eyeDistance above zero the eye sits on the view z axis,
    // that far from the target, and rays fan out through the plane z = 0; otherwise every ray runs
    // parallel along -z.
    Sample trace(double px, double py) const {
        const double u = (px - view_.anchorX) * pixel_;
        const double v = -(py - view_.anchorY) * pixel_;
        Vec3 originView;
        Vec3 dirView;
        if (view_.eyeDistance > 0.0) {
            originView = {0.0, 0.0, view_.eyeDistance};
            dirView = normalised({u, v, -view_.eyeDistance});
        } else {
            // Far enough in front of the target that no part of the model is behind the ray's start.
            originView = {u, v, length(centre_ - view_.target) + radius_ + 1.0};
            dirView = {0.0, 0.0, -1.0};
        }
        const Vec3 o = fromView(originView) + view_.target;
        const Vec3 d = fromView(dirView);
        Sample sample;
        std::vector<Candidate> candidates;
        double start = kFar;
        double end = -kFar;
        // Only Add boxes widen the marched interval: a cut shape cannot create surface on its own,
        // but it stays among the candidates so its distance still counts.
        for (const Shape& s : model_.shapes) {
            double enter = 0.0;
            double leave = 0.0;
            if (rayThroughBox(s, o, d, enter, leave)) {
                candidates.push_back({&s, enter, leave});
                if (s.combine == Combine::Add) {
                    start = std::min(start, enter);
                    end = std::max(end, leave);
                }
            }
        }
        // No Add box was crossed, so the ray misses and the sample stays empty.
        if (end < start) {
            return sample;
        }
        double t = start;
        const Shape* nearest = nullptr;
        // The march gives up after 300 steps or past the last Add box. Stepping 90% of the
        // distance keeps a slightly too large estimate, such as the ellipsoid's or a cut's, from
        // jumping through a thin wall. The floor of half the tolerance keeps t moving forward when
        // the distance is tiny or negative.
        for (int step = 0; step < 300 && t <= end; ++step) {
            const Vec3 p = o + d * t;
            const double dist = sceneDistance(candidates, p, nearest);
            if (dist < epsilon_ && nearest != nullptr) {
                sample.hit = true;
                sample.shape = nearest;
                sample.depth = t;
                shade(candidates, p, d, *nearest, sample);
                return sample;
            }
            t += std::max(dist * 0.9, epsilon_ * 0.5);
        }
        return sample;
    }

  private:
    // Multiplies by the transpose, the inverse of the view rotation, taking view-space vectors
    // into model space; toView below applies the rotation itself, as project does.
    Vec3 fromView(Vec3 v) const {
        return {toView_[0][0] * v.x + toView_[1][0] * v.y + toView_[2][0] * v.z,
                toView_[0][1] * v.x + toView_[1][1] * v.y + toView_[2][1] * v.z,
                toView_[0][2] * v.x + toView_[1][2] * v.y + toView_[2][2] * v.z};
    }
    Vec3 toView(Vec3 v) const {
        return {toView_[0][0] * v.x + toView_[0][1] * v.y + toView_[0][2] * v.z,
                toView_[1][0] * v.x + toView_[1][1] * v.y + toView_[1][2] * v.z,
                toView_[2][0] * v.x + toView_[2][1] * v.y + toView_[2][2] * v.z};
    }

    // The normal comes from the full scene distance, cuts included, so a cut face is lit with the
    // cut's normal while keeping the cut shape's colour.
    void shade(const std::vector<Candidate>& candidates, Vec3 p, Vec3 rayDir, const Shape& shape,
               Sample& out) const {
        // The normal from four samples on a tetrahedron.
        const double h = std::max(pixel_ * 0.25, epsilon_ * 2.0);
        const Shape* ignored = nullptr;
        const Vec3 k[4] = {{1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, 1, 1}};
        Vec3 n;
        for (const Vec3& kk : k) {
            n = n + kk * sceneDistance(candidates, p + kk * h, ignored);
        }
        n = normalised(n);
        // Ambient occlusion: how much of the space along the normal other shapes fill.
        double occlusion = 0.0;
        // Occlusion probes four points at 3%, 6%, 9% and 12% of the model radius along the normal,
        // weighting the nearer ones more (1/2 down to 1/16). On an open surface each probe's
        // distance equals its offset, so occlusion is 0 and ao is 1; crowded corners drop ao, but
        // never below 0.45.
        const double stepLength = radius_ * 0.03;
        for (int i = 1; i <= 4; ++i) {
            const double along = stepLength * i;
            occlusion += (along - sceneDistance(candidates, p + n * along, ignored)) / (1 << i);
        }
        const double ao = std::clamp(1.0 - occlusion / stepLength * 0.9, 0.45, 1.0);

        // Everything from here works in view space. The half vector gives the highlight, and the
        // sky term brightens upward-facing normals, from 0.45 facing down to 1.05 facing up.
        const Vec3 nv = toView(n);
        const Vec3 eye = toView(rayDir * -1.0);
        const Vec3 halfway = normalised(lightDir_ + eye);
        const double diffuse = std::max(dot(nv, lightDir_), 0.0);
        const double facing = std::max(dot(nv, halfway), 0.0);
        const double sky = 0.75 + 0.3 * nv.y;
        const double ambient = light_.ambient * sky * ao;
        const double br = channel(shape.material.colour, 16);
        const double bg = channel(shape.material.colour, 8);
        const double bb = channel(shape.material.colour, 0);
        double r = 0.0;
        double g = 0.0;
        double b = 0.0;
        const auto lit = [&](double base, double amount, double extra) { return base * amount + extra; };
        switch (shape.material.finish) {
            case Finish::Matte: {
                const double amount = ambient + light_.diffuse * diffuse * (0.65 + 0.35 * ao);
                const double sheen = light_.specular * 0.12 * std::pow(facing, 10.0);
                r = lit(br, amount, sheen);
                g = lit(bg, amount, sheen);
                b = lit(bb, amount, sheen);
                break;
            }
            // Wood darkens its lighting by a noise-driven tone with fine periodic lines. The grain
            // follows the longest side of the shape's own box; on ties y wins over both, and z
            // wins over x.
            case Finish::Wood: {
                // The grain runs along the shape's longest side.
                const Vec3 lp = shape.place.unapply(p);
                Vec3 low;
                Vec3 high;
                localBox(shape, low, high);
                const Vec3 extent = high - low;
                double along = lp.y;
                double across = lp.x * 0.8 + lp.z * 0.6;
                if (extent.z > extent.y && extent.z >= extent.x) {
                    along = lp.z;
                    across = lp.x * 0.8 + lp.y * 0.6;
                } else if (extent.x > extent.y && extent.x > extent.z) {
                    along = lp.x;
                    across = lp.y * 0.8 + lp.z * 0.6;
                }
                const double grain =
                    noise::fbm(noise::fract(across * 0.12), noise::fract(along * 0.015), 16, 2, 3, 5);
                const double line = std::pow(std::abs(std::sin(across * 2.6 + grain * 7.0)), 6.0);
                const double tone = (0.78 + 0.5 * (grain - 0.5)) * (1.0 - 0.25 * line);
                const double amount = (ambient + light_.diffuse * diffuse * (0.65 + 0.35 * ao)) * tone;
                const double sheen = light_.specular * 0.18 * std::pow(facing, 16.0);
                r = lit(br, amount, sheen);
                g = lit(bg, amount, sheen);
                b = lit(bb, amount, sheen);
                break;
            }
            // Metal mixes a little direct light with a fake environment read from the height of
            // the mirror direction, the eye direction reflected about the normal, plus a very
            // tight glint.
            case Finish::Metal: {
                // The mirror direction sees a bright sky above and a dark floor below.
                const double dn = dot(eye, nv);
                const Vec3 mirror = nv * (2.0 * dn) - eye;
                const double env = 0.18 + 0.95 * noise::smoothstep(-0.35, 0.45, mirror.y) -
                                   0.2 * noise::smoothstep(0.5, 0.95, mirror.y);
                const double amount = ambient * 0.6 + light_.diffuse * 0.4 * diffuse + 0.32 * env * ao;
                const double glint = light_.specular * std::pow(facing, 90.0) * 0.7;
                r = lit(br, amount, glint);
                g = lit(bg, amount, glint);
                b = lit(bb, amount, glint);
                break;
            }
            // nv.z is 1 where the surface faces the viewer, so a gem is brighter towards its
            // grazing edges; only the light's specular strength counts here, not its ambient or
            // diffuse strength.
            case Finish::Gem: {
                const double inner = 0.55 + 0.35 * (1.0 - std::abs(nv.z));
                const double amount = inner + 0.45 * diffuse;
                const double glint = light_.specular * std::pow(facing, 30.0) * 1.2;
                r = lit(br, amount, glint);
                g = lit(bg, amount, glint);
                b = lit(bb, amount, glint);
                break;
            }
            // Glow ignores the light and occlusion entirely: it is brightest where the normal
            // points straight at the eye.
            case Finish::Glow: {
                const double heart = std::pow(std::max(dot(nv, eye), 0.0), 3.0);
                r = br * (0.85 + 0.25 * heart) + 0.55 * heart;
                g = bg * (0.85 + 0.25 * heart) + 0.55 * heart;
                b = bb * (0.85 + 0.25 * heart) + 0.55 * heart;
                break;
            }
        }
        // Highlights can push channels above 1; render relies on the 0..1 range when scaling to
        // bytes.
        out.r = std::clamp(r, 0.0, 1.0);
        out.g = std::clamp(g, 0.0, 1.0);
        out.b = std::clamp(b, 0.0, 1.0);
    }

    const Model& model_;
    const View& view_;
    const Light& light_;
    double toView_[3][3] = {};
    Vec3 lightDir_;
    Vec3 centre_;
    double radius_ = 1.0;
    double pixel_ = 1.0;
    double epsilon_ = 1e-3;
};

}  // namespace

// Sets only the offset; the rotation keeps whatever a default Transform holds.
Transform Transform::moved(Vec3 offset) {
    Transform t;
    t.offset = offset;
    return t;
}

// Angles are in degrees. The matrix is rz·ry·rx, so a vector is turned about x first, then y, then
// z.
Transform Transform::turned(double aboutX, double aboutY, double aboutZ) {
    const double ax = aboutX * kPi / 180.0;
    const double ay = aboutY * kPi / 180.0;
    const double az = aboutZ * kPi / 180.0;
    const double rx[3][3] = {{1, 0, 0}, {0, std::cos(ax), -std::sin(ax)}, {0, std::sin(ax), std::cos(ax)}};
    const double ry[3][3] = {{std::cos(ay), 0, std::sin(ay)}, {0, 1, 0}, {-std::sin(ay), 0, std::cos(ay)}};
    const double rz[3][3] = {{std::cos(az), -std::sin(az), 0}, {std::sin(az), std::cos(az), 0}, {0, 0, 1}};
    double yx[3][3];
    multiply(ry, rx, yx);
    Transform t;
    multiply(rz, yx, t.m);
    return t;
}

// The result applies this transform first and outer second: the rotations multiply as outer·this,
// and this offset is carried through outer.
Transform Transform::then(const Transform& outer) const {
    Transform t;
    multiply(outer.m, m, t.m);
    t.offset = outer.apply(offset);
    return t;
}

Vec3 Transform::turn(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Vec3 Transform::apply(Vec3 p) const {
    return turn(p) + offset;
}

// Undoes apply by subtracting the offset and multiplying by the transpose, which is the inverse
// only while m is a pure rotation.
Vec3 Transform::unapply(Vec3 p) const {
    const Vec3 q = p - offset;
    return {m[0][0] * q.x + m[1][0] * q.y + m[2][0] * q.z, m[0][1] * q.x + m[1][1] * q.y + m[2][1] * q.z,
            m[0][2] * q.x + m[1][2] * q.y + m[2][2] * q.z};
}

// The new placement runs the shape's existing placement first, then outer.
Shape Shape::placed(const Transform& outer) const {
    Shape s = *this;
    s.place = place.then(outer);
    return s;
}

namespace {

// A primitive of the given sizes (what each of the three means depends on the primitive).
Shape primitiveShape(Primitive primitive, Vec3 size, Material material, double round = 0.0) {
    Shape s;
    s.primitive = primitive;
    s.size = size;
    s.round = round;
    s.material = material;
    return s;
}

}  // namespace

// half holds half extents, so a box of half (1,1,1) spans 2 units on each axis.
Shape box(Vec3 half, Material material, double round) {
    return primitiveShape(Primitive::Box, half, material, round);
}

Shape sphere(double radius, Material material) {
    return primitiveShape(Primitive::Sphere, {radius, radius, radius}, material);
}

Shape ellipsoid(Vec3 radii, Material material) {
    return primitiveShape(Primitive::Ellipsoid, radii, material);
}

Shape cylinder(double radius, double halfHeight, Material material, double round) {
    return primitiveShape(Primitive::Cylinder, {radius, halfHeight, radius}, material, round);
}

Shape capsule(double radius, double halfLength, Material material) {
    return primitiveShape(Primitive::Capsule, {radius, halfLength, radius}, material);
}

Shape cone(double bottomRadius, double topRadius, double halfHeight, Material material) {
    return primitiveShape(Primitive::Cone, {bottomRadius, halfHeight, topRadius}, material);
}

Shape torus(double ringRadius, double tubeRadius, Material material) {
    return primitiveShape(Primitive::Torus, {ringRadius, tubeRadius, ringRadius}, material);
}

// points are in the shape's xy plane; halfDepth extrudes them along z both ways.
Shape outline(std::vector<std::pair<double, double>> points, double halfDepth, Material material,
              double round) {
    Shape s = primitiveShape(Primitive::Outline, {0.0, 0.0, halfDepth}, material, round);
    s.outline = std::move(points);
    return s;
}

// Turns about x, then y, then z, then moves to position; all of this runs after any placement the
// shape already had.
Shape at(Shape shape, Vec3 position, double aboutX, double aboutY, double aboutZ) {
    Transform t = Transform::turned(aboutX, aboutY, aboutZ);
    t.offset = position;
    return shape.placed(t);
}

// A cut only removes from shapes added before it; see sceneDistance.
Shape cut(Shape shape) {
    shape.combine = Combine::Cut;
    return shape;
}

// Overwrites size.y with half the distance from a to b, so a cylinder, capsule or cone spans a to
// b along its y axis, and a capsule's caps extend a radius beyond both ends. The columns of m
// become the new x, y and z axes; the helper axis is swapped when y is nearly parallel to z, so
// the cross product never degenerates.
Shape between(Shape shape, Vec3 a, Vec3 b) {
    const Vec3 d = b - a;
    const double l = length(d);
    shape.size.y = l / 2.0;
    const Vec3 y = normalised(d);
    const Vec3 helper = std::abs(y.z) > 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 0.0, 1.0};
    const Vec3 x = normalised(cross(y, helper));
    const Vec3 z = cross(x, y);
    Transform t;
    t.m[0][0] = x.x;
    t.m[1][0] = x.y;
    t.m[2][0] = x.z;
    t.m[0][1] = y.x;
    t.m[1][1] = y.y;
    t.m[2][1] = y.z;
    t.m[0][2] = z.x;
    t.m[1][2] = z.y;
    t.m[2][2] = z.z;
    t.offset = (a + b) * 0.5;
    return shape.placed(t);
}

// Returns the model so calls can chain; shapes keep their order, which decides what each cut
// removes.
Model& Model::add(Shape shape) {
    shapes.push_back(std::move(shape));
    return *this;
}

Model& Model::add(const Model& other) {
    shapes.insert(shapes.end(), other.shapes.begin(), other.shapes.end());
    return *this;
}

Model Model::placed(const Transform& outer) const {
    Model m;
    for (const Shape& s : shapes) {
        m.shapes.push_back(s.placed(outer));
    }
    return m;
}

// Fits an axis-aligned box around the eight placed corners of every Add shape's own box, leaving
// cuts out because they only remove. The radius is half that box's diagonal, a sphere holding it.
// A model with no Add shapes gets the origin and radius 1, and the 1e-6 floor keeps renderFitted
// from dividing by zero.
std::pair<Vec3, double> bounds(const Model& model) {
    Vec3 low{kFar, kFar, kFar};
    Vec3 high{-kFar, -kFar, -kFar};
    for (const Shape& s : model.shapes) {
        if (s.combine != Combine::Add) {
            continue;
        }
        Vec3 a;
        Vec3 b;
        localBox(s, a, b);
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 c = s.place.apply({(corner & 1) != 0 ? b.x : a.x, (corner & 2) != 0 ? b.y : a.y,
                                          (corner & 4) != 0 ? b.z : a.z});
            low = {std::min(low.x, c.x), std::min(low.y, c.y), std::min(low.z, c.z)};
            high = {std::max(high.x, c.x), std::max(high.y, c.y), std::max(high.z, c.z)};
        }
    }
    if (low.x > high.x) {
        return {Vec3{}, 1.0};
    }
    const Vec3 centre = (low + high) * 0.5;
    return {centre, std::max(length(high - centre), 1e-6)};
}

// Uses the same rotation and projection as Tracer::trace, so a projected point lands on the pixel
// whose ray hits it. Under perspective, a point at view depth q.z scales by eyeDistance /
// (eyeDistance - q.z); the floor guards points at or behind the eye.
std::pair<double, double> project(const View& view, Vec3 point) {
    const Transform t = Transform::turned(0.0, view.yaw, 0.0)
                            .then(Transform::turned(view.pitch, 0.0, 0.0))
                            .then(Transform::turned(0.0, 0.0, view.roll));
    Vec3 q = t.turn(point - view.target);
    if (view.eyeDistance > 0.0) {
        const double k = view.eyeDistance / std::max(view.eyeDistance - q.z, 1e-6);
        q.x *= k;
        q.y *= k;
    }
    return {view.anchorX + q.x * view.pixelsPerUnit, view.anchorY - q.y * view.pixelsPerUnit};
}

Picture render(const Model& model, const View& view, const Light& light) {
    const int w = view.width;
    const int h = view.height;
    // Pixels no ray covers keep the value 0.
    Picture picture(w, h, 0);
    if (w <= 0 || h <= 0) {
        return picture;
    }
    const Tracer tracer(model, view, light);
    // One ray through every pixel's centre first.
    std::vector<Sample> centre(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            centre[static_cast<size_t>(y) * w + x] = tracer.trace(x + 0.5, y + 0.5);
        }
    }
    const auto cell = [&](int x, int y) -> const Sample& { return centre[static_cast<size_t>(y) * w + x]; };
    // Pixels at the silhouette or between two shapes take more samples.
    const int n = std::max(view.samples, 1);
    std::vector<uint8_t> covered(static_cast<size_t>(w) * h, 0);
    std::vector<double> depth(static_cast<size_t>(w) * h, kFar);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Sample& c = cell(x, y);
            bool edge = false;
            // An edge pixel is one whose 3×3 neighbourhood, clamped at the picture border, holds a
            // different hit state or a different shape; the inner break plus the outer condition
            // stop at the first difference.
            for (int dy = -1; dy <= 1 && !edge; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = std::clamp(x + dx, 0, w - 1);
                    const int ny = std::clamp(y + dy, 0, h - 1);
                    const Sample& o = cell(nx, ny);
                    if (o.hit != c.hit || o.shape != c.shape) {
                        edge = true;
                        break;
                    }
                }
            }
            const size_t at = static_cast<size_t>(y) * w + x;
            if (!edge || n == 1) {
                if (c.hit) {
                    picture.at(x, y) = argb(static_cast<int>(std::lround(c.r * 255)),
                                            static_cast<int>(std::lround(c.g * 255)),
                                            static_cast<int>(std::lround(c.b * 255)));
                    covered[at] = 1;
                    depth[at] = c.depth;
                }
                continue;
            }
            double r = 0.0;
            double g = 0.0;
            double b = 0.0;
            int hits = 0;
            double nearest = kFar;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const Sample s = tracer.trace(x + (i + 0.5) / n, y + (j + 0.5) / n);
                    if (s.hit) {
                        r += s.r;
                        g += s.g;
                        b += s.b;
                        ++hits;
                        nearest = std::min(nearest, s.depth);
                    }
                }
            }
            // A pixel is covered only when more than half its subsamples hit: with samples 3, five
            // of the nine must. The colour averages only the hits, so it is never blended with the
            // empty background, and the nearest depth is kept for the crease pass.
            if (hits * 2 > n * n) {
                picture.at(x, y) = argb(static_cast<int>(std::lround(r / hits * 255)),
                                        static_cast<int>(std::lround(g / hits * 255)),
                                        static_cast<int>(std::lround(b / hits * 255)));
                covered[at] = 1;
                depth[at] = nearest;
            }
        }
    }
    // Creases: a dark line on the far side where a shape passes in front of another.
    if (view.crease > 0.0) {
        // Reads from a copy so darkened pixels don't affect their neighbours. A covered pixel
        // drops to 35% brightness when any four-neighbour is nearer by more than view.crease,
        // which puts the line on the far side of the overlap.
        const Picture before = picture;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t at = static_cast<size_t>(y) * w + x;
                if (covered[at] == 0) {
                    continue;
                }
                bool behind = false;
                for (const auto& [dx, dy] :
                     {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h) {
                        const size_t other = static_cast<size_t>(ny) * w + nx;
                        behind = behind || (covered[other] != 0 && depth[other] < depth[at] - view.crease);
                    }
                }
                if (behind) {
                    const uint32_t p = before.at(x, y);
                    picture.at(x, y) = argb(static_cast<int>(channel(p, 16) * 255 * 0.35),
                                            static_cast<int>(channel(p, 8) * 255 * 0.35),
                                            static_cast<int>(channel(p, 0) * 255 * 0.35));
                }
            }
        }
    }
    // The outline: see-through pixels near the silhouette take a dark shade of the colours they touch.
    const int ring = view.outlineWidth;
    if (ring > 0) {
        // Only uncovered pixels change, and they read from the copy, so the ring grows from the
        // original silhouette only. The added 8, 6 and 6 keep the shade above black even beside
        // black pixels.
        const Picture before = picture;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (covered[static_cast<size_t>(y) * w + x] != 0) {
                    continue;
                }
                double r = 0.0;
                double g = 0.0;
                double b = 0.0;
                int count = 0;
                for (int dy = -ring; dy <= ring; ++dy) {
                    for (int dx = -ring; dx <= ring; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        // A round ring: the corners of the square are left out beyond one pixel.
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || dx * dx + dy * dy > ring * ring + 1 ||
                            covered[static_cast<size_t>(ny) * w + nx] == 0) {
                            continue;
                        }
                        const uint32_t p = before.at(nx, ny);
                        r += channel(p, 16);
                        g += channel(p, 8);
                        b += channel(p, 0);
                        ++count;
                    }
                }
                if (count > 0) {
                    picture.at(x, y) = argb(static_cast<int>(r / count * 255 * 0.18 + 8),
                                            static_cast<int>(g / count * 255 * 0.18 + 6),
                                            static_cast<int>(b / count * 255 * 0.18 + 6));
                }
            }
        }
    }
    return picture;
}

// Fits the bounding sphere into a square picture centred on the bounds. At size 64, pixelsPerUnit
// is (32 - 1 - 1) / radius, so the sphere spans 60 pixels, leaving two on each side for the
// one-pixel outline.
Picture renderFitted(const Model& model, double yaw, double pitch, int size, const Light& light) {
    const auto [centre, radius] = bounds(model);
    View view;
    view.width = size;
    view.height = size;
    view.outlineWidth = 1;
    view.pixelsPerUnit = std::max(size / 2.0 - 1.0 - view.outlineWidth, 0.5) / radius;
    view.target = centre;
    view.anchorX = size / 2.0;
    view.anchorY = size / 2.0;
    view.yaw = yaw;
    view.pitch = pitch;
    return render(model, view, light);
}

}  // namespace ch::content::model
