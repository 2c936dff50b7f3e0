#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempHome.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace test
{

/** A web view that keeps what its owner is told. Errors answer false, so no error page is loaded over the
    page a test shows. */
class RecordingWebView : public juce::WebBrowserComponent
{
public:
    void pageFinishedLoading (const juce::String& url) override { finishedUrls.add (url); }

    bool pageLoadHadNetworkError (const juce::String& errorInfo) override
    {
        errors.add (errorInfo);
        return false;
    }

    bool hasFinished (const juce::String& fileName) const
    {
        for (const auto& url : finishedUrls)
            if (url.endsWith (fileName))
                return true;

        return false;
    }

    juce::StringArray finishedUrls;
    juce::StringArray errors;
};

/** A HOME of its own (WebKit writes its caches and data under it) and local pages to show. */
class WebViewHome
{
public:
    WebViewHome()
    {
        home.getChildFile (".cache").createDirectory();
        home.getChildFile (".local/share").createDirectory();
    }

    /** Writes a small still page (no script, no animation) and answers its file:// URL. */
    juce::String makePage (const juce::String& fileName, const juce::String& heading) const
    {
        const auto file = home.getChildFile (fileName);
        file.replaceWithText ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + heading +
                              "</title></head><body><h1>" + heading + "</h1><p>A still page.</p></body></html>");
        return juce::URL (file).toString (false);
    }

    const TempHome& getHome() const { return home; }

private:
    TempHome home;
    ScopedEnvironment homeVariable{ "HOME", home.getFolder().getFullPathName() };
    ScopedEnvironment cacheVariable{ "XDG_CACHE_HOME", home.getChildFile (".cache").getFullPathName() };
    ScopedEnvironment dataVariable{ "XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName() };
};

} // namespace test
