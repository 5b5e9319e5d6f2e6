// The monsters: five kinds, each drawn by the shape renderer as a posed model. A walk (or idle) flic and an
// attack flic hold eight directions of their frames; a death flic is seen from one side and ends in remains
// lying on the floor, which are also a picture of their own. Their shots in flight are glowing shapes.
//
// Models are built in units of a hundredth of a cell: y up from the floor under the feet, the front facing
// +z, the monster's right hand at -x (on the viewer's left when it faces the viewer).
//
// Directions: the game picks direction d for a viewer standing at 45 * d degrees from the monster's back,
// going clockwise seen from above: direction 0 is seen from behind, 2 from the monster's left, 4 from its
// front (the viewer it faces is at 180 degrees) and 6 from its right. So direction d is the model turned
// 45 * d - 180 degrees. The light stays with the viewer, so the back is as plain to see as the front.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "content.h"
#include "models.h"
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

enum class Kind { Brute, Caster, Skirmisher, Guard, Turret };
// Remains are not an animation but the still picture that a death ends in.
enum class Animation { Walk, Attack, Death, Remains };

Kind monsterKind(const ManifestLine& line) {
    const std::string name = line.text("monster");
    if (name == "brute") {
        return Kind::Brute;
    }
    if (name == "caster") {
        return Kind::Caster;
    }
    if (name == "skirmisher") {
        return Kind::Skirmisher;
    }
    if (name == "guard") {
        return Kind::Guard;
    }
    if (name == "turret") {
        return Kind::Turret;
    }
    throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": unknown monster '" + name +
                       "' (brute, caster, skirmisher, guard or turret)");
}

Animation animation(const ManifestLine& line) {
    const std::string name = line.text("animation");
    if (name == "walk") {
        return Animation::Walk;
    }
    if (name == "attack") {
        return Animation::Attack;
    }
    if (name == "death") {
        return Animation::Death;
    }
    if (name == "remains") {
        return Animation::Remains;
    }
    throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": unknown animation '" + name +
                       "' (walk, attack, death or remains)");
}

// ---- Materials: earth, hide, cloth and metal; only eyes, hands and shots glow.

const Material kBruteSkin{0xFF7E6650u, Finish::Matte};
const Material kBruteDark{0xFF4E3C2Eu, Finish::Matte};
const Material kHair{0xFF2A1E18u, Finish::Matte};
const Material kLeather{0xFF3E2818u, Finish::Matte};
const Material kTusk{0xFFD6C8A0u, Finish::Matte};
const Material kHide{0xFF5A3A22u, Finish::Matte};
const Material kIron{0xFF5C6068u, Finish::Metal};
const Material kSteel{0xFF8A929Cu, Finish::Metal};
const Material kBrass{0xFFB88A3Au, Finish::Metal};
const Material kRobe{0xFF6E2430u, Finish::Matte};
const Material kMantle{0xFF2E2626u, Finish::Matte};
const Material kShadow{0xFF120E0Cu, Finish::Matte};
const Material kGreenGlow{0xFF8CFF6Au, Finish::Glow};
const Material kGoblinSkin{0xFF6A7A38u, Finish::Matte};
const Material kGoblinDark{0xFF3E4A22u, Finish::Matte};
const Material kClaw{0xFFCFC2A0u, Finish::Matte};
const Material kYellowGlow{0xFFFFD040u, Finish::Glow};
// What the glowing eyes and hands become when the life has gone out of them.
const Material kDeadEye{0xFF3A3428u, Finish::Matte};
const Material kDeadHand{0xFF3C4A36u, Finish::Matte};
const Material kTabard{0xFF2A3A6Au, Finish::Matte};
const Material kPlume{0xFF9A1C14u, Finish::Matte};
const Material kWood{0xFF7A4E2Au, Finish::Wood};
const Material kStone{0xFF76706Au, Finish::Matte};
const Material kDarkStone{0xFF55514Cu, Finish::Matte};
const Material kBlood{0xFF5E0C0Au, Finish::Matte};
const Material kSmoke{0xFF5A5652u, Finish::Matte};

Material glowOf(uint32_t rgb) {
    return {0xFF000000u | rgb, Finish::Glow};
}

