#pragma once

#include <juce_core/juce_core.h>

namespace dori
{

/** Whether this machine can show the online browser's web view. The framework opens GTK and WebKit at run time
    by their unversioned library names, which only the development packages install; without them the web view
    stays an empty white area and says nothing, so the browser asks here first and shows the reason instead.
*/
class KivWebViewSupport
{
public:
    /** Both libraries open under the names the framework uses. Checked once per run, as the framework also
        looks for them only once (the user is told to start the program again after installing them). Once
        found they stay loaded until the process ends: WebKit cannot be unloaded safely. */
    static bool isAvailable();

    /** A sentence for the user: the web view's libraries are missing, and which packages give them. */
    static juce::String getUnavailableText();

    /** The library names, as the framework opens them. */
    static juce::StringArray getLibraryNames();
};

} // namespace dori
