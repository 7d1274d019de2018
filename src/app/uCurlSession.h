#pragma once

// What the program's libcurl clients share: the library, opened when the first client starts (only the
// mail, Telegram and update senders need it), one global initialisation, certificate and host
// verification always on (the system's CA store, or the CA file a test sets), time limits, and
// no signals (the clients run on worker threads).

#include <QString>

#include <curl/curl.h>

// The functions of libcurl that the clients call.
struct TCurlApi
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The library's name as the system's loader finds it.
inline constexpr const char* CurlLibFileName = "libcurl.so.4";

// Tests trust their own CA with this; empty: the system's store. Set before any client runs.
void SetCurlCaFile(const QString& AFileName);

// One easy handle; it keeps its connections until it is destroyed.
class TCurlHandle
{
public:
    // Raises ELibraryMissing when libcurl cannot be opened.
    TCurlHandle();
    ~TCurlHandle();
    TCurlHandle(const TCurlHandle&) = delete;
    TCurlHandle& operator=(const TCurlHandle&) = delete;

    CURL* Get() const { return m_pCurl; }
    const TCurlApi& Api() const { return m_rApi; }
    // Resets the request options to the shared defaults (the connections are kept).
    void Reset();
    // The text of a failed transfer: curl's detail when it gave one, else the code's text.
    QString ErrorText(int ACode) const;

private:
    const TCurlApi& m_rApi;
    CURL* m_pCurl;
    char m_aErrorBuf[256] = {};
};
