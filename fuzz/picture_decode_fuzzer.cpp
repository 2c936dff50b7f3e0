// Feeds arbitrary bytes to the reader of pictures from outside the program (a forum's avatar, the one kept in the
// settings): the header reader, then the decode of whatever it lets through. Whatever comes, no reader may go on
// after its own error, read or write past its data, or run without end (run with -timeout), and a picture that
// decodes has the size its header named, within the bound.

#include "common/base/BoundedPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
void check (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "picture_decode_fuzzer: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto header = cmn::BoundedPicture::readHeader (data, size);
    const auto image = cmn::BoundedPicture::decode (data, size);

    if (! image.isValid())
        return 0;

    check (cmn::BoundedPicture::isWithinBound (header), "a picture beyond the bound was decoded");
    check (image.getWidth() == header.width && image.getHeight() == header.height,
           "the decoded picture's size is not its header's");

    return 0;
}
