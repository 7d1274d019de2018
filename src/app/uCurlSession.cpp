#include "app/uCurlSession.h"

#include <curl/curl.h>

#include <mutex>
#include <new>

namespace {

std::mutex g_oCurlCaLock;
QString g_sCurlCaFile;

QByteArray CurlCaFile()
{
    std::lock_guard lock(g_oCurlCaLock);
    return g_sCurlCaFile.toLocal8Bit();
}

} // namespace

void SetCurlCaFile(const QString& AFileName)
{
    std::lock_guard lock(g_oCurlCaLock);
    g_sCurlCaFile = AFileName;
}

TCurlHandle::TCurlHandle()
{
    static std::once_flag s_oInit;
    std::call_once(s_oInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_pCurl = curl_easy_init();
    if (m_pCurl == nullptr)
        throw std::bad_alloc();
    Reset();
}

TCurlHandle::~TCurlHandle()
{
    curl_easy_cleanup(m_pCurl);
}

void TCurlHandle::Reset()
{
    curl_easy_reset(m_pCurl);
    m_aErrorBuf[0] = 0;
    curl_easy_setopt(m_pCurl, CURLOPT_ERRORBUFFER, m_aErrorBuf);
    curl_easy_setopt(m_pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_pCurl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_pCurl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray sCaFile = CurlCaFile();
    if (!sCaFile.isEmpty())
        curl_easy_setopt(m_pCurl, CURLOPT_CAINFO, sCaFile.constData()); // curl copies the string
    curl_easy_setopt(m_pCurl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A peer that stops answering ends the transfer instead of holding the worker forever.
    curl_easy_setopt(m_pCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_pCurl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(m_pCurl, CURLOPT_MAXCONNECTS, 1L);
}

QString TCurlHandle::ErrorText(int ACode) const
{
    if (m_aErrorBuf[0] != 0)
        return QString::fromLocal8Bit(m_aErrorBuf);
    return QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(ACode)));
}
