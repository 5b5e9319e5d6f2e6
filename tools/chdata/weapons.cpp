// The weapons: each as held in the player's hands (a flic of the weapon at rest and its firing frames),
// lying on the floor to be picked up, its ammunition, its shots in flight and what a shot leaves where it
// ends. The weapons themselves are solid models drawn by the shape renderer; flames, sparks, magic and
// blood are painted directly.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "content.h"
#include "models.h"
#include "noise.h"
#include "pixels/image.h"

namespace ch::content {

namespace {

using model::at;
using model::between;
using model::box;
using model::capsule;
using model::cone;
using model::cut;
using model::cylinder;
using model::ellipsoid;
using model::Finish;
using model::Material;
using model::Model;
using model::outline;
using model::sphere;
using model::torus;
using model::Transform;
using model::Vec3;
using model::View;

constexpr double kPi = 3.14159265358979323846;

const Material kSteel{0xFF868E99u, Finish::Metal};
const Material kIron{0xFF5C6068u, Finish::Metal};
const Material kBrass{0xFFC8963Cu, Finish::Metal};
const Material kWood{0xFF8E5A2Eu, Finish::Wood};
const Material kDarkWood{0xFF5C3820u, Finish::Wood};
const Material kLeather{0xFF5A3820u, Finish::Matte};
const Material kGlove{0xFF4E3422u, Finish::Matte};
const Material kSleeve{0xFF4A2E2Au, Finish::Matte};
const Material kCloth{0xFF6A5A40u, Finish::Matte};
const Material kOrb{0xFFA078FFu, Finish::Glow};
const Material kCrystal{0xFF8C5CF0u, Finish::Gem};

enum class WeaponKind { PoleAxe, Gun, Axe, MachineGun, Staff };

WeaponKind weaponKind(const ManifestLine& line) {
    const std::string name = line.text("weapon");
    if (name == "poleaxe") {
        return WeaponKind::PoleAxe;
    }
    if (name == "gun") {
        return WeaponKind::Gun;
    }
    if (name == "axe") {
        return WeaponKind::Axe;
    }
    if (name == "machinegun") {
        return WeaponKind::MachineGun;
    }
    if (name == "staff") {
        return WeaponKind::Staff;
    }
    throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": unknown weapon '" + name +
                       "' (poleaxe, gun, axe, machinegun or staff)");
}

// ---- The models. Units are about a centimetre. Hafted weapons stand along +y with the hand's grip at the
// origin; guns point along -z with the grip at the origin.

Model poleAxe(double girth = 1.0) {
    Model m;
    m.add(between(cylinder(1.25 * girth, 0, kWood), {0, -45, 0}, {0, 122, 0}));
    m.add(between(cylinder(1.55, 0, kIron), {0, -46, 0}, {0, -40, 0}));
    m.add(between(cylinder(1.45, 0, kLeather), {0, -7, 0}, {0, 7, 0}));
    for (const double y : {-5.0, -1.5, 2.0, 5.5}) {
        m.add(at(torus(1.45, 0.35, kLeather), {0, y, 0}));
    }
    // The socket and its straps.
    m.add(between(cylinder(1.75, 0, kIron, 0.2), {0, 92, 0}, {0, 116, 0}));
    m.add(between(cylinder(2.05, 0, kIron), {0, 91, 0}, {0, 93.5, 0}));
    // A bearded blade with a curved edge, a back spike and a point on top.
    m.add(outline({{-1.0, 113.0},
                   {-6.0, 114.5},
                   {-11.5, 119.0},
                   {-16.5, 123.0},
                   {-19.0, 114.0},
                   {-20.0, 104.0},
                   {-19.0, 94.0},
                   {-16.0, 84.0},
                   {-11.0, 88.0},
                   {-6.5, 94.0},
                   {-1.0, 97.0}},
                  0.55, kSteel, 0.25));
    m.add(outline({{1.0, 109.0}, {5.0, 107.5}, {11.0, 104.5}, {5.0, 103.0}, {1.0, 101.0}}, 0.7, kSteel, 0.2));
    m.add(between(cone(1.5, 0.15, 0, kSteel), {0, 116, 0}, {0, 134, 0}));
    return m;
}

Model axe(double girth = 1.0) {
    Model m;
    m.add(between(cone(1.5 * girth, 1.9 * girth, 0, kDarkWood), {0, -34, 0}, {0, 64, 0}));
    m.add(at(sphere(2.3, kIron), {0, -35, 0}));
    m.add(between(cylinder(2.0, 0, kLeather), {0, -10, 0}, {0, 9, 0}));
    for (const double y : {-8.0, -4.0, 0.0, 4.0, 8.0}) {
        m.add(at(torus(2.0, 0.4, kLeather), {0, y, 0}));
    }
    // The head: a heavy eye round the haft, a broad flaring blade and a hammer back.
    m.add(at(box({2.8, 7.0, 2.3}, kIron, 0.6), {0, 58, 0}));
    m.add(outline({{-2.0, 53.5},
                   {-8.0, 54.5},
                   {-14.0, 51.0},
                   {-19.5, 45.0},
                   {-22.0, 50.0},
                   {-23.5, 58.0},
                   {-23.5, 66.0},
                   {-21.5, 74.0},
                   {-18.5, 79.0},
                   {-13.0, 72.5},
                   {-7.5, 66.5},
                   {-2.0, 63.0}},
                  0.9, kSteel, 0.35));
    m.add(outline({{-2.0, 54.5}, {-9.0, 55.5}, {-9.0, 64.5}, {-2.0, 62.0}}, 1.6, kIron, 0.3));
    m.add(at(box({3.0, 3.2, 2.2}, kIron, 0.5), {4.5, 58, 0}));
    m.add(at(box({0.8, 3.6, 2.5}, kSteel, 0.4), {7.4, 58, 0}));
    return m;
}

Model staff(double girth = 1.0) {
    Model m;
    m.add(between(cone(1.0 * girth, 1.35 * girth, 0, kDarkWood), {0, -62, 0}, {0, 58, 0}));
    m.add(between(cone(1.2, 0.5, 0, kBrass), {0, -68, 0}, {0, -61, 0}));
    m.add(between(cylinder(1.6, 0, kBrass), {0, 10, 0}, {0, 12.5, 0}));
    m.add(between(cylinder(1.6, 0, kBrass), {0, -12, 0}, {0, -9.5, 0}));
    m.add(between(cylinder(1.55, 0, kCloth), {0, -9.5, 0}, {0, 10, 0}));
    // The head: a collar and four curling prongs holding a glowing orb.
    m.add(between(cone(1.6, 2.6, 0, kBrass), {0, 56, 0}, {0, 62, 0}));
    m.add(at(torus(2.7, 0.6, kBrass), {0, 62.5, 0}));
    for (int i = 0; i < 4; ++i) {
        const double a = (i * 90.0 + 45.0) * kPi / 180.0;
        const double cx = std::cos(a);
        const double cz = std::sin(a);
        const Vec3 p0{2.4 * cx, 62.5, 2.4 * cz};
        const Vec3 p1{5.6 * cx, 67.5, 5.6 * cz};
        const Vec3 p2{4.6 * cx, 74.0, 4.6 * cz};
        const Vec3 p3{2.2 * cx, 77.0, 2.2 * cz};
        m.add(between(capsule(0.6, 0, kBrass), p0, p1));
        m.add(between(capsule(0.55, 0, kBrass), p1, p2));
        m.add(between(capsule(0.45, 0, kBrass), p2, p3));
    }
    m.add(at(sphere(5.0, kOrb), {0, 69.5, 0}));
    return m;
}

Model gun() {
    Model m;
    // Barrel, muzzle and bands.
    m.add(between(cylinder(1.05, 0, kIron), {0, 1.4, -3}, {0, 1.4, -30}));
    m.add(between(cylinder(1.45, 0, kIron, 0.15), {0, 1.4, -28.5}, {0, 1.4, -31}));
    m.add(cut(between(cylinder(0.55, 0, kIron), {0, 1.4, -25}, {0, 1.4, -32})));
    m.add(between(cylinder(1.35, 0, kBrass), {0, 1.4, -17}, {0, 1.4, -18.6}));
    m.add(between(cylinder(1.35, 0, kBrass), {0, 1.4, -24}, {0, 1.4, -25.4}));
    // The stock under the barrel and round the lock.
    m.add(at(box({1.25, 0.9, 9.5}, kWood, 0.45), {0, 0.1, -13.5}));
    m.add(at(box({1.5, 1.6, 4.0}, kWood, 0.5), {0, 0.6, -1.5}));
    // The lock: plate, frizzen and the cock with its flint.
    m.add(at(box({0.25, 1.2, 3.0}, kSteel, 0.15), {-1.75, 0.8, -1.8}));
    m.add(at(box({0.6, 1.2, 0.35}, kSteel, 0.1), {-0.4, 3.0, -4.3}));
    m.add(between(capsule(0.42, 0, kSteel), {-0.6, 1.8, 0.8}, {-0.6, 4.2, -0.6}));
    m.add(at(box({0.55, 0.55, 0.75}, kIron, 0.1), {-0.6, 4.5, -1.2}));
    // The grip curving down and back to a brass cap.
    m.add(between(capsule(1.45, 0, kWood), {0, -0.5, 1.0}, {0, -8.5, 5.0}));
    m.add(at(ellipsoid({1.9, 1.6, 2.1}, kBrass), {0, -9.2, 5.6}));
    // Trigger guard and trigger.
    m.add(at(torus(1.7, 0.28, kBrass), {0, -2.2, -2.6}, 0, 0, 90));
    m.add(between(capsule(0.3, 0, kSteel), {0, -0.9, -2.4}, {0, -2.6, -2.0}));
    // The front sight.
    m.add(at(box({0.18, 0.45, 0.4}, kBrass), {0, 2.7, -29.0}));
    return m;
}

Model machineGun() {
    Model m;
    // Receiver and top cover.
    m.add(at(box({2.1, 2.6, 8.5}, kIron, 0.4), {0, 0.5, -4.0}));
    m.add(at(box({1.6, 0.7, 7.5}, kSteel, 0.3), {0, 3.3, -4.5}));
    // A ventilated cooling jacket round the barrel, then the barrel and a flared muzzle.
    m.add(between(cylinder(1.9, 0, kIron, 0.1), {0, 1.0, -12}, {0, 1.0, -33}));
    for (int i = 0; i < 5; ++i) {
        const double z = -14.5 - i * 3.9;
        m.add(cut(at(box({3.0, 0.55, 0.9}, kIron, 0.2), {0, 1.0, z})));
    }
    m.add(between(cylinder(0.8, 0, kSteel), {0, 1.0, -12}, {0, 1.0, -37}));
    m.add(between(cone(0.9, 1.35, 0, kIron), {0, 1.0, -35.5}, {0, 1.0, -39}));
    m.add(cut(between(cylinder(0.5, 0, kIron), {0, 1.0, -34}, {0, 1.0, -40})));
    // A drum magazine below, a pistol grip, a stock and a cocking handle.
    m.add(at(cylinder(4.4, 1.6, kIron, 0.3), {0, -4.2, -8.0}, 0, 0, 90));
    m.add(at(cylinder(2.2, 1.95, kBrass, 0.2), {0, -4.2, -8.0}, 0, 0, 90));
    m.add(between(capsule(1.4, 0, kDarkWood), {0, -1.5, 1.5}, {0, -8.0, 4.5}));
    m.add(at(box({1.5, 1.8, 6.0}, kWood, 0.7), {0, -0.6, 9.5}, -8, 0, 0));
    m.add(at(box({1.7, 2.6, 0.6}, kIron, 0.4), {0, -1.4, 15.6}, -8, 0, 0));
    m.add(between(capsule(0.35, 0, kSteel), {-2.1, 1.5, -3.0}, {-3.6, 1.5, -3.0}));
    m.add(at(sphere(0.6, kSteel), {-3.8, 1.5, -3.0}));
    m.add(at(torus(1.6, 0.28, kIron), {0, -2.0, -1.3}, 0, 0, 90));
    m.add(at(box({0.2, 0.6, 0.4}, kBrass), {0, 4.6, -31.5}));
    return m;
}

Model weaponModel(WeaponKind kind) {
    switch (kind) {
        case WeaponKind::PoleAxe:
            return poleAxe();
        case WeaponKind::Gun:
            return gun();
        case WeaponKind::Axe:
            return axe();
        case WeaponKind::MachineGun:
            return machineGun();
        case WeaponKind::Staff:
            return staff();
    }
    return {};
}

bool isGun(WeaponKind kind) {
    return kind == WeaponKind::Gun || kind == WeaponKind::MachineGun;
}

// The gloved fist closed round the grip at the origin (about a haft along y, or a pistol grip leaning
// back).
Model fist(WeaponKind kind) {
    Model m;
    const double lean = isGun(kind) ? 27.0 : 0.0;
    const double r = kind == WeaponKind::Axe ? 2.0 : 1.5;
    m.add(at(box({r + 1.3, 3.4, r + 1.6}, kGlove, 1.3),
             {0.4, isGun(kind) ? -4.5 : 0.0, isGun(kind) ? 2.5 : 0.6}, lean, 0, 0));
    // The knuckles and the thumb over the grip.
    for (int i = 0; i < 4; ++i) {
        const double y = (isGun(kind) ? -2.3 : 2.3) - i * 1.75 * (isGun(kind) ? 1.0 : 1.0);
        const double z = isGun(kind) ? 0.2 + (-(y + 2.3)) * 0.45 - 0.8 : -(r + 1.7);
        m.add(at(sphere(1.25, kGlove), {0.2, y + (isGun(kind) ? 0.0 : -3.6), z}));
    }
    m.add(between(capsule(1.0, 0, kGlove), {-(r + 0.6), isGun(kind) ? -1.5 : 2.5, isGun(kind) ? 1.5 : 0.5},
                  {-(r + 0.3), isGun(kind) ? 0.2 : 4.0, isGun(kind) ? -1.0 : -1.5}));
    return m;
}

// ---- Painting: effects are fields of colour and cover, resolved to see-through or opaque pixels with an
// ordered dither so their soft edges break up rather than end in a hard rim.

struct Rgba {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

Rgba over(Rgba top, Rgba under) {
    const double a = top.a + under.a * (1.0 - top.a);
    if (a <= 0.0) {
        return {};
    }
    const auto mixChannel = [&](double t, double u) { return (t * top.a + u * under.a * (1.0 - top.a)) / a; };
    return {mixChannel(top.r, under.r), mixChannel(top.g, under.g), mixChannel(top.b, under.b), a};
}

double bayer(int x, int y) {
    constexpr int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (kMatrix[y & 3][x & 3] + 0.5) / 16.0;
}

uint32_t toArgb(const Rgba& c) {
    return argb(static_cast<int>(std::lround(std::clamp(c.r, 0.0, 1.0) * 255)),
                static_cast<int>(std::lround(std::clamp(c.g, 0.0, 1.0) * 255)),
                static_cast<int>(std::lround(std::clamp(c.b, 0.0, 1.0) * 255)));
}

// Paints a field over a picture: where the field's cover beats the dither the pixel takes its colour,
// blended over what was there.
void paint(Picture& picture, const std::function<Rgba(double x, double y)>& field) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Rgba c = field(x + 0.5, y + 0.5);
            if (c.a <= 0.0 || c.a < bayer(x, y)) {
                continue;
            }
            const uint32_t under = picture.at(x, y);
            if (isTransparent(under)) {
                picture.at(x, y) = toArgb(c);
            } else {
                const Rgba u{((under >> 16) & 0xFF) / 255.0, ((under >> 8) & 0xFF) / 255.0,
                             (under & 0xFF) / 255.0, 1.0};
                picture.at(x, y) = toArgb(over({c.r, c.g, c.b, std::min(1.0, c.a * 1.3)}, u));
            }
        }
    }
}

