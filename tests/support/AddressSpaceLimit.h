#pragma once

#include <cstddef>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace test
{

/** The process may map at most the given number of bytes beyond what it maps now, for the scope: an allocation
    past that fails, as it does for a guitarist whose session limits the memory a program may take ("ulimit -v").
    Counted from what is mapped now, it holds under AddressSanitizer too, which maps terabytes for itself at the
    start.
*/
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit (std::size_t headroomBytes)
    {
        const auto mapped = mappedBytes();

        if (mapped == 0 || getrlimit (RLIMIT_AS, &old) != 0)
            return;

        auto limited = old;
        limited.rlim_cur = (rlim_t)(mapped + headroomBytes);

        if (old.rlim_max != RLIM_INFINITY && limited.rlim_cur > old.rlim_max)
            limited.rlim_cur = old.rlim_max;

        set = setrlimit (RLIMIT_AS, &limited) == 0;
    }

    ~AddressSpaceLimit()
    {
        if (set)
            setrlimit (RLIMIT_AS, &old);
    }

    AddressSpaceLimit (const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator= (const AddressSpaceLimit&) = delete;

    /** Whether the limit was set. */
    bool isSet() const { return set; }

    /** The bytes the process maps now, from /proc/self/statm; 0 when that cannot be read. */
    static std::size_t mappedBytes()
    {
        std::ifstream statm ("/proc/self/statm");
        std::size_t pages = 0;

        if (! (statm >> pages))
            return 0;

        return pages * (std::size_t)sysconf (_SC_PAGESIZE);
    }

private:
    rlimit old{};
    bool set = false;
};

} // namespace test
