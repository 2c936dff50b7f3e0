#pragma once

#include <sys/resource.h>

namespace test
{

/** Files of the process may not grow beyond the limit for the scope: a write past it fails, even for root, where
    permissions would not stop it.
*/
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes);
    ~FileSizeLimit();

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit old{};
    void (*oldHandler) (int);
};

} // namespace test
