#pragma once

// Sends e-mails by SMTP on a worker thread (see uQueuedSender.h for the queue). The worker keeps
// its connection from one message to the next while server, port, TLS mode, login and sender stay.
// Login happens only over TLS; STARTTLS never falls back to clear text; the server's certificate
// and name are always checked.

#include "app/uQueuedSender.h"
#include "foundation/uAppTypes.h"

#include <QString>

class TEMailMsg
{
public:
    QString m_sFrom;
    QString m_sSmtpServer;
    uint16_t m_nSmtpPort = 0;
    TEMailSSLMode m_nSslMode = TEMailSSLMode::emsNone;
    bool m_fAuth = false;
    QString m_sLogin, m_sPassword;
    QString m_sTo; // comma-separated addresses
    QString m_sSubject, m_sBody;
    QString m_sErrorText; // written by the worker before the message counts as finished
    std::atomic<HRESULT> m_nStatus{E_PENDING};
    std::function<void(TEMailMsg* AMsg)> m_pOnFinish;
};

// Incorrect e-mail settings: no recipient, no server, port 0, a login without its password, or a
// login without TLS.
constexpr HRESULT E_EMAIL_SETTINGS = MakeHResult(0x80040322u);

class TEMailSession;

class TEMailSender : public TQueuedSender<TEMailMsg, TEMailSession>
{
public:
    using TQueuedSender::TQueuedSender;
    // Main thread; the message stays the sender's (hold it only to cancel it or in its callback).
    TEMailMsg* SendMsg(const QString& AFrom, const QString& ATo, const QString& ASmtpServer, uint16_t ASmtpPort,
                       TEMailSSLMode ASslMode, bool AAuth, const QString& ALogin, const QString& APassword,
                       const QString& ASubject, const QString& ABody, std::function<void(TEMailMsg*)> AOnFinish);
};

// The worker's SMTP connection.
class TEMailSession
{
public:
    TEMailSession();
    ~TEMailSession();
    void Send(TEMailMsg& AMsg);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_pImpl;
};

// The message as it goes over the wire: headers (the subject RFC 2047 encoded when it is not plain
// ASCII), then the UTF-8 body in base64 with CR LF line ends.
QByteArray BuildEMailText(const QString& AFrom, const QStringList& ATo, const QString& ASubject,
                          const QString& ABody);
// The addresses of a comma-separated list, trimmed, without empty ones; "Name <a@b>" gives a@b.
QStringList ParseEMailAddresses(const QString& AList);
