/*
 * Lowers the soft file size limit and ignores SIGXFSZ, so that an oversized write returns an error
 * instead of ending the process.
 */
#include "tests/support/FileSizeLimit.h"

#include <csignal>

namespace test
{

FileSizeLimit::FileSizeLimit (rlim_t bytes)
    : oldHandler (std::signal (SIGXFSZ, SIG_IGN))
{
    getrlimit (RLIMIT_FSIZE, &old);
    auto limited = old;
    limited.rlim_cur = bytes;
    setrlimit (RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);
}

} // namespace test
