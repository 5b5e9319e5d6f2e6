// placeholder
#include "content.h"
namespace ch::content {
void registerScreenGenerators(GeneratorRegistry&) {}
}  // namespace ch::content
