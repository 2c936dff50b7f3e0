#pragma once

namespace cmn::resdata
{

/** One numbered resource as the build stored it. The entry is raw exactly when storedSize equals
    contentSize; otherwise data is a zlib stream (RFC 1950) that inflates to contentSize bytes.
*/
struct Entry
{
    int storedSize;
    int contentSize;
    const unsigned char* data;
};

/** The entry of a resource id, or null for an id that names no resource (outside 1 to 157). */
const Entry* getEntry (int id);

} // namespace cmn::resdata
