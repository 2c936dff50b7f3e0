#pragma once

namespace dori
{

/** The one place where the process-wide makers and seams are installed: the lower libraries declare
    what they need of the higher ones, and install() hands them the higher ones' implementations. main
    calls it before anything else, and so does every test's main.
*/
class KivWiring
{
public:
    KivWiring() = delete;

    /** Installs every seam; calling it again installs the same ones again. */
    static void install();
};

} // namespace dori
