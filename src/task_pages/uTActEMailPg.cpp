/*
 * Edits the recipients, subject and message of an e-mail action through a working copy, m_oData.
 * Init loads the copy from the action and then fills the controls, and UpdateCtrlData moves the
 * texts between controls and copy in either direction. An action is written only by
 * SaveAndValidatePage and StoreShown, both of which take the controls' texts first. EditSubject
 * and EditMessage hand the variable editors a control together with its field of the copy.
 */
#include "task_pages/uTActEMailPg.h"

#include "model/uTaskActions.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

constexpr int kEMailPageHelp = 273;

} // namespace

QString RecipientsLabel()
{
    // A free function has no tr() of its own, so the context is named; it must stay the one the
    // translations are filed under.
    return QCoreApplication::translate("TfmTActEMailPg",
                                       "To (if not specified, the address in the \"Settings\" window is used):");
}

// AParent owns the button. The caller places it and connects its click.
QToolButton* NewEditMsgButton(QWidget* AParent, const QString& AName)
{
    auto* p = new QToolButton(AParent);
    p->setObjectName(AName);
    p->setIcon(ActPageIcon(TActPageGlyph::EditValue));
    p->setToolTip(QCoreApplication::translate("TfmTActEMailPg", "Edit"));
    p->setStatusTip(QCoreApplication::translate("TfmTActEMailPg", "Edit value"));
    return p;
}

TfmTActEMailPg::TfmTActEMailPg(QWidget* AParent) : TTaskPageFrame(AParent, kEMailPageHelp)
{
    setObjectName(QStringLiteral("fmTActEMailPg"));
    CreateControls();
}

void TfmTActEMailPg::CreateControls()
{
    auto* pLayout = new QGridLayout(this);
    auto* labTo = new QLabel(RecipientsLabel(), this);
    edtEMailTo = new TValidateMaskEdit(this);
    edtEMailTo->setObjectName(QStringLiteral("edtEMailTo"));
    // The text is taken into the copy whether it is valid or not. The answer does not hold up
    // saving, since SaveAndValidatePage does not ask for it.
    edtEMailTo->OnValidateEdit = [this](TValidateMaskEdit*) {
        TakeEditText(edtEMailTo, m_oData.m_sEMailTo);
        return TTActEMailPgData::RecipientsValid(edtEMailTo->text());
    };
    labTo->setBuddy(edtEMailTo);
    labSubject = new QLabel(tr("Subject:"), this);
    edtEMailSubject = new TToolEdit(this);
    edtEMailSubject->setObjectName(QStringLiteral("edtEMailSubject"));
    AddGlyphButton(edtEMailSubject, TActPageGlyph::EditValue, tr("Edit value"), [this] { EditSubject(); });
    labSubject->setBuddy(edtEMailSubject);
    labMessage = new QLabel(tr("Message:"), this);
    edtEMailMsg = new QPlainTextEdit(this);
    edtEMailMsg->setObjectName(QStringLiteral("edtEMailMsg"));
    edtEMailMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    labMessage->setBuddy(edtEMailMsg);
    btnEMailEditMsg = NewEditMsgButton(this, QStringLiteral("btnEMailEditMsg"));

    pLayout->addWidget(labTo, 0, 0, 1, 3);
    pLayout->addWidget(edtEMailTo, 1, 0, 1, 3);
    pLayout->addWidget(labSubject, 2, 0);
    pLayout->addWidget(edtEMailSubject, 2, 1, 1, 2);
    pLayout->addWidget(labMessage, 3, 0, Qt::AlignTop);
    pLayout->addWidget(edtEMailMsg, 3, 1);
    pLayout->addWidget(btnEMailEditMsg, 3, 2, Qt::AlignTop);
    // The message's row and the middle column take all the spare space, so the memo grows with the
    // page.
    pLayout->setRowStretch(3, 1);
    pLayout->setColumnStretch(1, 1);

    connect(edtEMailTo, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(edtEMailSubject, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(edtEMailMsg, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
    connect(btnEMailEditMsg, &QToolButton::clicked, this, &TfmTActEMailPg::EditMessage);
}

void TfmTActEMailPg::Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
{
    m_pAction = InitAction<TEMailTaskAction>(ASheet, AObj);
    // When there is no action of this type the copy keeps its contents, and the controls are still
    // filled from it.
    if (m_pAction != nullptr)
        m_oData.Load(*m_pAction);
    UpdateCtrlData(false);
}

void TfmTActEMailPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        TakeEditText(edtEMailTo, m_oData.m_sEMailTo);
        TakeEditText(edtEMailSubject, m_oData.m_sEMailSubject);
        TakeMemoText(edtEMailMsg, m_oData.m_sEMailMessage);
        return;
    }
    // Covers the loading below, which is not an edit by the user.
    TLockCtrlEvents lock;
    LoadEditText(edtEMailTo, m_oData.m_sEMailTo);
    LoadEditText(edtEMailSubject, m_oData.m_sEMailSubject);
    LoadMemoText(edtEMailMsg, m_oData.m_sEMailMessage);
}

void TfmTActEMailPg::StoreShown(TTaskAction& ACopy)
{
    UpdateCtrlData(true);
    // The cast is unchecked: ACopy must be an e-mail action. m_pAction is not touched, so the
    // shown state can be had without saving the page.
    m_oData.Store(static_cast<TEMailTaskAction&>(ACopy));
}

bool TfmTActEMailPg::SaveAndValidatePage()
{
    // The controls are read first, otherwise Store would write the texts of the last transfer.
    UpdateCtrlData(true);
    if (m_pAction != nullptr)
        m_oData.Store(*m_pAction);
    return true;
}

void TfmTActEMailPg::EditSubject()
{
    EditLineValue(edtEMailSubject, labSubject->text(), m_oData.m_sEMailSubject);
}

void TfmTActEMailPg::EditMessage()
{
    EditMemoValue(edtEMailMsg, labMessage->text(), m_oData.m_sEMailMessage, false);
}