// A heat ramp: dark red, orange, yellow, white.
Rgba fire(double heat, double cover) {
    const double h = std::clamp(heat, 0.0, 1.0);
    return {std::min(1.0, 0.55 + 1.2 * h), std::clamp(-0.1 + 1.3 * h, 0.0, 1.0),
            std::clamp(-0.9 + 1.9 * h, 0.0, 1.0), cover};
}

// A magic ramp: deep violet, lilac, pale blue, white.
Rgba magic(double heat, double cover) {
    const double h = std::clamp(heat, 0.0, 1.0);
    return {std::clamp(0.35 + 0.7 * h, 0.0, 1.0), std::clamp(0.1 + 1.0 * h * h, 0.0, 1.0),
            std::clamp(0.6 + 0.6 * h, 0.0, 1.0), cover};
}

// A star of flame: a hot core with k tapering spikes, radius r at (cx, cy).
std::function<Rgba(double, double)> flash(double cx, double cy, double r, int spikes, double turn,
                                          uint32_t seed) {
    return [=](double x, double y) {
        const double dx = x - cx;
        const double dy = (y - cy) * 1.15;
        const double d = std::sqrt(dx * dx + dy * dy) / r;
        if (d > 1.6) {
            return Rgba{};
        }
        const double a = std::atan2(dy, dx) + turn;
        const double ragged =
            noise::unit(static_cast<int32_t>(std::floor((a + kPi) / (2 * kPi) * spikes * 2)), 3, seed);
        const double spike = std::pow(std::abs(std::cos(a * spikes / 2.0)), 6.0) * (0.7 + 0.6 * ragged);
        const double reach = 0.45 + 1.0 * spike;
        const double heat = 1.0 - d / reach;
        if (heat <= 0.0) {
            return Rgba{};
        }
        return fire(0.35 + 0.8 * heat, std::min(1.0, heat * 3.5));
    };
}

