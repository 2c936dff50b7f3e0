#pragma once

namespace cmn
{

/** A container whose content may be sliding at the moment (a docking panel opening or collapsing). Controls
    inside it ask so that they do not rearrange themselves for the passing sizes of the slide; the panels sit
    above the controls, so the controls know them only by this interface.
*/
class SlidingContainer
{
public:
    virtual ~SlidingContainer() = default;
    virtual bool isSliding() const = 0;
};

} // namespace cmn