Vec3 plus(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 times(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double rad(double degrees) {
    return degrees * kPi / 180.0;
}

// A unit direction hanging down, swung forward (towards +z) by forward degrees and out to its side by out
// degrees; side is -1 for the right, +1 for the left.
Vec3 swing(double forward, double out, double side) {
    const double f = rad(forward);
    const double o = rad(out);
    return {side * std::sin(o), -std::cos(o) * std::cos(f), std::cos(o) * std::sin(f)};
}

// A pose of a walking or fighting body. Angles in degrees; legs swing forward from the hip, knees bend the
// shin back, arms swing forward from the shoulder and elbows bend the forearm further forward.
struct Pose {
    double lift = 0.0;
    double lean = 0.0;
    double leg[2] = {0.0, 0.0};  // [right, left]
    double knee[2] = {0.0, 0.0};
    double arm[2] = {0.0, 0.0};
    double elbow[2] = {0.0, 0.0};
    double spread[2] = {0.0, 0.0};
    double glow = 0.0;   // 0 resting, 1 charged
    double flash = 0.0;  // the strike's flash
    double recoil = 0.0;
    bool dead = false;  // eyes and hands no longer glow
};

constexpr double kSide[2] = {-1.0, 1.0};

// The four steps of a walk: phase 0 and 2 pass the legs (the swinging knee raised), 1 and 3 stride.
Pose walkPose(int frame, double stride, double armSwing, double kneeBase) {
    const double p = frame * kPi / 2.0;
    Pose pose;
    const double s = std::sin(p);
    const double c = std::cos(p);
    pose.leg[1] = stride * s;
    pose.leg[0] = -stride * s;
    pose.knee[1] = kneeBase + 40.0 * std::max(0.0, c);
    pose.knee[0] = kneeBase + 40.0 * std::max(0.0, -c);
    pose.arm[1] = -armSwing * s;
    pose.arm[0] = armSwing * s;
    pose.lift = std::abs(c);
    return pose;
}

// A two-part limb from root; returns the end point.
Vec3 limb(Model& m, Vec3 root, Vec3 dir1, double len1, double r1, Vec3 dir2, double len2, double r2,
          const Material& upper, const Material& lower) {
    const Vec3 joint = plus(root, times(dir1, len1));
    const Vec3 end = plus(joint, times(dir2, len2));
    m.add(between(capsule(r1, 0, upper), root, joint));
    m.add(between(capsule(r2, 0, lower), joint, end));
    return end;
}

// The lowest point of a shape: how far its surface reaches straight down.
double lowestPoint(const model::Shape& s) {
    const Transform& t = s.place;
    // The world's y axis in the shape's own space.
    const double up[3] = {t.m[1][0], t.m[1][1], t.m[1][2]};
    const double across = std::sqrt(up[0] * up[0] + up[2] * up[2]);
    double reach = 0.0;
    switch (s.primitive) {
        case model::Primitive::Sphere:
            reach = s.size.x;
            break;
        case model::Primitive::Ellipsoid:
            reach = std::sqrt(std::pow(s.size.x * up[0], 2) + std::pow(s.size.y * up[1], 2) +
                              std::pow(s.size.z * up[2], 2));
            break;
        case model::Primitive::Box:
            reach = std::abs(s.size.x * up[0]) + std::abs(s.size.y * up[1]) + std::abs(s.size.z * up[2]);
            break;
        case model::Primitive::Capsule:
            reach = s.size.y * std::abs(up[1]) + s.size.x;
            break;
        case model::Primitive::Cylinder:
        case model::Primitive::Cone: {
            // Each end circle reaches its radius times how far its plane tilts from level.
            const double bottom = -s.size.y * up[1] - s.size.x * across;
            const double top =
                s.size.y * up[1] - (s.primitive == model::Primitive::Cone ? s.size.z : s.size.x) * across;
            return t.offset.y + std::min(bottom, top) - s.round;
        }
        case model::Primitive::Torus:
            reach = s.size.x * across + s.size.y;
            break;
        case model::Primitive::Outline: {
            double low = 0.0;
            for (const auto& [x, y] : s.outline) {
                low = std::min(low, x * up[0] + y * up[1] - std::abs(s.size.z * up[2]));
            }
            return t.offset.y + low - s.round;
        }
    }
    return t.offset.y - reach - s.round;
}

// The lowest point of what a model adds (a cut takes away, so it never reaches lower).
double lowestPoint(const Model& m) {
    double low = std::numeric_limits<double>::max();
    for (const model::Shape& s : m.shapes) {
        if (s.combine == model::Combine::Add) {
            low = std::min(low, lowestPoint(s));
        }
    }
    return low;
}

// What the legs stand on: a boot, a broad bare foot with blunt toes, or a long narrow foot with claws.
enum class Foot { Boot, Bare, Clawed };

// How far below the ankle a foot of that style reaches, for a leg of radius r.
double footDepth(Foot style, double r) {
    switch (style) {
        case Foot::Boot:
            return r * 1.1;
        case Foot::Bare:
            return r * 0.85;
        case Foot::Clawed:
            return r * 0.8;
    }
    return 0.0;
}

// Legs from hips at (x, hipY, 0) with a foot at each ankle. The thigh and shin are shortened together by
// the foot's depth, so that a straight leg stands with its sole on the floor. Returns how far the lowest
// foot reaches below the floor (a foot tipped onto its toes), for the body to be raised by; 0 if none.
double legs(Model& m, const Pose& pose, double hipX, double hipY, double thighLength, double shinLength,
            double r, const Material& upper, const Material& lower, const Material& foot, double footLength,
            Foot style = Foot::Boot) {
    const double k = 1.0 - footDepth(style, r) / (thighLength + shinLength);
    const double thigh = thighLength * k;
    const double shin = shinLength * k;
    double sink = 0.0;
    for (int s = 0; s < 2; ++s) {
        const Vec3 hip{kSide[s] * hipX, hipY + pose.lift, 0};
        const Vec3 ankle = limb(m, hip, swing(pose.leg[s], 3, kSide[s]), thigh, r,
                                swing(pose.leg[s] - pose.knee[s], 0, kSide[s]), shin, r * 0.85, upper, lower);
        const double turn = std::max(-20.0, std::min(25.0, pose.leg[s] - pose.knee[s]));
        // The foot's own frame: x across, y up, z towards the toes, tipped with the shin.
        const Transform place = Transform::turned(-turn, 0, 0).then(Transform::moved(ankle));
        Model f;
        switch (style) {
            case Foot::Boot:
                f.add(at(box({r * 0.8, r * 0.45, footLength / 2}, foot, r * 0.35),
                         {0, -r * 0.3, footLength * 0.3}));
                break;
            case Foot::Bare:
                f.add(at(ellipsoid({r * 1.05, r * 0.6, footLength * 0.55}, foot),
                         {0, -r * 0.25, footLength * 0.3}));
                for (int t = -1; t <= 1; ++t) {
                    f.add(at(sphere(r * 0.38, foot), {t * r * 0.55, -r * 0.45, footLength * 0.78}));
                }
                break;
            case Foot::Clawed:
                f.add(at(ellipsoid({r * 0.9, r * 0.5, footLength * 0.6}, foot),
                         {0, -r * 0.3, footLength * 0.35}));
                for (int t = -1; t <= 1; ++t) {
                    f.add(between(cone(r * 0.3, r * 0.05, 0, kClaw),
                                  {t * r * 0.5, -r * 0.45, footLength * 0.8},
                                  {t * r * 0.8, -r * 0.65, footLength * 1.15}));
                }
                break;
        }
        for (const model::Shape& shape : f.placed(place).shapes) {
            sink = std::max(sink, -lowestPoint(shape));
            m.add(shape);
        }
    }
    return sink;
}

// The model raised by height.
Model raised(const Model& m, double height) {
    return height > 0.0 ? m.placed(Transform::moved({0, height, 0})) : m;
}

// The upper body's placement: leaned forward about the hips, then raised to them.
Transform upperBody(const Pose& pose, double hipY) {
    return Transform::turned(pose.lean, 0, 0).then(Transform::moved({0, hipY + pose.lift, 0}));
}

// ---- The brute: a hulking hunched ogre, pot-bellied, with huge arms, iron-bound fists and an iron
// pauldron on its left shoulder; a small head sunk forward under a heavy brow, its jaw jutting with tusks.

Model bruteHead(bool dead) {
    Model h;
    h.add(at(ellipsoid({10.5, 10, 10.5}, kBruteSkin), {0, 3.5, -2}));
    // The brow ridge overhangs the small eyes; a broad flat nose below it.
    h.add(at(ellipsoid({11, 3.4, 5.5}, kBruteSkin), {0, 4.5, 5.5}, -10, 0, 0));
    h.add(at(ellipsoid({3.6, 2.8, 3.2}, kBruteDark), {0, 0.5, 9.6}));
    for (int s = 0; s < 2; ++s) {
        h.add(at(sphere(1.3, dead ? kDeadEye : glowOf(0xFFB030)), {kSide[s] * 4.0, 2.0, 8.4}));
        // Small ears swept back.
        h.add(between(cone(2.6, 0.4, 0, kBruteSkin), {kSide[s] * 8.5, 3, -1}, {kSide[s] * 13, 6, -5}));
    }
    // The heavy under-shot jaw, wider than the skull, its lower teeth showing, tusks rising past the nose.
    h.add(at(box({10, 4.2, 7}, kBruteSkin, 3), {0, -5.5, 5.5}));
    h.add(at(box({7, 0.6, 1.2}, kShadow, 0.4), {0, -2.6, 13.4}));
    for (int s = 0; s < 2; ++s) {
        h.add(between(cone(2.0, 0.3, 0, kTusk), {kSide[s] * 6.0, -3.0, 13.0}, {kSide[s] * 7.6, 4.5, 14.2}));
    }
    // A greasy topknot.
    h.add(between(cone(3.4, 1.2, 0, kHair), {0, 10.5, -4}, {0, 17, -10}));
    return h;
}

Model brute(const Pose& pose) {
    Model m;
    constexpr double kHip = 40.0;
    const double sink =
        legs(m, pose, 13, kHip, 20, 20, 8.5, kBruteSkin, kBruteSkin, kBruteSkin, 20, Foot::Bare);
    Model top;
    // Hips wrapped in hide with flaps front and back, held by a belt with a brass buckle.
    top.add(at(ellipsoid({19, 11, 14}, kHide), {0, 0, 0}));
    top.add(at(box({11, 10, 2}, kHide, 1.5), {0, -10, 11}, -8, 0, 0));
    top.add(at(box({12, 9, 2}, kHide, 1.5), {0, -9, -11}, 8, 0, 0));
    top.add(at(torus(18, 2.6, kLeather), {0, 5, 0}));
    top.add(at(box({4, 3.5, 1.5}, kBrass, 0.8), {0, 5, 19.5}));
    // Belly, barrel chest and the hunched mass of the neck and shoulders.
    top.add(at(ellipsoid({20, 17, 16}, kBruteSkin), {0, 17, 4}));
    top.add(at(ellipsoid({26, 20, 17}, kBruteSkin), {0, 33, -1}));
    top.add(at(ellipsoid({21, 12, 14}, kBruteSkin), {0, 47, -6}));
    for (int s = 0; s < 2; ++s) {
        top.add(at(ellipsoid({11, 8, 6}, kBruteSkin), {kSide[s] * 11, 38, 11}));
    }
    top.add(bruteHead(pose.dead).placed(Transform::moved({0, 51, 13})));
    // The arms: massive shoulders, iron bracers, fists like boulders.
    for (int s = 0; s < 2; ++s) {
        const Vec3 shoulder{kSide[s] * 28, 44, -2};
        top.add(at(sphere(11, kBruteSkin), shoulder));
        const Vec3 d1 = swing(pose.arm[s] + 10, 14 + pose.spread[s], kSide[s]);
        const Vec3 d2 = swing(pose.arm[s] + 10 + 25 + pose.elbow[s], 8 + pose.spread[s], kSide[s]);
        const Vec3 elbow = plus(shoulder, times(d1, 25));
        const Vec3 wrist = plus(elbow, times(d2, 24));
        top.add(between(cone(10, 8, 0, kBruteSkin), shoulder, elbow));
        top.add(between(cone(8, 9.5, 0, kBruteSkin), elbow, wrist));
        top.add(
            between(cylinder(10.5, 0, kIron, 0.8), plus(elbow, times(d2, 11)), plus(elbow, times(d2, 21))));
        top.add(at(sphere(10.5, kBruteSkin), plus(wrist, times(d2, 5))));
        top.add(between(cylinder(10.2, 0, kIron, 0.6), plus(wrist, times(d2, 4)), plus(wrist, times(d2, 7))));
    }
    // The pauldron: an iron shell strapped over the left shoulder, with two spikes.
    const Vec3 left{28, 47, -2};
    top.add(at(ellipsoid({14, 8, 14}, kIron), left, 0, 0, -20));
    for (int i = 0; i < 2; ++i) {
        const Vec3 base = plus(left, {2.0 + 5 * i, 5.0 - 2 * i, -4.0 + 8 * i});
        top.add(between(cone(2.6, 0.3, 0, kSteel), base, plus(base, {3.5, 8, 0})));
    }
    m.add(top.placed(upperBody(pose, kHip)));
    return raised(m, sink);
}

// ---- The caster: a hooded figure in a long red robe, the face in shadow, eyes and hands glowing green.

Model caster(const Pose& pose, double walkPhase) {
    Model m;
    const double sway = 4.0 * std::sin(walkPhase);
    // The robe to the floor, its hem swaying with the stride, a boot tip showing in front.
    Model robe;
    robe.add(between(cone(22, 12, 0, kRobe), {0, 1, 0}, {0, 64, 0}));
    robe.add(at(torus(21, 2, kMantle), {0, 3, 0}));
    m.add(robe.placed(Transform::turned(sway, 0, 0).then(Transform::moved({0, pose.lift, 0}))));
    for (int s = 0; s < 2; ++s) {
        const double z = 18 + 5 * std::sin(walkPhase) * -kSide[s];
        m.add(at(ellipsoid({5, 3.2, 6}, kHide), {kSide[s] * 8, 3, z}));
    }
    Model top;
    top.add(at(torus(13, 2.2, kBrass), {0, 0, 0}));
    top.add(at(ellipsoid({14, 15, 11}, kRobe), {0, 12, 0}));
    top.add(at(ellipsoid({17, 8, 12}, kMantle), {0, 22, -1}));
    // The hood and the shadow inside it, with two points of light.
    top.add(at(sphere(11, kMantle), {0, 33, 1}));
    top.add(between(cone(8, 1, 0, kMantle), {0, 38, -4}, {0, 46, -14}));
    top.add(at(ellipsoid({7, 8, 5}, kShadow), {0, 32, 8}));
    for (int s = 0; s < 2; ++s) {
        top.add(at(sphere(1.5, pose.dead ? kShadow : kGreenGlow), {kSide[s] * 3, 33, 12}));
    }
    // Bell sleeves and glowing hands.
    for (int s = 0; s < 2; ++s) {
        const Vec3 shoulder{kSide[s] * 15, 22, 0};
        const Vec3 d1 = swing(pose.arm[s] + 10, 12 + pose.spread[s], kSide[s]);
        const Vec3 d2 = swing(pose.arm[s] + 55 + pose.elbow[s], -6 + pose.spread[s], kSide[s]);
        const Vec3 elbow = plus(shoulder, times(d1, 16));
        const Vec3 wrist = plus(elbow, times(d2, 16));
        top.add(between(capsule(4.5, 0, kRobe), shoulder, elbow));
        top.add(between(cone(4.5, 7.5, 0, kRobe), elbow, wrist));
        const double r = 4.2 + 2.0 * pose.glow;
        top.add(at(sphere(r, pose.dead ? kDeadHand : kGreenGlow), plus(wrist, times(d2, r * 0.6))));
    }
    if (pose.flash > 0.0) {
        top.add(at(sphere(9 * pose.flash, glowOf(0xF4FFD8)), {0, 18, 38}));
        top.add(at(sphere(14 * pose.flash, glowOf(0x6AE04A)), {0, 18, 34}));
    }
    m.add(top.placed(upperBody(pose, 62)));
    return m;
}

// ---- The skirmisher: a small wiry goblin, crouched low, a big head with long ears, long clawed arms.

Model skirmisher(const Pose& pose) {
    Model m;
    constexpr double kHip = 30.0;
    const double sink =
        legs(m, pose, 7, kHip, 17, 18, 3.6, kGoblinSkin, kGoblinSkin, kGoblinSkin, 12, Foot::Clawed);
    Model top;
    top.add(at(ellipsoid({9, 6, 7}, kHide), {0, 0, 0}));
    top.add(at(box({7, 6, 1.2}, kHide, 0.8), {0, -7, 6}, 10, 0, 0));
    top.add(at(ellipsoid({9, 14, 7}, kGoblinSkin), {0, 14, 0}));
    for (int i = 0; i < 3; ++i) {
        top.add(at(cone(2.2, 0.2, 2.4, kGoblinDark), {0, 10.0 + i * 6, -7}, -70, 0, 0));
    }
    // A tail behind, or lying limp along a leg.
    const Vec3 tailBend = pose.dead ? Vec3{4, -10, -7} : Vec3{0, -6, -20};
    const Vec3 tailTip = pose.dead ? Vec3{9, -21, -6} : Vec3{0, 0, -32};
    top.add(between(capsule(2.2, 0, kGoblinSkin), {0, 0, -6}, tailBend));
    top.add(between(capsule(1.6, 0, kGoblinSkin), tailBend, tailTip));
    // The head thrust forward: ears swept out, yellow eyes, a wide mouth with teeth.
    const Vec3 head{0, 31, 8};
    top.add(at(sphere(9, kGoblinSkin), head));
    top.add(at(ellipsoid({6, 4, 4}, kGoblinSkin), plus(head, {0, -4, 6})));
    top.add(at(box({5, 0.8, 2}, kShadow, 0.5), plus(head, {0, -5, 9.5})));
    for (int s = 0; s < 2; ++s) {
        top.add(between(cone(3.5, 0.3, 0, kGoblinSkin), plus(head, {kSide[s] * 7, 2, -1}),
                        plus(head, {kSide[s] * 20, 9, -5})));
        top.add(at(sphere(2.0, pose.dead ? kDeadEye : kYellowGlow), plus(head, {kSide[s] * 3.4, 1.5, 8})));
        top.add(at(cone(0.9, 0.1, 1.2, kClaw), plus(head, {kSide[s] * 2.5, -4.4, 9.8}), 180, 0, 0));
    }
    for (int s = 0; s < 2; ++s) {
        const Vec3 shoulder{kSide[s] * 11, 22, 0};
        const Vec3 hand = limb(top, shoulder, swing(pose.arm[s] + 15, 18 + pose.spread[s], kSide[s]), 17, 2.6,
                               swing(pose.arm[s] + 40 + pose.elbow[s], 8 + pose.spread[s], kSide[s]), 17, 2.3,
                               kGoblinSkin, kGoblinSkin);
        const Vec3 d = swing(pose.arm[s] + 40 + pose.elbow[s], 8 + pose.spread[s], kSide[s]);
        top.add(at(sphere(3.2, kGoblinSkin), hand));
        for (int c = -1; c <= 1; ++c) {
            const Vec3 base = plus(hand, {c * 2.0, 0, 0});
            top.add(between(cone(1.0, 0.15, 0, kClaw), base, plus(base, plus(times(d, 7), {c * 1.5, 0, 2}))));
        }
    }
    m.add(top.placed(upperBody(pose, kHip)));
    return raised(m, sink);
}

// ---- The guard: steel helmet with a red crest, breastplate over a blue tabard, a round shield on the left
// arm and a halberd in the right hand.

Model halberd() {
    Model h;
    h.add(between(cylinder(1.5, 0, kWood), {0, -26, 0}, {0, 75, 0}));
    h.add(between(cylinder(1.9, 0, kIron), {0, 58, 0}, {0, 74, 0}));
    h.add(between(cone(1.8, 0.2, 0, kSteel), {0, 74, 0}, {0, 90, 0}));
    // The axe blade on the outer side, the hook on the other.
    h.add(outline({{0, 72}, {-7, 75}, {-14, 80}, {-16, 70}, {-15, 60}, {-8, 62}, {0, 63}}, 0.8, kSteel, 0.3));
    h.add(outline({{0, 70}, {6, 68}, {10, 62}, {5, 64}, {0, 65}}, 0.9, kSteel, 0.2));
    return h;
}

Model guard(const Pose& pose, double halberdTilt) {
    Model m;
    constexpr double kHip = 48.0;
    const double sink = legs(m, pose, 9, kHip, 23, 23, 5.0, kHide, kSteel, kIron, 15);
    Model top;
    top.add(at(ellipsoid({14, 8, 10}, kHide), {0, 0, 0}));
    top.add(at(torus(13.5, 2.2, kHide), {0, 4, 0}));
    top.add(at(box({9, 14, 1.4}, kTabard, 0.8), {0, -12, 9}));
    top.add(at(box({9, 14, 1.4}, kTabard, 0.8), {0, -12, -9}));
    top.add(at(ellipsoid({16, 19, 11}, kSteel), {0, 20, 0}));
    top.add(at(box({6, 8, 1}, kTabard, 0.6), {0, 18, 10.3}));
    // Helmet: a rounded steel pot with a visor slit and a crest running front to back.
    const Vec3 head{0, 44, 1};
    top.add(at(sphere(9.5, kSteel), head));
    top.add(between(cylinder(10.2, 0, kSteel, 0.5), plus(head, {0, -9, 0}), plus(head, {0, 0, 0})));
    top.add(cut(at(box({6.5, 1.2, 4}, kSteel), plus(head, {0, -2, 9}))));
    top.add(at(box({6, 1.2, 1}, kShadow), plus(head, {0, -2, 8.2})));
    top.add(at(ellipsoid({2.2, 6, 11}, kPlume), plus(head, {0, 10, -1})));
    // Shoulders.
    for (int s = 0; s < 2; ++s) {
        top.add(at(ellipsoid({8, 6, 8}, kSteel), {kSide[s] * 17, 31, 0}));
    }
    // The right arm holds the halberd; the left carries the shield.
    for (int s = 0; s < 2; ++s) {
        const Vec3 shoulder{kSide[s] * 17, 29, 0};
        const Vec3 d2 = swing(pose.arm[s] + 10 + pose.elbow[s], 4 + pose.spread[s], kSide[s]);
        const Vec3 hand = limb(top, shoulder, swing(pose.arm[s], 8 + pose.spread[s], kSide[s]), 18, 4.2, d2,
                               17, 3.8, kHide, kSteel);
        top.add(at(sphere(4.2, kIron), hand));
        if (s == 0) {
            top.add(halberd().placed(Transform::moved({0, -16, 0})
                                         .then(Transform::turned(halberdTilt, 0, 0))
                                         .then(Transform::moved(hand))));
        } else {
            // Held out to the front left, so it shows from the front and from the guard's left side.
            Model shield;
            shield.add(at(cylinder(15, 1.2, kTabard, 0.6), {0, 0, 0}, 90, 0, 0));
            shield.add(at(torus(15, 1.4, kIron), {0, 0, 0}, 90, 0, 0));
            shield.add(at(sphere(3.5, kBrass), {0, 0, 1.5}));
            shield.add(at(box({1.2, 11, 0.6}, kBrass), {0, 0, 1.4}));
            top.add(shield.placed(Transform::turned(0, 40, 0).then(Transform::moved(plus(hand, {5, 4, 4})))));
        }
    }
    m.add(top.placed(upperBody(pose, kHip)));
    return raised(m, sink);
}

// ---- The turret: a squat stone emplacement with an iron dome, a barrel and a glowing red eye.

Model turretBase() {
    Model m;
    m.add(at(cylinder(30, 7, kDarkStone, 2.5), {0, 7, 0}));
    m.add(at(cylinder(25, 8, kStone, 2.5), {0, 20, 0}));
    for (int i = 0; i < 8; ++i) {
        const double a = rad(i * 45.0 + 22.5);
        m.add(at(box({5, 5, 3}, kDarkStone, 1), {31 * std::sin(a), 9, 31 * std::cos(a)}, 0, i * 45.0 + 22.5,
                 0));
    }
    return m;
}

// The dome on its brass ring with the barrel and the eye; glow below 0 is a dead eye.
Model turretDome(double glow, double flash, double recoil) {
    Model m;
    m.add(at(sphere(22, kIron), {0, 32, 0}));
    m.add(cut(at(box({30, 10, 30}, kIron), {0, 19, 0})));
    m.add(at(torus(24, 2.5, kBrass), {0, 29, 0}));
    // A short vent pipe on the dome's back, ringed in brass.
    m.add(between(cylinder(4, 0, kIron, 0.6), {0, 44, -12}, {0, 58, -16}));
    m.add(between(cylinder(5.2, 0, kBrass, 0.5), {0, 56, -15.5}, {0, 59, -16.4}));
    m.add(cut(between(cylinder(2.5, 0, kIron), {0, 52, -14.8}, {0, 62, -17.6})));
    for (int i = 0; i < 6; ++i) {
        const double a = rad(i * 60.0 + 30);
        m.add(at(sphere(1.5, kBrass), {23 * std::sin(a), 31, 23 * std::cos(a)}));
    }
    // The barrel under the eye.
    const double back = -5.0 * recoil;
    m.add(between(cylinder(5, 0, kIron, 0.5), {0, 36, 12 + back}, {0, 36, 42 + back}));
    m.add(between(cylinder(6.5, 0, kBrass, 0.5), {0, 36, 38 + back}, {0, 36, 43 + back}));
    m.add(cut(between(cylinder(3, 0, kIron), {0, 36, 30 + back}, {0, 36, 45 + back})));
    // The eye under an iron brow.
    if (glow >= 0.0) {
        const uint32_t eye = glow > 0.5 ? 0xFF6A2A : (glow > 0.0 ? 0xE04018 : 0x901C10);
        m.add(at(sphere(6.5 + glow * 1.5, glowOf(eye)), {0, 46, 16}));
    } else {
        m.add(at(sphere(6.5, kShadow), {0, 46, 16}));
    }
    m.add(at(box({10, 2, 5}, kIron, 1), {0, 54, 16}, -20, 0, 0));
    if (flash > 0.0) {
        m.add(at(sphere(10 * flash, glowOf(0xFFF0A0)), {0, 36, 52}));
        m.add(at(sphere(15 * flash, glowOf(0xFF9A30)), {0, 36, 49}));
    }
    if (recoil > 0.0) {
        m.add(at(sphere(6, kSmoke), {2, 40, 50}));
        m.add(at(sphere(4.5, kSmoke), {-3, 46, 47}));
    }
    return m;
}

Model turret(double glow, double flash, double recoil) {
    Model m = turretBase();
    m.add(turretDome(glow, flash, recoil));
    return m;
}

// The turret breaking up: the eye dies, the dome tilts and falls off to the viewer's left, the upper ring
// crumbles and a pile of stones is left round the foot.
Model turretWreck(int frame) {
    if (frame == 0) {
        return turret(-1.0, 0, 0);
    }
    Model m;
    const double fall = std::min(1.0, frame / 3.0);
    m.add(at(cylinder(30, 7, kDarkStone, 2.5), {0, 7, 0}));
    if (frame < 3) {
        m.add(at(cylinder(25, 8 - frame * 2.5, kStone, 2.5), {0, 20 - frame * 2.5, 0}));
    }
    // Resting on its side, the dome's middle (22 from its rim) lies 22 above the floor, beside the foot.
    const Transform tip = Transform::moved({0, -29, 0})
                              .then(Transform::turned(0, 0, 85 * fall))
                              .then(Transform::moved({-38 * fall, 29 - 12 * fall, 6 * fall}));
    const Model dome = turretDome(-1.0, 0, 0).placed(tip);
    m.add(raised(dome, -lowestPoint(dome)));
    const int stones = 4 + frame * 2;
    for (int i = 0; i < stones; ++i) {
        const double a = rad(i * 137.5);
        const double r = 20 + (i % 3) * 9;
        m.add(at(box({5, 3.5, 4}, i % 2 == 0 ? kStone : kDarkStone, 1.2),
                 {r * std::sin(a), 14, r * std::cos(a)}, i * 20.0, i * 40.0, i * 15.0));
    }
    return m;
}

// ---- Poses by kind and animation.

int walkFrames(Kind kind) {
    return kind == Kind::Turret ? 2 : 4;
}
// A step of the walk (or a beat of the turret's idle glow), in milliseconds: the heavy brute plods, the
// skirmisher scuttles.
int16_t walkDelay(Kind kind) {
    switch (kind) {
        case Kind::Brute:
            return 140;
        case Kind::Caster:
            return 130;
        case Kind::Skirmisher:
            return 100;
        case Kind::Guard:
            return 120;
        case Kind::Turret:
            return 140;
    }
    return 120;
}
// Wind-up, strike (the fire frame), recover: a whole attack takes 0.78 s for the brute, 0.68 s for the
// guard, 0.64 s for the caster, 0.58 s for the turret and 0.5 s for the skirmisher.
constexpr int kFireFrame = 1;
std::vector<int16_t> attackDelays(Kind kind) {
    switch (kind) {
        case Kind::Brute:
            return {330, 160, 290};
        case Kind::Caster:
            return {260, 130, 250};
        case Kind::Skirmisher:
            return {200, 100, 200};
        case Kind::Guard:
            return {280, 140, 260};
        case Kind::Turret:
            return {240, 120, 220};
    }
    return {};
}
constexpr int kDeathFrames = 5;
constexpr int16_t kDeathDelay = 120;

Model walkModel(Kind kind, int frame) {
    switch (kind) {
        case Kind::Brute: {
            Pose p = walkPose(frame, 22, 22, 18);
            p.lean = 20;
            p.lift *= 2.0;
            return brute(p);
        }
        case Kind::Caster: {
            Pose p = walkPose(frame, 0, 12, 0);
            p.lean = 4;
            p.lift *= 1.5;
            p.elbow[0] = p.elbow[1] = 10;
            return caster(p, frame * kPi / 2.0);
        }
        case Kind::Skirmisher: {
            Pose p = walkPose(frame, 34, 32, 45);
            p.lean = 38;
            p.lift *= 3.0;
            for (double& l : p.leg) {
                l += 18;
            }
            return skirmisher(p);
        }
        case Kind::Guard: {
            Pose p = walkPose(frame, 22, 0, 8);
            p.lean = 3;
            p.lift *= 1.5;
            p.arm[0] = 10;
            p.elbow[0] = 45;
            p.arm[1] = 25 + 6 * std::sin(frame * kPi / 2.0);
            p.elbow[1] = 55;
            return guard(p, -8);
        }
        case Kind::Turret:
            return turret(frame == 0 ? 0.0 : 1.0, 0, 0);
    }
    return {};
}

Model attackModel(Kind kind, int frame) {
    switch (kind) {
        case Kind::Brute: {
            Pose p = walkPose(0, 0, 0, 18);
            if (frame == 0) {  // both fists raised over the head, the elbows bent back
                p.lean = 5;
                p.arm[0] = p.arm[1] = 145;
                p.elbow[0] = p.elbow[1] = 25;
                p.spread[0] = p.spread[1] = 4;
            } else if (frame == 1) {  // smashed down in front
                p.lean = 38;
                p.leg[1] = 25;
                p.leg[0] = -10;
                p.arm[0] = p.arm[1] = 55;
                p.elbow[0] = p.elbow[1] = -25;
                p.spread[0] = p.spread[1] = -6;
            } else {
                p.lean = 24;
                p.arm[0] = p.arm[1] = 25;
                p.elbow[0] = p.elbow[1] = 0;
            }
            return brute(p);
        }
        case Kind::Caster: {
            Pose p;
            p.lean = 2;
            if (frame == 0) {  // hands drawn back beside the head, charging
                p.arm[0] = p.arm[1] = 40;
                p.elbow[0] = p.elbow[1] = 90;
                p.spread[0] = p.spread[1] = 25;
                p.glow = 1.0;
                p.lean = -6;
            } else if (frame == 1) {  // thrust forward, the bolt bursts from the hands
                p.arm[0] = p.arm[1] = 75;
                p.elbow[0] = p.elbow[1] = -40;
                p.spread[0] = p.spread[1] = -10;
                p.glow = 1.0;
                p.flash = 1.0;
                p.lean = 8;
            } else {
                p.arm[0] = p.arm[1] = 35;
                p.elbow[0] = p.elbow[1] = 0;
                p.glow = 0.3;
            }
            return caster(p, 0);
        }
        case Kind::Skirmisher: {
            Pose p = walkPose(0, 0, 0, 45);
            p.leg[0] = p.leg[1] = 18;
            if (frame == 0) {  // coiled, the right claw drawn back
                p.lean = 25;
                p.knee[0] = p.knee[1] = 70;
                p.arm[0] = -40;
                p.elbow[0] = 60;
                p.arm[1] = 20;
            } else if (frame == 1) {  // the lunge, claws out
                p.lean = 55;
                p.lift = 4;
                p.leg[0] = -25;
                p.knee[0] = 20;
                p.leg[1] = 45;
                p.arm[0] = 100;
                p.elbow[0] = -20;
                p.arm[1] = -30;
            } else {
                p.lean = 40;
                p.arm[0] = 30;
                p.arm[1] = 10;
            }
            return skirmisher(p);
        }
        case Kind::Guard: {
            Pose p = walkPose(0, 0, 0, 8);
            p.arm[1] = 30;
            p.elbow[1] = 55;
            p.leg[1] = 15;
            p.leg[0] = -10;
            double tilt = -8;
            if (frame == 0) {  // the halberd raised back over the shoulder
                p.arm[0] = 120;
                p.elbow[0] = 20;
                p.lean = -4;
                tilt = -60;
            } else if (frame == 1) {  // chopped down in front
                p.arm[0] = 70;
                p.elbow[0] = 0;
                p.lean = 14;
                tilt = 70;
            } else {
                p.arm[0] = 30;
                p.elbow[0] = 30;
                p.lean = 6;
                tilt = 20;
            }
            return guard(p, tilt);
        }
        case Kind::Turret:
            if (frame == 0) {
                return turret(1.0, 0.25, 0);
            }
            if (frame == 1) {
                return turret(1.0, 1.0, 0);
            }
            return turret(0.0, 0, 1.0);
    }
    return {};
}

// The body falls over to the viewer's left, turning about its feet, and ends lying in blood.
Model deathModel(Kind kind, int frame) {
    if (kind == Kind::Turret) {
        return turretWreck(frame);
    }
    Pose p = walkPose(0, 0, 0, 10);
    // Thrown back by the blow, then limp.
    p.arm[0] = p.arm[1] = frame == 0 ? -25 : 10;
    p.spread[0] = p.spread[1] = frame == 0 ? 35 : 15;
    p.lean = frame == 0 ? -15 : 0;
    p.knee[0] = p.knee[1] = frame == 0 ? 25 : 10;
    // The eyes and hands go out as it falls.
    p.dead = frame >= 2;
    Model body;
    double tall = 100.0;
    switch (kind) {
        case Kind::Brute:
            p.lean += 10;
            body = brute(p);
            tall = 105;
            break;
        case Kind::Caster:
            body = caster(p, 0);
            break;
        case Kind::Skirmisher:
            p.lean += 25;
            p.leg[0] = p.leg[1] = 18;
            p.knee[0] = p.knee[1] = 45;
            body = skirmisher(p);
            tall = 70;
            break;
        case Kind::Guard:
            body = guard(p, -8);
            break;
        case Kind::Turret:
            break;
    }
    const double angles[kDeathFrames] = {0, 30, 62, 86, 90};
    const double a = rad(angles[frame]);
    Model m;
    if (frame >= 3) {
        m.add(at(ellipsoid({tall * (0.2 + 0.12 * (frame - 3)), 1.2, 16 + 5.0 * (frame - 3)}, kBlood),
                 {-tall * 0.15, 0.6, 4}));
    }
    // At the end it rolls onto its back, the front to the ceiling. Whatever part of it is lowest rests on
    // the floor.
    const double rolls[kDeathFrames] = {0, 0, 0, 0.5, 1};
    const double r = rolls[frame];
    const Transform fall = Transform::turned(0, 0, angles[frame])
                               .then(Transform::moved({tall * 0.45 * std::sin(a), 0, 0}))
                               .then(Transform::turned(-90 * r, 0, 0));
    const Model fallen = body.placed(fall);
    m.add(fallen.placed(Transform::moved({0, -lowestPoint(fallen), 0})));
    return m;
}

// ---- Rendering: every frame drawn at the level's texel size, the feet at the middle of its bottom row.

constexpr double kPitch = 8.0;

// Units per cell of each kind: the pictures are made at a size that stands them the wanted part of a cell
// tall with the level's texture scale.
double pixelsPerUnit(Kind kind, int textureSize) {
    switch (kind) {
        case Kind::Brute:
            return textureSize / 100.0 * 1.05;
        case Kind::Caster:
            return textureSize / 100.0 * 0.9;
        case Kind::Skirmisher:
            return textureSize / 100.0 * 1.22;
        default:
            return textureSize / 100.0;
    }
}

// The model turned by turn degrees about its vertical axis and seen slightly from above, the feet at the
// middle of a picture twelve rows above its bottom, which is large enough to hold the whole model. The light
// stays with the viewer, from the upper left as on the weapons and items, with enough ambient light that the
// back and the shaded side read as well as the front.
Picture renderTurned(const Model& m, double turn, double ppu) {
    const Model turned = m.placed(Transform::turned(0, turn, 0));
    View v;
    v.pixelsPerUnit = ppu;
    v.target = {0, 0, 0};
    v.anchorX = 0.0;
    v.anchorY = 0.0;
    v.pitch = kPitch;
    v.samples = 3;
    v.outlineWidth = 1;
    const auto [centre, radius] = model::bounds(turned);
    const auto [cx, cy] = model::project(v, centre);
    const double reach = radius * ppu + 2.0 + v.outlineWidth;
    constexpr int kBelow = 12;
    v.width = 2 * static_cast<int>(std::ceil(std::abs(cx) + reach));
    v.height = static_cast<int>(std::ceil(std::max(0.0, reach - cy))) + kBelow;
    v.anchorX = v.width / 2.0;
    v.anchorY = v.height - static_cast<double>(kBelow);
    model::Light light;
    light.ambient = 0.5;
    light.diffuse = 0.72;
    return model::render(turned, v, light);
}

// What a picture holds: its drawn rows counted up from its bottom row, and the half width about its middle
// column; high is -1 when nothing is drawn.
struct Extent {
    int high = -1;
    int low = 0;
    int half = 1;
};

Extent extentOf(const Picture& p) {
    Extent e;
    e.low = p.height();
    const int w = p.width();
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < w; ++x) {
            if (!isTransparent(p.at(x, y))) {
                e.high = std::max(e.high, p.height() - 1 - y);
                e.low = std::min(e.low, p.height() - 1 - y);
                e.half = std::max(e.half, std::max(w / 2 - x, x + 1 - w / 2));
            }
        }
    }
    e.half = std::min(e.half, w / 2);
    return e;
}