// ---- Weapons in the hands.

// One frame of the weapon in the hands: how the weapon is turned about the fist and moved, what burns or
// glows, how long the frame lasts and where it is drawn.
struct HandFrame {
    double aboutX = 0.0;
    double aboutY = 0.0;
    double aboutZ = 0.0;
    Vec3 move;
    double flare = 0.0;  // muzzle flame, 0 for none, else its size
    double glow = 0.0;   // the staff's orb, 0 at rest to 1 at the height of the cast
    double smear = 0.0;  // a blur behind a swung blade, 0 for none
    int16_t delay = 100;
    int16_t offsetX = 0;
    int16_t offsetY = 0;
};

struct HandSetup {
    double pixelsPerUnit = 6.0;  // at the depth of the eye's target
    double eyeDistance = 45.0;
    double hold = 0.0;  // how far up the haft from its grip the fist holds it
    Transform rest;     // the weapon at rest, in the view's space
    Vec3 muzzle;        // the muzzle (guns) or the head (others), in the weapon's space
    std::vector<HandFrame> frames;
};

constexpr int kHandWidth = 300;
constexpr int kHandHeight = 220;

View handView(const HandSetup& setup) {
    View v;
    v.width = kHandWidth;
    v.height = kHandHeight;
    // The picture is drawn right of the middle of the view with its left edge near the middle, and its
    // bottom on the bottom of the view: the eye looks at the picture's left edge, about the middle of the
    // view's height, so a weapon pointing straight ahead points at the aiming mark.
    v.pixelsPerUnit = setup.pixelsPerUnit;
    v.anchorX = 0.0;
    v.anchorY = 70.0;
    v.eyeDistance = setup.eyeDistance;
    v.samples = 3;
    v.outlineWidth = 2;
    v.crease = 3.0;
    return v;
}

