#pragma once

// What the program's libcurl clients share: one global initialisation, certificate and host
// verification always on (the system's CA store, or the CA file a test sets), time limits, and
// no signals (the clients run on worker threads).

#include <QString>

typedef void CURL;

// Tests trust their own CA with this; empty: the system's store. Set before any client runs.
void SetCurlCaFile(const QString& AFileName);

// One easy handle; it keeps its connections until it is destroyed.
class TCurlHandle
{
public:
    TCurlHandle();
    ~TCurlHandle();
    TCurlHandle(const TCurlHandle&) = delete;
    TCurlHandle& operator=(const TCurlHandle&) = delete;

    CURL* Get() const { return m_pCurl; }
    // Resets the request options to the shared defaults (the connections are kept).
    void Reset();
    // The text of a failed transfer: curl's detail when it gave one, else the code's text.
    QString ErrorText(int ACode) const;

private:
    CURL* m_pCurl;
    char m_aErrorBuf[256] = {};
};
