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
// Fragment documents of the other lists; the access rights' version names controllers by current ids.
inline constexpr const char* AccessRightsFragmentName = "Brelvapp.AccessRights";
inline constexpr const char* AccessRightsFragmentVersion = "1.1";
inline constexpr const char* EmployeesFragmentName = "Brelvapp.Employees";
inline constexpr const char* FacKeysFragmentName = "Brelvapp.FacKeys";
inline constexpr const char* ListFragmentVersion = "1.0";