// The part of a picture half columns either side of its middle, from high rows up from its bottom down to
// low rows up; what lies beyond the picture is see-through.
Picture cropped(const Picture& p, int half, int high, int low) {
    Picture out(2 * half, high - low + 1, 0);
    const int top = p.height() - 1 - high;
    const int left = p.width() / 2 - half;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const int px = left + x;
            const int py = top + y;
            if (px >= 0 && py >= 0 && px < p.width() && py < p.height()) {
                out.at(x, y) = p.at(px, py);
            }
        }
    }
    return out;
}

// Cuts the frames down to what is drawn, keeping the feet at the middle of the bottom row, which is the
// lowest drawn row of them all. Frames are taken in groups of perGroup (one direction's frames), each group
// cut to one width. A standing flic keeps one height throughout (the game takes a picture's height as the
// monster's height for hits and aiming); a death flic's frames each keep only their own height, the last
// one no taller than the remains.
void cropFrames(std::vector<Picture>& frames, size_t perGroup, bool ownHeight) {
    std::vector<Extent> extents;
    Extent all;
    all.low = std::numeric_limits<int>::max();
    for (const Picture& p : frames) {
        extents.push_back(extentOf(p));
        if (extents.back().high >= 0) {
            all.high = std::max(all.high, extents.back().high);
            all.low = std::min(all.low, extents.back().low);
        }
    }
    if (all.high < 0) {
        return;
    }
    for (size_t first = 0; first < frames.size(); first += perGroup) {
        const size_t end = std::min(frames.size(), first + perGroup);
        int half = 1;
        for (size_t i = first; i < end; ++i) {
            half = std::max(half, extents[i].half);
        }
        for (size_t i = first; i < end; ++i) {
            const int high = ownHeight && extents[i].high >= 0 ? extents[i].high : all.high;
            frames[i] = cropped(frames[i], half, high, all.low);
        }
    }
}

