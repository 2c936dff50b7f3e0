/*
 * Turns two SVG texts compiled into the program into drawables. Both create methods go through
 * parse(), which builds a new drawable on each call, so callers share nothing and own what they
 * get.
 */
#include "common/ui/FileIcons.h"

namespace cmn
{

namespace
{
// The svg delimiter is needed here: the text contains a closing bracket followed by a quote, as
// after url(#back), which would end a plain raw string early.
const char* const folderSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="706" height="532" viewBox="0 0 706 532">
  <defs>
    <linearGradient id="back" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#8FC1EC"/>
      <stop offset="1" stop-color="#CFE6FA"/>
    </linearGradient>
    <linearGradient id="front" x1="0" y1="0" x2="0.3" y2="1">
      <stop offset="0" stop-color="#D9EEFF"/>
      <stop offset="1" stop-color="#A8D2F4"/>
    </linearGradient>
  </defs>
  <path d="M48 24H250L300 84H654Q682 84 682 112V484Q682 508 658 508H48Q24 508 24 484V48Q24 24 48 24Z" fill="url(#back)" stroke="#3F6E9E" stroke-width="8"/>
  <path d="M24 172H682V484Q682 508 658 508H48Q24 508 24 484Z" fill="url(#front)" stroke="#3F6E9E" stroke-width="8"/>
</svg>)svg";

const char* const documentSvg =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="450" height="600" viewBox="0 0 450 600">
  <path d="M32 10H300L440 150V568Q440 590 418 590H32Q10 590 10 568V32Q10 10 32 10Z" fill="#e5e5e5" stroke="#888888" stroke-width="7"/>
  <path d="M300 10V128Q300 150 322 150H440Z" fill="#ccc"/>
</svg>)svg";

// Returns null when the text isn't well-formed XML, so a mistake in an edited picture shows up as
// a missing drawable.
std::unique_ptr<juce::Drawable> parse (const char* text)
{
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (text)))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}
} // namespace

std::unique_ptr<juce::Drawable> FileIcons::createFolderIcon()
{
    return parse (folderSvg);
}

std::unique_ptr<juce::Drawable> FileIcons::createDocumentIcon()
{
    return parse (documentSvg);
}

} // namespace cmn
