#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{

/** What an address from a server or a page says once its percent escapes are decoded. The framework's address
    class decodes a query's and an anchor's escapes as UTF-8 whatever bytes they give, and bytes that are not
    UTF-8 make no text: an address from outside is checked here before it becomes one.
*/
class AddressEscapes
{
public:
    virtual ~AddressEscapes() = default;

    /** Whether every escape of the address ("%" and two hexadecimal digits), decoded, leaves UTF-8 text; a "%"
        without two digits after it stands for itself, as the framework reads it.
    */
    static bool decodeToText (const juce::String& address);
};

} // namespace cmn
