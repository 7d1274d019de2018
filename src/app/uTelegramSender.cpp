/*
 * Posts a message as JSON to each of its chat ids and records the outcome on the message. SendMsg
 * fills a TTgMsg and gives it to the inherited queue, whose worker passes it to TTgSession::Send.
 * Send posts to the chats in turn, stops at the first failure and finishes the message with S_OK
 * or E_FAIL. The API address is shared by SetApiBase and the worker, so a lock guards it.
 */
#include "app/uTelegramSender.h"

#include "app/uCurlSession.h"
#include "foundation/uDebugLog.h"
#include "foundation/uJson.h"


#include <mutex>

namespace {

std::mutex g_oTgApiLock;
QString g_sTgApiBase = QStringLiteral("https://api.telegram.org");

QString TgApiBase()
{
    std::lock_guard lock(g_oTgApiLock);
    return g_sTgApiBase;
}

size_t AppendTgReply(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    // libcurl may deliver a reply in several pieces, so each is appended; returning less than the
    // given size would abort the transfer.
    static_cast<QByteArray*>(AUser)->append(AData, static_cast<qsizetype>(ASize * ACount));
    return ASize * ACount;
}

// The reply's "description" when it is a JSON object whose "ok" is false; AIsRefusal tells whether it was one.
QString TgRefusal(const QByteArray& AReply, bool& AIsRefusal, bool& AReadable)
{
    AIsRefusal = false;
    // With exceptions off, malformed text gives a value that is no object, so an HTML error page
    // counts as unreadable instead of throwing.
    const TJSONValue j = TJSONValue::parse(AReply.constData(), AReply.constData() + AReply.size(), nullptr, false);
    AReadable = j.is_object();
    if (!AReadable)
        return {};
    const auto itOk = j.find("ok");
    if (itOk == j.end() || !itOk->is_boolean() || itOk->get<bool>())
        return {};
    AIsRefusal = true;
    const auto itDesc = j.find("description");
    return itDesc != j.end() && itDesc->is_string() ? QString::fromStdString(itDesc->get<std::string>()) : QString();
}

} // namespace

QString MissingTgSetting(const QString& AToken, const QStringList& AChatIds)
{
    if (AToken.trimmed().isEmpty())
        return QStringLiteral("The message is not sent: no bot token is set (Settings, Notifications)");
    if (AChatIds.isEmpty())
        return QStringLiteral("The message is not sent: no chat id is given, neither in the action nor in the "
                              "settings (Settings, Notifications)");
    return {};
}

void TTelegramSender::SetApiBase(const QString& AAddress)
{
    std::lock_guard lock(g_oTgApiLock);
    g_sTgApiBase = AAddress;
}

TTgMsg* TTelegramSender::SendMsg(const QString& AToken, const QString& ATo, const QString& AMessage,
                                 TTgTextFormat AFormat, bool ASilent, bool ANoPreview,
                                 std::function<void(TTgMsg*)> AOnFinish)
{
    auto oMsg = std::make_unique<TTgMsg>();
    oMsg->m_sToken = AToken;
    oMsg->m_sTo = ATo;
    oMsg->m_sMessage = AMessage;
    oMsg->m_nTextFormat = AFormat;
    oMsg->m_fSilent = ASilent;
    oMsg->m_fNoPreview = ANoPreview;
    oMsg->m_pOnFinish = std::move(AOnFinish);
    return Queue(std::move(oMsg));
}