// The frames of an animation, eight directions of them for a walk or an attack, with their delays.
struct Frames {
    std::vector<Picture> pictures;
    std::vector<int16_t> delays;
    int perDirection = 0;
};

Frames monsterFrames(Kind kind, Animation anim, int textureSize) {
    const double ppu = pixelsPerUnit(kind, textureSize);
    Frames out;
    if (anim == Animation::Death) {
        for (int f = 0; f < kDeathFrames; ++f) {
            out.pictures.push_back(renderTurned(deathModel(kind, f), 0, ppu));
            out.delays.push_back(kDeathDelay);
        }
        out.perDirection = kDeathFrames;
        cropFrames(out.pictures, 1, true);
        return out;
    }
    const std::vector<int16_t> attack = attackDelays(kind);
    out.perDirection = anim == Animation::Walk ? walkFrames(kind) : static_cast<int>(attack.size());
    for (int direction = 0; direction < 8; ++direction) {
        for (int f = 0; f < out.perDirection; ++f) {
            const Model m = anim == Animation::Walk ? walkModel(kind, f) : attackModel(kind, f);
            out.pictures.push_back(renderTurned(m, 45.0 * direction - 180.0, ppu));
            out.delays.push_back(anim == Animation::Walk ? walkDelay(kind) : attack[static_cast<size_t>(f)]);
        }
    }
    cropFrames(out.pictures, static_cast<size_t>(out.perDirection), false);
    return out;
}

