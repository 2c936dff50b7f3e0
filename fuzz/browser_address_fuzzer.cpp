// Feeds arbitrary addresses to the online browser's page classification and thread-id reader, as the web view
// hands them over on every page start and finish. The forum is the one at CORVANE_FORUM_URL=http://127.0.0.1:8080,
// so its hosts are 127.0.0.1 and the service's two public names.
//
// Input: one byte choosing the form, then either the whole address as bytes, or an address put together from
// a scheme, user part, host, port, path words, title, number and tail, each picked from a few real choices or
// made of bytes. The second form reaches the thread pages that raw bytes seldom spell.
//
// What must hold, else the run aborts:
// - a forum page is a forum path, and its host, read as a web browser reads it (after any user part, before a
//   port, a backslash or the path), is one of the forum's hosts or lies under one;
// - an id other than -1 comes only from an address whose sub-path starts with "forums" and the word;
// - a host with labels added after it is never the forum's, one with a label added before a forum host still is;
// - an address made from clean parts on a forum host gives its page and its number back (a title whose percent
//   escapes are not text is not clean: such an address is no forum page).

#include "common/base/AddressEscapes.h"
#include "editor/online/KivForumManager.h"
#include "editor/online/KivOnlineBrowser.h"

#include "fuzz/FuzzedText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

using dori::KivOnlineBrowser;

/** Names what did not hold before the abort, which libFuzzer reports with the input. */
void check (bool condition, const char* what, const juce::String& address)
{
    if (condition)
        return;

    std::fprintf (stderr, "browser_address_fuzzer: %s\n  address: %s\n", what, address.toRawUTF8());
    std::abort();
}

/** The host a web browser would load the address from: after the scheme's slashes, up to the first of / \ ? #,
    after the last @ and before a port. Written apart from the framework's reading on purpose.
*/
juce::String hostAsBrowserReadsIt (const juce::String& address)
{
    // Decoded and written again: the framework's one-argument substring copies bytes as they are, and an overlong
    // UTF-8 sequence that the framework takes for valid makes them longer than their decoding.
    auto rest = juce::String (address.toUTF32());
    int schemeEnd = 0;

    while (schemeEnd < rest.length() && (juce::CharacterFunctions::isLetterOrDigit (rest[schemeEnd]) ||
                                         rest[schemeEnd] == '+' || rest[schemeEnd] == '-' || rest[schemeEnd] == '.'))
        ++schemeEnd;

    if (rest.substring (schemeEnd).startsWith ("://"))
        rest = rest.substring (schemeEnd + 1);

    while (rest.startsWithChar ('/') || rest.startsWithChar ('\\'))
        rest = rest.substring (1);

    const auto authorityEnd = rest.indexOfAnyOf ("/\\?#");
    const auto authority = authorityEnd >= 0 ? rest.substring (0, authorityEnd) : rest;
    // The forum's hosts are names, never a bracketed address: whatever stands before a colon is the name.
    return authority.fromLastOccurrenceOf ("@", false, false).upToFirstOccurrenceOf (":", false, false);
}

void checkAddress (const juce::String& address)
{
    const auto path = KivOnlineBrowser::isForumPath (address);
    const auto page = KivOnlineBrowser::isForumPage (address);

    check (! page || path, "a forum page that is not a forum path", address);
    check (! page || KivOnlineBrowser::isForumHost (hostAsBrowserReadsIt (address)),
           "a forum page whose host, as a browser reads it, is not the forum's", address);

    // Unparsed: the framework's parsing decodes the query's escapes into text whatever bytes they give. The parsed
    // address is this one cut at its query or anchor, so this sub-path starts with whatever the parsed one does.
    const auto subPath = juce::URL::createWithoutParsing (juce::String (address.toUTF32())).getSubPath (false);
    const auto forumWord = dori::KivForumManager::getForumPathWord();

    for (const auto* word : { "threads", "forums" })
    {
        const auto id = KivOnlineBrowser::getIdFromURL (address, word);
        check (id == -1 || subPath.startsWith (forumWord + "/" + word + "/"),
               "an id from an address whose sub-path is not the forum's word and the word", address);
        check (id == -1 || path, "an id from an address that is no forum path", address);
    }

    check (KivOnlineBrowser::getIdFromURL (address, "threads") == -1 ||
               KivOnlineBrowser::getIdFromURL (address, "forums") == -1,
           "an id for both words", address);
}

