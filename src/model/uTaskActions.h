#pragma once

#include "foundation/uAppTypes.h"
#include "model/uTaskTriggers.h"

#include <QString>
#include <cstdint>
#include <memory>

// One step of a task. The kind is set by whoever creates the action (the constructors of the
// classes with settings set theirs; create-backup, exit and restart use the base class).
class TTaskAction
{
public:
    TTaskAction() = default;
    virtual ~TTaskAction() = default;
    TTaskAction(const TTaskAction&) = delete;
    TTaskAction& operator=(const TTaskAction&) = delete;

    // Copies kind and flags, and the class's own fields when ASource is of this class or a descendant.
    virtual void Assign(const TTaskAction& ASource);
    std::unique_ptr<TTaskAction> CloneTaskAction() const;
    // Same kind and equal own fields; texts compare exactly, the sound file without regard to case.
    virtual bool SameAction(const TTaskAction& ARight) const;

    bool Selected() const { return m_nFlags.Contains(TTaskFlag::tfSelected); }
    void SetSelected(bool AValue)
    {
        AValue ? m_nFlags.Include(TTaskFlag::tfSelected) : m_nFlags.Exclude(TTaskFlag::tfSelected);
    }

    int64_t m_nDbRecId = 0;
    TTaskActionType m_nType = TTaskActionType::tatUndef;
    TTaskFlags m_nFlags;

protected:
    virtual std::unique_ptr<TTaskAction> NewOfSameClass() const { return std::make_unique<TTaskAction>(); }
};

class TProgTaskAction : public TTaskAction
{
public:
    TProgTaskAction() { m_nType = TTaskActionType::tatRunProg; }
    void Assign(const TTaskAction& ASource) override;
    bool SameAction(const TTaskAction& ARight) const override;

    QString m_sProg;
    QString m_sArguments;
    QString m_sInitialDir;
    int32_t m_nShowWnd = 1; // 1 normal, 0 hidden, 2 minimized, 3 maximized
    bool m_fWaitProg = false;

protected:
    std::unique_ptr<TTaskAction> NewOfSameClass() const override { return std::make_unique<TProgTaskAction>(); }
};

class TSoundTaskAction : public TTaskAction
{
public:
    TSoundTaskAction() { m_nType = TTaskActionType::tatPlaySound; }
    void Assign(const TTaskAction& ASource) override;
    bool SameAction(const TTaskAction& ARight) const override;

    QString m_sSoundFile;
    uint32_t m_nSoundVolume = 1000; // 0 silence .. 1000 full volume

protected:
    std::unique_ptr<TTaskAction> NewOfSameClass() const override { return std::make_unique<TSoundTaskAction>(); }
};

class TEMailTaskAction : public TTaskAction
{
public:
    TEMailTaskAction() { m_nType = TTaskActionType::tatSendEMail; }
    void Assign(const TTaskAction& ASource) override;
    bool SameAction(const TTaskAction& ARight) const override;

    QString m_sTo;
    QString m_sSubject;
    QString m_sMessage;

protected:
    std::unique_ptr<TTaskAction> NewOfSameClass() const override { return std::make_unique<TEMailTaskAction>(); }
};

class TShowNotifTaskAction : public TTaskAction
{
public:
    TShowNotifTaskAction() { m_nType = TTaskActionType::tatShowNotification; }
    void Assign(const TTaskAction& ASource) override;
    bool SameAction(const TTaskAction& ARight) const override;

    TNotificationType m_nNotifType = TNotificationType::ntPopupWindow;
    TLogMsgType m_nIconType = TLogMsgType::lmInfo;
    QString m_sTitle;
    QString m_sText;

protected:
    std::unique_ptr<TTaskAction> NewOfSameClass() const override
    {
        return std::make_unique<TShowNotifTaskAction>();
    }
};

class TSendTgTaskAction : public TTaskAction
{
public:
    TSendTgTaskAction() { m_nType = TTaskActionType::tatSendTelegram; }
    void Assign(const TTaskAction& ASource) override;
    bool SameAction(const TTaskAction& ARight) const override;

    QString m_sTo; // chat ids
    QString m_sMessage;
    TTgTextFormat m_nFormat = TTgTextFormat::ttfPlainText;
    bool m_fSilent = false;
    bool m_fNoPreview = false;

protected:
    std::unique_ptr<TTaskAction> NewOfSameClass() const override { return std::make_unique<TSendTgTaskAction>(); }
};

class TDelayTaskAction : public TTaskAction
{
public:
    TDelayTaskAction() { m_nType = TTaskActionType::tatDelay; }
    void Assign(const TTaskAction& ASource) override;
    bool SameAction(const TTaskAction& ARight) const override;

    uint32_t m_nMilliseconds = 10000;

protected:
    std::unique_ptr<TTaskAction> NewOfSameClass() const override { return std::make_unique<TDelayTaskAction>(); }
};

// The action class that holds a kind's settings, with the kind set; null for tatUndef and unknown kinds.
std::unique_ptr<TTaskAction> NewTaskAction(TTaskActionType AType);
// The kind's display name ("Run the program", ...); empty for tatUndef.
QString TaskActionTypeToStr(TTaskActionType AType);
