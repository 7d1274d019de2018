#pragma once

// Sends Telegram messages through the Bot API's sendMessage method on a worker thread (see
// uQueuedSender.h for the queue): one HTTPS POST of a JSON body per chat id. The bot token never
// appears in a log line or an error text.

#include "app/uQueuedSender.h"
#include "foundation/uAppTypes.h"

#include <QString>
#include <QStringList>

class TTgMsg
{
public:
    QString m_sToken;
    QString m_sTo; // chat ids, comma-separated
    QString m_sMessage;
    TTgTextFormat m_nTextFormat = TTgTextFormat::ttfPlainText;
    bool m_fSilent = false;
    bool m_fNoPreview = false;
    std::atomic<HRESULT> m_nStatus{E_PENDING};
    QString m_sErrorText; // written by the worker before the message counts as finished
    std::function<void(TTgMsg* AMsg)> m_pOnFinish;
};

class TTgSession;

class TTelegramSender : public TQueuedSender<TTgMsg, TTgSession>
{
public:
    using TQueuedSender::TQueuedSender;
    TTgMsg* SendMsg(const QString& AToken, const QString& ATo, const QString& AMessage, TTgTextFormat AFormat,
                    bool ASilent, bool ANoPreview, std::function<void(TTgMsg*)> AOnFinish);

    // The Bot API's address ("https://api.telegram.org"); tests set their own server's.
    static void SetApiBase(const QString& AAddress);
};

// The worker's HTTPS connection.
class TTgSession
{
public:
    TTgSession();
    ~TTgSession();
    void Send(TTgMsg& AMsg);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_pImpl;
};

// Why a message with this token and these chat ids cannot be sent at all; empty when it can.
QString MissingTgSetting(const QString& AToken, const QStringList& AChatIds);

// The request body for one chat id, members in the API's documented order.
QByteArray BuildTgRequestBody(const QString& AChatId, const TTgMsg& AMsg);