Transform pose(double aboutX, double aboutY, double aboutZ, Vec3 at) {
    Transform t = Transform::turned(aboutX, aboutY, aboutZ);
    t.offset = at;
    return t;
}

HandSetup handSetup(WeaponKind kind) {
    HandSetup s;
    switch (kind) {
        case WeaponKind::PoleAxe:
            // Held upright in the right hand, the head leaning forward and to the left; the swing rises to
            // the right, sweeps across to the lower left and comes back.
            s.pixelsPerUnit = 3.4;
            s.eyeDistance = 90.0;
            s.hold = 60.0;
            s.rest = pose(-28, 0, 38, {58, -38, 10});
            s.muzzle = {-12, 112, 0};
            s.frames = {{0, 0, 0, {}, 0, 0, 0, 60, 0, 0},
                        {12, 0, -30, {4, 2, 0}, 0, 0, 0, 90, 10, 2},
                        {-10, 0, 22, {-4, -2, 0}, 0, 0, 1.0, 60, -14, 8},
                        {-18, 0, 34, {-6, -6, 0}, 0, 0, 0.6, 80, -20, 18},
                        {-5, 0, 10, {-2, -2, 0}, 0, 0, 0, 110, -6, 6}};
            break;
        case WeaponKind::Axe:
            s.pixelsPerUnit = 4.2;
            s.eyeDistance = 80.0;
            s.hold = 18.0;
            s.rest = pose(-26, 0, 36, {46, -32, 10});
            s.muzzle = {-16, 62, 0};
            s.frames = {{0, 0, 0, {}, 0, 0, 0, 60, 0, 0},
                        {14, 0, -16, {2, 0, 4}, 0, 0, 0, 130, 10, -6},
                        {-24, 0, 10, {-2, -8, -4}, 0, 0, 1.0, 60, -6, 16},
                        {-36, 0, 14, {-4, -12, -6}, 0, 0, 0.5, 90, -10, 28},
                        {-12, 0, 6, {-1, -4, 0}, 0, 0, 0, 140, -2, 10}};
            break;
        case WeaponKind::Staff:
            s.pixelsPerUnit = 3.8;
            s.eyeDistance = 85.0;
            s.hold = 25.0;
            s.rest = pose(-26, 0, 30, {52, -36, 10});
            s.muzzle = {0, 69.5, 0};
            s.frames = {{0, 0, 0, {}, 0, 0, 0, 80, 0, 0},
                        {-6, 0, -4, {0, 2, -1}, 0, 0.45, 0, 150, 0, -4},
                        {-10, 0, -6, {0, 4, -2}, 0, 0.8, 0, 150, 0, -8},
                        {-16, 0, -8, {0, 5, -4}, 0, 1.0, 0, 120, -4, -10},
                        {-8, 0, -4, {0, 2, -1}, 0, 0.35, 0, 160, 0, -4},
                        {0, 0, 0, {}, 0, 0.1, 0, 200, 0, 0}};
            break;
        case WeaponKind::Gun:
            s.rest = pose(3, 12, 0, {20, -13.5, 18});
            s.muzzle = {0, 1.4, -32};
            s.frames = {{0, 0, 0, {}, 0, 0, 0, 60, 0, 0},
                        {16, 0, -2, {0, 1.5, 2}, 1.0, 0, 0, 70, 0, 6},
                        {20, 0, -3, {0, 2, 3}, 0.45, 0, 0, 90, 2, 10},
                        {9, 0, -1, {0, 1, 1.5}, 0, 0, 0, 110, 1, 6},
                        {3, 0, 0, {0, 0.3, 0.5}, 0, 0, 0, 130, 0, 2}};
            break;
        case WeaponKind::MachineGun:
            s.rest = pose(2, 10, 0, {20, -14, 14});
            s.muzzle = {0, 1.0, -40};
            s.frames = {{0, 0, 0, {}, 0, 0, 0, 40, 0, 0},
                        {4, 0, -1, {0, 0.5, 1.5}, 1.0, 0, 0, 40, 0, 5},
                        {3, 0, 1, {0, 0.3, 1.0}, 0.75, 0, 0, 40, -2, 3},
                        {1, 0, 0, {0, 0.1, 0.4}, 0, 0, 0, 45, 0, 1}};
            break;
    }
    return s;
}

// The fire frame of each weapon: the frame at which the shot leaves.
int fireFrame(WeaponKind kind) {
    switch (kind) {
        case WeaponKind::PoleAxe:
        case WeaponKind::Axe:
            return 2;
        case WeaponKind::Staff:
            return 3;
        case WeaponKind::Gun:
        case WeaponKind::MachineGun:
            return 1;
    }
    return 1;
}

// The forearm reaching in from the lower right to the fist.
Model forearm(Vec3 fistAt) {
    Model m;
    const Vec3 elbow{fistAt.x + 16, fistAt.y - 36, fistAt.z + 26};
    const Vec3 wrist{fistAt.x + 2.0, fistAt.y - 4.0, fistAt.z + 3.0};
    m.add(between(capsule(3.0, 0, kGlove), {fistAt.x + 0.6, fistAt.y - 1.5, fistAt.z + 1.0}, wrist));
    m.add(between(cylinder(3.9, 0, kLeather, 0.5), wrist, {wrist.x + 2.0, wrist.y - 4.5, wrist.z + 3.2}));
    m.add(between(capsule(4.6, 0, kSleeve), {wrist.x + 2.0, wrist.y - 4.5, wrist.z + 3.2}, elbow));
    return m;
}