QByteArray BuildTgRequestBody(const QString& AChatId, const TTgMsg& AMsg)
{
    TJSONValue j = TJSONValue::object();
    j["chat_id"] = AChatId.toStdString();
    j["text"] = AMsg.m_sMessage.toStdString();
    if (AMsg.m_nTextFormat == TTgTextFormat::ttfMarkdown)
        j["parse_mode"] = "Markdown";
    else if (AMsg.m_nTextFormat == TTgTextFormat::ttfHTML)
        j["parse_mode"] = "HTML";
    if (AMsg.m_fSilent)
        j["disable_notification"] = true;
    if (AMsg.m_fNoPreview)
        j["disable_web_page_preview"] = true;
    // Invalid UTF-8 is replaced; the default handler would throw.
    return QByteArray::fromStdString(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

struct TTgSession::TImpl
{
    TCurlHandle oCurl;
};

TTgSession::TTgSession() : m_pImpl(std::make_unique<TImpl>()) {}

// Defined here because unique_ptr needs the complete TImpl to delete it.
TTgSession::~TTgSession() = default;

void TTgSession::Send(TTgMsg& AMsg)
{
    // Blank parts are dropped: "12, ,34" gives the ids 12 and 34, while "," gives none and leads
    // to the missing chat id error.
    QStringList aIds;
    for (const QString& s : AMsg.m_sTo.split(QLatin1Char(',')))
        if (!s.trimmed().isEmpty())
            aIds << s.trimmed();
    const QByteArray sUrl = (TgApiBase() + QStringLiteral("/bot") + AMsg.m_sToken + QStringLiteral("/sendMessage")).toUtf8();
    // A message that reaches no chat is not sent, and must not read as sent.
    QString sError = MissingTgSetting(AMsg.m_sToken, aIds);
    // When a setting is missing the loop gets an empty list, so nothing is posted.
    for (const QString& sId : sError.isEmpty() ? aIds : QStringList()) {
        CURL* pCurl = m_pImpl->oCurl.Get();
        const TCurlApi& curl = m_pImpl->oCurl.Api();
        m_pImpl->oCurl.Reset();
        const QByteArray sBody = BuildTgRequestBody(sId, AMsg);
        QByteArray sReply;
        curl_slist* pHeaders = curl.slist_append(nullptr, "Content-Type: application/json");
        curl.easy_setopt(pCurl, CURLOPT_URL, sUrl.constData());
        curl.easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "https");
        curl.easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
        // libcurl keeps only a pointer to the body, so sBody must live until easy_perform returns.
        // The header list is freed after that call for the same reason.
        curl.easy_setopt(pCurl, CURLOPT_POSTFIELDS, sBody.constData());
        curl.easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sBody.size()));
        curl.easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &AppendTgReply);
        curl.easy_setopt(pCurl, CURLOPT_WRITEDATA, &sReply);
        const CURLcode nRes = curl.easy_perform(pCurl);
        curl.slist_free_all(pHeaders);
        long nHttp = 0;
        curl.easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nHttp);
        bool fRefusal = false;
        bool fReadable = false;
        const QString sDescription = TgRefusal(sReply, fRefusal, fReadable);
        // The most specific cause comes first: a transfer error, then the API's own refusal, then
        // the HTTP status. A 502 with an HTML body is thus reported as "HTTP error 502", not as an
        // unreadable reply.
        if (nRes != CURLE_OK)
            sError = m_pImpl->oCurl.ErrorText(nRes);
        else if (fRefusal)
            sError = sDescription.isEmpty() && nHttp >= 400 ? QStringLiteral("HTTP error %1").arg(nHttp) : sDescription;
        else if (nHttp >= 400)
            sError = QStringLiteral("HTTP error %1").arg(nHttp);
        else if (!fReadable)
            sError = QStringLiteral("The reply cannot be read");
        // Chats served before the failing one have already received the message; those after it
        // get nothing.
        if (!sError.isEmpty())
            break;
    }
    if (sError.isEmpty()) {
        FinishPendingMsg(AMsg, S_OK);
        return;
    }
    // The token is part of the address: whatever names the address must not show it.
    if (!AMsg.m_sToken.isEmpty())
        sError.replace(AMsg.m_sToken, QStringLiteral("***"));
    // The text must be in place before FinishPendingMsg, because readers may look at it once the
    // message counts as finished.
    if (AMsg.m_nStatus.load() == E_PENDING)
        AMsg.m_sErrorText = sError;
    FinishPendingMsg(AMsg, E_FAIL);
    // Logs the local, already masked text, so AMsg is not touched after it is finished.
    if (DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmError, QStringLiteral("TgSender"), sError);
}
