// The BMP decoder and the resource lookup on arbitrary bytes: the bytes are decoded as a
// BMP (a file or a packed bitmap), and searched as a resource section whose bitmaps are
// decoded in turn. Nothing may read outside the bytes, and a decoded bitmap is as large
// as its header says and no larger than the decoder allows.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

#include "bitmap_resources.h"
#include "resources.h"
#include "zyl_abi.h"

namespace {

namespace pf = orbitone::platform;

// Ids the seeds carry, and the one the parameter description has.
constexpr std::int32_t kIdsToLookUp[] = {1, 2, 1001, 1021};

void expect(bool condition) {
    if (!condition) std::abort();
}

// Reads every pixel, so the sanitizer sees the whole surface: Xrgb32 keeps the top byte
// of each one zero.
void touch(const pf::Bitmap& bitmap) {
    const pf::Surface& s = bitmap.surface();
    expect(s.width > 0 && s.height > 0);
    expect(s.width <= pf::kMaxBitmapDimension && s.height <= pf::kMaxBitmapDimension);
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x) expect((s.row32(y)[x] >> 24) == 0);
}

void decode(std::span<const std::uint8_t> bytes) {
    if (std::unique_ptr<pf::Bitmap> bitmap = pf::decodeBmp(bytes)) touch(*bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exact copies, so that a read one byte past the end is caught.
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    std::copy(data, data + size, bytes.get());
    const std::span<const std::uint8_t> input(bytes.get(), size);

    decode(input);
    for (const std::int32_t id : kIdsToLookUp) {
        const std::span<const std::uint8_t> found = pf::findResourceIn(input, pf::kResourceTypeBitmap, id);
        if (!found.empty()) {
            expect(found.data() >= input.data() && found.data() + found.size() <= input.data() + size);
            decode(found);
        }
    }
    const std::span<const std::uint8_t> text =
        pf::findResourceIn(input, zyl::kParameterDescriptionType, zyl::kParameterDescriptionId);
    expect(text.empty() || (text.data() >= input.data() && text.data() + text.size() <= input.data() + size));
    return 0;
}