Picture handFrame(WeaponKind kind, const HandSetup& setup, const HandFrame& frame) {
    const Transform local = Transform::turned(frame.aboutX, frame.aboutY, frame.aboutZ);
    Transform place = local.then(setup.rest);
    place.offset = {setup.rest.offset.x + frame.move.x, setup.rest.offset.y + frame.move.y,
                    setup.rest.offset.z + frame.move.z};
    Model scene = weaponModel(kind).placed(Transform::moved({0, -setup.hold, 0}));
    scene.add(fist(kind));
    if (frame.glow > 0.0 && kind == WeaponKind::Staff) {
        // The orb swells and whitens as the spell gathers.
        for (model::Shape& shape : scene.shapes) {
            if (shape.material.finish == Finish::Glow) {
                const int k = static_cast<int>(90 * frame.glow);
                shape.material.colour = argb(160 + k, 120 + k, 255);
            }
        }
    }
    scene = scene.placed(place);
    const Vec3 fistAt = place.apply({0, isGun(kind) ? -4.5 : 0.0, isGun(kind) ? 2.5 : 0.0});
    scene.add(forearm(fistAt));
    const View view = handView(setup);
    Picture picture = model::render(scene, view);
    const Vec3 muzzle{setup.muzzle.x, setup.muzzle.y - setup.hold, setup.muzzle.z};
    // Plain names rather than a structured binding: the lambdas below capture them.
    const std::pair<double, double> muzzleAt = model::project(view, place.apply(muzzle));
    const double mx = muzzleAt.first;
    const double my = muzzleAt.second;
    if (frame.flare > 0.0) {
        const double r = (kind == WeaponKind::Gun ? 30.0 : 24.0) * frame.flare;
        paint(picture, flash(mx, my, r, kind == WeaponKind::Gun ? 7 : 5, frame.flare * 2.0,
                             kind == WeaponKind::Gun ? 3u : 4u));
    }
    if (frame.glow > 0.0) {
        // A halo of magic round the orb, with sparks drifting off it.
        const double r = 14.0 + 26.0 * frame.glow;
        paint(picture, [=](double x, double y) {
            const double d = std::hypot(x - mx, y - my) / r;
            if (d > 1.0) {
                return Rgba{};
            }
            const double spark =
                noise::hash(static_cast<int32_t>(x / 3), static_cast<int32_t>(y / 3), 17) % 9 == 0 ? 0.6
                                                                                                   : 0.0;
            return magic(0.9 - 0.6 * d + spark * 0.3,
                         std::clamp((1.0 - d) * (0.9 * frame.glow) + spark * (1.0 - d), 0.0, 1.0));
        });
    }
    if (frame.smear > 0.0) {
        // A pale blur along the arc the blade has just swept, thickest near the blade.
        const auto [rx, ry] = model::project(view, setup.rest.apply(muzzle));
        const std::pair<double, double> gripAt = model::project(view, place.apply({0, 0, 0}));
        const double fx = gripAt.first;
        const double fy = gripAt.second;
        const double r0 = std::hypot(rx - fx, ry - fy);
        const double a0 = std::atan2(ry - fy, rx - fx);
        const double a1 = std::atan2(my - fy, mx - fx);
        paint(picture, [=](double x, double y) {
            const double r = std::hypot(x - fx, y - fy);
            double a = std::atan2(y - fy, x - fx);
            const double lo = std::min(a0, a1);
            const double hi = std::max(a0, a1);
            if (a < lo || a > hi || std::abs(r - r0) > 18.0) {
                return Rgba{};
            }
            const double nearBlade = 1.0 - std::abs(a - a1) / std::max(hi - lo, 1e-6);
            const double band = 1.0 - std::abs(r - r0) / 18.0;
            a = nearBlade * band * frame.smear;
            return Rgba{0.85, 0.88, 0.92, std::min(1.0, a * 1.3)};
        });
    }
    return picture;
}

std::vector<uint8_t> handFlic(WeaponKind kind) {
    const HandSetup setup = handSetup(kind);
    std::vector<FlicFrameSource> frames;
    for (const HandFrame& f : setup.frames) {
        Picture p = handFrame(kind, setup, f);
        // Rows above the weapon are left out: the picture is drawn up from the bottom of the view.
        int top = 0;
        while (top < p.height() - 1) {
            bool empty = true;
            for (int x = 0; x < p.width() && empty; ++x) {
                empty = isTransparent(p.at(x, top));
            }
            if (!empty) {
                break;
            }
            ++top;
        }
        Picture cropped(p.width(), p.height() - top, 0);
        for (int y = 0; y < cropped.height(); ++y) {
            for (int x = 0; x < p.width(); ++x) {
                cropped.at(x, y) = p.at(x, y + top);
            }
        }
        frames.push_back(
            {std::move(cropped), f.delay, f.offsetX, f.offsetY, Storage::Rows, kImageTransparent});
    }
    return encodeFlic(0, static_cast<int16_t>(frames.size()), frames);
}

// ---- Weapons and ammunition lying on the floor, drawn at the variant's texture side.

Picture lying(const Model& m, double pixelsPerUnit, double yaw, double pitch) {
    const auto [centre, radius] = model::bounds(m);
    View v;
    const int side = static_cast<int>(std::ceil(2.0 * radius * pixelsPerUnit)) + 6;
    v.width = side;
    v.height = side;
    v.pixelsPerUnit = pixelsPerUnit;
    v.target = centre;
    v.anchorX = side / 2.0;
    v.anchorY = side / 2.0;
    v.yaw = yaw;
    v.pitch = pitch;
    v.samples = 3;
    v.outlineWidth = 1;
    v.crease = 0.0;
    return trimmed(model::render(m, v));
}

