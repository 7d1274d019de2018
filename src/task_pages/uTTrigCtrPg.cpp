/*
 * Shows the choice of controllers in a combo box and carries it between a trigger and the page.
 * Fill turns the document into records and adds one row per record, so a row number is also a
 * record index. A user's pick goes through OnChoose into the page's m_rCtrSel, and
 * SaveAndValidatePage stores that in the trigger. Init has to run first, with g_pDbDoc set, since
 * it supplies the sheet, the trigger and the rows.
 */
#include "task_pages/uTTrigCtrPg.h"

#include "app/uAppHelp.h"
#include "main_window/connection_page/uConnViewCommon.h"
#include "main_window/connection_page/uConnectPgImages.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uImageList.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// ---- TCtrSelBox ----

TCtrSelBox::TCtrSelBox(QWidget* AParent) : QComboBox(AParent)
{
    setMaxVisibleItems(64);
    // The activated signal comes from the user's action only, so setting the current row in Fill
    // never calls OnChoose.
    connect(this, &QComboBox::activated, this, [this](int ARow) {
        if (ARow >= 0 && ARow < int(m_oCtrRecs.size()) && OnChoose)
            OnChoose(m_oCtrRecs[size_t(ARow)].m_rSel);
    });
}

void TCtrSelBox::Fill(const TDbDoc& ADoc, const TCtrSel& ASel)
{
    TImageList images;
    FillConnPgImages(images);
    // The order follows TCtrSelRec::TImage, whose value is used as the index below; None is -1 and
    // must not reach the array.
    const QIcon aIcons[] = {QIcon(images.Image(ConnImg::kGroup)), QIcon(images.Image(ConnImg::kDevType + 2))};
    m_oCtrRecs = CtrSelRecords(ADoc);
    // Keeps the box's signals quiet while it is emptied and refilled, when rows and records do not
    // match yet.
    QSignalBlocker block(this);
    clear();
    for (const TCtrSelRec& rec : m_oCtrRecs) {
        if (rec.m_nImage == TCtrSelRec::TImage::None)
            addItem(rec.m_sCaption);
        else
            addItem(aIcons[size_t(rec.m_nImage)], rec.m_sCaption);
    }
    // An index of -1 leaves the box without a current row, while the page keeps its choice
    // untouched.
    setCurrentIndex(FindCtrSelRec(m_oCtrRecs, ASel));
}

// ---- TfmTTrigCtrPg ----

TfmTTrigCtrPg::TfmTTrigCtrPg(QWidget* AParent) : TTaskPageFrame(AParent, HelpContext::hcTrigController)
{
    setObjectName(QStringLiteral("fmTTrigCtrPg"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pRow = new QHBoxLayout;
    cbCtr = new TCtrSelBox(this);
    cbCtr->setObjectName(QStringLiteral("cbCtr"));
    auto* pLabel = new QLabel(QCoreApplication::translate("TfmTTrigCtrPg", "Controller:"), this);
    pLabel->setBuddy(cbCtr);
    pRow->addWidget(pLabel);
    pRow->addWidget(cbCtr, 1);
    pLayout->addLayout(pRow);
    pLayout->addStretch(1);
    // The sheet is null until Init, hence the test.
    cbCtr->OnChoose = [this](const TCtrSel& ASel) {
        m_rCtrSel = ASel;
        if (m_iSheet != nullptr)
            m_iSheet->SetModified(true);
    };
}

void TfmTTrigCtrPg::Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj)
{
    m_iSheet = ASheet;
    auto* const* ppTrigger = std::get_if<TTaskTrigger*>(&AObj);
    // Another kind of object or trigger leaves the pointer null: the page then still shows its
    // rows, but saving writes nothing.
    m_pTrigger = ppTrigger != nullptr ? dynamic_cast<TCtrTaskTrigger*>(*ppTrigger) : nullptr;
    if (m_pTrigger != nullptr)
        m_rCtrSel = TCtrSel::Of(*m_pTrigger);
    cbCtr->Fill(*g_pDbDoc, m_rCtrSel);
}

bool TfmTTrigCtrPg::SaveAndValidatePage()
{
    if (m_pTrigger != nullptr)
        m_rCtrSel.StoreInto(*m_pTrigger);
    return true;
}
