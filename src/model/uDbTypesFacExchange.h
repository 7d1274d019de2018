#pragma once

// What every list import and export of a facility shares: the progress callback that may stop it,
// and the fragment names of the tree lists.

#include <cstdint>
#include <functional>

// Called with the object being worked on, the current row and the row count; false stops the work.
using TProgressProc = std::function<bool(const void* AObject, int64_t ACurrent, int64_t ATotal)>;

// Fragment documents of the area and department lists.
inline constexpr const char* AreasFragmentName = "Brelvapp.Areas";
inline constexpr const char* DepartmentsFragmentName = "Brelvapp.Departments";
inline constexpr const char* TreeFragmentVersion = "1.0";
