/*
 * Turns the list of backup files into numbered menu entries and fills a menu with them, reusing
 * the actions left from the last filling.
 */
#include "main_window/uMainBackupMenu.h"

#include "foundation/uDateTime.h"

#include <QAction>
#include <QLocale>
#include <QMenu>

std::vector<TBackupMenuItem> BackupMenuItems(const std::vector<TDbBackupInfo>& AList, const QString& ADbFileName)
{
    const QString sPrefix = ADbFileName + QLatin1Char('_');
    const QString sSuffix = QStringLiteral(".bak");
    std::vector<TBackupMenuItem> aItems;
    for (const TDbBackupInfo& info : AList) {
        const QString& sName = info.m_sFileName;
        // Prefix and suffix cannot overlap, as ".bak" holds no underscore, so the length computed
        // below is not negative.
        if (!sName.startsWith(sPrefix, Qt::CaseInsensitive) || !sName.endsWith(sSuffix, Qt::CaseInsensitive))
            continue;
        bool fOk = false;
        // With "main.db", the name "main.db_12.bak" gives mid(8, 14 - 8 - 4), which is "12".
        const int32_t nNumber =
            sName.mid(sPrefix.size(), sName.size() - sPrefix.size() - sSuffix.size()).toInt(&fOk, 10);
        if (!fOk)
            continue;
        const QString sDate = QLocale().toString(DateTimeToQDateTime(info.m_dtFileDate), QLocale::ShortFormat);
        aItems.push_back({sDate + QStringLiteral(" \"") + sName + QLatin1Char('"'), nNumber});
    }
    return aItems;
}

void FillLastBackupMenu(QMenu* AMenu, QAction* APlaceholder, const std::vector<TBackupMenuItem>& AItems,
                        const std::function<void(int32_t ANumber)>& AOnClick)
{
    APlaceholder->setVisible(false);
    QList<QAction*> aActions = AMenu->actions();
    // APlaceholder must be in AMenu with nothing but backup items after it: whatever follows is
    // reused or removed, and if it is not found that starts at index 0.
    qsizetype nNext = aActions.indexOf(APlaceholder) + 1;
    for (const TBackupMenuItem& item : AItems) {
        QAction* pItem = nullptr;
        if (nNext < aActions.size()) {
            pItem = aActions[nNext++];
            // Otherwise a reused item would also call its earlier handler.
            QObject::disconnect(pItem, &QAction::triggered, nullptr, nullptr);
        } else {
            pItem = new QAction(AMenu);
            AMenu->addAction(pItem);
        }
        QString sText = item.m_sCaption;
        // A single "&" would mark an accelerator key.
        pItem->setText(sText.replace(QLatin1Char('&'), QStringLiteral("&&")));
        pItem->setData(item.m_nNumber);
        const int32_t nNumber = item.m_nNumber;
        QObject::connect(pItem, &QAction::triggered, AMenu, [AOnClick, nNumber] { AOnClick(nNumber); });
    }
    // aActions was read before items were appended, so the new ones are not touched here.
    for (; nNext < aActions.size(); ++nNext) {
        AMenu->removeAction(aActions[nNext]);
        if (aActions[nNext]->parent() == AMenu)
            delete aActions[nNext];
    }
}
