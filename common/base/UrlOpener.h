#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace cmn
{

/** Hands a web address, or a file of the program's own, to the user's desktop: the one place where
    the program opens something outside itself.

    The framework's own launcher builds a shell command line from the address; addresses here come
    from a web server, so they go to the desktop's opener as a single argument instead, and only
    http and https addresses are let through to the browser.
*/
class UrlOpener
{
public:
    using Function = std::function<bool (const juce::URL&)>;

    virtual ~UrlOpener() = default;

    /** Opens a web address in the default browser. Returns at once: false when the address is not
        http or https (nothing is started then) or no opener could be started. Any thread.
    */
    static bool open (const juce::URL& webAddress);

    /** Opens a mail address (mailto, with an address) in the user's mail program, as open does with a web
        address; anything else is refused.
    */
    static bool openMail (const juce::URL& mailAddress);

    /** Opens an existing local file in its default program, as open does with an address. */
    static bool openFile (const juce::File& file);

    /** Whether open would pass the address on: http or https with a host. */
    static bool isWebAddress (const juce::URL& url);

    /** Replaces what open, openMail and openFile do with an accepted address (tests record instead of starting a
        browser); an empty function puts the desktop's opener back. Returns the previous one.
    */
    static Function setFunction (Function replacement);

    /** The desktop's opener: xdg-open, else x-www-browser, else sensible-browser, started detached
        with the address as its only argument. False when none of them is installed.
    */
    static bool launchDetached (const juce::String& target);

private:
    static bool startDetached (const juce::StringArray& candidates, const juce::String& argument);
};

} // namespace cmn
