#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace cmn
{

/** The base of every document; each connected pedal is one. Observers register with its change broadcaster
    and hear of every change to the modified flag. A document is always owned through a std::shared_ptr, so
    the views that edit it can keep it alive.
*/
class DocBase
    : public juce::ChangeBroadcaster
    , public std::enable_shared_from_this<DocBase>
{
public:
    DocBase();
    ~DocBase() override;

    virtual bool isModified() const;

    /** Sets the flag and tells the observers even when it was set already: every edit is news to them. */
    virtual void markModified();

    /** Tells the observers only when the flag really changes. */
    virtual void setModified (bool shouldBeModified);

private:
    bool modified = false;

    JUCE_DECLARE_NON_COPYABLE (DocBase)
};

} // namespace cmn
