// Feeds arbitrary last forum addresses to the offline page the browser shows when a page fails to load: the
// address goes into the page's "Try again" link, and a page's links are anyone's text.
//
// What must hold, else the run aborts:
// - the page is the embedded page with its placeholder replaced once, by the link text; the placeholder never
//   remains in the page's own text;
// - the link text is empty unless the address is an http(s) one, and then it is the address HTML-escaped: none
//   of < > " ' in it, each & starting one of the five entities, and unescaped it gives the address back; an
//   http(s) address with a host loses its link only when its percent escapes are not text;
// - an address holding any of < > " ' & never appears verbatim in the page, except as text the page has anyway
//   or inside its own escaped form (an address that already spells "&amp;" is a prefix of its escaping).

#include "common/app/BinResManager.h"
#include "common/base/AddressEscapes.h"
#include "editor/online/KivOnlineBrowser.h"

#include "fuzz/FuzzedText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

const juce::String placeholder ("__URL_PLACEHOLDER__");

struct Page
{
    juce::String before, after; // the embedded page on either side of its one placeholder
    juce::String empty;         // the page for an address that gives no link
};

Page* page = nullptr;

void check (bool condition, const char* what, const juce::String& address)
{
    if (condition)
        return;

    std::fprintf (stderr, "offline_page_fuzzer: %s\n  address: %s\n", what, address.toRawUTF8());
    std::abort();
}

juce::String escaped (const juce::String& text)
{
    juce::String result;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        switch (*p)
        {
            case '&':
                result << "&amp;";
                break;
            case '<':
                result << "&lt;";
                break;
            case '>':
                result << "&gt;";
                break;
            case '"':
                result << "&quot;";
                break;
            case '\'':
                result << "&#39;";
                break;
            default:
                result << juce::String::charToString (*p);
                break;
        }
    }

    return result;
}

/** The link text read back as a browser would, or "\x01" when an & starts none of the five entities. */
juce::String unescaped (const juce::String& link)
{
    static const char* const entities[][2] = {
        { "&amp;", "&" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&#39;", "'" }
    };
    juce::String result;

    for (int i = 0; i < link.length();)
    {
        if (link[i] != '&')
        {
            result << juce::String::charToString (link[i++]);
            continue;
        }

        bool known = false;

        for (const auto& entity : entities)
        {
            if (link.substring (i).startsWith (entity[0]))
            {
                result << entity[1];
                i += (int)std::char_traits<char>::length (entity[0]);
                known = true;
                break;
            }
        }

        if (! known)
            return "\x01";
    }

    return result;
}

bool isHttpAddress (const juce::String& address)
{
    return address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://");
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto embedded = cmn::BinResManager::getString (157);
    const auto at = embedded.indexOf (placeholder);

    if (at < 0 || embedded.indexOf (at + 1, placeholder) >= 0)
    {
        std::fprintf (stderr, "offline_page_fuzzer: the embedded page has not exactly one placeholder\n");
        std::exit (1);
    }

    page = new Page{ embedded.substring (0, at), embedded.substring (at + placeholder.length()), {} };
    page->empty = page->before + page->after;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto address = fuzz::textOf (std::string (reinterpret_cast<const char*> (data), size));
    const auto html = dori::KivOnlineBrowser::makeOfflinePage (address);

    check (html.startsWith (page->before) && html.endsWith (page->after) &&
               html.length() >= page->before.length() + page->after.length(),
           "the page is not the embedded one around its link", address);

    const auto link = html.substring (page->before.length(), html.length() - page->after.length());

    check (! (page->before + page->after).contains (placeholder), "the placeholder remains in the page's text",
           address);
    check (link.isEmpty() || isHttpAddress (address), "a link to an address that is no http(s) one", address);
    check (! isHttpAddress (address) || link.isNotEmpty() || ! cmn::AddressEscapes::decodeToText (address) ||
               juce::URL (address).getDomain().isEmpty(),
           "an http(s) address with a host lost its link", address);
    check (! link.containsAnyOf ("<>\"'"), "the link holds one of < > \" ' unescaped", address);
    check (link.isEmpty() || unescaped (link) == address, "the link does not read back as the address", address);

    if (! isHttpAddress (address))
        check (html.contains ("href=\"\""), "a non-http(s) address left the link's target", address);

    if (address.containsAnyOf ("<>\"'&") && html.contains (address))
        check (page->empty.contains (address) || escaped (address).contains (address),
               "the address appears verbatim in the page", address);

    return 0;
}
