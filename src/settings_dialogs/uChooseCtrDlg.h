#pragma once

// "Choose a controller": one of the document's controllers other than the caller's own. The keys
// page of a controller opens it to copy another controller's keys.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QListWidget;
class TDbDocDevices;

struct TChooseCtrEntry
{
    QString sName; // the controller's display name
    uint32_t nCtrId = 0;
};

// Every controller of every port of every converter except ASelfCtrId, sorted by name in the user's
// locale with case ignored; controllers of one name keep the document's order.
std::vector<TChooseCtrEntry> ChooseCtrEntries(const TDbDocDevices& ADevs, uint32_t ASelfCtrId);

class TfmChooseCtrDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmChooseCtrDlg(QWidget* AParent = nullptr);
    ~TfmChooseCtrDlg() override;

    // Set before showing: the caller's controller, left out of the list.
    uint32_t FSelfCtrId = 0;
    // The chosen controller; valid after the dialog ended with OK.
    uint32_t m_nCtrId = 0;

    // Reads the document's controllers again (on showing and Ctrl+R); the first entry is selected.
    void UpdateContrs();

    QListWidget* lbContrs = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    // OK and a double click: the selected entry's id, and OK; nothing without a selected entry.
    void TakeSelected();
};
