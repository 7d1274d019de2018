// The connection page's label of the automatic event-log upload: its counts, and its link that breaks
// the upload off.
#include "main_window/connection_page/ConnectPg.h"

#include <QLabel>
#include <QVBoxLayout>

// Creates the label hidden; UpdateCtrsStatusLabel decides when it shows. The link's target is the
// bare word "break", which the handler compares, so the two texts must stay the same.
void TfmConnectPg::CreateCtrsStatusLabel(QVBoxLayout* ALayout)
{
    m_pLabCtrsStatus = new QLabel(this);
    m_pLabCtrsStatus->setObjectName(QStringLiteral("labCtrsStatus"));
    m_pLabCtrsStatus->setTextFormat(Qt::RichText);
    m_pLabCtrsStatus->setContentsMargins(4, 2, 4, 2);
    m_pLabCtrsStatus->hide();
    connect(m_pLabCtrsStatus, &QLabel::linkActivated, this, [this](const QString& ALink) {
        if (ALink == QStringLiteral("break"))
            m_oDevWork.BreakCtrAutoConnect();
    });
    // Position 1 puts the label after the layout's first item, which must already have been added.
    ALayout->insertWidget(1, m_pLabCtrsStatus);
}

// Can be called before the label exists. The text is shown only while the host reports
// AutoAppExit. With 3 of 10 done, 2 running, 5 queued and no errors it begins "3/10 (2 in
// progress, 5 in queue, 0 errors)".
void TfmConnectPg::UpdateCtrsStatusLabel()
{
    if (m_pLabCtrsStatus == nullptr)
        return;
    if (!Host().AutoAppExit()) {
        m_pLabCtrsStatus->hide();
        return;
    }
    const TConnDevWork::TUploadCounts& r = m_oDevWork.UploadCounts();
    m_pLabCtrsStatus->setText(
        tr("Auto unloading event log... %1/%2 (%3 in progress, %4 in queue, %5 errors). <a href=\"break\">Cancel</a>")
            .arg(r.nCount)
            .arg(r.nTotal)
            .arg(r.nProc)
            .arg(r.nQueue)
            .arg(r.nErrors));
    m_pLabCtrsStatus->show();
}
