#pragma once

// Change flags of a facility and of its employees and keys. The document collects the same flags in its
// change record, so that its observers learn that a facility changed and what.

#include "foundation/uSet.h"

#include <cstdint>

// Change flags of a facility (bit = ordinal), collected in a 16-bit set.
enum class TFacUFlag : uint8_t
{
    facufName,
    facufDescription,
    facufAreaList,
    facufArea,
    facufDepList,
    facufDep,
    facufEmpList,
    facufEmp,
    facufPostList,
    facufPost,
    facufKeyList,
    facufFacKey,
    facufArList,
    facufAR,
};
using TFacUFlags = TSet<TFacUFlag, 16>;

// What changed in an employee.
enum class TEmpUFlag : uint8_t
{
    empufFullName,
    empufDescription,
    empufKeyList,
    empufXParam, // any other field
};
using TEmpUFlags = TSet<TEmpUFlag, 8>;

// What changed in a facility key.
enum class TFacKeyUFlag : uint8_t
{
    fkufKeyNum,
    fkufDescription,
    fkufEmployee,
    fkufXParam, // any other field
};
using TFacKeyUFlags = TSet<TFacKeyUFlag, 8>;
