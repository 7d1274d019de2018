#pragma once

#include <QString>

#include <memory>

// The desktop's store of secrets (passwords, tokens): the Secret Service of the session when one
// answers. The settings keep the e-mail password and the bot token there and fall back to their
// file when the store is not available. Main thread only; the calls block until the store answers
// or its time-out passes.

enum class TSecretResult : uint8_t
{
    srOk,          // done; for a read, the value was found
    srNotFound,    // a read found no value under the key
    srUnavailable, // no store answers (no session bus, no Secret Service, locked and refused, time-out)
};

class ISecretStore
{
public:
    virtual ~ISecretStore() = default;
    // False once the store is known not to answer.
    virtual bool IsAvailable() = 0;
    // On srOk, AValue holds the secret; otherwise it is left as it was.
    virtual TSecretResult Read(const QString& AKey, QString& AValue) = 0;
    virtual TSecretResult Write(const QString& AKey, const QString& AValue) = 0;
    // srOk also when nothing was stored under the key.
    virtual TSecretResult Remove(const QString& AKey) = 0;
};

// A store that never answers: the secrets stay in the settings file.
class TNoSecretStore : public ISecretStore
{
public:
    bool IsAvailable() override { return false; }
    TSecretResult Read(const QString&, QString&) override { return TSecretResult::srUnavailable; }
    TSecretResult Write(const QString&, const QString&) override { return TSecretResult::srUnavailable; }
    TSecretResult Remove(const QString&) override { return TSecretResult::srUnavailable; }
};

// The session's Secret Service through QtKeychain, entries under the service name AService. Once a
// call finds no working store, the store reports itself unavailable for the rest of its life, so
// later calls do not wait again. Needs a QCoreApplication; without one it is unavailable. Built
// without QtKeychain, it is never available.
//
// A store that is there answers at once when it is ready, but its first answer may take long: the
// session bus starts the keyring daemon on the first call, and a locked keyring asks the operator for
// its password before it answers. The time-out therefore only ends the wait for a store that never
// answers; one of a few seconds gave up on working stores, whose secrets then went to the settings file.
class TKeychainSecretStore : public ISecretStore
{
public:
    static constexpr int DefaultTimeoutMs = 120000;

    explicit TKeychainSecretStore(const QString& AService, int ATimeoutMs = DefaultTimeoutMs);
    // False when the program was built without QtKeychain.
    static bool IsBuiltIn();
    bool IsAvailable() override;
    TSecretResult Read(const QString& AKey, QString& AValue) override;
    TSecretResult Write(const QString& AKey, const QString& AValue) override;
    TSecretResult Remove(const QString& AKey) override;

private:
    QString m_sService;
    int m_nTimeoutMs;
    bool m_fUnavailable = false;
};

// The store the settings use: the one set last, else a TKeychainSecretStore for "Brelvapp" created
// on first use. Tests set their own (or a TNoSecretStore); SetSecretStore(nullptr) restores the
// default. The store set is owned by the caller and must outlive its use.
ISecretStore& SecretStore();
void SetSecretStore(ISecretStore* AStore);
