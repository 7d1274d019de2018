#pragma once

// What the connection page asks of the pages of converter and controller tabs: the device a page shows,
// the dispatcher handle it holds, and connecting or disconnecting it. A tab's page offers these by
// deriving from the interface; the connection page finds it with a dynamic cast. Main thread only.

#include "foundation/uReturnCodes.h"

class TCvtHandle;
class TCvtInfo;
class TCtrInfo;

class ICtrPageLink
{
public:
    // The result of the automatic processing while it still runs.
    static constexpr HRESULT kAutoProcessRunning = HRESULT(0x8000000A);

    virtual TCtrInfo* LinkCtrInfo() const = 0;
    // The page's own handle (a controller handle is a converter handle too); null while it holds none.
    virtual TCvtHandle* LinkCvtHandle() const = 0;
    virtual void DoCtrConnect() = 0;
    virtual void DoCtrDisconnect() = 0;
    // The result of the automatic processing of a page opened in automatic mode: kAutoProcessRunning
    // while it runs, negative after a failure.
    virtual HRESULT AutoProcessRes() const = 0;

protected:
    ~ICtrPageLink() = default;
};

class ICvtPageLink
{
public:
    virtual TCvtInfo* LinkCvtInfo() const = 0;
    virtual TCvtHandle* LinkCvtHandle() const = 0;
    virtual void DoCvtDisconnect() = 0;

protected:
    ~ICvtPageLink() = default;
};
