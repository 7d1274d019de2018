#pragma once

// The page of a send-Telegram action: the chat ids, the message with its variable editor and its text
// format, sending silently and without link previews; over TTActTgPgData. A new action's format and
// flags become the next defaults when it is saved. Main thread only.

#include "task_pages/uTActMsgPgData.h"
#include "task_pages/uTActPageKit.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;
class TSendTgTaskAction;
class TValidateMaskEdit;

class TfmTActTgPg : public TTaskPageFrame
{
    Q_OBJECT
public:
    explicit TfmTActTgPg(QWidget* AParent = nullptr);

    void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) override;
    void UpdateCtrlData(bool ASave) override;
    bool SaveAndValidatePage() override;
    void StoreShown(TTaskAction& ACopy) override;

    const TTActTgPgData& Data() const { return m_oData; }
    void EditMessage();

    TValidateMaskEdit* edtTgTo = nullptr;
    QGroupBox* grTgMessage = nullptr;
    QPlainTextEdit* edtTgMessage = nullptr;
    QRadioButton* rbTgPlainText = nullptr;
    QRadioButton* gbTgMarkdown = nullptr;
    QRadioButton* rbTgHTML = nullptr;
    QToolButton* btnTgEditMsg = nullptr;
    QCheckBox* chkTgSilent = nullptr;
    QCheckBox* chkTgNoPreview = nullptr;

private:
    void CreateControls();
    void FormatClicked(TTgTextFormat AFormat);

    TSendTgTaskAction* m_pAction = nullptr;
    TTActTgPgData m_oData;
};