void checkHost (const juce::String& host)
{
    const auto forum = KivOnlineBrowser::isForumHost (host);

    check (! forum || host.isNotEmpty(), "an empty host taken for the forum's", host);
    check (! KivOnlineBrowser::isForumHost (host + ".evil.example.org"),
           "a host under another domain taken for the forum's", host);
    check (! forum || KivOnlineBrowser::isForumHost ("www." + host), "a subdomain of a forum host refused", host);
}

juce::String pick (FuzzedDataProvider& input, std::initializer_list<const char*> choices)
{
    const auto index = input.ConsumeIntegralInRange<size_t> (0, choices.size());

    if (index == choices.size())
        return fuzz::textOf (input.ConsumeRandomLengthString (24));

    return juce::String (choices.begin()[index]);
}

/** An address from parts; a clean one (web scheme, no user part, a forum host, a numeric port, the forum's words
    and a title without separators) must be a forum page with its number.
*/
void checkComposedAddress (FuzzedDataProvider& input)
{
    const auto scheme = pick (input, { "http://", "https://", "HTTPS://", "ftp://", "file://", "javascript:", "" });
    const auto userPart =
        input.ConsumeBool() ? juce::String() : fuzz::textOf (input.ConsumeRandomLengthString (16)) + "@";
    const auto host = pick (input, { "127.0.0.1", "corvane.example.net", "www.corvane.example.com", "evil.example.org",
                                     "corvane.example.net.evil.example.org", "evilcorvane.example.net" });
    const auto port = input.ConsumeBool() ? juce::String() : ":" + pick (input, { "8080", "443", "" });
    const auto forumWord = pick (input, { "forums", "forum", "Forums" });
    const auto word = pick (input, { "threads", "forums", "members" });
    const auto title = fuzz::textOf (input.ConsumeRandomLengthString (24));
    const auto dot = input.ConsumeBool() ? "." : "";
    const auto number = input.ConsumeIntegralInRange<int> (0, 2147483647);
    const auto tail = pick (input, { "/", "", "/?page=2", "#post-3", "/unread" });

    const auto address = scheme + userPart + host + port + "/" + forumWord + "/" + word + "/" + title + dot +
                         juce::String (number) + tail;
    checkAddress (address);
    checkHost (host);

    const auto clean =
        (scheme.startsWithIgnoreCase ("http://") || scheme.startsWithIgnoreCase ("https://")) &&
        scheme.endsWith ("://") && userPart.isEmpty() && KivOnlineBrowser::isForumHost (host) &&
        host.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789.-") &&
        (port.isEmpty() || (port.length() > 1 && port.substring (1, port.length()).containsOnly ("0123456789"))) &&
        forumWord == "forums" && word == "threads" && *dot == '.' && ! title.containsAnyOf ("/\\?#.") &&
        cmn::AddressEscapes::decodeToText (title) &&
        (tail.isEmpty() || tail.startsWithChar ('/') || tail.startsWithChar ('?') || tail.startsWithChar ('#'));

    if (! clean)
        return;

    check (KivOnlineBrowser::isForumPage (address), "a clean thread address is no forum page", address);
    check (KivOnlineBrowser::getIdFromURL (address, "threads") == number, "a clean thread address lost its number",
           address);
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    setenv ("CORVANE_FORUM_URL", "http://127.0.0.1:8080", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider input (data, size);

    if (input.ConsumeBool())
    {
        checkComposedAddress (input);
        return 0;
    }

    const auto address = fuzz::textOf (input.ConsumeRemainingBytesAsString());
    checkAddress (address);
    checkHost (address);
    checkHost (juce::URL::createWithoutParsing (address).getDomain());
    return 0;
}