Picture itemPicture(WeaponKind kind, int size) {
    const double s = size / 64.0;
    // Laid flat on the floor across the view, the head or the muzzle to the left, seen from above. Hafts are
    // drawn thicker than in the hands, so they stay more than a pixel wide in the small pictures.
    const Transform hafted = Transform::turned(0, 0, 90).then(Transform::turned(-90, 0, 0));
    const Transform gunLying = Transform::turned(0, 90, 0).then(Transform::turned(-80, 0, 0));
    switch (kind) {
        case WeaponKind::PoleAxe:
            return lying(poleAxe(2.0).placed(hafted.then(Transform::turned(0, -12, 0))), 0.3 * s, 0, 40);
        case WeaponKind::Axe:
            return lying(axe(1.6).placed(hafted.then(Transform::turned(0, -15, 0))), 0.4 * s, 0, 40);
        case WeaponKind::Staff:
            return lying(staff(2.0).placed(hafted.then(Transform::turned(0, -10, 0))), 0.32 * s, 0, 40);
        case WeaponKind::Gun:
            return lying(gun().placed(gunLying.then(Transform::turned(0, -15, 0))), 0.58 * s, 0, 40);
        case WeaponKind::MachineGun:
            return lying(machineGun().placed(gunLying.then(Transform::turned(0, -12, 0))), 0.62 * s, 0, 40);
    }
    return {};
}

Model bulletBox() {
    Model m;
    const Material card{0xFF7A5A34u, Finish::Matte};
    const Material label{0xFFB8A070u, Finish::Matte};
    m.add(at(box({6.0, 3.0, 4.0}, card, 0.3), {0, 3.0, 0}));
    m.add(at(box({6.1, 1.2, 4.1}, label, 0.1), {0, 3.0, 0}));
    // The lid open at the back, showing rows of brass cases.
    m.add(at(box({6.0, 0.2, 4.0}, card, 0.1), {0, 7.6, -6.2}, -70, 0, 0));
    m.add(cut(at(box({5.3, 1.0, 3.3}, card), {0, 6.0, 0})));
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double x = -4.2 + i * 2.1;
            const double z = -2.2 + j * 2.2;
            m.add(between(cylinder(0.8, 0, kBrass), {x, 3.5, z}, {x, 6.4, z}));
            m.add(between(cone(0.8, 0.15, 0, kIron), {x, 6.4, z}, {x, 7.8, z}));
        }
    }
    return m;
}

Model ammoCrate() {
    Model m;
    m.add(at(box({7.5, 4.0, 4.5}, kWood, 0.4), {0, 4.0, 0}));
    m.add(at(box({7.7, 0.6, 4.7}, kIron, 0.2), {0, 1.6, 0}));
    m.add(at(box({7.7, 0.6, 4.7}, kIron, 0.2), {0, 6.4, 0}));
    m.add(at(box({1.6, 0.6, 0.5}, kIron, 0.2), {0, 5.2, 4.7}));
    // A belt of rounds hanging over the side.
    for (int i = 0; i < 7; ++i) {
        const double t = i / 6.0;
        const double x = -5.0 + t * 7.0;
        const double y = 8.4 - 4.0 * t * t;
        const double z = 1.0 + 3.8 * t;
        m.add(at(box({0.5, 0.5, 1.3}, kIron), {x, y, z}, 0, 0, -60 * t));
        m.add(at(at(cylinder(0.55, 1.6, kBrass), {0, 0, 0}, 90, 0, 0), {x, y + 0.4, z - 0.2}, 0, 0, -60 * t));
    }
    return m;
}

Model crystal() {
    Model m;
    // A cluster of pointed violet crystals on a rough stone.
    const Material stone{0xFF6A645Cu, Finish::Matte};
    m.add(at(ellipsoid({4.0, 1.6, 3.2}, stone), {0, 1.2, 0}));
    const auto spike = [&](Vec3 base, double height, double radius, double lean, double turn) {
        Model s;
        s.add(at(cylinder(radius, height * 0.35, kCrystal), {0, height * 0.35, 0}));
        s.add(at(cone(radius, 0.05, height * 0.2, kCrystal), {0, height * 0.9, 0}));
        return s.placed(Transform::turned(0, turn, lean).then(Transform::moved(base)));
    };
    m.add(spike({0, 1.5, 0}, 10.0, 1.7, 0, 30));
    m.add(spike({-1.8, 1.3, 0.8}, 6.0, 1.1, 28, 10));
    m.add(spike({1.9, 1.2, 0.4}, 5.0, 1.0, -32, 50));
    return m;
}

// ---- Shots and what they leave.

// A picture of side n filled by a field of colour.
Picture painted(int w, int h, const std::function<Rgba(double, double)>& field) {
    Picture p(w, h, 0);
    paint(p, field);
    return p;
}

// Bright tracer: a white-hot core in a yellow glow.
Picture bulletPicture(int size) {
    const int n = std::max(6, size / 10);
    const double c = n / 2.0;
    return painted(n, n, [=](double x, double y) {
        const double d = std::hypot((x - c) * 0.8, y - c) / c;
        return fire(1.1 - 0.7 * d, std::clamp((1.0 - d) * 2.2, 0.0, 1.0));
    });
}

// The staff's bolt: a glowing orb trailing wisps that curl round it as it flies.
Picture boltPicture(int size, int frame) {
    const int n = size / 4;
    const double c = n / 2.0;
    const double r = n * 0.22;
    return painted(n, n, [=](double x, double y) {
        const double dx = x - c;
        const double dy = y - c;
        const double d = std::hypot(dx, dy);
        const double a = std::atan2(dy, dx);
        const double swirl = 0.5 + 0.5 * std::sin(3.0 * a - d * 0.9 / (n / 16.0) + frame * 2.1);
        const double tail = std::max(0.0, 1.0 - (d - r) / (c - r)) * swirl;
        if (d < r) {
            return magic(1.1 - 0.5 * d / r, 1.0);
        }
        const bool spark =
            noise::hash(static_cast<int32_t>(x), static_cast<int32_t>(y), 29 + frame) % 17 == 0;
        return magic(0.55 * tail + (spark ? 0.5 : 0.0),
                     std::clamp(tail * 1.1 + (spark ? tail : 0.0), 0.0, 1.0));
    });
}

