// placeholder
#include "content.h"
namespace ch::content {
void registerTextureGenerators(GeneratorRegistry&) {}
}  // namespace ch::content
