// A small offline renderer of solid shapes: a model is a list of signed-distance primitives (boxes, rounded
// boxes, spheres, ellipsoids, cylinders, capsules, cones, tori and extruded outlines), each placed by a
// rotation and a translation and either added to the shapes before it or cut out of them. A model is ray
// marched into a Picture from any direction, lit by a key light from the upper left of the view plus
// ambient light, and ringed by a dark outline so it reads against any wall. The background stays
// see-through. Only IEEE double arithmetic and integer hashing are used, so the same model gives the same
// pixels on every build.
//
// Coordinates: x to the right, y up, z towards the viewer when yaw and pitch are 0. Angles are degrees.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "picture.h"

namespace ch::content::model {

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A rigid placement: a point p of the shape's own space lands at rotation * p + offset.
struct Transform {
    double m[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    Vec3 offset;

    static Transform moved(Vec3 offset);
    // Turns about x, then about y, then about z (each counter-clockwise looking down the axis at the origin).
    static Transform turned(double aboutX, double aboutY, double aboutZ);
    // This placement followed by outer.
    Transform then(const Transform& outer) const;
    Vec3 apply(Vec3 p) const;
    // The inverse: a placed point back to the shape's own space.
    Vec3 unapply(Vec3 p) const;
    Vec3 turn(Vec3 v) const;
};

// How a surface answers the light.
enum class Finish {
    Matte,  // cloth, leather, stone: diffuse with a faint sheen
    Metal,  // a sharp highlight and a reflection of a bright sky over a dark floor
    Wood,   // diffuse, grained along the shape's own y axis
    Gem,    // coloured glass lit from within, with a highlight
    Glow,   // gives its own light and ignores the key light
};

struct Material {
    uint32_t colour = 0xFF808080u;  // 0xAARRGGBB, alpha ignored
    Finish finish = Finish::Matte;
};

enum class Primitive { Box, Sphere, Ellipsoid, Cylinder, Capsule, Cone, Torus, Outline };

// What a shape does to the shapes listed before it.
enum class Combine { Add, Cut };

struct Shape {
    Primitive primitive = Primitive::Box;
    // Box: half extents. Sphere: x is the radius. Ellipsoid: the radii. Cylinder: x the radius, y the half
    // height (along y). Capsule: x the radius, y half the distance between the end centres (along y). Cone:
    // x the radius at the bottom (y = -size.y), z the radius at the top (y = +size.y). Torus: x the radius of
    // the ring (in the xz plane), y the radius of its tube. Outline: z the half depth of the extrusion.
    Vec3 size;
    // Rounds every edge by this radius (added outside the primitive's own surface).
    double round = 0.0;
    // Outline: a simple polygon in the xy plane, extruded along z.
    std::vector<std::pair<double, double>> outline;
    Transform place;
    Material material;
    Combine combine = Combine::Add;

    // The shape placed by another transform after its own.
    Shape placed(const Transform& outer) const;
};

// Shorthands for the shapes, placed at a point and turned by (aboutX, aboutY, aboutZ) degrees.
Shape box(Vec3 half, Material material, double round = 0.0);
Shape sphere(double radius, Material material);
Shape ellipsoid(Vec3 radii, Material material);
Shape cylinder(double radius, double halfHeight, Material material, double round = 0.0);
Shape capsule(double radius, double halfLength, Material material);
Shape cone(double bottomRadius, double topRadius, double halfHeight, Material material);
Shape torus(double ringRadius, double tubeRadius, Material material);
Shape outline(std::vector<std::pair<double, double>> points, double halfDepth, Material material,
              double round = 0.0);
Shape at(Shape shape, Vec3 position, double aboutX = 0.0, double aboutY = 0.0, double aboutZ = 0.0);
Shape cut(Shape shape);

// A capsule, a cylinder or a cone from point a to point b (the shape's y axis along a -> b).
Shape between(Shape shape, Vec3 a, Vec3 b);

struct Model {
    std::vector<Shape> shapes;

    Model& add(Shape shape);
    Model& add(const Model& other);
    // The whole model placed by a transform.
    Model placed(const Transform& outer) const;
};

// Where the viewer stands: the model is turned by yaw about its vertical axis (positive turns its front to
// the viewer's left), then tilted by pitch (positive shows its top) and rolled by roll about the line of
// sight; the target point lands at (anchorX, anchorY) of the picture, in pixels.
struct View {
    int width = 64;
    int height = 64;
    double pixelsPerUnit = 1.0;
    Vec3 target;
    double anchorX = 32.0;
    double anchorY = 32.0;
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    // The eye's distance from the target in model units, for perspective; 0 looks straight (orthographic).
    double eyeDistance = 0.0;
    // Samples per pixel side at the silhouette and at edges between shapes (the rest take one).
    int samples = 3;
    // The dark ring round the silhouette, in pixels; 0 for none.
    int outlineWidth = 1;
    // A line is drawn where a shape passes in front of another farther than this (model units); 0 for none.
    double crease = 0.0;
};

// The key light comes from the upper left of the view and a little from the viewer, whatever the yaw.
struct Light {
    Vec3 towards = {-0.55, 0.62, 0.56};
    double ambient = 0.34;
    double diffuse = 0.78;
    double specular = 0.85;
};

Picture render(const Model& model, const View& view, const Light& light = {});

// The model seen from yaw and pitch, fitted into a size x size picture (a pixel of margin for the outline).
Picture renderFitted(const Model& model, double yaw, double pitch, int size, const Light& light = {});

// Where a model point lands in the view's picture, in pixels (x right, y down).
std::pair<double, double> project(const View& view, Vec3 point);

// The centre and radius of a sphere that holds the whole model.
std::pair<Vec3, double> bounds(const Model& model);

}  // namespace ch::content::model
