/*
 * Lets the user pick one controller from a sorted list of the open document's controllers. The
 * caller sets FSelfCtrId, shows the dialog and reads m_nCtrId after OK. Showing it fills the list
 * through UpdateContrs, which gets its entries from ChooseCtrEntries; OK and a double click both
 * end in TakeSelected.
 */
#include "settings_dialogs/uChooseCtrDlg.h"

#include "app/uAppHelp.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uKitForms.h"

#include <QCollator>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

std::vector<TChooseCtrEntry> ChooseCtrEntries(const TDbDocDevices& ADevs, uint32_t ASelfCtrId)
{
    std::vector<TChooseCtrEntry> aEntries;
    for (const auto& pCvt : ADevs.m_oCvts)
        for (const auto& pPort : pCvt->m_oPorts)
            for (const auto& pCtr : pPort->m_oCtrs)
                if (pCtr->m_nId != ASelfCtrId)
                    aEntries.push_back({pCtr->GetDisplayName(), pCtr->m_nId});
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names differing only in case compare as equal, and the stable sort keeps such entries in
    // document order: "b", "A", "a" becomes "A", "a", "b".
    std::stable_sort(aEntries.begin(), aEntries.end(), [&collator](const TChooseCtrEntry& a, const TChooseCtrEntry& b) {
        return collator.compare(a.sName, b.sName) < 0;
    });
    return aEntries;
}

TfmChooseCtrDlg::TfmChooseCtrDlg(QWidget* AParent) : QDialog(AParent)
{
    setWindowTitle(tr("Choose a controller"));
    lbContrs = new QListWidget(this);
    lbContrs->setObjectName(QStringLiteral("lbContrs"));
    lbContrs->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(lbContrs, &QListWidget::itemDoubleClicked, this, [this] { TakeSelected(); });
    // Key presses go to the list while it has the focus, so the dialog has to filter them there to
    // catch its shortcut.
    lbContrs->installEventFilter(this);

    auto pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pButtons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &TfmChooseCtrDlg::TakeSelected);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto pLayout = new QVBoxLayout(this);
    pLayout->addWidget(lbContrs, 1);
    pLayout->addWidget(pButtons);
    resize(300, 360);

    InstallHelpKey(this, HelpContext::hcChooseController);
    ApplyDialogFont(this);
    // Comes after resize(), so that 300 by 360 is only the starting size and a stored one can
    // replace it.
    RestoreFormState(this, TSavePosWin::spwChooseCtrDlg);
}

TfmChooseCtrDlg::~TfmChooseCtrDlg()
{
    SaveFormState(this, TSavePosWin::spwChooseCtrDlg);
}

void TfmChooseCtrDlg::UpdateContrs()
{
    // Painting is held back while the list is emptied and refilled, which avoids flicker; it must
    // be switched on again at the end.
    lbContrs->setUpdatesEnabled(false);
    lbContrs->clear();
    // Without an open document the list simply stays empty.
    if (g_pDbDoc != nullptr)
        for (const TChooseCtrEntry& entry : ChooseCtrEntries(g_pDbDoc->Devs(), FSelfCtrId)) {
            auto pItem = new QListWidgetItem(entry.sName, lbContrs);
            // The id is stored with the item because sorting leaves no link between a row and the
            // controller's place in the document.
            pItem->setData(Qt::UserRole, entry.nCtrId);
        }
    if (lbContrs->currentRow() < 0 && lbContrs->count() > 0)
        lbContrs->setCurrentRow(0);
    lbContrs->setUpdatesEnabled(true);
}

void TfmChooseCtrDlg::showEvent(QShowEvent* AEvent)
{
    QDialog::showEvent(AEvent);
    // The list is filled on showing and not in the constructor, since the caller sets FSelfCtrId
    // in between.
    UpdateContrs();
}

bool TfmChooseCtrDlg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Ctrl+R in the list reads the controllers again.
    if (AWatched == lbContrs && AEvent->type() == QEvent::KeyPress) {
        const auto pKey = static_cast<QKeyEvent*>(AEvent);
        if (pKey->key() == Qt::Key_R && pKey->modifiers() == Qt::ControlModifier) {
            UpdateContrs();
            // Returning true keeps the key from the list, which would otherwise handle it too.
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfmChooseCtrDlg::TakeSelected()
{
    const QList<QListWidgetItem*> aSelected = lbContrs->selectedItems();
    // With nothing selected, as in an empty list, OK leaves the dialog open and m_nCtrId
    // unchanged.
    if (aSelected.isEmpty())
        return;
    m_nCtrId = aSelected.first()->data(Qt::UserRole).toUInt();
    accept();
}
