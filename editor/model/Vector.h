#pragma once

#include <vector>

namespace dori
{

/** The program's vector type, used for containers of shared pointers. */
template<typename T>
class Vector : public std::vector<T>
{
public:
    using std::vector<T>::vector;
};

} // namespace dori
