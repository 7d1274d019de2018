/*
 * Builds plain-text mails and sends them by SMTP through a curl handle. SendMsg copies its
 * arguments into a message and queues it; a session's Send then checks the message, sets up the
 * transfer and lets curl pull the text through a read callback. Each path through Send ends in
 * FinishPendingMsg with the result. A session keeps one handle for all its messages, so the
 * options are reset before each transfer while an open connection can be used again.
 */
#include "app/uEMailSender.h"

#include "app/uCurlSession.h"
#include "foundation/uDebugLog.h"

#include <QDateTime>
#include <QStringList>

#include <cstring>

namespace {

// CR and LF would start a new header or SMTP command.
QString WithoutLineBreaks(const QString& s)
{
    QString r = s;
    r.remove(QLatin1Char('\r'));
    r.remove(QLatin1Char('\n'));
    return r;
}

QByteArray EncodeHeaderWord(const QString& AText)
{
    bool fAscii = true;
    // Control characters count as not plain too, so a tab also leads to the encoded form.
    for (QChar c : AText)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            fAscii = false;
    if (fAscii)
        return AText.toLatin1();
    // Encoded words of at most 45 bytes (60 in base64), never splitting a character.
    QByteArray r;
    const QByteArray s = AText.toUtf8();
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype n = std::min<qsizetype>(45, s.size() - i);
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to where that
        // character starts. For 44 ASCII letters and one two-byte letter, n goes from 45 to 44,
        // and the next word carries the 2 bytes left.
        while (i + n < s.size() && (static_cast<uint8_t>(s[i + n]) & 0xC0) == 0x80)
            --n;
        if (!r.isEmpty())
            r += "\r\n ";
        r += "=?UTF-8?B?" + s.mid(i, n).toBase64() + "?=";
        i += n;
    }
    return r;
}

struct TEMailUpload
{
    QByteArray sData;
    qsizetype nPos = 0;
};

// Curl calls this until it returns 0. A text of 10000 bytes and a buffer of 4096 give 4096, 4096,
// 1808 and then 0.
size_t ReadEMailUpload(char* ABuffer, size_t ASize, size_t ACount, void* AUser)
{
    auto* p = static_cast<TEMailUpload*>(AUser);
    const size_t n = std::min<size_t>(ASize * ACount, static_cast<size_t>(p->sData.size() - p->nPos));
    std::memcpy(ABuffer, p->sData.constData() + p->nPos, n);
    p->nPos += static_cast<qsizetype>(n);
    return n;
}

bool EMailSettingsComplete(const TEMailMsg& AMsg)
{
    if (AMsg.m_sSmtpServer.trimmed().isEmpty() || AMsg.m_nSmtpPort == 0)
        return false;
    // Login and password are required only when the message asks for authentication.
    if (AMsg.m_fAuth && (AMsg.m_sLogin.isEmpty() || AMsg.m_sPassword.isEmpty()))
        return false;
    // A password never goes over a connection without TLS.
    return !(AMsg.m_fAuth && AMsg.m_nSslMode == TEMailSSLMode::emsNone);
}

} // namespace

QStringList ParseEMailAddresses(const QString& AList)
{
    QStringList r;
    for (const QString& sPart : WithoutLineBreaks(AList).split(QLatin1Char(','))) {
        QString s = sPart.trimmed();
        const qsizetype nOpen = s.indexOf(QLatin1Char('<'));
        const qsizetype nClose = s.lastIndexOf(QLatin1Char('>'));
        // The part between the brackets replaces the display form: "Desk <one>, , two" gives "one"
        // and "two". Empty parts, and a bare "<>", are dropped.
        if (nOpen >= 0 && nClose > nOpen)
            s = s.mid(nOpen + 1, nClose - nOpen - 1).trimmed();
        if (!s.isEmpty())
            r << s;
    }
    return r;
}

QByteArray BuildEMailText(const QString& AFrom, const QStringList& ATo, const QString& ASubject,
                          const QString& ABody)
{
    QByteArray r;
    r += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    r += "From: " + WithoutLineBreaks(AFrom).toUtf8() + "\r\n";
    r += "To: " + ATo.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    // Line breaks go first; left in, they would count as control characters and be carried inside
    // the encoded word.
    r += "Subject: " + EncodeHeaderWord(WithoutLineBreaks(ASubject)) + "\r\n";
    r += "MIME-Version: 1.0\r\n";
    r += "Content-Type: text/plain; charset=utf-8\r\n";
    r += "Content-Transfer-Encoding: base64\r\n\r\n";
    QString sBody = ABody;
    // All line ends become LF first and CRLF last. Pairs must be replaced before single CRs, or
    // one CRLF would turn into two line ends.
    sBody.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    sBody.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    sBody.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray sEncoded = sBody.toUtf8().toBase64();
    // MIME allows at most 76 characters in a base64 line: a body of 100 bytes gives 136
    // characters, in lines of 76 and 60.
    for (qsizetype i = 0; i < sEncoded.size(); i += 76)
        r += sEncoded.mid(i, 76) + "\r\n";
    return r;
}

