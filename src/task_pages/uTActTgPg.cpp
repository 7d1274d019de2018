/*
 * Puts the recipients, message, text format and two flags of a Telegram action on screen and keeps
 * them in m_oData. The format and the flags go into m_oData at the click, the two texts when
 * UpdateCtrlData(true) collects them, so whatever writes an action must call that first. Both the
 * real save and the copy made by StoreShown go through m_oData's Save, and differ in the settings
 * they hand it.
 */
#include "task_pages/uTActTgPg.h"

#include "foundation/uAppSettings.h"
#include "model/uTaskActions.h"
#include "task_pages/uTActEMailPg.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kTgPageHelp = 275;

} // namespace

TfmTActTgPg::TfmTActTgPg(QWidget* AParent) : TTaskPageFrame(AParent, kTgPageHelp)
{
    setObjectName(QStringLiteral("fmTActTgPg"));
    CreateControls();
}

void TfmTActTgPg::CreateControls()
{
    auto* pLayout = new QVBoxLayout(this);
    auto* labTo = new QLabel(RecipientsLabel(), this);
    edtTgTo = new TValidateMaskEdit(this);
    edtTgTo->setObjectName(QStringLiteral("edtTgTo"));
    labTo->setBuddy(edtTgTo);
    grTgMessage = new QGroupBox(tr("Message"), this);
    grTgMessage->setObjectName(QStringLiteral("grTgMessage"));
    edtTgMessage = new QPlainTextEdit(grTgMessage);
    edtTgMessage->setObjectName(QStringLiteral("edtTgMessage"));
    rbTgPlainText = new QRadioButton(tr("Plain Text"), grTgMessage);
    rbTgPlainText->setObjectName(QStringLiteral("rbTgPlainText"));
    gbTgMarkdown = new QRadioButton(tr("Markdown"), grTgMessage);
    gbTgMarkdown->setObjectName(QStringLiteral("gbTgMarkdown"));
    rbTgHTML = new QRadioButton(tr("HTML"), grTgMessage);
    rbTgHTML->setObjectName(QStringLiteral("rbTgHTML"));
    btnTgEditMsg = NewEditMsgButton(grTgMessage, QStringLiteral("btnTgEditMsg"));
    auto* pGroup = new QGridLayout(grTgMessage);
    pGroup->addWidget(edtTgMessage, 0, 0);
    pGroup->addWidget(btnTgEditMsg, 0, 1, Qt::AlignTop);
    auto* pFormats = new QHBoxLayout;
    // The three buttons share grTgMessage as their parent, which makes them exclude one another
    // without a button group.
    for (QRadioButton* p : {rbTgPlainText, gbTgMarkdown, rbTgHTML})
        pFormats->addWidget(p);
    pFormats->addStretch(1);
    pGroup->addLayout(pFormats, 1, 0, 1, 2);
    chkTgSilent = new QCheckBox(tr("Sends the message silently"), this);
    chkTgSilent->setObjectName(QStringLiteral("chkTgSilent"));
    chkTgNoPreview = new QCheckBox(tr("Disables link previews for links"), this);
    chkTgNoPreview->setObjectName(QStringLiteral("chkTgNoPreview"));

    pLayout->addWidget(labTo);
    pLayout->addWidget(edtTgTo);
    pLayout->addWidget(grTgMessage, 1);
    pLayout->addWidget(chkTgSilent);
    pLayout->addWidget(chkTgNoPreview);

    connect(edtTgTo, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(edtTgMessage, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
    // The clicked signal answers the user and not setChecked, so showing a stored format does not
    // come back as a choice.
    connect(rbTgPlainText, &QRadioButton::clicked, this, [this] { FormatClicked(TTgTextFormat::ttfPlainText); });
    connect(gbTgMarkdown, &QRadioButton::clicked, this, [this] { FormatClicked(TTgTextFormat::ttfMarkdown); });
    connect(rbTgHTML, &QRadioButton::clicked, this, [this] { FormatClicked(TTgTextFormat::ttfHTML); });
    // The flag is stored here at once, since UpdateCtrlData(true) does not read the check boxes.
    connect(chkTgSilent, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.m_fTgSilent = AOn;
        Changed();
    });
    connect(chkTgNoPreview, &QCheckBox::clicked, this, [this](bool AOn) {
        if (g_nLockCtrlEvents != 0)
            return;
        m_oData.m_fTgNoPreview = AOn;
        Changed();
    });
    connect(btnTgEditMsg, &QToolButton::clicked, this, &TfmTActTgPg::EditMessage);
}

void TfmTActTgPg::FormatClicked(TTgTextFormat AFormat)
{
    // Under the lock the page is being filled, and nothing may be stored or reported as changed.
    if (g_nLockCtrlEvents != 0)
        return;
    m_oData.m_nTgFormat = AFormat;
    Changed();
}

void TfmTActTgPg::Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
{
    m_pAction = InitAction<TSendTgTaskAction>(ASheet, AObj);
    // Without an action of this kind m_oData keeps what it holds, and that is shown.
    if (m_pAction != nullptr)
        m_oData.Load(*m_pAction);
    UpdateCtrlData(false);
}

void TfmTActTgPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        TakeEditText(edtTgTo, m_oData.m_sTgTo);
        TakeMemoText(edtTgMessage, m_oData.m_sTgMessage);
        return;
    }
    // Filling the edits emits textChanged, which is connected to Changed; the lock marks these as
    // the page's own changes.
    TLockCtrlEvents lock;
    LoadEditText(edtTgTo, m_oData.m_sTgTo);
    LoadMemoText(edtTgMessage, m_oData.m_sTgMessage);
    // What is shown comes from ShownFormat, and the page itself assigns m_nTgFormat in
    // FormatClicked alone, so ticking a button here does not overwrite the stored format.
    const TTgTextFormat nShown = m_oData.ShownFormat();
    // Qt does not let the checked button of an exclusive set be unchecked directly. Going from
    // plain text to HTML, the first call has no effect and the third, which checks HTML, clears
    // plain text.
    rbTgPlainText->setChecked(nShown == TTgTextFormat::ttfPlainText);
    gbTgMarkdown->setChecked(nShown == TTgTextFormat::ttfMarkdown);
    rbTgHTML->setChecked(nShown == TTgTextFormat::ttfHTML);
    chkTgSilent->setChecked(m_oData.m_fTgSilent);
    chkTgNoPreview->setChecked(m_oData.m_fTgNoPreview);
}

void TfmTActTgPg::StoreShown(TTaskAction& ACopy)
{
    UpdateCtrlData(true);
    // No settings are passed, as this fills a copy and is not the user's save. ACopy must be a
    // TSendTgTaskAction, as the cast does not test it.
    m_oData.Save(static_cast<TSendTgTaskAction&>(ACopy), nullptr);
}

bool TfmTActTgPg::SaveAndValidatePage()
{
    // Nothing is refused on this page: empty recipients or an empty message are stored as they
    // are, and the result is true even without an action.
    UpdateCtrlData(true);
    if (m_pAction != nullptr)
        m_oData.Save(*m_pAction, g_pAppSettings);
    return true;
}

void TfmTActTgPg::EditMessage()
{
    // The heading is taken from the group box, so it is the same translated word the page shows.
    EditMemoValue(edtTgMessage, grTgMessage->title(), m_oData.m_sTgMessage, true);
}