std::vector<uint8_t> monsterFlic(Kind kind, Animation anim, int textureSize) {
    Frames frames = monsterFrames(kind, anim, textureSize);
    std::vector<FlicFrameSource> out;
    for (size_t i = 0; i < frames.pictures.size(); ++i) {
        out.push_back(
            {std::move(frames.pictures[i]), frames.delays[i], 0, 0, Storage::Rows, kImageTransparent});
    }
    if (anim == Animation::Death) {
        return encodeFlic(0, static_cast<int16_t>(out.size()), out);
    }
    return encodeFlic(45, static_cast<int16_t>(frames.perDirection), out);
}

// What is left on the floor: the death flic's last frame as a picture of its own.
std::vector<uint8_t> monsterRemains(Kind kind, int textureSize) {
    const Frames death = monsterFrames(kind, Animation::Death, textureSize);
    return encodeSprite(death.pictures.back(), kImageTransparent, Storage::Rows);
}

// ---- Shots: the caster's green bolt with wisps circling it, the turret's red-hot pellet.

std::vector<uint8_t> shotFlic(const std::string& shot, int textureSize, int lineNumber) {
    const double ppu = textureSize / 100.0;
    std::vector<FlicFrameSource> out;
    const auto render = [&](const Model& m, int side) {
        View v;
        v.width = side;
        v.height = side;
        v.pixelsPerUnit = ppu;
        v.anchorX = side / 2.0;
        v.anchorY = side / 2.0;
        v.samples = 3;
        v.outlineWidth = 0;
        return model::render(m, v);
    };
    if (shot == "bolt") {
        // Wide enough for the wisps, which circle 15 units out from the middle.
        const int side = 2 * static_cast<int>(std::ceil(0.16 * textureSize)) + 2;
        for (int f = 0; f < 3; ++f) {
            Model m;
            m.add(sphere(6.5, glowOf(0xE0FFC0)));
            m.add(sphere(9, glowOf(0x5CD040)));
            for (int i = 0; i < 3; ++i) {
                const double a = rad(f * 40.0 + i * 120.0);
                m.add(at(sphere(3.2, glowOf(0x8CFF6A)), {12 * std::cos(a), 12 * std::sin(a), 0}));
            }
            out.push_back({render(m, side), 70, 0, 0, Storage::Rows, kImageTransparent});
        }
    } else if (shot == "pellet") {
        const int side = std::max(6, textureSize / 8);
        for (int f = 0; f < 2; ++f) {
            Model m;
            m.add(sphere(3.0, glowOf(0xFFF0B0)));
            m.add(sphere(f == 0 ? 4.6 : 5.4, glowOf(f == 0 ? 0xFF7A20 : 0xFF5A18)));
            out.push_back({render(m, side), 60, 0, 0, Storage::Rows, kImageTransparent});
        }
    } else {
        throw ContentError("manifest line " + std::to_string(lineNumber) + ": unknown monster shot '" + shot +
                           "' (bolt or pellet)");
    }
    return encodeFlic(0, static_cast<int16_t>(out.size()), out);
}