// The end flics keep every frame the size of the largest, the blast centred, so the middle of the effect
// stays where the shot ended whatever the frame.
std::vector<uint8_t> effectFlic(int n, int frames, const std::vector<int16_t>& delays,
                                const std::function<Rgba(double, double, int)>& field) {
    std::vector<FlicFrameSource> out;
    for (int f = 0; f < frames; ++f) {
        Picture p = painted(n, n, [&](double x, double y) { return field(x, y, f); });
        out.push_back({std::move(p), delays[static_cast<size_t>(f)], 0, 0, Storage::Rows, kImageTransparent});
    }
    return encodeFlic(0, static_cast<int16_t>(out.size()), out);
}

// A bullet striking a wall: a flash, sparks flying out and falling, and a puff of grey dust that spreads
// and thins away.
std::vector<uint8_t> puffFlic(int size) {
    const int n = size / 4;
    const double c = n / 2.0;
    constexpr int kFrames = 5;
    return effectFlic(n, kFrames, {40, 50, 60, 70, 80}, [=](double x, double y, int f) {
        const double t = f / (kFrames - 1.0);
        const double u = (x - c) / c;
        const double v = (y - c) / c;
        Rgba out;
        // Dust: a lumpy cloud growing from the middle, thinning as it grows.
        const double lump = noise::fbm(noise::fract(x / n + 0.3), noise::fract(y / n + 0.7), 4, 4, 3, 51);
        const double cloud = 0.25 + 0.6 * t + 0.25 * (lump - 0.5);
        const double d = std::hypot(u, v * 1.2 - 0.1 * t);
        if (f > 0 && d < cloud) {
            const double thick = (1.0 - d / cloud) * (1.1 - 0.85 * t) * (0.6 + 0.8 * lump);
            const double grey = 0.45 + 0.3 * lump;
            out = over(Rgba{grey, grey * 0.95, grey * 0.88, std::clamp(thick, 0.0, 1.0)}, out);
        }
        // Sparks: short streaks flying out from the middle, falling a little as they go.
        for (int i = 0; i < 9; ++i) {
            const double a = noise::unit(i, 1, 61) * 2.0 * kPi;
            const double speed = 0.45 + 0.55 * noise::unit(i, 2, 61);
            const double reach = speed * (0.2 + 0.95 * t);
            const double sx = std::cos(a) * reach;
            const double sy = std::sin(a) * reach + 0.35 * t * t;
            const double lx = std::cos(a) * 0.14;
            const double ly = std::sin(a) * 0.14;
            // The distance to the streak from (sx - lx, sy - ly) to (sx, sy).
            const double px = u - (sx - lx);
            const double py = v - (sy - ly);
            const double k = std::clamp((px * lx + py * ly) / (lx * lx + ly * ly), 0.0, 1.0);
            const double dist = std::hypot(px - lx * k, py - ly * k) * c;
            if (dist < 0.9 && f < kFrames - 1 && t < speed + 0.4) {
                out = over(fire(1.0 - 0.5 * t, 1.0), out);
            }
        }
        // The first frame is the flash of the strike.
        if (f == 0) {
            const double flashD = std::hypot(u, v);
            if (flashD < 0.45) {
                out = over(fire(1.2 - flashD * 1.5, 1.0), out);
            }
        }
        return out;
    });
}

// The bolt bursting: a white flash, a ring of violet fire racing out, sparks, and a cloud of magic that
// fades.
std::vector<uint8_t> burstFlic(int size) {
    const int n = size * 5 / 8;
    const double c = n / 2.0;
    constexpr int kFrames = 6;
    return effectFlic(n, kFrames, {50, 60, 70, 80, 90, 100}, [=](double x, double y, int f) {
        const double t = f / (kFrames - 1.0);
        const double u = (x - c) / c;
        const double v = (y - c) / c;
        const double d = std::hypot(u, v);
        const double a = std::atan2(v, u);
        const double lump = noise::fbm(noise::fract(x / n), noise::fract(y / n), 5, 5, 3, 73 + f);
        Rgba out;
        // The cloud: fills the middle, grows and dissolves.
        const double cloud = 0.2 + 0.65 * std::sqrt(t);
        if (d < cloud + 0.12 * (lump - 0.5)) {
            const double inner = 1.0 - d / cloud;
            const double cover = std::clamp((0.4 + inner) * (1.2 - t) * (0.7 + 0.6 * lump), 0.0, 1.0);
            out = magic(0.2 + 0.8 * inner * (1.0 - t * 0.7) + 0.2 * lump, cover);
        }
        // The ring of fire at the front of the blast.
        const double front = 0.15 + 0.8 * t;
        const double ring = 1.0 - std::abs(d - front) / (0.09 + 0.05 * lump);
        if (ring > 0.0 && f > 0 && f < kFrames - 1) {
            out = over(magic(0.7 + 0.4 * ring, std::clamp(ring * 2.0 * (1.1 - t), 0.0, 1.0)), out);
        }
        // Sparks thrown out past the front.
        for (int i = 0; i < 14; ++i) {
            const double sa = noise::unit(i, 5, 81) * 2.0 * kPi;
            const double reach = (0.3 + 0.7 * noise::unit(i, 6, 81)) * (0.25 + 0.85 * t);
            const double sx = std::cos(sa) * reach;
            const double sy = std::sin(sa) * reach + 0.15 * t * t;
            if (std::hypot(u - sx, v - sy) * c < 1.1 + 0.4 * (1.0 - t) && f < kFrames - 1) {
                out = over(magic(1.0, 1.0), out);
            }
        }
        // The white heart of the first frames.
        const double heart = 0.42 * (1.0 - t * 1.6);
        if (heart > 0.0 && d < heart * (0.85 + 0.3 * std::abs(std::cos(a * 3.0)))) {
            out = over(magic(1.2, 1.0), out);
        }
        return out;
    });
}

