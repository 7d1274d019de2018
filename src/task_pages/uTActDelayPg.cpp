/*
 * Shows a delay action's milliseconds as seconds in a spin edit and writes them back when the page
 * is saved, with UpdateCtrlData carrying the value in both directions.
 */
#include "task_pages/uTActDelayPg.h"

#include "model/uTaskActions.h"
#include "task_pages/uTActDelayPgData.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kDelayPageHelp = 276;

} // namespace

TfmTActDelayPg::TfmTActDelayPg(QWidget* AParent) : TTaskPageFrame(AParent, kDelayPageHelp)
{
    setObjectName(QStringLiteral("fmTActDelayPg"));
    auto* pLayout = new QGridLayout(this);
    auto* pLabel = new QLabel(tr("Delay (s):"), this);
    edtDelay = new TSpinEditDouble(this);
    edtDelay->setObjectName(QStringLiteral("edtDelay"));
    edtDelay->SetMinValue(DelayMinSeconds);
    edtDelay->SetMaxValue(DelayMaxSeconds);
    edtDelay->SetIncrement(0.1);
    pLabel->setBuddy(edtDelay);
    pLayout->addWidget(pLabel, 0, 0);
    pLayout->addWidget(edtDelay, 0, 1);
    pLayout->setColumnStretch(2, 1);
    pLayout->setRowStretch(1, 1);
    // Listening to the inner line edit reports a change with each typed character.
    connect(edtDelay->Edit(), &QLineEdit::textChanged, this, [this] { Changed(); });
}

void TfmTActDelayPg::Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
{
    m_pAction = InitAction<TDelayTaskAction>(ASheet, AObj);
    UpdateCtrlData(false);
}

void TfmTActDelayPg::UpdateCtrlData(bool ASave)
{
    // Without an action there is nothing to load or store, and the edit keeps what it shows.
    if (m_pAction == nullptr)
        return;
    if (ASave) {
        m_pAction->m_nMilliseconds = DelaySecondsToMs(edtDelay->Value());
        return;
    }
    TLockCtrlEvents lock;
    edtDelay->SetValue(DelayMsToSeconds(m_pAction->m_nMilliseconds));
}

bool TfmTActDelayPg::SaveAndValidatePage()
{
    // Nothing is refused here: DelaySecondsToMs forces any entry into the permitted range.
    UpdateCtrlData(true);
    return true;
}
