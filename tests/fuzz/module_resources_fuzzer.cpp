// zylhost's reading of a library file's resource section (what `info --xml` shows) on
// arbitrary and damaged ELF files: every resource it answers lies inside the file, and a
// file it refuses says why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "module_resources.h"

namespace {

void expect(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::vector<zylhost::ModuleResource> resources;
    std::string problem;
    if (!zylhost::parseModuleResources(file, resources, problem)) {
        expect(resources.empty() && !problem.empty());
        return 0;
    }
    std::size_t total = 0;
    for (const zylhost::ModuleResource& resource : resources) {
        expect(resource.type.size() < 16);
        total += resource.bytes.size();
    }
    expect(total <= size);
    (void)zylhost::findModuleResource(resources, "ZYLXML", 1);
    return 0;
}
