// placeholder
#include "content.h"
namespace ch::content {
void registerFontGenerators(GeneratorRegistry&) {}
}  // namespace ch::content