// Blood: a red splash thrown out in droplets that fall.
std::vector<uint8_t> bloodFlic(int size) {
    const int n = size / 4;
    const double c = n / 2.0;
    constexpr int kFrames = 5;
    return effectFlic(n, kFrames, {50, 60, 70, 80, 90}, [=](double x, double y, int f) {
        const double t = f / (kFrames - 1.0);
        const double u = (x - c) / c;
        const double v = (y - c) / c;
        Rgba out;
        // The burst in the middle, shrinking away.
        const double lump = noise::fbm(noise::fract(x / n), noise::fract(y / n), 4, 4, 2, 91);
        const double core = 0.5 * (1.0 - t) + 0.15 * (lump - 0.5);
        const double d = std::hypot(u, v);
        if (d < core) {
            const double k = 1.0 - d / core;
            out = Rgba{0.45 + 0.35 * k, 0.02 + 0.05 * k, 0.03, std::clamp(k * 2.5, 0.0, 1.0)};
        }
        // Droplets flung out, falling faster as they go.
        for (int i = 0; i < 12; ++i) {
            const double a = noise::unit(i, 7, 97) * 2.0 * kPi;
            const double speed = 0.35 + 0.5 * noise::unit(i, 8, 97);
            const double sx = std::cos(a) * speed * (0.3 + 0.7 * t);
            const double sy = std::sin(a) * speed * (0.3 + 0.7 * t) - 0.15 * t + 0.55 * t * t;
            const double r = (0.09 + 0.06 * noise::unit(i, 9, 97)) * (1.0 - 0.4 * t);
            const double dd = std::hypot(u - sx, (v - sy) * 0.8);
            if (dd < r) {
                const double k = 1.0 - dd / r;
                out = over(Rgba{0.55 + 0.3 * k, 0.03, 0.04, 1.0}, out);
            }
        }
        return out;
    });
}

// The aiming mark: four short ticks round a gap and a dot in the middle, pale with a dark rim.
Picture aimPicture(int size) {
    const int n = size / 8 + 1;  // odd, so there is a middle pixel
    const int c = n / 2;
    const int gap = std::max(1, n / 8);
    const int thick = n >= 15 ? 1 : 0;  // half the width of a tick beyond its middle line
    Picture p(n, n, 0);
    std::vector<uint8_t> on(static_cast<size_t>(n) * n, 0);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const int dx = x - c;
            const int dy = y - c;
            const bool tickX = std::abs(dy) <= thick && std::abs(dx) > gap && std::abs(dx) < c;
            const bool tickY = std::abs(dx) <= thick && std::abs(dy) > gap && std::abs(dy) < c;
            const bool dot = std::abs(dx) <= thick && std::abs(dy) <= thick;
            if (tickX || tickY || dot) {
                on[static_cast<size_t>(y) * n + x] = 1;
                p.at(x, y) = argb(240, 236, 200);
            }
        }
    }
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (on[static_cast<size_t>(y) * n + x] != 0) {
                continue;
            }
            for (const auto& [dx, dy] :
                 {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + dx;
                const int ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < n && ny < n && on[static_cast<size_t>(ny) * n + nx] != 0) {
                    p.at(x, y) = argb(24, 20, 16);
                }
            }
        }
    }
    return p;
}

void requireKind(const ManifestLine& line, const std::string& kind) {
    if (line.kind != kind) {
        throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": this generator makes a " +
                           kind + ", not a " + line.kind);
    }
}

}  // namespace

int weaponFireFrame(const std::string& weapon) {
    ManifestLine line;
    line.params["weapon"] = weapon;
    return fireFrame(weaponKind(line));
}

void registerWeaponGenerators(GeneratorRegistry& registry) {
    // weapon=poleaxe|gun|axe|machinegun|staff: the weapon in the player's hands, at rest and firing.
    registry.add("weapon-hand", [](const ManifestLine& line, const BuildOptions&, const ArchiveContent&) {
        requireKind(line, "flic");
        return handFlic(weaponKind(line));
    });
    // The same weapon lying on the floor.
    registry.add("weapon-item",
                 [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
                     requireKind(line, "sprite");
                     return encodeSprite(itemPicture(weaponKind(line), options.textureSize),
                                         kImageTransparent, Storage::Rows);
                 });
    // weapon=gun|machinegun|staff: its ammunition.
    registry.add("ammo", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        requireKind(line, "sprite");
        const double s = options.textureSize / 64.0;
        switch (weaponKind(line)) {
            case WeaponKind::Gun:
                return encodeSprite(lying(bulletBox(), 0.95 * s, -25, 30), kImageTransparent, Storage::Rows);
            case WeaponKind::MachineGun:
                return encodeSprite(lying(ammoCrate(), 0.95 * s, -25, 26), kImageTransparent, Storage::Rows);
            case WeaponKind::Staff:
                return encodeSprite(lying(crystal(), 1.15 * s, -20, 14), kImageTransparent, Storage::Rows);
            default:
                throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": " +
                                   line.text("weapon") + " takes no ammunition");
        }
    });
    // shot=bullet|bolt|swing: a shot in flight.
    registry.add("shot", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        requireKind(line, "flic");
        const std::string shot = line.text("shot");
        std::vector<FlicFrameSource> frames;
        if (shot == "bullet") {
            frames.push_back(
                {bulletPicture(options.textureSize), 100, 0, 0, Storage::Rows, kImageTransparent});
        } else if (shot == "bolt") {
            for (int f = 0; f < 3; ++f) {
                frames.push_back(
                    {boltPicture(options.textureSize, f), 80, 0, 0, Storage::Rows, kImageTransparent});
            }
        } else if (shot == "swing") {
            // A blow is a shot of short range that is never seen: a small see-through picture.
            const int n = std::max(2, options.textureSize / 16);
            frames.push_back({Picture(n, n, 0), 100, 0, 0, Storage::Rows, kImageTransparent});
        } else {
            throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": unknown shot '" +
                               shot + "' (bullet, bolt or swing)");
        }
        return encodeFlic(0, static_cast<int16_t>(frames.size()), frames);
    });
    // effect=puff|burst|blood: played once where a shot ends.
    registry.add("impact", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        requireKind(line, "flic");
        const std::string effect = line.text("effect");
        if (effect == "puff") {
            return puffFlic(options.textureSize);
        }
        if (effect == "burst") {
            return burstFlic(options.textureSize);
        }
        if (effect == "blood") {
            return bloodFlic(options.textureSize);
        }
        throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": unknown effect '" +
                           effect + "' (puff, burst or blood)");
    });
    registry.add("aim", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        requireKind(line, "sprite");
        return encodeSprite(aimPicture(options.textureSize), kImageTransparent, Storage::Rows);
    });
}

}  // namespace ch::content