void requireKind(const ManifestLine& line, const std::string& kind) {
    if (line.kind != kind) {
        throw ContentError("manifest line " + std::to_string(line.lineNumber) + ": this generator makes a " +
                           kind + ", not a " + line.kind);
    }
}

}  // namespace

int monsterFireFrame(const std::string& monster) {
    ManifestLine line;
    line.params["monster"] = monster;
    monsterKind(line);
    return kFireFrame;
}

void registerMonsterGenerators(GeneratorRegistry& registry) {
    // monster=brute|caster|skirmisher|guard|turret animation=walk|attack|death (flics) or remains (a sprite).
    registry.add("monster", [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
        const Kind kind = monsterKind(line);
        const Animation anim = animation(line);
        if (anim == Animation::Remains) {
            requireKind(line, "sprite");
            return monsterRemains(kind, options.textureSize);
        }
        requireKind(line, "flic");
        return monsterFlic(kind, anim, options.textureSize);
    });
    // shot=bolt|pellet: a monster's shot in flight.
    registry.add("monster-shot",
                 [](const ManifestLine& line, const BuildOptions& options, const ArchiveContent&) {
                     requireKind(line, "flic");
                     return shotFlic(line.text("shot"), options.textureSize, line.lineNumber);
                 });
}

}  // namespace ch::content
