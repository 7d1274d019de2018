#pragma once

// The page of a send-e-mail action: recipients (checked as a list of addresses, saved anyway),
// subject and message, the last two with their variable editors; over TTActEMailPgData. Main thread only.

#include "task_pages/uTActMsgPgData.h"
#include "task_pages/uTActPageKit.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;
class TEMailTaskAction;
class TToolEdit;
class TValidateMaskEdit;

class TfmTActEMailPg : public TTaskPageFrame
{
    Q_OBJECT
public:
    explicit TfmTActEMailPg(QWidget* AParent = nullptr);

    void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) override;
    void UpdateCtrlData(bool ASave) override;
    bool SaveAndValidatePage() override;
    void StoreShown(TTaskAction& ACopy) override;

    const TTActEMailPgData& Data() const { return m_oData; }
    void EditSubject();
    void EditMessage();

    TValidateMaskEdit* edtEMailTo = nullptr;
    QLabel* labSubject = nullptr;
    TToolEdit* edtEMailSubject = nullptr;
    QLabel* labMessage = nullptr;
    QPlainTextEdit* edtEMailMsg = nullptr;
    QToolButton* btnEMailEditMsg = nullptr;

private:
    void CreateControls();

    TEMailTaskAction* m_pAction = nullptr;
    TTActEMailPgData m_oData;
};

// The label above the recipients of the e-mail and Telegram pages.
QString RecipientsLabel();
// The variable editor's button beside a memo.
QToolButton* NewEditMsgButton(QWidget* AParent, const QString& AName);
