#include "editor/online/KivWebViewSupport.h"

#include <dlfcn.h>

namespace dori
{

juce::StringArray KivWebViewSupport::getLibraryNames()
{
    // Must stay the names of the framework's own loader (juce_linux_X11_WebBrowserComponent.cpp): a versioned
    // name (libgtk-3.so.0) would be found on machines where the framework still fails.
    return { "libgtk-3.so", "libwebkit2gtk-4.0.so" };
}

bool KivWebViewSupport::isAvailable()
{
    static const bool available = []
    {
        for (const auto& name : getLibraryNames())
        {
            // Opened as the framework opens them (juce::DynamicLibrary: RTLD_LOCAL | RTLD_NOW), but never to be
            // unloaded: WebKit starts threads as it loads, and a dlclose pulled the code from under them (the
            // process crashed a moment later). The framework closes its own handles at shutdown too; this one
            // keeps the libraries in place until the process ends. The handle is kept on purpose.
            if (::dlopen (name.toRawUTF8(), RTLD_LOCAL | RTLD_NOW | RTLD_NODELETE) == nullptr)
                return false;
        }

        return true;
    }();

    return available;
}

juce::String KivWebViewSupport::getUnavailableText()
{
    return "The online browser cannot be shown: the web view's libraries (GTK 3 and WebKitGTK) are missing. "
           "Install the packages libgtk-3-dev and libwebkit2gtk-4.0-dev, then start the program again.";
}

} // namespace dori
