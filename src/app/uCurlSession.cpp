/*
 * Gives the program's curl clients a ready easy handle with common defaults. The first handle
 * loads the library and runs its global initialisation; later handles share the same function
 * table. Each handle applies the defaults when it is made, and again at each Reset, which a client
 * calls before setting its own options. The CA file name is shared by all handles under a lock and
 * is read at each Reset.
 */
#include "app/uCurlSession.h"

#include "foundation/uLateLib.h"

#include <mutex>
#include <new>

namespace {

// The library and its global initialisation, once per run.
const TCurlApi& LoadCurlApi()
{
    // A local static is built once, even if several threads arrive here together.
    static TLateApi<TCurlApi> s_oApi(CurlLibFileName, QStringLiteral("Sending mail, Telegram messages and updates"),
                                     [](TLateLib& ALib, TCurlApi& VApi) {
                                         ALib.Get("curl_global_init", VApi.global_init);
                                         ALib.Get("curl_easy_init", VApi.easy_init);
                                         ALib.Get("curl_easy_cleanup", VApi.easy_cleanup);
                                         ALib.Get("curl_easy_reset", VApi.easy_reset);
                                         ALib.Get("curl_easy_setopt", VApi.easy_setopt);
                                         ALib.Get("curl_easy_perform", VApi.easy_perform);
                                         ALib.Get("curl_easy_getinfo", VApi.easy_getinfo);
                                         ALib.Get("curl_easy_strerror", VApi.easy_strerror);
                                         ALib.Get("curl_slist_append", VApi.slist_append);
                                         ALib.Get("curl_slist_free_all", VApi.slist_free_all);
                                         // This must follow the loading of its pointer and come
                                         // before the first easy_init.
                                         VApi.global_init(CURL_GLOBAL_DEFAULT);
                                     });
    return s_oApi.Get();
}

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

TCurlHandle::TCurlHandle() : m_rApi(LoadCurlApi())
{
    m_pCurl = m_rApi.easy_init();
    // The destructor does not run after this throw, so no null handle reaches easy_cleanup.
    if (m_pCurl == nullptr)
        throw std::bad_alloc();
    Reset();
}

TCurlHandle::~TCurlHandle()
{
    m_rApi.easy_cleanup(m_pCurl);
}

void TCurlHandle::Reset()
{
    // This clears the error buffer option too, so every default below has to be set again.
    m_rApi.easy_reset(m_pCurl);
    m_aErrorBuf[0] = 0;
    m_rApi.easy_setopt(m_pCurl, CURLOPT_ERRORBUFFER, m_aErrorBuf);
    m_rApi.easy_setopt(m_pCurl, CURLOPT_NOSIGNAL, 1L);
    m_rApi.easy_setopt(m_pCurl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    m_rApi.easy_setopt(m_pCurl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray sCaFile = CurlCaFile();
    if (!sCaFile.isEmpty())
        m_rApi.easy_setopt(m_pCurl, CURLOPT_CAINFO, sCaFile.constData()); // curl copies the string
    m_rApi.easy_setopt(m_pCurl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A peer that stops answering ends the transfer instead of holding the worker forever.
    m_rApi.easy_setopt(m_pCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Less than 1 byte per second for 60 seconds ends the transfer.
    m_rApi.easy_setopt(m_pCurl, CURLOPT_LOW_SPEED_TIME, 60L);
    m_rApi.easy_setopt(m_pCurl, CURLOPT_MAXCONNECTS, 1L);
}

QString TCurlHandle::ErrorText(int ACode) const
{
    // Reset empties the buffer, so no text from before it is shown.
    if (m_aErrorBuf[0] != 0)
        return QString::fromLocal8Bit(m_aErrorBuf);
    return QString::fromUtf8(m_rApi.easy_strerror(static_cast<CURLcode>(ACode)));
}
