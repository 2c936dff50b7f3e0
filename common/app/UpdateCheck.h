#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace cmn
{

/** The check for a newer version of the program, as the client window runs it.

    The checker and its dialogs live in the update library above the frame, so the frame reaches them only
    through this interface; that library installs its maker (LatestVersionChecker::install) in the program's
    one installation call. Making one before that throws, naming the maker.
*/
class UpdateCheck
{
public:
    virtual ~UpdateCheck() = default;

    /** Starts the check and waits for it for at most the given time, then decides on this thread. True when
        the check ended in time; a late check finishes alone.
    */
    virtual bool checkAndWait (int milliseconds) = 0;

    /** Whether the decided check found a version newer than the running one. */
    virtual bool isNewVersionFound() const = 0;

    /** Why the decided check got no valid answer, as the end of a sentence ("the update server did not
        answer."); empty when it got one. Without a valid answer nothing is known of the versions.
    */
    virtual juce::String getFailureReason() const = 0;

    /** Tells the user of the newer version found, with its release notes, and offers its download. */
    virtual void offerNewVersion (const juce::String& applicationName) = 0;

    using Maker = std::function<std::unique_ptr<UpdateCheck> (const juce::String& updateAddress)>;

    static void setMaker (Maker maker);

    /** A check of the update document at this address; throws std::logic_error when no maker was installed. */
    static std::unique_ptr<UpdateCheck> make (const juce::String& updateAddress);
};

} // namespace cmn