TEMailMsg* TEMailSender::SendMsg(const QString& AFrom, const QString& ATo, const QString& ASmtpServer,
                                 uint16_t ASmtpPort, TEMailSSLMode ASslMode, bool AAuth, const QString& ALogin,
                                 const QString& APassword, const QString& ASubject, const QString& ABody,
                                 std::function<void(TEMailMsg*)> AOnFinish)
{
    auto oMsg = std::make_unique<TEMailMsg>();
    oMsg->m_sFrom = AFrom;
    oMsg->m_sTo = ATo;
    oMsg->m_sSmtpServer = ASmtpServer;
    oMsg->m_nSmtpPort = ASmtpPort;
    oMsg->m_nSslMode = ASslMode;
    oMsg->m_fAuth = AAuth;
    oMsg->m_sLogin = ALogin;
    oMsg->m_sPassword = APassword;
    oMsg->m_sSubject = ASubject;
    oMsg->m_sBody = ABody;
    oMsg->m_pOnFinish = std::move(AOnFinish);
    // Ownership passes to the queue; the caller gets a plain pointer and must not delete it.
    return Queue(std::move(oMsg));
}

struct TEMailSession::TImpl
{
    TCurlHandle oCurl;
};

TEMailSession::TEMailSession() : m_pImpl(std::make_unique<TImpl>()) {}

TEMailSession::~TEMailSession() = default;

void TEMailSession::Send(TEMailMsg& AMsg)
{
    const QStringList aTo = ParseEMailAddresses(AMsg.m_sTo);
    // Bad settings or no recipient end the message before curl is touched.
    if (aTo.isEmpty() || !EMailSettingsComplete(AMsg)) {
        FinishPendingMsg(AMsg, E_EMAIL_SETTINGS);
        return;
    }
    CURL* pCurl = m_pImpl->oCurl.Get();
    const TCurlApi& curl = m_pImpl->oCurl.Api();
    // Without this, the login of an earlier message would stay set for one without authentication,
    // and the handle would keep pointers to that call's freed list and upload.
    m_pImpl->oCurl.Reset();
    const char* sScheme = AMsg.m_nSslMode == TEMailSSLMode::emsTLS ? "smtps" : "smtp";
    const QByteArray sUrl = QStringLiteral("%1://%2:%3")
                                .arg(QLatin1String(sScheme), WithoutLineBreaks(AMsg.m_sSmtpServer.trimmed()))
                                .arg(AMsg.m_nSmtpPort)
                                .toUtf8();
    curl.easy_setopt(pCurl, CURLOPT_URL, sUrl.constData());
    // With "smtps" TLS starts at once; with "smtp" CURLUSESSL_ALL demands the upgrade to TLS and
    // fails without it.
    curl.easy_setopt(pCurl, CURLOPT_USE_SSL,
                     AMsg.m_nSslMode == TEMailSSLMode::emsNone ? static_cast<long>(CURLUSESSL_NONE)
                                                               : static_cast<long>(CURLUSESSL_ALL));
    const QByteArray sLogin = AMsg.m_sLogin.toUtf8();
    const QByteArray sPassword = AMsg.m_sPassword.toUtf8();
    if (AMsg.m_fAuth) {
        curl.easy_setopt(pCurl, CURLOPT_USERNAME, sLogin.constData());
        curl.easy_setopt(pCurl, CURLOPT_PASSWORD, sPassword.constData());
    }
    const QByteArray sFrom = "<" + ParseEMailAddresses(AMsg.m_sFrom).value(0).toUtf8() + ">";
    curl.easy_setopt(pCurl, CURLOPT_MAIL_FROM, sFrom.constData());
    curl_slist* pRcpt = nullptr;
    // Curl copies the string into the list, so the temporary may go. The list itself is not copied
    // and must live until the transfer ends.
    for (const QString& s : aTo)
        pRcpt = curl.slist_append(pRcpt, ("<" + s.toUtf8() + ">").constData());
    curl.easy_setopt(pCurl, CURLOPT_MAIL_RCPT, pRcpt);
    TEMailUpload upload{BuildEMailText(AMsg.m_sFrom, aTo, AMsg.m_sSubject, AMsg.m_sBody)};
    curl.easy_setopt(pCurl, CURLOPT_READFUNCTION, &ReadEMailUpload);
    // Curl keeps only the address, so upload must outlive easy_perform.
    curl.easy_setopt(pCurl, CURLOPT_READDATA, &upload);
    curl.easy_setopt(pCurl, CURLOPT_UPLOAD, 1L);
    curl.easy_setopt(pCurl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.sData.size()));

    const CURLcode nRes = curl.easy_perform(pCurl);
    curl.slist_free_all(pRcpt);
    if (nRes == CURLE_OK) {
        FinishPendingMsg(AMsg, S_OK);
        return;
    }
    // The logging below uses the handle alone, not AMsg, which is finished by then.
    FinishPendingMsg(AMsg, E_FAIL);
    if (DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmError, QStringLiteral("EMailSender"),
                          m_pImpl->oCurl.ErrorText(nRes));
}
