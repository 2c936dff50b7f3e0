#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace cmn
{

/** One process-wide maker or service that a higher library installs for a lower one, which may not
    include it.

    The program installs every seam in one call at start (tests do the same in their main). A seam that is
    asked for before it was installed is a fault of the program's set-up; quietly answering with nothing
    would show up far away as an empty text or a missing pedal model, so get() throws, naming the seam.
*/
template<typename Value>
class Seam
{
public:
    /** The description names the seam and who installs it; it is the text of the error. */
    explicit Seam (const char* whatAndWhoInstallsIt)
        : description (whatAndWhoInstallsIt)
    {
    }

    void install (Value newValue)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        value = std::move (newValue);
        installed = true;
    }

    bool isInstalled() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return installed;
    }

    /** A copy of the installed value; throws std::logic_error when nothing was installed. */
    Value get() const
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (! installed)
            throw std::logic_error (std::string (description) + " was never installed");

        return value;
    }

private:
    const char* description;
    mutable std::mutex mutex;
    Value value{};
    bool installed = false;
};

} // namespace cmn
