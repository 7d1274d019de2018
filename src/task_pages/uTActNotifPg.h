#pragma once

// The page of a show-notification action: the kind of window, the icon (none, information, warning,
// error, in a row of four cells), the title and the message, the last two with their variable
// editors; over TTActNotifPgData. A new action's kind becomes the next default when it is saved.
// Main thread only.

#include "task_pages/uTActMsgPgData.h"
#include "task_pages/uTActPageKit.h"

#include <QPixmap>

#include <array>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class TShowNotifTaskAction;
class TToolEdit;

// The icon row: four cells of 36 x 36 pixels, the first without an icon, the others with the
// information, warning and error icons as the notifications window draws them. A click or the arrow
// keys choose a cell.
class TNotifIconGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int CellSize = 36;
    static constexpr int CellCount = 4;

    explicit TNotifIconGrid(QWidget* AParent = nullptr);

    int Column() const { return m_nColumn; }
    // Chooses a cell without telling (-1 or a column outside the row: none).
    void SetColumn(int AColumn);
    QSize sizeHint() const override;

Q_SIGNALS:
    // The user chose a cell.
    void CellSelected(int AColumn);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void Choose(int AColumn);

    int m_nColumn = -1;
    std::array<QPixmap, CellCount - 1> m_aIcons;
};

class TfmTActNotifPg : public TTaskPageFrame
{
    Q_OBJECT
public:
    explicit TfmTActNotifPg(QWidget* AParent = nullptr);

    void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) override;
    void UpdateCtrlData(bool ASave) override;
    bool SaveAndValidatePage() override;
    void StoreShown(TTaskAction& ACopy) override;

    const TTActNotifPgData& Data() const { return m_oData; }
    void EditTitle();
    void EditMessage();

    QComboBox* cbNotifType = nullptr;
    TNotifIconGrid* gridNotifIconType = nullptr;
    QLabel* labTitle = nullptr;
    TToolEdit* edtNotifTitle = nullptr;
    QLabel* labMessage = nullptr;
    QPlainTextEdit* edtNotifText = nullptr;
    QToolButton* btnNotifEditMsg = nullptr;

private:
    void CreateControls();

    TShowNotifTaskAction* m_pAction = nullptr;
    TTActNotifPgData m_oData;
};
